// Picture and sound stay together through a conversion: a source with one
// white frame and a click at the same moment is converted, and the time the
// movie clock shows the flash is measured against the time the click is
// heard in the decoded track.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tests/converter/job/picture_sound_timing.h"
#include "tests/support/conversion_job_fixtures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pcm_signal.h"

namespace job_test {
namespace {

constexpr int kFlashFrame = 31;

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
  ASSERT_EQ(timeBase, 1001 * kFrameStep);
  const std::vector<double> flashes = FlashesShownMs(movie);
  ASSERT_EQ(flashes.size(), 1u);
  const double flashShownMs = flashes[0];
  ASSERT_DOUBLE_EQ(flashShownMs, 1000.0 * (kFlashFrame / kFrameStep) * timeBase / rate);

  // The click in the track as a decoder gives it.
  std::uint32_t sampleRate = 0;
  const std::vector<double> clicks = ClicksHeardMs(Out("sync.mp3"), &sampleRate);
  ASSERT_EQ(clicks.size(), 1u);
  const double clickHeardMs = clicks[0];

  const double offsetMs = flashShownMs - clickHeardMs;
  const double boundMs =
      (kFrameStep - 1) * kSourceFrameMs + 1000.0 * kEncoderDelaySamples / sampleRate + 1000.0 * timeBase / rate;
  std::printf("flash in source %.1f ms, shown %.1f ms; click heard %.1f ms; offset %.1f ms, bound %.1f ms\n",
              flashSeconds * 1000, flashShownMs, clickHeardMs, offsetMs, boundMs);
  EXPECT_LE(std::abs(offsetMs), boundMs);
}

// The engine ends a movie when its track ends: a source whose sound ends
// before its pictures, or starts after them and ends with the sound of a
// shorter source, gets a track with silence after the sound that lasts until
// the last frame has been shown, with either encoder.
TEST_F(JobSync, TheTrackLastsAsLongAsTheMovieWhenTheSoundIsShorter) {
  const struct {
    const char* what;
    double soundDelay;    // seconds the sound's stamps start late
    double soundSeconds;  // against 3 s of pictures
  } cases[] = {{"sound ends early", 0, 1.0}, {"sound starts late", 0.5, 1.5}};
  for (const auto& c : cases) {
    for (const int encoder : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.what << (encoder == 0 ? ", MP3" : ", Ogg Vorbis"));
      const std::string input = dir_.HostPath("short.mpg");
      ASSERT_TRUE(pcm_signal::Run(
          "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'testsrc=size=320x240:rate=30000/1001' "
          "-itsoffset " +
          std::to_string(c.soundDelay) + " -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=" +
          std::to_string(c.soundSeconds) + "' -t 3 -c:v mpeg1video -c:a mp2 -ac 2 -b:a 192k -f mpeg '" + input + "'"));
      auto job = Job(input, true);
      job->m_encoder = encoder;
      job->Run();
      ASSERT_EQ(job->m_video.status, reelpack::VideoPassStatus::Written) << job->m_video.text;
      ASSERT_EQ(job->m_audioExport.status, reelpack::AudioExportStatus::Written) << job->m_audioExport.text;
      const std::vector<std::uint8_t> movie = OutBytes("short.rzm2");
      const double movieSeconds = static_cast<double>(Word(movie, 0x08)) * Word(movie, 0x10) / Word(movie, 0x0C);
      // Samples of the track as an independent decoder gives them, at 8 kHz mono.
      const std::string samples =
          pcm_signal::Output("ffmpeg -nostdin -v error -i '" + Out(encoder == 0 ? "short.mp3" : "short.ogg") +
                             "' -f s16le -ac 1 -ar 8000 - | wc -c");
      const double trackSeconds = std::strtod(samples.c_str(), nullptr) / 2 / 8000;
      EXPECT_GE(trackSeconds, movieSeconds);
      // Silence after the sound, not more of it: the track ends within a
      // frame or two of the pictures (and an MP3 encoder's delay).
      EXPECT_LT(trackSeconds, movieSeconds + 0.2);
    }
  }
}

}  // namespace
}  // namespace job_test
