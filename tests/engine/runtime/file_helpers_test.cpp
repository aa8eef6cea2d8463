#include "engine/runtime/file_helpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/last_error_text.h"
#include "host/base/call_log.h"
#include "host/memory/memory_api.h"
#include "tests/support/temp_dir_test.h"

namespace {

// Files live below Data, as the engine keeps them.
class FileHelpers : public TempDirTest {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir_.HostPath("Data")); }
};

TEST_F(FileHelpers, SizeAndExistence) {
  dir_.WriteFile("Data/Pict.mlz", "0123456789");
  EXPECT_EQ(10, QueryFileSize(dir_.EnginePath("data\\pict.MLZ").c_str()));  // found in other case
  EXPECT_EQ(1, FileExists(dir_.EnginePath("Data\\Pict.mlz").c_str()));
  EXPECT_EQ(-1, QueryFileSize(dir_.EnginePath("Data\\none.mlz").c_str()));
  EXPECT_EQ(0, FileExists(dir_.EnginePath("Data\\none.mlz").c_str()));
}

TEST_F(FileHelpers, ReadRangeFromEachOrigin) {
  dir_.WriteFile("Data/r.bin", "0123456789");
  const std::string path = dir_.EnginePath("Data\\r.bin");
  struct Case {
    int origin;
    int offset;
    unsigned count;
    std::string expected;
  };
  const Case cases[] = {{0, 3, 4, "3456"}, {1, 2, 3, "234"}, {2, -4, 10, "6789"}, {7, 5, 2, "01"}};
  for (const Case& c : cases) {
    char buffer[16] = {};
    std::uint32_t read = ReadFileRange(path.c_str(), buffer, c.origin, c.offset, c.count);
    EXPECT_EQ(c.expected, std::string(buffer, read)) << c.origin;
  }
  char buffer[4];
  EXPECT_EQ(0u, ReadFileRange(dir_.EnginePath("Data\\none").c_str(), buffer, 0, 0, 4));
}

TEST_F(FileHelpers, ReadWholeFile) {
  dir_.WriteFile("Data/empty.bin", "");
  std::uint32_t size = 99;
  void* block = ReadWholeFile(dir_.EnginePath("Data\\empty.bin").c_str(), &size, 1);
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(0u, size);
  LocalFree(block);

  dir_.WriteFile("Data/text.txt", "hello");
  block = ReadWholeFile(dir_.EnginePath("DATA\\TEXT.TXT").c_str(), &size, 1);
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(5u, size);
  EXPECT_EQ("hello", std::string(static_cast<char*>(block), size));
  LocalFree(block);

  EXPECT_EQ(nullptr, ReadWholeFile(dir_.EnginePath("Data\\none").c_str(), &size, 0));
}

// What every reader asks after a failure: a missing file is passed over, one
// that is there but cannot be reached or read is said with the system's
// reason, and it counts as there.
TEST_F(FileHelpers, AFileThatCannotBeReadIsToldFromAMissingOneWithTheReason) {
  std::filesystem::create_symlink("loop.bin", dir_.HostPath("Data/loop.bin"));
  std::filesystem::create_directory(dir_.HostPath("Data/folder.bin"));
  dir_.WriteFile("Data/text.txt", "hello");
  // A FIFO would block the open for ever; its other end is held here, so an
  // open that let it through would read nothing rather than hang.
  ASSERT_EQ(mkfifo(dir_.HostPath("Data/fifo.bin").c_str(), 0644), 0);
  const int otherEnd = open(dir_.HostPath("Data/fifo.bin").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(otherEnd, 0);
  std::filesystem::create_symlink("/dev/null", dir_.HostPath("Data/null.bin"));
  // Only its last byte is on the medium.
  dir_.WriteFile("Data/sparse.bin", "");
  std::filesystem::resize_file(dir_.HostPath("Data/sparse.bin"), (std::uintmax_t{1} << 31) + 16);
  const struct {
    const char* name;
    const char* failing;  // a host call made to fail, or null
    int exists;
    const char* reason;  // null: missing
  } cases[] = {
      {"none.bin", nullptr, 0, nullptr},
      {"loop.bin", nullptr, 1, "Too many levels of symbolic links"},
      {"folder.bin", nullptr, 1, "Is a directory"},
      {"fifo.bin", nullptr, 1, "Not a regular file"},
      {"null.bin", nullptr, 1, "Not a regular file"},
      {"sparse.bin", nullptr, 1, "File too large"},
      {"text.txt", "CreateFileW", 1, "Permission denied"},
      {"text.txt", "ReadFile", 1, "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.EnginePath(std::string("Data\\") + c.name);
    EXPECT_EQ(FileExists(path.c_str()), c.exists);
    if (c.failing != nullptr) HostFailCall(c.failing);
    std::uint32_t size = 0;
    EXPECT_EQ(ReadWholeFile(path.c_str(), &size, 0), nullptr);
    const bool missing = LastErrorIsMissingFile();
    const std::string reason = LastErrorText();
    HostClearFailures();
    EXPECT_EQ(missing, c.reason == nullptr);
    if (c.reason != nullptr) {
      EXPECT_EQ(reason, c.reason);
    }
  }
  close(otherEnd);
}

// A file-size limit would end the program by SIGXFSZ part-way through the
// temporary file: the write fails instead, says why, and leaves the previous
// file and no temporary. Run in a child, whose limit stays its own.
TEST_F(FileHelpers, AFileSizeLimitIsAWriteFailure) {
  const std::string path = dir_.EnginePath("save601.dat");
  dir_.WriteFile("save601.dat", "the previous save");
  int said[2];
  ASSERT_EQ(pipe(said), 0);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string bytes(16384, 'x');
    std::string failure;
    const int replaced =
        ReplaceWholeFile(path.c_str(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), &failure);
    const std::string report = std::to_string(replaced) + " " + failure;
    [[maybe_unused]] const ssize_t put = write(said[1], report.data(), report.size());
    _exit(0);
  }
  close(said[1]);
  std::string report;
  char buffer[256];
  for (ssize_t got; (got = read(said[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(got));
  close(said[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(report, "0 writing the temporary file failed: File too large");
  EXPECT_EQ(dir_.ReadFile("save601.dat"), "the previous save");
  EXPECT_FALSE(std::filesystem::exists(dir_.HostPath("save601.dat.tmp")));
}

TEST_F(FileHelpers, WriteCreateNewReplacesOpenAlwaysKeeps) {
  const std::string path = dir_.EnginePath("Data\\save001.dat");
  EXPECT_EQ(6u, WriteFileAt(path.c_str(), "abcdef", 0, 0, 6, 1));
  EXPECT_EQ(2u, WriteFileAt(path.c_str(), "XY", 0, 2, 2, 0));
  EXPECT_EQ(1u, WriteFileAt(path.c_str(), "!", 2, 0, 1, 0));
  char buffer[16] = {};
  EXPECT_EQ(7u, ReadFileRange(path.c_str(), buffer, 0, 0, sizeof buffer));
  EXPECT_EQ("abXYef!", std::string(buffer, 7));
  EXPECT_EQ(2u, WriteFileAt(path.c_str(), "zz", 0, 0, 2, 1));
  EXPECT_EQ(2, QueryFileSize(path.c_str()));
  EXPECT_EQ(0u, WriteFileAt(dir_.EnginePath("missing\\dir\\x").c_str(), "a", 0, 0, 1, 1));
}

TEST_F(FileHelpers, ShiftJisNamesConvertAtTheBoundary) {
  // "セーブ" in UTF-8 on disk, asked for as Shift-JIS bytes.
  dir_.WriteFile("Data/\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96.dat", "x");
  EXPECT_EQ(1, QueryFileSize(dir_.EnginePath("Data\\\x83\x5A\x81\x5B\x83\x75.dat").c_str()));
}

}  // namespace
