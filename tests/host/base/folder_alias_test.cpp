// Folder aliases: links with ASCII names to folders code page 932 cannot
// name. One per folder while a process runs, none left once it has ended.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/module/module_api.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The store lives in $XDG_RUNTIME_DIR: each test points it at its own folder.
class FolderAliasTest : public testing::Test {
 protected:
  void SetUp() override {
    HostRemoveFolderAliases();
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    if (previous != nullptr) previous_ = previous;
    setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    store_ = runtime_.HostPath("novel-folders-" + std::to_string(geteuid()));
    fs::create_directories(target_.HostPath("jos\xC3\xA9"));
  }
  void TearDown() override {
    HostRemoveFolderAliases();
    if (previous_.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", previous_.c_str(), 1);
    }
  }

  // A process id that no process holds: a child that has ended and been
  // reaped.
  static pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
  }

  ScopedTempDir runtime_{"alias_runtime_"};
  ScopedTempDir target_{"alias_target_"};
  std::string previous_;
  std::string store_;
};

TEST_F(FolderAliasTest, OneLinkPerFolderRemovedWithTheRun) {
  const std::string folder = target_.HostPath("jos\xC3\xA9");
  const std::string alias = HostFolderAlias(folder);
  ASSERT_FALSE(alias.empty());
  EXPECT_EQ(HostFolderAlias(folder), alias);
  EXPECT_NE(HostFolderAlias(target_.Path()), alias);
  EXPECT_TRUE(fs::is_symlink(alias));
  EXPECT_TRUE(fs::equivalent(alias, folder));
  EXPECT_EQ(fs::path(alias).parent_path(), fs::path(store_) / std::to_string(getpid()));

  HostRemoveFolderAliases();
  EXPECT_FALSE(fs::exists(fs::path(alias).parent_path()));
  EXPECT_TRUE(fs::is_directory(folder));
  // Asked again, the run makes its alias anew.
  EXPECT_EQ(HostFolderAlias(folder), alias);
  EXPECT_TRUE(fs::is_symlink(alias));
}

TEST_F(FolderAliasTest, AProcessThatEndsTakesItsLinksAlong) {
  const std::string folder = target_.HostPath("jos\xC3\xA9");
  const pid_t child = fork();
  if (child == 0) {
    // exit, not _exit: the removal runs with the process's exit steps.
    std::exit(HostFolderAlias(folder).empty() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // Nothing of the child's is left in the store.
  EXPECT_TRUE(fs::is_directory(store_));
  EXPECT_TRUE(fs::is_empty(store_));
}

TEST_F(FolderAliasTest, WhatEndedRunsLeftIsSweptAndLiveRunsAreKept) {
  const std::string folder = target_.HostPath("jos\xC3\xA9");
  fs::create_directories(store_);
  fs::permissions(store_, fs::perms::owner_all);
  const fs::path ended = fs::path(store_) / std::to_string(EndedProcess());
  const fs::path live = fs::path(store_) / std::to_string(getppid());
  const fs::path olderLayout = fs::path(store_) / "0123456789abcdef";
  for (const fs::path& run : {ended, live}) {
    fs::create_directories(run);
    fs::create_directory_symlink(folder, run / "0123456789abcdef");
  }
  fs::create_directory_symlink(folder, olderLayout);

  ASSERT_FALSE(HostFolderAlias(folder).empty());
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_FALSE(fs::is_symlink(olderLayout));
  EXPECT_TRUE(fs::is_symlink(live / "0123456789abcdef"));
  EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
