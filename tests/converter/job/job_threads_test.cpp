// The job's bytes, figures and failures do not depend on how many threads
// code them.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/rzm2_format.h"
#include "host/base/call_log.h"
#include "tests/support/conversion_job_fixtures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pcm_signal.h"

using reelpack::AudioExportStatus;
using reelpack::VideoPassStatus;

namespace job_test {
namespace {

using JobThreads = JobFixtureTest;

TEST_P(JobThreads, OneTwoAndAllThreadsWriteTheSameBytes) {
  const SourceFixture& fixture = GetParam();
  const std::string input = FixturePath(fixture.name);
  ASSERT_FALSE(input.empty());
  std::vector<std::uint8_t> firstMovie;
  std::vector<std::uint8_t> firstTrack;
  std::uint64_t firstBits = 0;
  for (const int threads : {1, 2, 0}) {
    SCOPED_TRACE(threads);
    auto job = Job(input, true);
    job->m_threads = threads;
    job->Run();
    ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
    EXPECT_GE(job->m_threadCount, threads == 0 ? 1 : threads);
    const std::string base = std::string(fixture.name);
    const std::vector<std::uint8_t> movie = OutBytes(base + ".rzm2");
    const std::vector<std::uint8_t> track = fixture.sound ? OutBytes(base + ".mp3") : std::vector<std::uint8_t>{};
    EXPECT_EQ(job->m_audioExport.status,
              fixture.sound ? reelpack::AudioExportStatus::Written : reelpack::AudioExportStatus::NoSound);
    if (firstMovie.empty()) {
      firstMovie = movie;
      firstTrack = track;
      firstBits = job->m_totalBits;
      continue;
    }
    EXPECT_TRUE(movie == firstMovie);
    EXPECT_TRUE(track == firstTrack);
    EXPECT_EQ(job->m_totalBits, firstBits);
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, JobThreads, ::testing::ValuesIn(SourceFixtures()), FixtureTestName);

// Each coding thread decodes runs of frames from its own reader, each run
// from a seek: runs that start anywhere (inside a group of pictures, on the
// B pictures an open group shares with the group before, across the join of
// two streams, near the end of a cut file) give the bytes of one thread
// decoding on from the first frame. One input a test, so that none grows
// long under the sanitizers.
struct ShortRunCase {
  const char* name;
  const char* input;  // "ntsc320", "cut" (ntsc320 cut at 2/3) or a joined file tools/make_joined_streams.sh makes
  int frameRateMode;  // 1 every frame, 0 every second one, 2 every third
};

class JobShortRuns : public JobTest, public ::testing::WithParamInterface<ShortRunCase> {
 protected:
  std::string Input(const ShortRunCase& c) {
    const std::string name = c.input;
    if (name != "ntsc320" && name != "cut") {
      if (!pcm_signal::Run(std::string(NOVEL_TEST_DATA_DIR) + "/../../tools/make_joined_streams.sh '" +
                           dir_.HostPath("in") + "'")) {
        return {};
      }
      return dir_.HostPath("in/" + name);
    }
    const std::string open = FixturePath("ntsc320");
    if (open.empty() || name == "ntsc320") return open;
    const std::vector<std::uint8_t> whole = ReadFileBytes(open);
    return dir_.WriteFile("in/cut.mpg", std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() * 2 / 3));
  }
};

TEST_P(JobShortRuns, RunsStartingAnywhereWriteTheBytesOfOneThread) {
  const ShortRunCase& c = GetParam();
  const std::string input = Input(c);
  ASSERT_FALSE(input.empty());
  const auto run = [&](int threads, std::uint32_t runSourceFrames) {
    auto job = Job(input, true);
    job->m_frameRateMode = c.frameRateMode;
    job->m_threads = threads;
    job->m_runSourceFrames = runSourceFrames;
    job->Run();
    EXPECT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
    return std::make_pair(OutBytes(std::filesystem::path(input).stem().string() + ".rzm2"),
                          job->m_failedFetches.load());
  };
  const auto one = run(1, 0);
  for (const std::uint32_t runSourceFrames : {5u, 7u, 13u}) {
    SCOPED_TRACE(runSourceFrames);
    const auto three = run(3, runSourceFrames);
    EXPECT_TRUE(three.first == one.first);
    EXPECT_EQ(three.second, one.second);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, JobShortRuns,
                         ::testing::Values(ShortRunCase{"open_gop_every_frame", "ntsc320", 1},
                                           ShortRunCase{"open_gop_every_second", "ntsc320", 0},
                                           ShortRunCase{"open_gop_every_third", "ntsc320", 2},
                                           ShortRunCase{"ffmpeg_joined", "ff_joined.mpg", 0},
                                           ShortRunCase{"mjpegtools_joined", "mj_joined.mpg", 2},
                                           ShortRunCase{"cut", "cut", 0}),
                         [](const ::testing::TestParamInfo<ShortRunCase>& info) { return info.param.name; });

// Threads beyond the runs would each open the source and hold a frame road
// with nothing to make: the job opens one source per run at most.
using JobThreadsAndRuns = JobTest;

int sourcesOpened = 0;

reelpack::MPEG_VIDEO_HANDLE* CountedOpen(const char* path, reelpack::MpegOpenResult* why,
                                         const reelpack::StopCheck& stop) {
  ++sourcesOpened;
  return StubVideoSource().open(path, why, stop);
}

TEST_F(JobThreadsAndRuns, NoMoreSourcesAreOpenedThanThereAreRuns) {
  struct Case {
    int threads;
    std::uint32_t runSourceFrames;
    int sourcesOpened;
  };
  // 40 source frames, every second one kept: 20 movie frames.
  for (const Case c : {Case{4, 20, 2}, Case{8, 40, 1}, Case{3, 4, 3}, Case{2, 38, 2}}) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, runs of " << c.runSourceFrames);
    Stub().frameCount = 40;
    auto job = Job(dir_.HostPath("clip.mpg"));
    job->m_frameRateMode = 0;
    job->m_threads = c.threads;
    job->m_runSourceFrames = c.runSourceFrames;
    job->m_videoSource.open = CountedOpen;
    sourcesOpened = 0;
    job->Run();
    EXPECT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
    EXPECT_EQ(sourcesOpened, c.sourcesOpened);
  }
}

// The medium fills up before the movie, or after it and before its track:
// the same output fails, and says why, with one thread as with several
// (which make the track while the movie is coded).
using JobFullMedium = JobTest;

TEST_F(JobFullMedium, FailsTheSameOutputWhateverTheThreads) {
  const std::string input = SoundStream("clip.mpg", 1.0);
  ASSERT_FALSE(input.empty());
  const auto heavyJob = [this, &input](int threads) {
    auto job = Job(input, true);
    job->m_sizeIndex = 1;
    job->m_frameRateMode = 1;
    job->m_threads = threads;
    return job;
  };
  heavyJob(1)->Run();
  const std::vector<std::uint8_t> movie = OutBytes("clip.rzm2");
  ASSERT_GT(movie.size(), kRzm2HeaderBytes);
  // The movie's writes: the provisional header block, the records, the final block.
  const std::uint64_t movieWrites = movie.size() + Rzm2IndexBlockBytes(Word(movie, 8));
  const std::uint64_t trackBytes = OutBytes("clip.mp3").size();
  const std::string noSpace = ": No space left on device";
  struct Case {
    const char* what;
    std::uint64_t bytesThatFit;
    VideoPassStatus video;
    AudioExportStatus track;  // no track stands without its movie
    std::string text;
    std::vector<std::string> outputs;
  };
  const Case cases[] = {
      {"full from the start",
       0,
       VideoPassStatus::WriteFailed,
       AudioExportStatus::NotMade,
       "the movie could not be written: " + Out("clip.rzm2") + noSpace,
       {"clip.mp3", "clip.rzm2"}},
      {"full after the movie",
       movieWrites + trackBytes / 2,
       VideoPassStatus::Written,
       AudioExportStatus::WriteFailed,
       "the sound track could not be written: " + Out("clip.mp3") + noSpace,
       {"clip.rzm2"}},
  };
  for (const Case& c : cases) {
    for (const int threads : {1, 2, 4}) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
      dir_.WriteFile("out/clip.rzm2", "an earlier movie");
      dir_.WriteFile("out/clip.mp3", "an earlier track");
      auto job = heavyJob(threads);
      HostFailWritesAfter(c.bytesThatFit);
      job->Run();
      HostClearFailures();
      EXPECT_EQ(job->m_video.status, c.video) << job->m_video.text;
      EXPECT_EQ(job->m_audioExport.status, c.track) << job->m_audioExport.text;
      if (c.video == VideoPassStatus::Written) {
        EXPECT_EQ(job->m_audioExport.text, c.text);
      } else {
        EXPECT_EQ(job->m_video.text, c.text);
      }
      EXPECT_EQ(OutNames(), c.outputs);
      if (c.video != VideoPassStatus::Written) {
        EXPECT_EQ(dir_.ReadFile("out/clip.rzm2"), "an earlier movie");
      }
    }
  }
}

}  // namespace
}  // namespace job_test
