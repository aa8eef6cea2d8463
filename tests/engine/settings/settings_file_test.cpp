// The settings file as a whole: a player's file comes back byte for byte,
// what the engine does not write survives, words changed in memory come back
// next start, fonts are found in any letter case, and damaged files start
// with the defaults.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/settings/settings_fixture.h"
#include "tests/support/file_bytes.h"

namespace {

// Every written key off its default (LINER_MODE is always 0), with
// comments and the keys the engine only reads.
const char kPlayersFile[] =
    "; my settings\r\n"
    "[MUSIC_CONFIG]\r\n"
    "PCM=0\r\nMASTER_VOL=90\r\nMUSIC_VOL=80\r\nSAOUND_HALF=1\r\nSAOUND_QUALITY=1\r\nOGG_USE_LEVEL=1\r\n"
    "CHAR_VOICE_01=0\r\nCHAR_VOICE_02=1\r\nCHAR_VOICE_03=2\r\nCHAR_VOICE_04=3\r\nCHAR_VOICE_05=4\r\n"
    "CHAR_VOICE_06=5\r\nCHAR_VOICE_07=6\r\nCHAR_VOICE_08=7\r\nCHAR_VOICE_09=8\r\nMEM_STREAM=1\r\nDEVICE_VOL=30000\r\n"
    "[VOICE_CONFIG]\r\nVOICE_PLAY=0\r\nVOICE_VOL=70\r\nVOICE_CUT_MODE=2\r\n"
    "[SE_CONFIG]\r\nSE_PLAY=0\r\nSE_VOL=60\r\n"
    "[MOV_CONFIG]\r\nMOV_VOL=50\r\nVGA_QUALITY=0\r\n"
    "\r\n; fonts\r\n"
    "[SYSTEM_CONFIG]\r\nMESSAGE_FONT_NAME=Beta Gothic\r\nLINER_MODE=0\r\nKEY_CEN_CTRL=3\r\nKET_CUR_MODE=2\r\n"
    "KET_DOUBLE_CLICK=1\r\nDISP_FREE_MODE=2\r\nMANA_VOICE_CUT=1\r\n"
    "[MESSAGE_CONFIG]\r\nNAME_CHANGE=1\r\nMES_LOG_START=1\r\nEFFECT_USE=0\r\nREAD_SKIP=1\r\nLOCK_SKIP=1\r\n"
    "VOICE_AUTOLOCK=1\r\nTRANS_MODE=2\r\nMESSAGE_SPEED=5\r\nMESSAGE_AUTO=1\r\nMESSAGE_AUTO_BASE=3\r\n"
    "MESSAGE_AUTO_ONE=4\r\nMESSAGE_SADOW=1\r\n"
    "[KEY_CONFIG]\r\nKEY_C=20\r\n"
    "[FONT_LIST_CONFIG]\r\nPUT_LIST_00=Beta Gothic\r\nPUT_LIST_01=Alpha\r\nPUT_LIST_02=\r\nPUT_LIST_03=Gamma\r\n"
    "[GAME_INST_FOLDER]\r\nDATA01=data\\\r\n";

const std::vector<std::string> kFonts = {"Alpha", "Beta Gothic", "Gamma"};

TEST_F(SettingsTest, APlayersFileGivesItsWordsAndComesBackByteForByte) {
  auto app = Start(kPlayersFile, false, kFonts);
  struct Expected {
    const char* key;
    std::uint32_t word;
  };
  const Expected words[] = {
      {"PCM", 0},
      {"VOICE_PLAY", 0},
      {"SE_PLAY", 0},
      {"MASTER_VOL", 90},
      {"MUSIC_VOL", 80},
      {"VOICE_VOL", 70},
      {"SE_VOL", 60},
      {"MOV_VOL", 50},
      {"CHAR_VOICE_01", 0},
      {"CHAR_VOICE_05", 4},
      {"CHAR_VOICE_09", 8},
      {"VOICE_CUT_MODE", 2},
      {"VGA_QUALITY", 0},
      {"MESSAGE_FONT_NAME", 1},
      {"SAOUND_HALF", 1},
      {"NAME_CHANGE", 1},
      {"LINER_MODE", 0},
      {"MES_LOG_START", 1},
      {"EFFECT_USE", 0},
      {"READ_SKIP", 1},
      {"LOCK_SKIP", 1},
      {"VOICE_AUTOLOCK", 1},
      {"TRANS_MODE", 2},
      {"MESSAGE_SPEED", 5},
      {"MESSAGE_AUTO", 1},
      {"MESSAGE_AUTO_BASE", 3},
      {"MESSAGE_AUTO_ONE", 4},
      {"MESSAGE_SADOW", 1},
      {"SAOUND_QUALITY", 1},
      {"OGG_USE_LEVEL", 1},
      {"KEY_CEN_CTRL", 3},
      {"KET_CUR_MODE", 2},
      {"KET_DOUBLE_CLICK", 1},
      {"DISP_FREE_MODE", 2},
      {"MANA_VOICE_CUT", 1},
      {"MEM_STREAM", 1},
  };
  for (const Expected& e : words) EXPECT_EQ(Word(*app, e.key), e.word) << e.key;
  EXPECT_EQ(mixer->calls, (std::vector<std::string>{"Open 44100 1", "SetOggFirst 1", "SetDeviceVolume 30000"}));
  // The preferred names up to the first empty one, then the installed fonts.
  EXPECT_EQ(fontList->preferred, (std::vector<std::string>{"Beta Gothic", "Alpha"}));
  EXPECT_TRUE(fontList->enumerated);
  EXPECT_EQ(services.faces, (std::vector<std::string>{"Beta Gothic"}));
  EXPECT_EQ(app->keyMap.Code(KEY_SLOT_C), 0x20);
  EXPECT_EQ(Exit(*app), kPlayersFile);
}

TEST_F(SettingsTest, WordsChangedInMemoryComeBackNextStart) {
  auto app = Start(kPlayersFile, false, kFonts);
  app->options[MESSAGE_SPEED] = 7;
  app->options[MASTER_VOL] = 30;
  app->options[MESSAGE_FONT_INDEX] = 2;
  const std::string file = Exit(*app);
  EXPECT_NE(file.find("; my settings\r\n"), std::string::npos);
  EXPECT_NE(file.find("[KEY_CONFIG]\r\nKEY_C=20\r\n"), std::string::npos);
  EXPECT_NE(file.find("DATA01=data\\\r\n"), std::string::npos);
  EXPECT_NE(file.find("DEVICE_VOL=30000\r\n"), std::string::npos);
  auto next = Start(std::nullopt, false, kFonts);
  EXPECT_EQ(next->options[MESSAGE_SPEED], 7u);
  EXPECT_EQ(next->options[MASTER_VOL], 30u);
  EXPECT_EQ(next->options[MESSAGE_FONT_INDEX], 2u);
  EXPECT_EQ(next->options[DISP_FREE_MODE], 2u);
}

TEST_F(SettingsTest, AReadOnlyFileIsRewritten) {
  const std::string path = dir_.WriteFile("pelmo.cfg", "[MESSAGE_CONFIG]\r\nMESSAGE_SPEED=4\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  auto app = Start(std::nullopt);
  app->options[MESSAGE_SPEED] = 6;
  EXPECT_EQ(WrittenValue(Exit(*app), "MESSAGE_SPEED"), "6");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IWUSR, 0u);
}

TEST_F(SettingsTest, TheFontIsFoundInAnyLetterCaseAndWrittenAsTheListSpellsIt) {
  struct Case {
    const char* name;
    std::uint32_t index;
    const char* written;
  };
  const Case cases[] = {
      {"beta GOTHIC", 1, "Beta Gothic"},
      {"Gamma", 2, "Gamma"},
      {"Unknown Face", 0, "Alpha"},
      {"", 0, "Alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = Start(std::string("[SYSTEM_CONFIG]\r\nMESSAGE_FONT_NAME=") + c.name + "\r\n", false, kFonts);
    EXPECT_EQ(app->options[MESSAGE_FONT_INDEX], c.index);
    EXPECT_EQ(services.faces, (std::vector<std::string>{c.written}));
    EXPECT_EQ(WrittenValue(Exit(*app), "MESSAGE_FONT_NAME"), c.written);
  }
}

TEST_F(SettingsTest, WithoutTheFontListThePlayersFaceIsUsedAndKept) {
  // Shift-JIS "明朝" and an ASCII face; no file gives the Gothic face.
  const std::string gothic = "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E";
  for (const std::string& face : {std::string("\x96\xBE\x92\xA9"), std::string("Noto Sans CJK JP"), std::string()}) {
    SCOPED_TRACE(face);
    std::filesystem::remove(dir_.HostPath("pelmo.cfg"));
    auto app =
        Start(face.empty() ? std::optional<std::string>() : "[SYSTEM_CONFIG]\r\nMESSAGE_FONT_NAME=" + face + "\r\n");
    const std::string expected = face.empty() ? gothic : face;
    EXPECT_EQ(services.faces, (std::vector<std::string>{expected}));
    EXPECT_EQ(WrittenValue(Exit(*app), "MESSAGE_FONT_NAME"), expected);
  }
}

TEST_F(SettingsTest, DamagedFilesStartWithTheDefaults) {
  auto fresh = Start(std::nullopt);
  const ConfigOptions defaults = fresh->options;
  std::mt19937 random(32);
  std::string noise(200'000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string longLines =
      "[MESSAGE_CONFIG]\r\n" + std::string(1 << 20, 'x') + "\r\nTRANS_MODE" + std::string(1 << 20, '=');
  std::string nuls = std::string(
                         "[SYSTEM_CONFIG]\r\nKET_CUR_MODE=\0"
                         "4\r\n",
                         20) +
                     std::string(64, '\0');
  for (const std::string& text : {noise, longLines, nuls}) {
    auto app = Start(text);
    EXPECT_EQ(app->options.words, defaults.words);
    Exit(*app);
  }
}

TEST_F(SettingsTest, AFileCutInsideALineLoadsWhatItHolds) {
  auto app = Start("[MESSAGE_CONFIG]\r\nMESSAGE_SPEED=4\r\nTRANS_MO");
  EXPECT_EQ(app->options[MESSAGE_SPEED], 4u);
  EXPECT_EQ(app->options[TRANS_MODE], 0u);
  app = Start("[MESSAGE_CONFIG]\r\nMESSAGE_SPEED=4\r\nMESSAGE_AUTO_BASE=");
  EXPECT_EQ(app->options[MESSAGE_AUTO_BASE], 0u);
}

TEST_F(SettingsTest, KeyBindingsRebindTheKeyMapAndSharedCodesAreNamed) {
  testing::internal::CaptureStderr();
  auto app = Start(
      "[KEY_CONFIG]\r\nKEY_A=KEY_B\r\nKEY_B=key_a\r\nKEY_C=20\r\nKEY_UP= 26\r\nKEY_D=5\r\nKEY_E=20\r\n"
      "KEY_START=ABC\r\nKEY_LEFT=" +
      std::string(31, '4') + "\r\n");
  const std::string messages = testing::internal::GetCapturedStderr();
  const CKeyMap& keys = app->keyMap;
  EXPECT_EQ(keys.Code(KEY_SLOT_A), 'X');
  EXPECT_EQ(keys.Code(KEY_SLOT_B), 'Z');
  EXPECT_EQ(keys.Code(KEY_SLOT_C), 0x20);
  EXPECT_EQ(keys.Code(KEY_SLOT_UP), VK_UP);  // " 26": the blank voids it
  EXPECT_EQ(keys.Code(KEY_SLOT_D), 0);       // "5": D keeps its default, unbound
  EXPECT_EQ(keys.Code(KEY_SLOT_E), 0x20);
  EXPECT_EQ(keys.Code(KEY_SLOT_START), VK_ESCAPE);
  EXPECT_EQ(keys.Code(KEY_SLOT_LEFT), VK_LEFT);  // longer than 30 bytes: ignored
  // The file holds key bindings only: every written setting is said to take its default.
  EXPECT_EQ(messages.substr(messages.find('\n') + 1),
            "pelmo.cfg: KEY_C and KEY_E share key code 20; one press counts for both\n");
  EXPECT_NE(messages.find("pelmo.cfg lacks 41 of its 41 settings"), std::string::npos) << messages;
}

// A file the engine wrote holds every written setting as a number, and so
// does the demo's shipped one; a cut or damaged one still loads, and what it
// lacks or cannot hold as a number is said once, with what the setting reads
// as.
TEST_F(SettingsTest, ADamagedFileSaysWhatItLacksAndWhatIsNotANumber) {
  const std::string players = kPlayersFile;
  const std::string cut = players.substr(0, players.find("VOICE_AUTOLOCK"));
  std::string flippedKey = players;
  flippedKey[flippedKey.find("MUSIC_VOL") + 8] = 'M';
  std::string trailingBlank = players;
  trailingBlank.replace(trailingBlank.find("MOV_VOL=50"), 10, "MOV_VOL=5 ");
  std::string controlByte = players;
  controlByte.replace(controlByte.find("SE_VOL=60"), 9, "SE_VOL=6\x01");
  std::string hex = players;
  hex.replace(hex.find("SE_VOL=60"), 9, "SE_VOL=0x3C");
  const std::vector<std::uint8_t> shipped = ReadFileBytes(std::string(NOVEL_TEST_DATA_DIR) + "/../../demo/pelmo.cfg");
  const struct {
    const char* what;
    std::optional<std::string> file;
    const char* said;
  } cases[] = {
      {"none", std::nullopt, ""},
      {"a player's whole file", players, ""},
      {"the demo's shipped file", std::string(shipped.begin(), shipped.end()), ""},
      {"hexadecimal", hex, ""},
      {"cut", cut,
       "pelmo.cfg lacks 7 of its 41 settings, which take their defaults: VOICE_AUTOLOCK, TRANS_MODE, MESSAGE_SPEED, "
       "MESSAGE_AUTO, MESSAGE_AUTO_BASE and 2 more\n"},
      {"a key's name flipped", flippedKey,
       "pelmo.cfg lacks 1 of its 41 settings, which take their defaults: MUSIC_VOL\n"},
      {"a control byte in a value", controlByte,
       "pelmo.cfg has settings that are not numbers: SE_VOL=\"6\\x01\" (read as 60)\n"},
      {"a blank after a value", trailingBlank,
       "pelmo.cfg has settings that are not numbers: MOV_VOL=\"5 \" (read as 50)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_.HostPath("pelmo.cfg"));
    testing::internal::CaptureStderr();
    auto app = Start(c.file, false, kFonts);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.empty() ? "" : said.substr(said.find("pelmo.cfg")), c.said);
  }
}

// A value that its setter or its menu control does not take would leave the
// control without a choice (a cursor mode of 1000 or -1 ignores the cursor
// keys for the whole run): it takes the key's default, said once with the
// value read. Values the control takes stay as they are, unsaid.
TEST_F(SettingsTest, AValueNoControlTakesFallsBackToItsDefaultAndIsSaid) {
  const struct {
    const char* section;
    const char* line;
    const char* key;
    std::uint32_t word;
    const char* said;
  } cases[] = {
      {"SYSTEM_CONFIG", "KET_CUR_MODE=1000", "KET_CUR_MODE", 0,
       "KET_CUR_MODE=1000 is not one of 0 to 4; it takes its default, 0"},
      {"SYSTEM_CONFIG", "KET_CUR_MODE=-1", "KET_CUR_MODE", 0,
       "KET_CUR_MODE=-1 is not one of 0 to 4; it takes its default, 0"},
      {"SYSTEM_CONFIG", "KET_CUR_MODE=4", "KET_CUR_MODE", 4, nullptr},
      {"SYSTEM_CONFIG", "KEY_CEN_CTRL=6", "KEY_CEN_CTRL", 1,
       "KEY_CEN_CTRL=6 is not one of 0 to 5; it takes its default, 1"},
      {"SYSTEM_CONFIG", "DISP_FREE_MODE=3", "DISP_FREE_MODE", 0, "DISP_FREE_MODE=3 is not one of 0 to 2"},
      {"MESSAGE_CONFIG", "MESSAGE_SPEED=10", "MESSAGE_SPEED", 1,
       "MESSAGE_SPEED=10 is not one of 0 to 9; it takes its default, 1"},
      {"MESSAGE_CONFIG", "MESSAGE_AUTO_ONE=-3", "MESSAGE_AUTO_ONE", 0, "MESSAGE_AUTO_ONE=-3 is not one of 0 to 9"},
      {"MESSAGE_CONFIG", "TRANS_MODE=4", "TRANS_MODE", 0, "TRANS_MODE=4 is not one of 0 to 3"},
      {"MESSAGE_CONFIG", "NAME_CHANGE=2", "NAME_CHANGE", 0, "NAME_CHANGE=2 is not one of 0 to 1"},
      {"VOICE_CONFIG", "VOICE_CUT_MODE=7", "VOICE_CUT_MODE", 0, "VOICE_CUT_MODE=7 is not one of 0 to 2"},
      {"MUSIC_CONFIG", "MASTER_VOL=5", "MASTER_VOL", 100,
       "MASTER_VOL=5 is not one of 10 to 100; it takes its default, 100"},
      {"MUSIC_CONFIG", "MASTER_VOL=55", "MASTER_VOL", 55, nullptr},
      {"MESSAGE_CONFIG", "READ_SKIP=7", "READ_SKIP", 7, nullptr},  // a switch: any non-zero value is on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    testing::internal::CaptureStderr();
    auto app = Start("[" + std::string(c.section) + "]\r\n" + c.line + "\r\n");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Word(*app, c.key), c.word);
    const std::size_t at = said.find(" is not one of ");
    if (c.said == nullptr) {
      EXPECT_EQ(at, std::string::npos) << said;
      continue;
    }
    EXPECT_NE(said.find("pelmo.cfg: " + std::string(c.said)), std::string::npos) << said;
    EXPECT_EQ(said.find(" is not one of ", at + 1), std::string::npos) << said;
  }
}

// A font name longer than the setting takes is there: said as too long, not
// as missing, and the first listed font is used.
TEST_F(SettingsTest, AFontNameTooLongIsSaidAsTooLong) {
  testing::internal::CaptureStderr();
  auto app =
      Start(std::string(kPlayersFile).replace(std::string(kPlayersFile).find("Beta Gothic"), 11, std::string(300, 'F')),
            false, kFonts);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.substr(said.find("pelmo.cfg")),
            "pelmo.cfg: MESSAGE_FONT_NAME is 300 bytes long, more than the 127 it takes; it takes its default\n");
  EXPECT_EQ(app->options[MESSAGE_FONT_INDEX], 0u);
}

// A settings file that is there but cannot be read is said with the system's
// reason once, named as the file system names it; the run takes the
// defaults and leaves the file as it is, its mode too.
TEST_F(SettingsTest, AnUnreadableFileIsSaidWithTheReasonAndLeftAlone) {
  const std::string path = dir_.HostPath("pelmo.cfg");
  enum class Kind { Loop, Folder, Fifo };
  const struct {
    const char* what;
    Kind kind;
    const char* reason;
  } cases[] = {
      {"a symlink loop", Kind::Loop, "Too many levels of symbolic links"},
      {"a folder", Kind::Folder, "Is a directory"},
      {"a FIFO", Kind::Fifo, "Not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(path);
    int fifoEnd = -1;
    switch (c.kind) {
      case Kind::Loop: std::filesystem::create_symlink("pelmo.cfg", path); break;
      case Kind::Folder: std::filesystem::create_directory(path); break;
      case Kind::Fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0444), 0);
        // Held, so an open that let it through would not hang.
        fifoEnd = open(path.c_str(), O_RDWR | O_NONBLOCK);
        break;
    }
    struct stat before {};
    lstat(path.c_str(), &before);
    testing::internal::CaptureStderr();
    auto app = Start(std::nullopt);
    app->options[MESSAGE_SPEED] = 7;  // a change the exit would write
    app->SaveConfig();
    FlushProfile();
    const std::string said = testing::internal::GetCapturedStderr();
    if (fifoEnd >= 0) close(fifoEnd);
    EXPECT_NE(said.find(path + " cannot be read (" + std::string(c.reason) +
                        "); the settings take their defaults, and it is not written over\n"),
              std::string::npos)
        << said;
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  std::filesystem::remove_all(path);
}

// The exit writes the file only when a value changed, and only then makes a
// read-only file writable: a file with nothing to write keeps its mode.
TEST_F(SettingsTest, AnUnchangedReadOnlyFileKeepsItsMode) {
  const std::string path = dir_.HostPath("pelmo.cfg");
  auto first = Start(std::nullopt);
  first->options[MESSAGE_SPEED] = 3;
  first->SaveConfig();
  ASSERT_EQ(FlushProfile(), 1);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  for (const bool change : {false, true}) {
    SCOPED_TRACE(change ? "a value changed" : "nothing changed");
    auto app = Start(std::nullopt);
    if (change) app->options[MESSAGE_SPEED] = 4;
    app->SaveConfig();
    EXPECT_EQ(FlushProfile(), 1);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    if (change) {
      EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    } else {
      EXPECT_EQ(info.st_mode & 0777, 0444u);
    }
  }
}

}  // namespace
