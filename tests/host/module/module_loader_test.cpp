// Loading a module by name: its file takes the file layer's checks (only a
// regular file, opened without blocking), and one that cannot be loaded
// tells why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "host/base/call_log.h"
#include "host/base/errno_error.h"
#include "host/module/module_api.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir_test.h"

namespace {

class ModuleLoading : public TempDirTest {
 protected:
  // Bare module names passed to LoadLibraryW are resolved in the directory of this module path,
  // the temporary directory where the test writes its files.
  void SetUp() override { HostSetModulePath(dir_.HostPath("novel_ce5").c_str()); }
  void TearDown() override {
    HostClearFailures();
    HostSetModulePath("");
  }
};

// FormatMessageA returns the number of characters written, and zero means the code has no text.
// The code's number is used instead in that case, so a comparison fails readably.
std::string ErrorTextOf(DWORD error) {
  char text[256] = {};
  return FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, text, sizeof text, nullptr) > 0
             ? text
             : "error " + std::to_string(error);
}

TEST_F(ModuleLoading, WhatIsNoModuleIsRefusedWithItsReasonAndNothingBlocks) {
  dir_.WriteFile("Empty.ovl", "");
  dir_.WriteFile("Text.ovl", "not a module at all");
  std::filesystem::create_directory(dir_.HostPath("Folder.ovl"));
  // A symlink to a character device, and below it, a symlink that points to itself.
  std::filesystem::create_symlink("/dev/zero", dir_.HostPath("Zero.ovl"));
  std::filesystem::create_symlink("Loop.ovl", dir_.HostPath("Loop.ovl"));
  const std::string fifo = dir_.HostPath("Fifo.ovl");
  // Opening a FIFO for reading blocks until a writer appears, so each load runs under
  // ReturnsWithoutBlockingOnFifo.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // A real module, refused only because CreateFileW is made to fail, so the test gets the
  // permission error.
  dir_.WriteFile("Real.ovl", ReadFileBytes(NOVEL_BINARY_DIR "/bin/Kestrine.ovl"));
  const struct {
    const char16_t* name;
    const char* failing;  // a host call made to fail, or null
    DWORD error;
    const char* reason;
  } cases[] = {
      {u"Missing.ovl", nullptr, ERROR_MOD_NOT_FOUND, "No such file or directory"},
      {u"Empty.ovl", nullptr, ERROR_BAD_EXE_FORMAT, "Exec format error"},
      {u"Text.ovl", nullptr, ERROR_BAD_EXE_FORMAT, "Exec format error"},
      {u"Folder.ovl", nullptr, ERROR_DIRECTORY_NOT_SUPPORTED, "Is a directory"},
      {u"Zero.ovl", nullptr, ERROR_BAD_FILE_TYPE, "Not a regular file"},
      {u"Loop.ovl", nullptr, ERROR_CANT_RESOLVE_FILENAME, "Too many levels of symbolic links"},
      {u"Fifo.ovl", nullptr, ERROR_BAD_FILE_TYPE, "Not a regular file"},
      {u"Real.ovl", "CreateFileW", ERROR_ACCESS_DENIED, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    if (c.failing != nullptr) HostFailCall(c.failing);
    HMODULE module = nullptr;
    DWORD error = 0;
    EXPECT_TRUE(ReturnsWithoutBlockingOnFifo(fifo, [&] {
      module = LoadLibraryW(c.name);
      error = GetLastError();
    }));
    // Cleared straight after the load, so the injected failure reaches neither the next case nor
    // the final load.
    HostClearFailures();
    EXPECT_EQ(module, nullptr);
    // Frees a module that loaded against expectation, so it cannot affect later cases.
    if (module != nullptr) FreeLibrary(module);
    EXPECT_EQ(error, c.error);
    // Each error's system text must match the reason, the message the host reports for the
    // underlying condition.
    EXPECT_EQ(ErrorTextOf(error), c.reason);
  }
  // The same file loads once it can be read.
  HMODULE real = LoadLibraryW(u"Real.ovl");
  ASSERT_NE(real, nullptr);
  // Finding an export shows the module actually loaded, not just that a handle was returned.
  EXPECT_NE(GetProcAddressW(real, u"__mp3_create"), nullptr);
  FreeLibrary(real);
}

}  // namespace
