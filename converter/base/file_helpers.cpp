/*
 * Wraps platform file calls for the converter's narrow paths. WidePath converts a path from the
 * process code page for the wide calls. FileSize and IsFolder read the first entry of a directory
 * search. The two writers open, write and close within one call.
 */
#include "converter/base/file_helpers.h"

#include "host/files/file_api.h"
#include "host/text/code_page.h"

namespace reelpack {

std::u16string WidePath(const char* path) {
  // The first call, given no buffer, returns the units needed including the terminating null,
  // which pop_back removes: "abc" needs 4.
  const int units = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (units <= 0) return {};
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), units) <= 0) return {};
  wide.pop_back();
  return wide;
}

std::int64_t FileSize(const char* path) {
  const std::u16string wide = WidePath(path);
  if (wide.empty()) return -1;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(wide.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  FindClose(search);
  // Joins the high and low halves into 64 bits: high 1 and low 16 give 4294967312.
  return (static_cast<std::int64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

bool IsFolder(const char* path) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(WidePath(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::uint32_t WriteBufferToFile(const char* path, const void* data, std::int32_t seekMode, std::int32_t offset,
                                std::uint32_t size, std::int32_t createMode) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, createMode == 1 ? CREATE_ALWAYS : OPEN_ALWAYS,
                            FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // The three modes equal FILE_BEGIN, FILE_CURRENT and FILE_END, so the mode passes straight
  // through as the move method.
  if (seekMode == kSeekFromStart || seekMode == kSeekFromCurrent || seekMode == kSeekFromEnd) {
    SetFilePointer(file, offset, nullptr, static_cast<DWORD>(seekMode));
  }
  DWORD written = 0;
  WriteFile(file, data, size, &written, nullptr);
  CloseHandle(file);
  // Returns the count WriteFile reported, so a short write shows as fewer than size bytes.
  return written;
}

bool WriteFlushedFile(const char* path, const void* data, std::uint32_t size) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // Whole only when the write succeeds, covers every byte and the flush succeeds; a failed write
  // skips the flush.
  const bool whole = WriteFile(file, data, size, &written, nullptr) && written == size && FlushFileBuffers(file);
  if (CloseHandle(file) && whole) return true;
  // The error is saved before DeleteFileW and restored after it, so the delete cannot replace the
  // reason for the first failure.
  const DWORD why = GetLastError();
  DeleteFileW(WidePath(path).c_str());
  SetLastError(why);
  return false;
}

}  // namespace reelpack
