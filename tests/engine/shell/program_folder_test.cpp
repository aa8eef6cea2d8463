// Started from a folder whose name code page 932 cannot hold, the engine
// still finds its settings and data there, and what it writes lands there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/shell/engine_main.h"
#include "host/files/file_api.h"
#include "host/module/module_api.h"
#include "tests/engine/shell/fake_ports.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/shell_fixture.h"

namespace {

class ProgramFolderTest : public ShellTest {
 protected:
  void TearDown() override {
    HostSetModulePath("");
    ShellTest::TearDown();
  }

  // Runs the engine from `folder` for two frames, setting MESSAGE_SPEED so
  // that "pelmo.cfg" is written at exit; returns its status and what it said.
  int RunFrom(const std::string& folder, std::string* messages) {
    HostSetModulePath(root_.HostPath(folder + "/novel_ce5").c_str());
    testing::internal::CaptureStderr();
    const int result = RunEngine(
        RecordingCe5Build(), EngineProcessServices(),
        [&] {
          auto app = std::make_unique<CGameApp>();
          app->systemMenu = std::make_unique<ClosedMenu>();
          auto game = std::make_unique<ScriptedGame>();
          game->frame = [&](CGameEngine& engine, int n) {
            programFolder_ = engine.GetProgramFolder();
            dataFolder_ = engine.dataFolder;
            engine.options[MESSAGE_SPEED] = 3;
            if (n == 1) PostMessageW(engine.GetWindow(), WM_CLOSE, 0, 0);
          };
          app->game = std::move(game);
          return app;
        },
        nullptr, nullptr, SW_SHOWNORMAL);
    *messages = testing::internal::GetCapturedStderr();
    return result;
  }

  ScopedTempDir root_{"program_folder_"};
  std::string programFolder_;
  std::string dataFolder_;
};

TEST_F(ProgramFolderTest, AFolderOutsideCodePage932IsReachedThroughItsAlias) {
  // "josé" and a clapper board emoji: neither has a Shift-JIS form.
  const std::string folder = "jos\xC3\xA9\xF0\x9F\x8E\xAC";
  root_.WriteFile(folder + "/pelmo.cfg", "[GAME_INST_FOLDER]\r\nDATA01=data\\\r\n");
  root_.WriteFile(folder + "/data/pict_v.mlz", "x");

  std::string messages;
  EXPECT_EQ(RunFrom(folder, &messages), 0);

  // The engine holds an alias without '?', and the settings' data folder.
  ASSERT_FALSE(programFolder_.empty());
  EXPECT_EQ(programFolder_.find('?'), std::string::npos) << programFolder_;
  EXPECT_EQ(dataFolder_, programFolder_ + "data\\");
  // The setting written at exit is in the real folder's file.
  EXPECT_NE(root_.ReadFile(folder + "/pelmo.cfg").value_or("").find("MESSAGE_SPEED=3"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(root_.HostPath(folder + "/data/save")));
  // Said once, however often the folder was asked for.
  const std::size_t said = messages.find("code page 932");
  ASSERT_NE(said, std::string::npos) << messages;
  EXPECT_EQ(messages.find("code page 932", said + 1), std::string::npos) << messages;

  // The alias is a link to the real folder; the temporary folder goes, so
  // its alias goes too.
  const std::string alias = HostPathFromShiftJis(programFolder_.substr(0, programFolder_.size() - 1).c_str());
  EXPECT_TRUE(std::filesystem::is_symlink(alias)) << alias;
  EXPECT_TRUE(std::filesystem::equivalent(alias, root_.HostPath(folder)));
  std::filesystem::remove(alias);
}

// A Linux folder may hold a backslash in its name: the engine still finds
// its settings and data there, writes only there, and names the files as
// they are on disk.
TEST_F(ProgramFolderTest, AFolderWithABackslashInItsNameIsUsedAsItIs) {
  const std::string folder = "a\\b";
  root_.WriteFile(folder + "/pelmo.cfg",
                  "[GAME_INST_FOLDER]\r\nDATA01=data\\\r\n[MESSAGE_CONFIG]\r\nMESSAGE_SPEED=99\r\n");
  root_.WriteFile(folder + "/data/pict_v.mlz", "x");

  std::string messages;
  EXPECT_EQ(RunFrom(folder, &messages), 0);

  EXPECT_EQ(HostPathFromShiftJis(dataFolder_.c_str()), root_.HostPath(folder + "/data/"));
  EXPECT_NE(messages.find(root_.HostPath(folder + "/pelmo.cfg") + ": MESSAGE_SPEED=99 is not one of"),
            std::string::npos)
      << messages;
  EXPECT_NE(root_.ReadFile(folder + "/pelmo.cfg").value_or("").find("MESSAGE_SPEED=3"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(root_.HostPath(folder + "/data/save")));
  EXPECT_FALSE(std::filesystem::exists(root_.HostPath("a")));
}

}  // namespace
