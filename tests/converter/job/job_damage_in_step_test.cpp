// Damage in the middle of a source: the movie and what the job says of it
// are the same at every thread count, and the pictures after a damaged
// stretch are shown in step with the sound, as before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "tests/converter/job/picture_sound_timing.h"
#include "tests/converter/job/source_damage.h"
#include "tests/support/conversion_job_fixtures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pcm_signal.h"

using reelpack::VideoPassStatus;

namespace job_test {
namespace {

constexpr int kFlashEvery = 30;
constexpr int kFirstFlash = 15;
// ffmpeg's packs of an MPEG-1 system stream.
constexpr std::size_t kPackBytes = 2048;

std::vector<std::uint8_t> Flipped(std::vector<std::uint8_t> bytes, int flips, unsigned seed) {
  std::mt19937 random(seed);
  // Past the first pack and headers, so the stream still opens.
  for (int i = 0; i < flips; ++i) bytes[4096 + random() % (bytes.size() - 4096)] ^= 1u << random() % 8;
  return bytes;
}

// What the job writes and says of a source.
struct Outcome {
  VideoPassStatus status;
  std::vector<std::uint8_t> movie;
  std::vector<std::uint8_t> track;
  std::int32_t failedFetches, damagedPictures, repeatedRecords, framesWritten, loweredFrames;
  std::int64_t damagedAt;
  std::vector<reelpack::SoundLoss> soundLosses;
  bool operator==(const Outcome& other) const {
    return status == other.status && movie == other.movie && track == other.track &&
           failedFetches == other.failedFetches && damagedPictures == other.damagedPictures &&
           repeatedRecords == other.repeatedRecords && framesWritten == other.framesWritten &&
           loweredFrames == other.loweredFrames && damagedAt == other.damagedAt && soundLosses == other.soundLosses;
  }
};

class JobDamageInStep : public JobTest {
 protected:
  Outcome Convert(const std::vector<std::uint8_t>& bytes, int threads) {
    auto job = Job(dir_.WriteFile("clip.mpg", bytes), true);
    job->m_threads = threads;
    job->Run();
    Outcome outcome{
        job->m_video.status,    OutBytes("clip.rzm2"),         OutBytes("clip.mp3"), job->m_failedFetches,
        job->m_damagedPictures, job->m_repeatedRecords,        job->m_framesWritten, job->m_qualityRange.loweredFrames,
        job->m_damagedAt,       job->m_audioExport.soundLosses};
    for (const std::string& name : OutNames()) std::filesystem::remove(Out(name));
    return outcome;
  }

  // Converts the source in one run and holds each flash shown to the click
  // heard nearest it.
  void ExpectFlashesMeetClicks(const std::vector<std::uint8_t>& bytes);

  // The sound of a damaged source against the clean one's, each converted in
  // one run.
  void ExpectSoundWhereItWas(const std::vector<std::uint8_t>& clean, const std::vector<std::uint8_t>& damaged,
                             std::size_t damagedAt);

  // 10 s at 29.97 fps of dark noise with a white flash and a click each
  // second, together; empty when ffmpeg failed. Unless `vcdRates`, the
  // pictures take far more bytes than a VCD's 1150 kbit/s, and the sound is
  // 192 kbit/s rather than 224.
  std::vector<std::uint8_t> FlashAndClickSource(bool vcdRates = false) {
    const std::string flash =
        "color=black:size=320x240:rate=30000/1001,noise=alls=40:allf=t,drawbox=c=white:t=fill:"
        "enable=eq(mod(n\\," +
        std::to_string(kFlashEvery) + ")\\," + std::to_string(kFirstFlash) + ")";
    const double firstSeconds = kFirstFlash * kSourceFrameMs / 1000;
    const double everySeconds = kFlashEvery * kSourceFrameMs / 1000;
    char click[160];
    std::snprintf(click, sizeof click, "aevalsrc=gte(t\\,%.6f)*lt(mod(t-%.6f\\,%.6f)\\,0.002)*0.9:s=44100",
                  firstSeconds, firstSeconds, everySeconds);
    const std::string path = dir_.HostPath("flashes.mpg");
    const std::string rates =
        vcdRates ? "-b:v 1150k -minrate 1150k -maxrate 1150k -bufsize 327k -b:a 224k" : "-q:v 3 -b:a 192k";
    if (MakeStream(path, flash, click, "-t 10 -c:v mpeg1video -bf 2 -c:a mp2 -ac 2 -f mpeg " + rates).empty())
      return {};
    return ReadFileBytes(path);
  }
};

// Sources damaged where the threads' runs meet and elsewhere: one thread,
// three and as many as the machine has make the same movie and track and
// say the same.
TEST_F(JobDamageInStep, ADamagedSourceGivesTheSameMovieAndWordsAtEveryThreadCount) {
  const std::string input = FixturePath("ntsc320");
  ASSERT_FALSE(input.empty());
  const std::vector<std::uint8_t> short320 = ReadFileBytes(input);
  const std::vector<std::uint8_t> flashes = FlashAndClickSource();
  ASSERT_GT(flashes.size(), 8 * kZeroedBytes);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } sources[] = {
      {"whole", short320},
      {"30 bits flipped", Flipped(short320, 30, 7)},
      {"64 KiB zeroed at a third", Zeroed(flashes, flashes.size() / 3)},
      {"64 KiB zeroed at a half", Zeroed(flashes, flashes.size() / 2)},
      {"100 bits flipped", Flipped(flashes, 100, 8)},
  };
  int written = 0;
  for (const auto& source : sources) {
    SCOPED_TRACE(source.what);
    const Outcome one = Convert(source.bytes, 1);
    if (one.status == VideoPassStatus::Written) ++written;
    for (const int threads : {3, 0}) {
      SCOPED_TRACE(threads);
      const Outcome other = Convert(source.bytes, threads);
      EXPECT_TRUE(other == one) << "frames not decoded " << other.failedFetches << " against " << one.failedFetches
                                << ", damaged pictures " << other.damagedPictures << " against " << one.damagedPictures
                                << ", movie bytes equal " << (other.movie == one.movie);
    }
  }
  EXPECT_EQ(written, 5);
}

// A white flash and a click each second, together; 64 KiB zeroed in the
// middle loses pictures and sound. Every flash shown after the damage meets
// its click as closely as those before it.
TEST_F(JobDamageInStep, PicturesAfterAZeroedStretchMeetTheirSound) {
  const std::vector<std::uint8_t> whole = FlashAndClickSource();
  ASSERT_GT(whole.size(), 8 * kZeroedBytes);
  // In the middle of a pack, and on whole packs, where the zeros read as
  // filler between them.
  for (const std::size_t at : {whole.size() / 2, whole.size() / 2 / kPackBytes * kPackBytes}) {
    SCOPED_TRACE(at);
    ExpectFlashesMeetClicks(Zeroed(whole, at));
  }
}

// At a VCD's rates sound is about a sixth of the bytes: the damage takes a
// quarter second of it and more. Silence of that length stands in, so every
// click after the damage is heard where the clean file has it, the track
// ends with the movie, and the loss is said once, with its size.
TEST_F(JobDamageInStep, SoundAfterADamagedStretchPlaysWhereItPlaysInTheCleanFile) {
  const std::vector<std::uint8_t> clean = FlashAndClickSource(true);
  ASSERT_GT(clean.size(), 8 * kZeroedBytes);
  const std::size_t middle = clean.size() / 2;
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } sources[] = {
      {"64 KiB zeroed in the middle of a pack", Zeroed(clean, middle)},
      {"64 KiB zeroed on whole packs", Zeroed(clean, middle / kPackBytes * kPackBytes)},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.what);
    ExpectSoundWhereItWas(clean, source.bytes, middle);
  }
}

void JobDamageInStep::ExpectSoundWhereItWas(const std::vector<std::uint8_t>& clean,
                                            const std::vector<std::uint8_t>& damaged, std::size_t damagedAt) {
  struct Track {
    std::vector<double> clicks;
    double ms = 0;
    std::vector<reelpack::SoundLoss> losses;
    double movieFrameMs = 0;
  };
  const auto convert = [this](const std::vector<std::uint8_t>& bytes) {
    Track track;
    auto job = Job(dir_.WriteFile("clip.mpg", bytes), true);
    job->m_runSourceFrames = 1000;
    job->Run();
    EXPECT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
    track.losses = job->m_audioExport.soundLosses;
    const std::vector<std::uint8_t> movie = OutBytes("clip.rzm2");
    track.movieFrameMs = 1000.0 * Word(movie, 0x10) / Word(movie, 0x0C);
    std::uint32_t sampleRate = 0;
    track.clicks = ClicksHeardMs(Out("clip.mp3"), &sampleRate);
    EXPECT_GT(sampleRate, 0u);
    const std::string wave = Out("clip.wav");
    EXPECT_TRUE(pcm_signal::Run("mpg123 -q -w '" + wave + "' '" + Out("clip.mp3") + "'"));
    const std::vector<std::uint8_t> pcm = ReadFileBytes(wave);
    // The data chunk's length against the bytes a second.
    track.ms = 1000.0 * Word(pcm, 40) / Word(pcm, 28);
    for (const std::string& name : OutNames()) std::filesystem::remove(Out(name));
    return track;
  };
  const Track whole = convert(clean);
  const Track broken = convert(damaged);
  ASSERT_TRUE(whole.losses.empty());
  ASSERT_EQ(broken.losses.size(), 1u);
  const reelpack::SoundLoss loss = broken.losses.front();
  // About a sixth of the damaged bytes was sound at 224 kbit/s.
  const double damageSeconds = kZeroedBytes / 6.0 / (224000 / 8);
  EXPECT_GT(loss.seconds, damageSeconds / 3);
  EXPECT_LT(loss.seconds, damageSeconds * 3);
  const double damageMs = 1000.0 * 10 * static_cast<double>(damagedAt) / static_cast<double>(clean.size());
  EXPECT_NEAR(loss.atSeconds * 1000, damageMs, 1000);
  EXPECT_NEAR(broken.ms, whole.ms, whole.movieFrameMs);
  int after = 0;
  for (const double click : whole.clicks) {
    if (click < 1000 * (loss.atSeconds + loss.seconds) + 100) continue;
    ++after;
    const auto nearest = std::min_element(broken.clicks.begin(), broken.clicks.end(), [&](double a, double b) {
      return std::abs(a - click) < std::abs(b - click);
    });
    ASSERT_NE(nearest, broken.clicks.end());
    EXPECT_LE(std::abs(*nearest - click), whole.movieFrameMs) << "the clean file's click at " << click << " ms";
  }
  EXPECT_GE(after, 3);
}

void JobDamageInStep::ExpectFlashesMeetClicks(const std::vector<std::uint8_t>& bytes) {
  const double everySeconds = kFlashEvery * kSourceFrameMs / 1000;
  auto job = Job(dir_.WriteFile("clip.mpg", bytes), true);
  // One run for the whole movie: no seek brings the pictures back in step.
  job->m_runSourceFrames = 1000;
  job->Run();
  ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;

  const std::vector<std::uint8_t> movie = OutBytes("clip.rzm2");
  const double movieFrameMs = 1000.0 * Word(movie, 0x10) / Word(movie, 0x0C);
  const std::vector<double> flashes = FlashesShownMs(movie);
  std::uint32_t sampleRate = 0;
  const std::vector<double> clicks = ClicksHeardMs(Out("clip.mp3"), &sampleRate);
  ASSERT_GT(sampleRate, 0u);
  // As the sync of an undamaged source is held: the movie frame, the source
  // frame the movie passes over and what the MP3 encoder holds back.
  const double boundMs = movieFrameMs + kSourceFrameMs + 1000.0 * kEncoderDelaySamples / sampleRate;
  // Each flash against the click nearest it; a flash or click the damage
  // took has no partner within half a second.
  int met = 0;
  int afterDamage = 0;
  for (const double shown : flashes) {
    const auto nearest = std::min_element(
        clicks.begin(), clicks.end(), [&](double a, double b) { return std::abs(a - shown) < std::abs(b - shown); });
    if (nearest == clicks.end() || std::abs(*nearest - shown) > everySeconds * 500) continue;
    ++met;
    if (shown > 5000) ++afterDamage;
    std::printf("flash shown %.1f ms, click heard %.1f ms\n", shown, *nearest);
    EXPECT_LE(std::abs(shown - *nearest), boundMs) << "flash shown at " << shown << " ms, click at " << *nearest;
  }
  EXPECT_GE(met, 7);
  EXPECT_GE(afterDamage, 3);
}

}  // namespace
}  // namespace job_test
