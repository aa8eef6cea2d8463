#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "host/base/errno_error.h"
#include "host/base/error_text.h"
#include "host/base/win_types.h"

namespace {

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD seenByOther = 1;
  std::thread other([&] {
    seenByOther = GetLastError();
    SetLastError(ERROR_FILE_NOT_FOUND);
  });
  other.join();
  EXPECT_EQ(seenByOther, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(LastError, HasTheSystemsText) {
  char text[64] = "unchanged";
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      ERROR_DISK_FULL, 0, text, sizeof text, nullptr);
  EXPECT_STREQ(text, "No space left on device");
  EXPECT_EQ(length, 23u);
  // No text here, or no room for it: nothing is written.
  char small[8] = "kept";
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_DISK_FULL, 0, small, sizeof small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_NEGATIVE_SEEK, 0, small, sizeof small, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  EXPECT_STREQ(small, "kept");
}

// Each common file fault comes back as the system says it, not folded into
// another: a read-only medium is no refused permission, a folder no missing
// file.
TEST(LastError, CommonFileFaultsKeepTheirOwnText) {
  const int faults[] = {EROFS, EISDIR, ENOTDIR, ELOOP, EFBIG, ENOSPC, EDQUOT, EMFILE, EACCES, ENOENT};
  std::set<DWORD> codes;
  for (const int fault : faults) {
    SCOPED_TRACE(std::strerror(fault));
    const DWORD code = HostErrorFromErrno(fault);
    codes.insert(code);
    char text[128] = "";
    ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, text, sizeof text, nullptr), 0u);
    EXPECT_EQ(std::string(text), std::strerror(fault));
  }
  EXPECT_EQ(codes.size(), std::size(faults));
  // Nor is a FIFO or a device where a file belongs.
  char text[128] = "";
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_BAD_FILE_TYPE, 0, text, sizeof text, nullptr),
            0u);
  EXPECT_STREQ(text, "Not a regular file");
}

}  // namespace
