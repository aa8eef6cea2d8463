// Files of several MPEG-1 system streams joined end to end, as `cat` joins
// them: every stream's frames and sound come out, each stream's sound in
// step with its own pictures; streams whose pictures differ are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/converter/job/picture_sound_timing.h"
#include "tests/support/conversion_job_fixtures.h"
#include "tests/support/pcm_signal.h"

namespace job_test {
namespace {

class JobJoinedInput : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    ASSERT_TRUE(pcm_signal::Run(std::string(NOVEL_TEST_DATA_DIR) + "/../../tools/make_joined_streams.sh '" +
                                dir_.HostPath("in") + "'"));
  }
  std::string In(const std::string& name) const { return dir_.HostPath("in/" + name); }
};

// Frames of a stream as ffmpeg decodes it.
int FfmpegFrames(const std::string& path) {
  return std::atoi(pcm_signal::Output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                      "stream=nb_read_frames -of csv=p=0 '" +
                                      path + "'")
                       .c_str());
}

TEST_F(JobJoinedInput, EveryStreamsFramesComeOutAndEachFlashMeetsItsClick) {
  // Made by ffmpeg (the clock starts again at the join; the second stream's
  // sound starts 0.3 s after its picture) and by mpeg2enc, twolame and mplex
  // (an end code before the join).
  for (const char* name : {"ff_joined", "mj_joined"}) {
    SCOPED_TRACE(name);
    auto job = Job(In(std::string(name) + ".mpg"), true);
    job->Run();
    ASSERT_EQ(job->m_video.status, reelpack::VideoPassStatus::Written) << job->m_video.text;
    ASSERT_EQ(job->m_audioExport.status, reelpack::AudioExportStatus::Written) << job->m_audioExport.text;

    const std::vector<std::uint8_t> movie = OutBytes(std::string(name) + ".rzm2");
    const int sourceFrames = FfmpegFrames(In(std::string(name) + ".mpg"));
    ASSERT_GT(sourceFrames, 0);
    EXPECT_EQ(Word(movie, 0x08), static_cast<std::uint32_t>(sourceFrames) / kFrameStep);

    const std::vector<double> flashes = FlashesShownMs(movie);
    std::uint32_t sampleRate = 0;
    const std::vector<double> clicks = ClicksHeardMs(Out(std::string(name) + ".mp3"), &sampleRate);
    ASSERT_EQ(flashes.size(), 2u);
    ASSERT_EQ(clicks.size(), 2u);
    const double movieFrameMs = 1000.0 * Word(movie, 0x10) / Word(movie, 0x0C);
    // The flash lasts two source frames: the first movie frame showing it
    // comes at most one movie frame late.
    const double boundMs = movieFrameMs + 1000.0 * kEncoderDelaySamples / sampleRate;
    for (std::size_t i = 0; i < flashes.size(); ++i) {
      std::printf("%s: flash %zu shown %.1f ms, click heard %.1f ms, bound %.1f ms\n", name, i, flashes[i], clicks[i],
                  boundMs);
      EXPECT_LE(std::abs(flashes[i] - clicks[i]), boundMs) << i;
    }
  }
}

TEST_F(JobJoinedInput, StreamsOfDifferentPictureSizesAreRefusedWithWhatDiffers) {
  auto job = Job(In("sizes_joined.mpg"), true);
  job->Run();
  EXPECT_EQ(job->m_video.status, reelpack::VideoPassStatus::Refused);
  EXPECT_EQ(job->m_video.text,
            "the input joins streams that differ (stream 2: picture size 64x48, then 80x64); only streams that "
            "agree convert as one");
  EXPECT_TRUE(OutNames().empty());
}

// Picture and sound agree by their time stamps only at one rate: the movie
// is written, the track fails and says why.
TEST_F(JobJoinedInput, StreamsOfDifferentSoundRatesGiveTheMovieAndNoTrack) {
  auto job = Job(In("rates_joined.mpg"), true);
  job->Run();
  ASSERT_EQ(job->m_video.status, reelpack::VideoPassStatus::Written) << job->m_video.text;
  EXPECT_EQ(Word(OutBytes("rates_joined.rzm2"), 0x08), 50u / kFrameStep);
  EXPECT_EQ(job->m_audioExport.status, reelpack::AudioExportStatus::JoinedRatesDiffer);
  EXPECT_EQ(job->m_audioExport.text, "the joined streams' sound differs (44100 Hz, then 48000 Hz): no sound track");
  EXPECT_EQ(OutNames(), std::vector<std::string>{"rates_joined.rzm2"});
}

}  // namespace
}  // namespace job_test
