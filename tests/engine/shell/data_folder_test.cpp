/*
 * Checks how the engine turns GAME_INST_FOLDER entries into a data folder. Each entry is resolved
 * against the program folder, probed for an archive, and the first match sets the archive, bgm and
 * save paths. FolderSettings answers profile reads from a map, and the fixture points the module
 * path into a temporary game folder. The last test uses the real process services reading a
 * settings file instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/sjis_string.h"
#include "engine/shell/engine_base.h"
#include "host/module/module_api.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/shell_fixture.h"

namespace {

// GAME_INST_FOLDER values as the settings file would give them.
struct FolderSettings : ProcessServicesPort {
  // Keyed by key alone; the section is checked when reading.
  std::map<std::string, std::string> values;
  void ReadProfileString(const char* section, const char* key, const char* def, char* out, std::uint32_t maxLength,
                         const char*) override {
    const auto found = values.find(key);
    // An entry is used only when the section matches, the key exists and the value fits maxLength.
    // Otherwise the default is returned.
    const bool use =
        std::string(section) == "GAME_INST_FOLDER" && found != values.end() && found->second.size() <= maxLength;
    // The size given is maxLength + 1, so a value of exactly maxLength characters passes the check
    // above and still has room for its terminator.
    StrCopy(out, maxLength + 1, use ? found->second.c_str() : def);
  }
};

class DataFolderTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::create_directories(root_.HostPath("game"));
    // With the module at game/novel_ce5, GetProgramFolder gives the game folder.
    HostSetModulePath(root_.HostPath("game/novel_ce5").c_str());
    engine = std::make_unique<CEngineBase>();
    engine->services = &settings;
  }
  void TearDown() override {
    // Cleared so later tests do not inherit the temporary module path.
    HostSetModulePath("");
    ShellTest::TearDown();
  }
  // A file's existence is all a probe needs.
  void Touch(const std::string& relative) { root_.WriteFile(relative, "x"); }

  ScopedTempDir root_{"shell_"};
  FolderSettings settings;
  std::unique_ptr<CEngineBase> engine;
};

// Examples: an empty entry gives the program folder; a leading backslash or drive letter is kept
// as is; ".\" is dropped; "sub\..\" cancels out; ten "..\" climb no higher than the root, giving
// "\x\".
TEST_F(DataFolderTest, ResolvesAbsoluteRelativeAndParentFolders) {
  const std::string program = root_.EnginePath("game\\");
  ASSERT_EQ(engine->GetProgramFolder(), program);
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", program},
      {"\\abs\\folder\\", "\\abs\\folder\\"},
      {"D:\\folder\\", "D:\\folder\\"},
      {"data2\\", program + "data2\\"},
      {".\\data2\\", program + "data2\\"},
      {"..\\data3\\", root_.EnginePath("data3\\")},
      {"sub\\..\\data4\\", program + "data4\\"},
      {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\x\\", "\\x\\"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    std::string out;
    EXPECT_EQ(engine->ResolvePath(&out, test.text.c_str(), ""), 1);
    EXPECT_EQ(out, test.expected);
  }
}

// With a probe name, a folder resolves only if it holds that file. The empty probe in the previous
// test resolves every folder.
TEST_F(DataFolderTest, ProbeDecidesWhetherAFolderIsTaken) {
  Touch("data3/pict_v.mlz");
  std::string out;
  EXPECT_EQ(engine->ResolvePath(&out, "..\\data3\\", "pict_v.mlz"), 1);
  EXPECT_EQ(engine->ResolvePath(&out, "..\\data3\\", "pict.mlz"), 0);
}

// DATA01 lacks the probe and DATA02 is not set. DATA03 wins over DATA04, though both hold
// pict_v.mlz. The "_v" of the probe carries over to pict2_v.mlz, and the save folder is created.
TEST_F(DataFolderTest, FirstConfiguredFolderWithTheProbeWins) {
  Touch("data3/pict_v.mlz");
  Touch("game/other/pict_v.mlz");
  settings.values = {{"DATA01", "missing\\"}, {"DATA03", "..\\data3\\"}, {"DATA04", "other\\"}};
  EXPECT_EQ(engine->LocateDataFolder("pelmo.cfg", "pict_v.mlz"), 1);
  const std::string folder = root_.EnginePath("data3\\");
  EXPECT_EQ(engine->dataFolder, folder);
  EXPECT_EQ(engine->pictureArchive, folder + "pict_v.mlz");
  EXPECT_EQ(engine->secondPictureArchive, folder + "pict2_v.mlz");
  EXPECT_EQ(engine->scriptArchive, folder + "script.mlz");
  EXPECT_EQ(engine->voiceArchive, folder + "voice.mlz");
  EXPECT_EQ(engine->soundEffectArchive, folder + "se.mlz");
  EXPECT_EQ(engine->bgmFolder, folder + "bgm\\");
  EXPECT_EQ(engine->saveFolder, folder + "save\\");
  EXPECT_TRUE(std::filesystem::is_directory(root_.HostPath("data3/save")));
}

// Returns 0, yet the paths are still filled, using the data folder beside the program.
TEST_F(DataFolderTest, NoUsableFolderTakesDataBesideTheProgramUnprobed) {
  settings.values = {{"DATA02", "nowhere\\"}};
  SetScreenWidth(320);
  EXPECT_EQ(engine->LocateDataFolder("pelmo.cfg", "pict.mlz"), 0);
  const std::string folder = root_.EnginePath("game\\data\\");
  EXPECT_EQ(engine->dataFolder, folder);
  EXPECT_EQ(engine->pictureArchive, folder + "pict.mlz");
  EXPECT_EQ(engine->secondPictureArchive, folder + "pict2.mlz");
  // The data folder itself is missing, so its save folder cannot be made;
  // that shows only later, when a save fails.
  EXPECT_FALSE(std::filesystem::exists(root_.HostPath("game/data/save")));
}

TEST_F(DataFolderTest, SettingsFileNamesTheFolder) {
  Touch("data3/pict_v.mlz");
  root_.WriteFile("game/pelmo.cfg", "[GAME_INST_FOLDER]\r\nDATA01=nowhere\\\r\nDATA03=..\\data3\\\r\n");
  // The real services read pelmo.cfg from the program folder. The cache is cleared before the run
  // so no earlier file is used, and after it so later tests do not see this one.
  engine->services = &EngineProcessServices();
  engine->services->ClearProfileCache();
  EXPECT_EQ(engine->LocateDataFolder("pelmo.cfg", "pict_v.mlz"), 1);
  EXPECT_EQ(engine->dataFolder, root_.EnginePath("data3\\"));
  engine->services->ClearProfileCache();
}

}  // namespace
