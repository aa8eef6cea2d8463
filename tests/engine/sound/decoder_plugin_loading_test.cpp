// Loading the decoder plug-ins by name from the program's folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/plugin_version.h"
#include "engine/sound/decoder_plugins.h"
#include "engine/sound/sound_mixer.h"
#include "host/module/module_api.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

// The build's binary folder, where the real plug-in files sit. A module path of this folder plus
// "novel_ce5" makes the loaders look there.
const std::string kProgramFolder = NOVEL_BINARY_DIR "/bin/";

class PluginLoading : public ::testing::Test {
 protected:
  // Frees both plug-ins and clears the module path, so the next test starts with nothing loaded.
  void TearDown() override {
    FreeMp3Plugin();
    FreeOggPlugin();
    HostSetModulePath("");
  }
  // The loaders search the folder that holds the module path, so pointing it at a file in dir
  // makes dir the program folder.
  void ProgramIn(const ScopedTempDir& dir) { HostSetModulePath(dir.HostPath("novel_ce5").c_str()); }
};

TEST_F(PluginLoading, FoundByNameInTheProgramFolderOnly) {
  // Beside another program (an empty folder) nothing is found, although the
  // plug-ins exist elsewhere.
  ScopedTempDir empty("no_plugins");
  ProgramIn(empty);
  // Here a missing file gives 1. Below, a library without its entry points gives 0, so readiness
  // is checked separately from the return value.
  EXPECT_EQ(LoadMp3Plugin(), 1);
  EXPECT_EQ(LoadOggPlugin(), 1);
  EXPECT_FALSE(Mp3PluginReady());
  EXPECT_EQ(gOggPlugin.module, nullptr);

  HostSetModulePath((kProgramFolder + "novel_ce5").c_str());
  EXPECT_EQ(LoadMp3Plugin(), 0);
  EXPECT_EQ(LoadOggPlugin(), 0);
  EXPECT_TRUE(Mp3PluginReady());
  EXPECT_TRUE(OggPluginReady());
  EXPECT_NE(gMp3Plugin.getDecVer, nullptr);
  char version[128];
  GetOggPluginVersion(version, sizeof version);
  // rfind with position 0 matches only at the start, which makes this a prefix check on the
  // version string.
  EXPECT_EQ(std::string(version).rfind("Tamberwick ", 0), 0u) << version;
}

TEST_F(PluginLoading, ALibraryLackingAnEntryPointCountsAsNotLoaded) {
  // Each name holds the other plug-in, so every expected entry is missing
  // but the library itself loads.
  ScopedTempDir swapped("swapped_plugins");
  // Kestrine.ovl is the MP3 plug-in and Tamberwick.ovl the Ogg Vorbis one. Writing each under the
  // other's name gives both loaders a library that opens but lacks the entry points they need.
  swapped.WriteFile("Kestrine.ovl", ReadFileBytes(kProgramFolder + "Tamberwick.ovl"));
  swapped.WriteFile("Tamberwick.ovl", ReadFileBytes(kProgramFolder + "Kestrine.ovl"));
  ProgramIn(swapped);
  EXPECT_EQ(LoadMp3Plugin(), 0);
  EXPECT_EQ(LoadOggPlugin(), 0);
  // The table is cleared: nothing points into the freed library.
  const Mp3PluginTable emptyMp3{};
  const OggPluginTable emptyOgg{};
  // Compared byte for byte with value-initialised tables: every function pointer and the module
  // handle must be cleared.
  EXPECT_EQ(std::memcmp(&gMp3Plugin, &emptyMp3, sizeof emptyMp3), 0);
  EXPECT_EQ(std::memcmp(&gOggPlugin, &emptyOgg, sizeof emptyOgg), 0);
}

// A plug-in that cannot be used is said once as it is loaded, with its path
// and why; each sound of its kind then gives it as the reason it cannot be
// decoded. Nothing in a plug-in's place blocks the loading.
TEST_F(PluginLoading, APlugInThatCannotBeUsedIsNamedWithTheReason) {
  ScopedTempDir dir("unusable_plugins");
  const std::string fifo = dir.HostPath("fifo");
  // Opening a FIFO for reading waits for a writer. So when the loaders finish without blocking,
  // they did not open the FIFO the symlinks point at.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::vector<std::uint8_t> mp3 = ReadFileBytes(kProgramFolder + "Kestrine.ovl");
  const std::vector<std::uint8_t> ogg = ReadFileBytes(kProgramFolder + "Tamberwick.ovl");
  // A null reason stands for the swapped case, whose message names the missing entry point
  // instead.
  const struct {
    const char* what;
    std::function<void()> make;  // both plug-ins' files
    const char* reason;
  } cases[] = {
      {"missing", [] {}, "cannot be loaded (No such file or directory)"},
      {"empty",
       [&] {
         dir.WriteFile("Kestrine.ovl", "");
         dir.WriteFile("Tamberwick.ovl", "");
       },
       "cannot be loaded (Exec format error)"},
      {"folders",
       [&] {
         std::filesystem::create_directory(dir.HostPath("Kestrine.ovl"));
         std::filesystem::create_directory(dir.HostPath("Tamberwick.ovl"));
       },
       "cannot be loaded (Is a directory)"},
      {"FIFOs",
       [&] {
         std::filesystem::create_symlink(fifo, dir.HostPath("Kestrine.ovl"));
         std::filesystem::create_symlink(fifo, dir.HostPath("Tamberwick.ovl"));
       },
       "cannot be loaded (Not a regular file)"},
      {"swapped",
       [&] {
         dir.WriteFile("Kestrine.ovl", ogg);
         dir.WriteFile("Tamberwick.ovl", mp3);
       },
       nullptr},
  };
  dir.WriteFile("bgm/tone.mp3", ReadFileBytes(NOVEL_TEST_DATA_DIR "/sound/sine44_stereo.mp3"));
  dir.WriteFile("bgm/tune.ogg", ReadFileBytes(NOVEL_TEST_DATA_DIR "/sound/sine44_stereo.ogg"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all takes away a file, a folder or a symlink alike, so each case starts with neither
    // plug-in name present.
    std::filesystem::remove_all(dir.HostPath("Kestrine.ovl"));
    std::filesystem::remove_all(dir.HostPath("Tamberwick.ovl"));
    c.make();
    ProgramIn(dir);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReturnsWithoutBlockingOnFifo(fifo, [] {
      LoadMp3Plugin();
      LoadOggPlugin();
    }));
    CSoundMixer mixer;
    const std::string folder = dir.EnginePath("bgm/");
    // Play returns 0 for a sound whose decoder plug-in is not loaded. It also writes the reason
    // that the expected output checks.
    EXPECT_EQ(mixer.Play(0, "tone", folder, nullptr, 100, 0, 0, 1, 0), 0);
    EXPECT_EQ(mixer.Play(1, "tune", folder, nullptr, 100, 0, 0, 1, 0), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string mp3Reason = c.reason ? c.reason : "cannot be used: it lacks the entry point \"__mp3_getdecver\"";
    const std::string oggReason = c.reason ? c.reason : "cannot be used: it lacks the entry point \"pcc_ogg_create\"";
    const std::string shown = dir.HostPath("bgm/");
    // The output must be exactly one line per plug-in from loading and one line per sound from
    // playing, in that order.
    EXPECT_EQ(said, "the MP3 decoder plug-in " + dir.HostPath("Kestrine.ovl") + " " + mp3Reason +
                        "; MP3 sounds cannot be played\n"
                        "the Ogg Vorbis decoder plug-in " +
                        dir.HostPath("Tamberwick.ovl") + " " + oggReason +
                        "; Ogg Vorbis sounds cannot be played\n"
                        "sound \"tone\" in \"" +
                        shown +
                        "\" cannot be played: \"tone.mp3\" cannot be decoded: the MP3 decoder plug-in is not loaded\n"
                        "sound \"tune\" in \"" +
                        shown +
                        "\" cannot be played: \"tune.ogg\" cannot be decoded: the Ogg Vorbis decoder plug-in is not "
                        "loaded\n");
    // Frees both plug-ins, so the next case loads from its own files.
    FreeMp3Plugin();
    FreeOggPlugin();
  }
}

}  // namespace
