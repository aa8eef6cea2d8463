// The converter's file helpers.
#include <gtest/gtest.h>

#include <filesystem>

#include "converter/base/file_helpers.h"
#include "tests/support/temp_dir_test.h"

using reelpack::FileSize;
using reelpack::WriteBufferToFile;

namespace {

using FileHelpersTest = TempDirTest;

// FileSize gives -1 for a missing file and the byte count otherwise.
TEST_F(FileHelpersTest, FileSize) {
  dir_.WriteFile("empty.bin", "");
  dir_.WriteFile("seven.bin", "1234567");
  EXPECT_EQ(FileSize(dir_.HostPath("missing.bin").c_str()), -1);
  EXPECT_EQ(FileSize(dir_.HostPath("empty.bin").c_str()), 0);
  EXPECT_EQ(FileSize(dir_.HostPath("seven.bin").c_str()), 7);
  // Sizes past 2 GiB stay whole (a sparse file takes no room).
  dir_.WriteFile("large.bin", "");
  // 3 << 30 is 3 GiB, beyond what a signed 32-bit size can hold.
  std::filesystem::resize_file(dir_.HostPath("large.bin"), 3ull << 30);
  EXPECT_EQ(FileSize(dir_.HostPath("large.bin").c_str()), 3ll << 30);
}

// One write of "abc" per case, onto the file state that before names.
TEST_F(FileHelpersTest, WriteBufferToFile) {
  struct Case {
    const char* what;
    const char* before;  // null: no file yet
    std::int32_t seekMode;
    std::int32_t offset;
    std::int32_t createMode;
    const char* after;
  };
  // seekMode 0, 1 and 2 count the offset from the start, the current position and the end;
  // createMode 1 truncates, 0 keeps the contents; seekMode 5 writes at the start.
  const Case cases[] = {
      {"create anew truncates", "old contents", 0, 0, 1, "abc"},
      {"create a missing file", nullptr, 0, 0, 0, "abc"},
      {"open keeps, start offset", "0123456789", 0, 2, 0, "01abc56789"},
      {"from the current position", "0123456789", 1, 4, 0, "0123abc789"},
      {"from the end extends", "0123456789", 2, 0, 0, "0123456789abc"},
      {"from the end, backwards", "0123456789", 2, -3, 0, "0123456abc"},
      {"other modes do not move", "0123456789", 5, 4, 0, "abc3456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts with no file.
    std::filesystem::remove(dir_.HostPath("out.bin"));
    if (c.before) dir_.WriteFile("out.bin", c.before);
    // Every case reports the 3 bytes written.
    EXPECT_EQ(WriteBufferToFile(dir_.HostPath("out.bin").c_str(), "abc", c.seekMode, c.offset, 3, c.createMode), 3u);
    EXPECT_EQ(dir_.ReadFile("out.bin"), c.after);
  }
  // A folder that does not exist gives 0 bytes written.
  EXPECT_EQ(WriteBufferToFile(dir_.HostPath("no/such/folder/out.bin").c_str(), "abc", 0, 0, 3, 1), 0u);
}

}  // namespace
