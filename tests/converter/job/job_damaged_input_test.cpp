// Cut and byte-flipped sources end with a clear result and leave either a
// complete movie or nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/rzm2_format.h"
#include "tests/support/conversion_job_fixtures.h"
#include "tests/support/file_bytes.h"

using reelpack::VideoPassStatus;

namespace job_test {
namespace {

using JobDamagedInput = JobTest;

TEST_F(JobDamagedInput, CutAndFlippedStreamsGiveAMovieOrNothing) {
  const std::string input = FixturePath("ntsc320");
  ASSERT_FALSE(input.empty());
  const std::vector<std::uint8_t> whole = ReadFileBytes(input);
  std::mt19937 random(36);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> damaged;
  for (const std::size_t keep : {std::size_t{100}, std::size_t{2048}, whole.size() / 3, whole.size() - 777}) {
    damaged.emplace_back("cut to " + std::to_string(keep),
                         std::vector<std::uint8_t>(whole.begin(), whole.begin() + keep));
  }
  for (const int flips : {10, 200, 3000}) {
    std::vector<std::uint8_t> bytes = whole;
    for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
    damaged.emplace_back(std::to_string(flips) + " bytes flipped", bytes);
  }
  for (const auto& [what, bytes] : damaged) {
    SCOPED_TRACE(what);
    const std::string path = dir_.WriteFile("clip.mpg", bytes);
    for (const std::string& name : OutNames()) std::filesystem::remove(Out(name));
    auto job = Job(path, true);
    job->m_threads = 2;
    job->Run();
    EXPECT_EQ(job->m_done, 1);
    EXPECT_FALSE(job->m_video.text.empty());
    const std::vector<std::string> names = OutNames();
    for (const std::string& name : names) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    if (job->m_video.status != VideoPassStatus::Written) {
      EXPECT_TRUE(names.empty());
      continue;
    }
    const std::vector<std::uint8_t> movie = OutBytes("clip.rzm2");
    const Rzm2Header header = ReadRzm2Header(movie.data());
    ASSERT_GE(movie.size(), Rzm2IndexBlockBytes(header.frameCount));
    EXPECT_TRUE(ValidateRzm2Index(movie.data(), Rzm2IndexBlockBytes(header.frameCount), movie.size()));
    for (std::uint32_t i = 0; i < header.frameCount; ++i) {
      EXPECT_EQ(DecodeRecord(MovieRecord(movie, i)).width, header.storedWidth) << i;
    }
  }
}

// Bits flipped in the pictures' data: the pictures that did not decode
// cleanly are counted once each, whatever the threads; a clean source has
// none.
TEST_F(JobDamagedInput, DamagedPicturesAreCountedOnceAtEveryThreadCount) {
  const std::string input = FixturePath("ntsc320");
  ASSERT_FALSE(input.empty());
  const std::vector<std::uint8_t> whole = ReadFileBytes(input);
  std::vector<std::uint8_t> flipped = whole;
  // Inside video packets, past their headers.
  std::vector<std::size_t> payloads;
  for (std::size_t at = 0; at + 6 < whole.size(); ++at) {
    if (whole[at] == 0 && whole[at + 1] == 0 && whole[at + 2] == 1 && whole[at + 3] == 0xE0) {
      const std::size_t length = whole[at + 4] << 8 | whole[at + 5];
      for (std::size_t i = at + 6 + 20; i < std::min(at + 6 + length, whole.size()); ++i) payloads.push_back(i);
    }
  }
  ASSERT_FALSE(payloads.empty());
  std::mt19937 random(62);
  for (int i = 0; i < 40; ++i)
    flipped[payloads[random() % payloads.size()]] ^= static_cast<std::uint8_t>(1 << random() % 8);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } sources[] = {{"clean", whole}, {"40 bits flipped", flipped}};
  for (const auto& source : sources) {
    std::vector<std::int32_t> counts;
    for (const int threads : {1, 3}) {
      SCOPED_TRACE(testing::Message() << source.what << ", " << threads << " threads");
      auto job = Job(dir_.WriteFile("clip.mpg", source.bytes), true);
      job->m_threads = threads;
      job->Run();
      ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
      counts.push_back(job->m_damagedPictures);
    }
    SCOPED_TRACE(source.what);
    EXPECT_EQ(counts[0], counts[1]);
    if (source.bytes == whole) {
      EXPECT_EQ(counts[0], 0);
    } else {
      EXPECT_GT(counts[0], 0);
      EXPECT_LE(counts[0], 40);
    }
  }
}

// A cut after a whole frame keeps every frame; what shows the cut is told,
// and a sound ending before the pictures is no sign of one: the track is
// made to cover the movie.
TEST_F(JobDamagedInput, ACutAfterAWholeFrameIsToldByWhatShowsIt) {
  using reelpack::CutSign;
  const struct {
    const char* what;
    std::int32_t wholeFramesIfCut;
    std::int32_t cutShort;
    std::int32_t soundEndsEarlyMs;
    std::int32_t cutInsideFrame;
    CutSign sign;
  } cases[] = {
      {"whole", -1, 0, 0, 0, CutSign::None},
      {"sound a little short", -1, 0, 250, 0, CutSign::None},
      {"sound well short", -1, 0, 4800, 0, CutSign::None},
      {"inside a packet", -1, 1, 0, 0, CutSign::InsidePacket},
      {"inside a packet, sound short", 12, 1, 640, 0, CutSign::InsidePacket},
      {"inside a frame", 9, 1, 640, 10, CutSign::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Stub().frameCount = 12;
    Stub().wholeFramesIfCut = c.wholeFramesIfCut;
    Stub().cutShort = c.cutShort;
    Stub().soundEndsEarlyMs = c.soundEndsEarlyMs;
    auto job = Job(dir_.HostPath("clip.mpg"));
    job->Run();
    ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
    EXPECT_EQ(job->m_cutInsideFrame, c.cutInsideFrame);
    EXPECT_EQ(job->m_cutAfterWholeFrames, c.sign);
    EXPECT_EQ(job->m_soundEndsEarlyMs, c.sign == CutSign::None ? 0 : c.soundEndsEarlyMs);
    EXPECT_EQ(job->m_framesWritten, c.cutInsideFrame > 0 ? 4 : 6);
  }
}

// The last GOP's time code gives the frame count; a damaged one may claim
// more frames than the file holds, each fetched in vain.
TEST_F(JobDamagedInput, TimeCodeClaimingMoreFramesThanTheFileHoldsIsRefusedAtOnce) {
  std::vector<std::uint8_t> bytes =
      ReadFileBytes(NOVEL_TEST_DATA_DIR "/../../fuzz/corpus/conversion_job/ffmux_24_6s.mpg");
  ASSERT_FALSE(bytes.empty());
  {
    // As made, the movie is written.
    auto job = Job(dir_.WriteFile("intact.mpg", bytes), true);
    job->Run();
    ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
  }
  for (const std::string& name : OutNames()) std::filesystem::remove(Out(name));
  std::size_t lastGop = 0;
  for (std::size_t i = 0; i + 8 <= bytes.size(); ++i) {
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB8) lastGop = i;
  }
  ASSERT_GT(lastGop, 0u);
  // One bit of its minutes: hundreds of frames more than 8 KiB can hold.
  bytes[lastGop + 5] ^= 0x10;
  auto job = Job(dir_.WriteFile("damaged.mpg", bytes), true);
  job->Run();
  EXPECT_EQ(job->m_video.status, VideoPassStatus::Refused) << job->m_video.text;
  EXPECT_EQ(job->m_video.text, "the video's frames cannot be counted: the stream is damaged");
  EXPECT_EQ(job->m_failedFetches, 0);
  EXPECT_TRUE(OutNames().empty());
}

}  // namespace
}  // namespace job_test
