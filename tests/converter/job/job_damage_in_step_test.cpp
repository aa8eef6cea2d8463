// Damage in the middle of a source: the movie and what the job says of it
// are the same at every thread count, and the pictures after a damaged
// stretch are shown in step with the sound, as before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "tests/support/conversion_job_fixtures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pcm_signal.h"

using reelpack::VideoPassStatus;

namespace job_test {
namespace {

constexpr std::size_t kZeroedBytes = 64 * 1024;
constexpr double kSourceFrameMs = 1000.0 * 1001 / 30000;
constexpr int kFlashEvery = 30;
constexpr int kFirstFlash = 15;
// ffmpeg's packs of an MPEG-1 system stream.
constexpr std::size_t kPackBytes = 2048;

std::vector<std::uint8_t> Zeroed(std::vector<std::uint8_t> bytes, std::size_t at) {
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + kZeroedBytes)), 0);
  return bytes;
}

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
  std::uint32_t concealedSoundFrames;
  bool operator==(const Outcome& other) const {
    return status == other.status && movie == other.movie && track == other.track &&
           failedFetches == other.failedFetches && damagedPictures == other.damagedPictures &&
           repeatedRecords == other.repeatedRecords && framesWritten == other.framesWritten &&
           loweredFrames == other.loweredFrames && damagedAt == other.damagedAt &&
           concealedSoundFrames == other.concealedSoundFrames;
  }
};

class JobDamageInStep : public JobTest {
 protected:
  Outcome Convert(const std::vector<std::uint8_t>& bytes, int threads) {
    auto job = Job(dir_.WriteFile("clip.mpg", bytes), true);
    job->m_threads = threads;
    job->Run();
    Outcome outcome{job->m_video.status,    OutBytes("clip.rzm2"),
                    OutBytes("clip.mp3"),   job->m_failedFetches,
                    job->m_damagedPictures, job->m_repeatedRecords,
                    job->m_framesWritten,   job->m_qualityRange.loweredFrames,
                    job->m_damagedAt,       job->m_audioExport.concealedFrames};
    for (const std::string& name : OutNames()) std::filesystem::remove(Out(name));
    return outcome;
  }

  // Converts the source in one run and holds each flash shown to the click
  // heard nearest it.
  void ExpectFlashesMeetClicks(const std::vector<std::uint8_t>& bytes);

  // 10 s at 29.97 fps of dark noise with a white flash and a click each
  // second, together; empty when ffmpeg failed.
  std::vector<std::uint8_t> FlashAndClickSource() {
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
    if (MakeStream(path, flash, click, "-t 10 -c:v mpeg1video -bf 2 -q:v 3 -c:a mp2 -ac 2 -b:a 192k -f mpeg").empty())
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
  const double boundMs = movieFrameMs + kSourceFrameMs + 1000.0 * (576 + 529) / sampleRate;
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
