// The window build's sound path: SDL's audio thread pulls what wave-out hands
// the SDL device. Under SDL's file-writing driver the bytes SDL received are
// compared with the manual device's capture of the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/sound/sound_mixer.h"
#include "host/audio/audio_backend.h"
#include "host/audio/wave_format.h"
#include "host/time/time_api.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/sound_plugin_fixtures.h"

namespace {

constexpr std::size_t kFrameBytes = 4;  // 16-bit stereo
constexpr std::size_t kBytesPerSecond = 22050 * kFrameBytes;

std::string EngineFolder(std::string folder) {
  std::replace(folder.begin(), folder.end(), '/', '\\');
  return folder;
}

// Looping music and an effect, started right after the device opens.
void PlaySounds(CSoundMixer& mixer) {
  ASSERT_EQ(mixer.Open(22050, 0), 22050u);
  const std::string folder = EngineFolder(kSoundFixtures);
  ASSERT_EQ(mixer.Play(0, "sine44_stereo", folder.c_str(), nullptr, 100, 0, 1, 1, 0), 1);
  ASSERT_EQ(mixer.Play(10, "sine22_mono", folder.c_str(), nullptr, 60, 0, 0, 1, 0), 1);
}

bool IsSilentFrame(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + kFrameBytes), [](std::uint8_t b) { return !b; });
}

// The sample frames that are not silent, in order. SDL fills with silence
// whenever its thread finds nothing queued, which happens whenever a busy
// machine delays the mixer; the sound itself has no silent frames to speak of.
std::vector<std::uint8_t> SoundFrames(const std::vector<std::uint8_t>& bytes, std::size_t from = 0) {
  std::vector<std::uint8_t> frames;
  for (std::size_t at = from; at + kFrameBytes <= bytes.size(); at += kFrameBytes) {
    if (!IsSilentFrame(bytes, at)) frames.insert(frames.end(), bytes.begin() + at, bytes.begin() + at + kFrameBytes);
  }
  return frames;
}

class SdlDiskCaptureTest : public ::testing::Test {
 protected:
  void TearDown() override {
    HostAudioSetDevice(HostAudioDevice::Manual);
    HostAudioSetCapture("");
    HostClockSetMode(HostClockMode::Real);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
  }

  RealPlugins plugins;
  ScopedTempDir dir{"sdl_disk_"};
};

TEST_F(SdlDiskCaptureTest, SdlReceivesTheBytesTheManualDeviceCaptures) {
  ASSERT_TRUE(plugins.Loaded());
  // The manual device on the virtual clock: 1.5 s played, captured.
  HostClockSetMode(HostClockMode::Virtual);
  HostAudioSetDevice(HostAudioDevice::Manual);
  HostAudioSetCapture(dir.HostPath("manual.wav"));
  {
    CSoundMixer mixer;
    PlaySounds(mixer);
    for (int t = 0; t < 1500; t += 10) {
      HostClockAdvance(10);
      HostWaveOutSettle();
    }
    mixer.Close();
  }
  HostAudioSetCapture("");

  // The same run on SDL's disk driver, in real time, until SDL has written
  // most of a second of sound, however long that takes.
  HostClockSetMode(HostClockMode::Real);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  const std::string sdlPath = dir.HostPath("sdl.raw");
  setenv("SDL_DISKAUDIOFILE", sdlPath.c_str(), 1);
  HostAudioSetDevice(HostAudioDevice::Sdl);
  constexpr std::size_t kWanted = kBytesPerSecond * 8 / 10;
  {
    CSoundMixer mixer;
    PlaySounds(mixer);
    // Only a guard against a device that never plays.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (SoundFrames(ReadFileBytes(sdlPath)).size() < kWanted && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    mixer.Close();
  }

  const std::vector<std::uint8_t> wave = ReadFileBytes(dir.HostPath("manual.wav"));
  ASSERT_GT(wave.size(), kWaveFileHeaderBytes + kBytesPerSecond);
  const std::vector<std::uint8_t> manual = SoundFrames(wave, kWaveFileHeaderBytes);
  const std::vector<std::uint8_t> sdl = SoundFrames(ReadFileBytes(sdlPath));
  ASSERT_GE(sdl.size(), kWanted) << "SDL's disk driver wrote too little sound";
  ASSERT_GE(manual.size(), kWanted);

  // Silence aside, SDL's bytes are the capture's, byte for byte.
  const std::size_t compared = std::min(sdl.size(), manual.size());
  std::size_t firstDifference = compared;
  for (std::size_t i = 0; i < compared && firstDifference == compared; ++i) {
    if (sdl[i] != manual[i]) firstDifference = i;
  }
  EXPECT_EQ(firstDifference, compared) << "of " << compared << " bytes compared";
}

}  // namespace
