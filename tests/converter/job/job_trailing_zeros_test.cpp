// An input whose stream is followed by a long run of zeros (a download
// allocated at its full size): every scan over the zeros stops when asked,
// and the zeros are passed over and said.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "converter/audio/audio_decoder.h"
#include "converter/mpeg/mpeg_video.h"
#include "tests/support/conversion_job_fixtures.h"

namespace job_test {
namespace {

using StreamBeforeZeros = JobTest;

// A stop that is asked for the first time and answers true from its second
// question on: asked during the first read, honoured by the reads after it.
struct CountingStop {
  std::atomic<int> questions{0};
  reelpack::StopCheck Check() {
    return [this] { return ++questions > 1; };
  }
};

// Each scan over the zeros asks at every block it reads: a scan that went
// on after the stop would ask thousands of times more over a terabyte.
constexpr int kQuestionsOfStoppedScans = 200;

TEST_F(StreamBeforeZeros, EveryScanOfTheInputStopsWhenAsked) {
  const std::string input = SoundStream("clip.mpg", 1.0);
  ASSERT_FALSE(input.empty());
  std::error_code sparse;
  std::filesystem::resize_file(input, std::uintmax_t{1} << 40, sparse);
  if (sparse) GTEST_SKIP() << "no sparse file support: " << sparse.message();
  {
    SCOPED_TRACE("the video's open");
    CountingStop stop;
    reelpack::MPEG_VIDEO_HANDLE* video = reelpack::mpegOpen(input.c_str(), nullptr, stop.Check());
    reelpack::mpegClose(video);
    EXPECT_GT(stop.questions, 1);
    EXPECT_LT(stop.questions, kQuestionsOfStoppedScans);
  }
  {
    SCOPED_TRACE("the sound's decoder");
    CountingStop stop;
    reelpack::CMpegAudioDecoder decoder(input.c_str(), 1, stop.Check());
    EXPECT_GT(stop.questions, 1);
    EXPECT_LT(stop.questions, kQuestionsOfStoppedScans);
  }
}

// The zeros cost nothing of the movie: it is the one the stream alone gives.
TEST_F(StreamBeforeZeros, TheZerosArePassedOverAndSaid) {
  const std::string input = SoundStream("clip.mpg", 1.0);
  ASSERT_FALSE(input.empty());
  auto alone = Job(input, true);
  alone->Run();
  ASSERT_EQ(alone->m_video.status, reelpack::VideoPassStatus::Written) << alone->m_video.text;
  EXPECT_EQ(alone->m_trailingZeros, 0);
  const std::vector<std::uint8_t> movie = OutBytes("clip.rzm2");
  const std::vector<std::uint8_t> track = OutBytes("clip.mp3");

  const std::uintmax_t streamBytes = std::filesystem::file_size(input);
  constexpr std::uintmax_t kZeros = 24u << 20;
  std::filesystem::resize_file(input, streamBytes + kZeros);
  auto zeros = Job(input, true);
  zeros->Run();
  ASSERT_EQ(zeros->m_video.status, reelpack::VideoPassStatus::Written) << zeros->m_video.text;
  EXPECT_EQ(zeros->m_trailingZeros, static_cast<std::int64_t>(kZeros));
  EXPECT_EQ(zeros->m_damagedAt, -1);
  EXPECT_TRUE(OutBytes("clip.rzm2") == movie);
  EXPECT_TRUE(OutBytes("clip.mp3") == track);
}

}  // namespace
}  // namespace job_test
