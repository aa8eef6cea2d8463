// A small two-script game packed into a "script.mlz" by the archive packer,
// read through the archive reader and run by the interpreter to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/runtime/runtime_globals.h"
#include "engine/runtime/scene_state.h"
#include "game/script/script_interpreter.h"
#include "host/time/time_api.h"
#include "tests/game/script/recording_game.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir_test.h"
#include "tools/mlz_pack/mlz_writer.h"

namespace {

// Reads a file from the script folder of the test data as raw bytes. SetUp asserts the result is
// not empty, so a missing data file fails there and not later as a strange run.
std::vector<std::uint8_t> ReadDataFile(const char* name) {
  return ReadFileBytes(std::string(NOVEL_TEST_DATA_DIR) + "/script/" + name);
}

// The game reading its scripts from the engine's script archive.
class ArchiveGame : public RecordingGame {
 public:
  // Only the script archive path is changed from the recording game. Every script the interpreter
  // asks for is then read from the archive at this path, or from nothing when no file is there.
  explicit ArchiveGame(const std::string& archive) { engine.scriptArchive = archive; }
};

class ArchiveRunTest : public TempDirTest {
 protected:
  // The clock is made virtual first, so HostClockAdvance alone moves time and waits end on the
  // same frame in every run. The archive is packed and written to the temporary directory before
  // any test builds a game on it.
  void SetUp() override {
    HostClockSetMode(HostClockMode::Virtual);
    SetDesignWidth(800);
    SetDesignHeight(600);
    // The two entries differ in the flag given as their third field, so both settings go through
    // the packer and the reader in one run.
    const std::vector<MlzEntrySource> entries = {
        {"main.txt", ReadDataFile("main.txt"), true},
        {"sub.txt", ReadDataFile("sub.txt"), false},
    };
    ASSERT_FALSE(entries[0].data.empty());
    ASSERT_FALSE(entries[1].data.empty());
    const std::vector<std::uint8_t> archive = BuildMlzArchive(entries, '2');
    dir_.WriteFile("script.mlz", archive);
  }
  // Puts the real clock back so later tests in the same process do not run on virtual time.
  void TearDown() override { HostClockSetMode(HostClockMode::Real); }
};

TEST_F(ArchiveRunTest, ASmallGameRunsToItsEnd) {
  ArchiveGame services(dir_.HostPath("script.mlz"));
  services.choiceLabel = "go_left";
  CScriptInterpreter& interpreter = services.Interpreter();
  services.ResetForNewGame();
  ASSERT_EQ(services.sceneState, SCENE_GAME);
  // The archive holds "main.txt" and the lookup asks for "MAIN.TXT"; a result of 1 means the entry
  // was found and loaded.
  ASSERT_EQ(interpreter.JumpToScript("MAIN.TXT", ""), 1) << "entry names are found without regard to case";

  // A fixed seed makes every rand-based pick in the scripts come out the same on each run.
  std::srand(1);
  int frames = 0;
  // Each frame moves the virtual clock by 16 ms. The cap of 1000 frames ends a run that never
  // leaves the game scene, and the check below expects fewer than 100.
  while (services.sceneState == SCENE_GAME && frames < 1000) {
    interpreter.RunScriptFrame();
    HostClockAdvance(16);
    ++frames;
  }
  EXPECT_EQ(services.sceneState, SCENE_TITLE);
  EXPECT_EQ(services.subState, kTitleMenuSubState);
  EXPECT_LT(frames, 100);
  EXPECT_EQ(interpreter.GetVariable("g_clear_flg"), 1);
  EXPECT_EQ(interpreter.GetVariable("g_EDY"), 1);
  EXPECT_EQ(interpreter.GetVariable("route"), 0) << "locals are gone after the return to the title";

  // "MarkScriptSeen " is 15 characters, so substr(15) is the script name. For a line like "text ab
  // @0" (size 10), substr(5, 2) takes "ab" by dropping "text " and " @0". Only @0 lines are kept,
  // so each text is counted once.
  std::vector<std::string> seen;
  std::vector<std::string> texts;
  for (const std::string& line : services.log) {
    if (line.rfind("MarkScriptSeen ", 0) == 0) seen.push_back(line.substr(15));
    if (line.rfind("text ", 0) == 0 && line.size() > 8 && line.substr(line.size() - 3) == " @0") {
      texts.push_back(line.substr(5, line.size() - 8));
    }
  }
  // Names appear in the case the jump asked for them, so the upper-case name given to JumpToScript
  // and the lower-case one from a later jump are both listed.
  EXPECT_EQ(seen, (std::vector<std::string>{"MAIN.TXT", "sub.txt", "MAIN.TXT", "sub.txt", "main.txt"}));
  // 【トバル】「おはよう」<CR>二行目です。 and サブの台詞です。 in Shift-JIS.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "\x81\x79\x83\x67\x83\x6f\x83\x8b\x81\x7a\x81\x75\x82\xa8\x82\xcd\x82\xe6\x82\xa4\x81\x76/"
                       "\x93\xf1\x8d\x73\x96\xda\x82\xc5\x82\xb7\x81\x42",
                       "\x83\x54\x83\x75\x82\xcc\x91\xe4\x8e\x8c\x82\xc5\x82\xb7\x81\x42"}));
  // True when this exact line appears anywhere in the log.
  const auto ran = [&](const std::string& line) {
    return std::find(services.log.begin(), services.log.end(), line) != services.log.end();
  };
  EXPECT_TRUE(ran("SltAdd 1,go_left,\x8d\xb6\x82\xd6"));
  EXPECT_TRUE(ran("UpDate Cross,500 @0"));
  EXPECT_FALSE(ran("Effect Shake,XY @0")) << "route 1 jumps over the shake";
}

// There are two failures to cover: an entry that is not in an archive that exists, and an archive
// file that does not exist. Both make JumpToScript return 0. RunScriptFrame still returns 1 when
// no script is loaded.
TEST_F(ArchiveRunTest, AScriptMissingFromTheArchiveStopsTheRun) {
  ArchiveGame services(dir_.HostPath("script.mlz"));
  CScriptInterpreter& interpreter = services.Interpreter();
  EXPECT_EQ(interpreter.JumpToScript("nothere.txt", ""), 0);
  EXPECT_FALSE(interpreter.HasScript());
  ArchiveGame noArchive(dir_.HostPath("absent.mlz"));
  CScriptInterpreter& other = noArchive.Interpreter();
  EXPECT_EQ(other.JumpToScript("main.txt", ""), 0);
  EXPECT_EQ(other.RunScriptFrame(), 1);
}

}  // namespace
