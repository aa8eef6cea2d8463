// A cut Ogg sound still plays up to the cut, so only its end tells: the check
// of the last page, and the mixer saying it once a sound wherever the bytes
// come from (a streamed file, a file read whole, an archive entry).
#include "engine/sound/ogg_stream_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/archive/archive_reader.h"
#include "engine/sound/sound_mixer.h"
#include "host/audio/audio_backend.h"
#include "host/time/time_api.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/sound_plugin_fixtures.h"
#include "tools/mlz_pack/mlz_writer.h"

namespace {

std::vector<std::uint8_t> WholeStream() { return ReadFileBytes(kSoundFixtures + "sine22_stereo.ogg"); }

// Where the last page of data starts.
std::size_t LastPageStart(const std::vector<std::uint8_t>& data) {
  // The file's bytes are held as a string so that rfind can search them for the "OggS" capture
  // pattern that begins every Ogg page; the last match is where the last page's header starts.
  const std::string text(data.begin(), data.end());
  return text.rfind("OggS");
}

// Cut takes its own copy, so each case truncates without touching whole or chained; resize to a
// smaller size drops the tail.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> data, std::size_t size) {
  data.resize(size);
  return data;
}

const char* DamageOf(const std::vector<std::uint8_t>& data) {
  // Only the stream's tail, at most one longest page, is handed over, because the check looks only
  // at how the stream ends; shorter data, down to empty, is passed whole.
  const std::size_t size = std::min<std::size_t>(data.size(), kOggLongestPageBytes);
  return OggStreamEndDamage(data.data() + data.size() - size, size);
}

TEST(OggStreamEndTest, OnlyAStreamEndingWithItsMarkedPageIsWhole) {
  const std::vector<std::uint8_t> whole = WholeStream();
  ASSERT_GT(whole.size(), 1000u);
  // Two complete streams back to back still end on a marked last page, so a chain counts as whole.
  std::vector<std::uint8_t> chained = whole;
  chained.insert(chained.end(), whole.begin(), whole.end());
  const struct {
    const char* what;
    std::vector<std::uint8_t> data;
    const char* damage;
  } cases[] = {
      {"whole", whole, nullptr},
      {"two streams chained", chained, nullptr},
      {"cut inside the last page", Cut(whole, whole.size() - 10), "it ends inside a page"},
      {"cut inside a page header", Cut(whole, LastPageStart(whole) + 5), "it ends inside a page"},
      {"cut before the last page", Cut(whole, LastPageStart(whole)), "its last page does not end the stream"},
      {"cut after the first link of a chain", Cut(chained, whole.size() + 100), "it ends inside a page"},
      {"a few bytes", Cut(whole, 10), "it ends inside a page"},
      {"nothing", {}, "it ends inside a page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const char* damage = DamageOf(c.data);
    // A null result is shown as "(whole)" so that strings, not pointers, are compared and a
    // failure prints readable text.
    EXPECT_EQ(std::string(damage ? damage : "(whole)"), std::string(c.damage ? c.damage : "(whole)"));
  }
}

TEST(OggStreamEndTest, TheMixerSaysACutSoundOnceAndPlaysIt) {
  RealPlugins plugins;
  ASSERT_TRUE(plugins.Loaded());
  HostClockSetMode(HostClockMode::Virtual);
  HostAudioSetDevice(HostAudioDevice::Manual);
  ScopedTempDir dir{"ogg_end"};
  const std::vector<std::uint8_t> whole = WholeStream();
  // Two thirds of the file leaves the cut in the middle of a page.
  const std::vector<std::uint8_t> cut = Cut(whole, whole.size() * 2 / 3);
  dir.WriteFile("whole.ogg", std::string(whole.begin(), whole.end()));
  dir.WriteFile("cut.ogg", std::string(cut.begin(), cut.end()));
  const std::vector<std::uint8_t> archive =
      BuildMlzArchive({{"whole.ogg", whole, false}, {"cut.ogg", cut, false}}, '2');
  dir.WriteFile("se.mlz", std::string(archive.begin(), archive.end()));
  CArchiveReader reader;
  // Every source is tried: a loose file and an archive entry, each streamed and read whole, with a
  // fresh mixer each time.
  for (const bool fromArchive : {false, true}) {
    for (const int readWhole : {0, 1}) {
      SCOPED_TRACE(testing::Message() << (fromArchive ? "archive entry" : "loose file") << ", read whole "
                                      << readWhole);
      CSoundMixer mixer;
      mixer.Open(22050, 0);
      const std::string folder = fromArchive ? dir.EnginePath("se.mlz") : dir.EnginePath("");
      CArchiveReader* from = fromArchive ? &reader : nullptr;
      testing::internal::CaptureStderr();
      EXPECT_EQ(mixer.Play(1, "whole", folder, from, 100, 0, 0, 1, readWhole), 1);
      // The cut sound is played twice, in two slots, yet only one line is expected: the mixer says
      // it once per mixer.
      EXPECT_EQ(mixer.Play(1, "cut", folder, from, 100, 0, 0, 1, readWhole), 1);
      EXPECT_EQ(mixer.Play(2, "cut", folder, from, 100, 0, 1, 1, readWhole), 1);
      const std::string said = testing::internal::GetCapturedStderr();
      // The line shows the host path, though Play was given the engine path.
      const std::string shownFolder = fromArchive ? dir.HostPath("se.mlz") : dir.HostPath("");
      const std::string line = "sound \"cut\" in \"" + shownFolder +
                               "\": \"cut.ogg\" is cut short: it ends inside a page; it plays up to there\n";
      EXPECT_EQ(said, line);
      mixer.Close();
    }
  }
  // The real clock is restored for the tests that follow.
  HostClockSetMode(HostClockMode::Real);
}

}  // namespace
