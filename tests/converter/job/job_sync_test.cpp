// Picture and sound stay together through a conversion: a source with one
// white frame and a click at the same moment is converted, and the time the
// movie clock shows the flash is measured against the time the click is
// heard in the decoded track.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tests/support/conversion_job_fixtures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pcm_signal.h"

namespace job_test {
namespace {

constexpr double kSourceFrameMs = 1000.0 * 1001 / 30000;
constexpr int kFlashFrame = 31;
constexpr std::uint32_t kStep = 2;
// What an MP3 encoder holds back before the first sample: the decoder's 529
// samples and the encoder's 576, as the usual encoders do.
constexpr int kEncoderDelaySamples = 576 + 529;

// Sources whose sound starts later or earlier than the picture (a time
// stamp offset, as -itsoffset writes it): the click is placed so that it
// sounds with the flash on the shared clock.
struct StartOffset {
  const char* what;
  double videoDelay;  // seconds the picture's stamps start late
  double audioDelay;  // seconds the sound's stamps start late
};

const StartOffset kStartOffsets[] = {{"together", 0, 0}, {"sound late", 0, 0.49}, {"sound early", 0.3, 0}};

class JobSync : public JobTest {
 protected:
  void ExpectFlashAndClickMeet(const StartOffset& offset);
};

TEST_F(JobSync, FlashAndClickMeetWithinAMovieFrameAndTheEncoderDelay) {
  for (const StartOffset& offset : kStartOffsets) {
    SCOPED_TRACE(offset.what);
    ExpectFlashAndClickMeet(offset);
  }
}

void JobSync::ExpectFlashAndClickMeet(const StartOffset& offset) {
  const double flashSeconds = kFlashFrame * kSourceFrameMs / 1000;
  const double clickSeconds = flashSeconds + offset.videoDelay - offset.audioDelay;
  const std::string flash = "color=black:size=320x240:rate=30000/1001,drawbox=c=white:t=fill:enable=eq(n\\," +
                            std::to_string(kFlashFrame) + ")";
  const std::string click = "aevalsrc=if(between(t\\," + std::to_string(clickSeconds) + "\\," +
                            std::to_string(clickSeconds + 0.002) + ")\\,0.9\\,0):s=44100";
  const std::string input = dir_.HostPath("sync.mpg");
  ASSERT_TRUE(pcm_signal::Run(
      "ffmpeg -nostdin -hide_banner -loglevel error -y -itsoffset " + std::to_string(offset.videoDelay) +
      " -f lavfi -i '" + flash + "' -itsoffset " + std::to_string(offset.audioDelay) + " -f lavfi -i '" + click +
      "' -t 2 -fps_mode:v passthrough -c:v mpeg1video -q:v 2 -c:a mp2 -ac 2 -b:a 192k -f mpeg '" + input + "'"));
  auto job = Job(input, true);
  job->Run();
  ASSERT_EQ(job->m_video.status, reelpack::VideoPassStatus::Written) << job->m_video.text;

  // The first movie frame showing the flash, and when the clock shows it.
  const std::vector<std::uint8_t> movie = OutBytes("sync.rzm2");
  const std::uint32_t rate = Word(movie, 0x0C);
  const std::uint32_t timeBase = Word(movie, 0x10);
  ASSERT_EQ(timeBase, 1001 * kStep);
  const std::vector<double> flashes = FlashesShownMs(movie);
  ASSERT_EQ(flashes.size(), 1u);
  const double flashShownMs = flashes[0];
  ASSERT_DOUBLE_EQ(flashShownMs, 1000.0 * (kFlashFrame / kStep) * timeBase / rate);

  // The click in the track as a decoder gives it.
  std::uint32_t sampleRate = 0;
  const std::vector<double> clicks = ClicksHeardMs(Out("sync.mp3"), &sampleRate);
  ASSERT_EQ(clicks.size(), 1u);
  const double clickHeardMs = clicks[0];

  const double offsetMs = flashShownMs - clickHeardMs;
  const double boundMs =
      (kStep - 1) * kSourceFrameMs + 1000.0 * kEncoderDelaySamples / sampleRate + 1000.0 * timeBase / rate;
  std::printf("flash in source %.1f ms, shown %.1f ms; click heard %.1f ms; offset %.1f ms, bound %.1f ms\n",
              flashSeconds * 1000, flashShownMs, clickHeardMs, offsetMs, boundMs);
  EXPECT_LE(std::abs(offsetMs), boundMs);
}

}  // namespace
}  // namespace job_test
