// The converter's file helpers: the platform form of its Shift-JIS paths, a
// file's size, whole writes, positioned or flushed to the medium, and why a
// file call failed.
#pragma once

#include <cstdint>
#include <string>

namespace reelpack {

// The platform form of a Shift-JIS path; empty when it holds no valid text.
std::u16string WidePath(const char* path);
// The size in bytes of the file at path (Shift-JIS), or -1 when there is none.
std::int64_t FileSize(const char* path);
// Whether path (Shift-JIS) names a folder.
bool IsFolder(const char* path);

// Seek modes of WriteBufferToFile; other values do not move the position.
inline constexpr std::int32_t kSeekFromStart = 0;
inline constexpr std::int32_t kSeekFromCurrent = 1;
inline constexpr std::int32_t kSeekFromEnd = 2;

// Opens path for writing without sharing (created anew when createMode is 1,
// else opened or created), moves by offset as seekMode says, writes size bytes
// and closes. Returns the bytes written; 0 when the file cannot be opened.
std::uint32_t WriteBufferToFile(const char* path, const void* data, std::int32_t seekMode, std::int32_t offset,
                                std::uint32_t size, std::int32_t createMode);

// Creates path anew, writes size bytes and waits until they are on the
// medium. False (and no file left) when any step fails; GetLastError then
// says why.
bool WriteFlushedFile(const char* path, const void* data, std::uint32_t size);

}  // namespace reelpack
