// Sound files that are not what they seem: what is not a regular file, or
// cannot be read, is refused unopened with the system's reason (the other form
// of the sound plays where there is one), and a file cut shorter while it
// plays ends only that sound, with a line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/sound/sound_mixer.h"
#include "host/audio/audio_backend.h"
#include "host/base/call_log.h"
#include "host/time/time_api.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/sound_plugin_fixtures.h"

namespace {

class SoundFileFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    HostClockSetMode(HostClockMode::Virtual);
    HostAudioSetDevice(HostAudioDevice::Manual);
    ASSERT_TRUE(plugins.Loaded());
    mixer->Open(22050, 0);
  }
  void TearDown() override {
    mixer.reset();
    HostClearFailures();
  }
  void PlayFor(DWORD ms) {
    for (DWORD t = 0; t < ms; t += 10) {
      HostClockAdvance(10);
      HostWaveOutSettle();
    }
  }

  RealPlugins plugins;
  ScopedTempDir dir{"sound_file_faults"};
  std::unique_ptr<CSoundMixer> mixer = std::make_unique<CSoundMixer>();
};

struct OddFile {
  const char* what;
  std::function<void(const std::string& hostPath)> make;
  const char* reason;
};

TEST_F(SoundFileFaults, AMusicFileThatCannotBeReadIsSaidAndTheOtherFormPlays) {
  const std::string fifo = dir.HostPath("bgm/fifo");
  std::filesystem::create_directories(dir.HostPath("bgm"));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::vector<std::uint8_t> ogg = ReadFileBytes(kSoundFixtures + "sine44_stereo.ogg");
  const OddFile odd[] = {
      {"a FIFO", [&](const std::string& path) { std::filesystem::create_symlink(fifo, path); }, "Not a regular file"},
      {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "Is a directory"},
      {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
       "Not a regular file"},
      {"a link loop", [](const std::string& path) { std::filesystem::create_symlink(path, path); },
       "Too many levels of symbolic links"},
      // Tests run as root, which reads any file: the open is made to fail.
      {"an unreadable file",
       [&](const std::string& path) {
         dir.WriteFile(path.substr(dir.Path().size() + 1), ogg);
         HostFailCallAt("CreateFileW", 1);
       },
       "Permission denied"},
  };
  const std::string folder = dir.EnginePath("bgm/");
  const std::string shown = dir.HostPath("bgm/");
  for (const OddFile& file : odd) {
    for (const int readWhole : {0, 1}) {
      SCOPED_TRACE(std::string(file.what) + (readWhole ? ", read whole" : ", streamed"));
      std::filesystem::remove_all(dir.HostPath("bgm/00.mp3"));
      std::filesystem::remove_all(dir.HostPath("bgm/00.ogg"));
      // Alone: the sound cannot be played, and says why.
      file.make(dir.HostPath("bgm/00.ogg"));
      CSoundMixer alone;
      int played = -1;
      testing::internal::CaptureStderr();
      EXPECT_TRUE(ReturnsWithoutBlockingOnFifo(
          fifo, [&] { played = alone.Play(0, "00", folder, nullptr, 100, 0, 1, 1, readWhole); }));
      std::string said = testing::internal::GetCapturedStderr();
      HostClearFailures();
      EXPECT_EQ(played, 0);
      EXPECT_EQ(said, "sound \"00\" in \"" + shown + "\" cannot be played: \"00.ogg\" cannot be read (" + file.reason +
                          ")\n");

      // Beside the other form, which the game would choose first: that one
      // plays, and the passed-over one is said.
      std::filesystem::remove_all(dir.HostPath("bgm/00.ogg"));
      dir.WriteFile("bgm/00.ogg", ogg);
      file.make(dir.HostPath("bgm/00.mp3"));
      CSoundMixer beside;
      testing::internal::CaptureStderr();
      EXPECT_TRUE(ReturnsWithoutBlockingOnFifo(
          fifo, [&] { played = beside.Play(0, "00", folder, nullptr, 100, 0, 1, 1, readWhole); }));
      said = testing::internal::GetCapturedStderr();
      HostClearFailures();
      EXPECT_EQ(played, 1);
      const CSoundChannel* channel = beside.GetChannel(0);
      ASSERT_NE(channel, nullptr);
      EXPECT_EQ(channel->file, "00.ogg");
      EXPECT_EQ(channel->sourceFormat.nSamplesPerSec, 44100u);
      EXPECT_EQ(said, "sound \"00\" in \"" + shown + "\": \"00.mp3\" cannot be read (" + file.reason +
                          "); \"00.ogg\" plays instead\n");
    }
  }
}

// An MP3 of several seconds: the same short tone, frame after frame.
std::vector<std::uint8_t> LongTone() {
  const std::vector<std::uint8_t> tone = ReadFileBytes(kSoundFixtures + "sine44_stereo.mp3");
  std::vector<std::uint8_t> frames;
  for (int copy = 0; copy < 8; ++copy) frames.insert(frames.end(), tone.begin(), tone.end());
  return frames;
}

// Cut while it plays: the file gives what is left, then the sound ends with a
// line and the mixer goes on. A mapped file would end the process instead
// (SIGBUS), so each cut runs in a child.
TEST_F(SoundFileFaults, AnMp3CutWhileItPlaysEndsThatSoundWithALine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<std::uint8_t> tone = LongTone();
  const std::string path = dir.WriteFile("bgm/tone.mp3", tone);
  dir.WriteFile("bgm/other.ogg", ReadFileBytes(kSoundFixtures + "sine44_stereo.ogg"));
  const struct {
    DWORD playedMs;  // before the cut
    std::uint32_t cutTo;
  } cuts[] = {{200, 2000}, {1500, 2000}, {3000, static_cast<std::uint32_t>(tone.size()) - 5000}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(std::to_string(cut.cutTo) + " bytes after " + std::to_string(cut.playedMs) + " ms");
    // The child runs in a folder of its own.
    const std::string line = "sound \"tone\" in \"[^\"]*/bgm/\": \"tone.mp3\" became shorter while it played \\(" +
                             std::to_string(cut.cutTo) + " bytes, " + std::to_string(tone.size()) +
                             " when it began\\); the sound ends there\n";
    EXPECT_EXIT(
        {
          auto end = [&](int code) {
            mixer.reset();
            std::filesystem::remove_all(dir.Path());
            std::exit(code);
          };
          const std::string folder = dir.EnginePath("bgm/");
          if (mixer->Play(0, "tone", folder, nullptr, 100, 0, 1, 1, 0) != 1) end(2);
          PlayFor(cut.playedMs);
          std::filesystem::resize_file(path, cut.cutTo);
          PlayFor(8000);
          // Ended (idle in its slot), while another sound still plays.
          if (mixer->GetPlayPosition(0) != -1 || mixer->GetChannel(0) == nullptr) end(3);
          if (mixer->Play(1, "other", folder, nullptr, 100, 0, 0, 1, 0) != 1) end(4);
          PlayFor(1000);
          end(mixer->GetPlayPosition(1) > 0 ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), line);
    dir.WriteFile("bgm/tone.mp3", tone);
  }
}

}  // namespace
