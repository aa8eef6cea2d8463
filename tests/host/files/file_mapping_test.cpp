/*
 * Checks that the host's file-mapping layer hands out views whose bytes match ordinary reads of
 * the same file, and that it refuses sizes, offsets, protections and handles it cannot serve, each
 * with its own error code. A mapping is created from a handle opened for mapping. Views are then
 * taken from the mapping, and the test closes the file and the mapping handles while views are
 * still in use, in the order the layer has to support. ReadRange reads the same bytes through the
 * plain file API as the reference.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/files/file_api.h"
#include "tests/support/temp_dir_test.h"

namespace {

using FileMapping = TempDirTest;

// Byte i is (i * 7 + i / 251) & 0xFF, so 0 gives 0, 1 gives 7 and 251 gives 222. The i / 251 term
// shifts the sequence every 251 bytes, so a view taken at a wrong offset that is a multiple of 256
// still compares unequal.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void. A failed open or seek is still reported, and the read then just comes back short.
std::string ReadRange(const std::u16string& path, DWORD offset, DWORD count) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN), offset);
  std::string bytes(count, '\0');
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(file, bytes.data(), count, &got, nullptr));
  // Trims to the bytes actually read, so a read that comes up short shows up as a shorter string
  // and fails the comparison.
  bytes.resize(got);
  CloseHandle(file);
  return bytes;
}

TEST_F(FileMapping, ViewsHoldTheSameBytesAsReading) {
  // Three whole pages plus 321 bytes, 12609 in all, so the last page is only partly filled.
  const size_t size = 3 * 4096 + 321;
  dir_.WriteFile("Archive.Pak", Pattern(size));
  // Written as "Archive.Pak" but opened as "ARCHIVE.PAK", so the test also relies on the layer
  // matching names without regard to case.
  std::u16string path = dir_.WidePath("ARCHIVE.PAK");

  HANDLE file = CreateFileForMappingW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A size of 0 in both words maps the whole file.
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  // Mappings outlive the file handle, and views outlive the mapping.
  EXPECT_TRUE(CloseHandle(file));

  struct Range {
    DWORD offset;
    SIZE_T bytes;  // 0: to the end
  };
  // A whole-file view, a prefix, one aligned page, an unaligned offset, the last single byte and
  // an unaligned tail. The offsets need not be page multiples.
  const Range ranges[] = {{0, 0}, {0, 10}, {4096, 4096}, {4096 + 7, 1000}, {size - 1, 0}, {5000, 0}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.offset);
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, r.offset, r.bytes);
    ASSERT_NE(view, nullptr);
    // A length of 0 means everything to the end. For {5000, 0} the count is 12609 - 5000 = 7609,
    // and for {size - 1, 0} it is 1.
    DWORD count = static_cast<DWORD>(r.bytes != 0 ? r.bytes : size - r.offset);
    EXPECT_EQ(std::string(static_cast<const char*>(view), count), ReadRange(path, r.offset, count));
    EXPECT_TRUE(UnmapViewOfFile(view));
  }

  const void* kept = MapViewOfFile(mapping, FILE_MAP_READ, 0, 100, 50);
  ASSERT_NE(kept, nullptr);
  // The view taken just before must keep its bytes after the last mapping handle is closed.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_EQ(std::memcmp(kept, Pattern(size).data() + 100, 50), 0);
  EXPECT_TRUE(UnmapViewOfFile(kept));
  // The second unmap fails because the address is no longer a view.
  EXPECT_FALSE(UnmapViewOfFile(kept));
}

TEST_F(FileMapping, RefusesWhatItCannotServe) {
  dir_.WriteFile("small.bin", "0123456789");
  dir_.WriteFile("empty.bin", "");
  HANDLE file =
      CreateFileForMappingW(dir_.WidePath("small.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 11, nullptr), nullptr);  // beyond the file
  // Asking for a mapping larger than the file is reported as access denied, not as a bad
  // parameter.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Only PAGE_READONLY is served, so a writable protection is refused as a bad parameter.
  EXPECT_EQ(CreateFileMappingW(file, nullptr, 0x04 /* read-write */, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // A 6-byte mapping of the 10-byte file bounds every view below.
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 6, nullptr);
  ASSERT_NE(mapping, nullptr);
  // Offset 4 plus length 3 reaches byte 7, one past the mapping's end.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4, 3), nullptr);  // past the mapping's 6 bytes
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // An offset equal to the mapping size with length 0 leaves nothing to map, so it is refused.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 6, 0), nullptr);
  // A high offset word of 1 asks for offset 2^32, far past the mapping.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 1, 0, 1), nullptr);
  EXPECT_EQ(MapViewOfFile(file, FILE_MAP_READ, 0, 0, 0), nullptr);  // a file is not a mapping
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A length of 0 maps the rest of the mapping, here bytes 4 and 5 only, although the file goes on
  // to byte 9.
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 4, 0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(view), 2), "45");
  EXPECT_TRUE(UnmapViewOfFile(view));
  CloseHandle(mapping);
  CloseHandle(file);

  HANDLE empty =
      CreateFileForMappingW(dir_.WidePath("empty.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(empty, INVALID_HANDLE_VALUE);
  // An empty file cannot be mapped whole, because a size of 0 would mean zero bytes.
  EXPECT_EQ(CreateFileMappingW(empty, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  CloseHandle(empty);
}

}  // namespace
