// A job that cannot finish leaves no file under a final or temporary name
// and earlier outputs of those names as they were, and says why.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "host/base/call_log.h"
#include "tests/support/conversion_job_fixtures.h"
#include "tests/support/file_bytes.h"

using reelpack::CMpegFileConv;
using reelpack::JobPhase;
using reelpack::VideoPassStatus;

namespace job_test {
namespace {

// EXPECT_EQ compares these vectors element by element, so OutNames() must give the names in this
// same alphabetical order.
const std::vector<std::string> kEarlierNames = {"clip.mp3", "clip.ogg", "clip.rzm2"};

class JobFailure : public JobTest {
 protected:
  // Every test starts with an earlier movie and both earlier tracks in out/, so that each failing
  // run can be checked for leaving them alone.
  void SetUp() override {
    JobTest::SetUp();
    dir_.WriteFile("out/clip.rzm2", "an earlier movie");
    dir_.WriteFile("out/clip.mp3", "an earlier MP3 track");
    dir_.WriteFile("out/clip.ogg", "an earlier Ogg track");
  }
  // Checks both the list of names, so no new final or temporary file is left, and the content of
  // each earlier file.
  void ExpectEarlierOutputsKept() {
    EXPECT_EQ(OutNames(), kEarlierNames);
    EXPECT_TRUE(dir_.ReadFile("out/clip.rzm2") == "an earlier movie");
    EXPECT_TRUE(dir_.ReadFile("out/clip.mp3") == "an earlier MP3 track");
    EXPECT_TRUE(dir_.ReadFile("out/clip.ogg") == "an earlier Ogg track");
  }
};

TEST_F(JobFailure, RefusalsTouchNoOutput) {
  const std::string stream = SoundStream("source.mpg", 1.0);
  ASSERT_FALSE(stream.empty());
  // A real stream under a .txt name, so this case can be refused for its name alone and not for
  // its content.
  std::filesystem::copy_file(stream, dir_.HostPath("clip.txt"));
  // A folder named clip.mpg; the case that uses it expects the same "missing" text as an absent
  // file.
  std::filesystem::create_directories(dir_.HostPath("clip.mpg"));
  dir_.WriteFile("text/clip.mpg", "This is a text file, not a movie.\n");
  // MPEG-2 video inside an MPEG system container, while the vob case below gives an MPEG-2 program
  // stream; both must be refused as MPEG-2.
  ASSERT_FALSE(
      MakeStream(dir_.HostPath("mpeg2/clip.mpg"), "testsrc2=size=320x240:rate=25", "", "-t 1 -c:v mpeg2video -f mpeg")
          .empty());
  ASSERT_FALSE(
      MakeStream(dir_.HostPath("program/clip.mpg"), "testsrc2=size=320x240:rate=25", "", "-t 1 -c:v mpeg2video -f vob")
          .empty());
  // 15 frames per second is outside the MPEG-1 table: such a stream has no rate.
  ASSERT_FALSE(MakeStream(dir_.HostPath("rate15/clip.mpg"), "testsrc2=size=176x144:rate=15", "",
                          "-t 1 -c:v mpeg1video -strict unofficial -f mpeg")
                   .empty());
  // real goes to Configure with the input. Cases where it is false set their failure through
  // Stub() or a host call in prepare, which runs after Configure. text need only appear somewhere
  // in the job's video message.
  struct Case {
    const char* what;
    std::string input;
    bool real;
    std::function<void(CMpegFileConv&)> prepare;
    const char* text;
  } cases[] = {
      {"missing input", dir_.HostPath("missing/clip.mpg"), true, {}, "missing"},
      {"a folder", dir_.HostPath("clip.mpg"), true, {}, "missing"},
      {"unknown extension", dir_.HostPath("clip.txt"), true, {}, "not an MPEG file name"},
      {"text named .mpg", dir_.HostPath("text/clip.mpg"), true, {}, "no MPEG-1 system stream"},
      {"MPEG-2 video", dir_.HostPath("mpeg2/clip.mpg"), true, {}, "MPEG-2"},
      {"MPEG-2 program stream", dir_.HostPath("program/clip.mpg"), true, {}, "MPEG-2"},
      {"no frames", dir_.HostPath("clip.mpg"), false, [](CMpegFileConv&) { Stub().frameCount = 0; }, "counted"},
      {"frames not counted", dir_.HostPath("clip.mpg"), false, [](CMpegFileConv&) { Stub().frameCount = -1; },
       "counted"},
      {"shorter than a step", dir_.HostPath("clip.mpg"), false, [](CMpegFileConv&) { Stub().frameCount = 1; },
       "shorter than one movie frame at this frame rate; the full rate (--frame-rate full) converts it"},
      {"no frame rate", dir_.HostPath("clip.mpg"), false,
       [](CMpegFileConv&) {
         // A count of 10 passes the frame-count checks, so the refusal can come only from the zero
         // rate.
         Stub().frameCount = 10;
         Stub().rateNumerator = 0;
       },
       "no frame rate"},
      {"a rate outside the table",
       dir_.HostPath("rate15/clip.mpg"),
       true,
       {},
       "frame-rate code 13 is not an MPEG-1 rate"},
      {"a reserved rate code", dir_.HostPath("clip.mpg"), false, [](CMpegFileConv&) { Stub().frameRateCode = 10; },
       "frame-rate code 10 is not an MPEG-1 rate"},
      {"output folder missing", stream, true,
       [this](CMpegFileConv& job) {
         // snprintf cuts the path to the buffer's size and always ends it with a null; the folder
         // named here does not exist.
         std::snprintf(job.m_outputFolder, sizeof(job.m_outputFolder), "%s", dir_.HostPath("nowhere").c_str());
       },
       "output folder"},
      {"output folder unwritable", stream, false, [](CMpegFileConv&) { HostFailCall("CreateFileA"); }, "output folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resetting the stub stops one case's prepare from leaking into the next.
    Stub() = StubVideo{};
    // A plain count of 10 frames, so only the case's own prepare can cause the refusal.
    Stub().frameCount = 10;
    CMpegFileConv job(7, 0, 0);
    Configure(job, c.input, c.real);
    if (c.prepare) c.prepare(job);
    job.Run();
    // Failures set in prepare are cleared before the checks and before the next case.
    HostClearFailures();
    EXPECT_EQ(job.m_video.status, VideoPassStatus::Refused);
    EXPECT_NE(job.m_video.text.find(c.text), std::string::npos) << job.m_video.text;
    // A refused job still counts as done.
    EXPECT_EQ(job.m_done, 1);
    EXPECT_EQ(job.m_framesWritten, 0);
    ExpectEarlierOutputsKept();
  }
}

TEST_F(JobFailure, WritesThatFailLeaveNothing) {
  Stub().frameCount = 12;
  // A first run into the folder above out/ measures the full size of a 12-frame movie without
  // touching the earlier outputs.
  auto first = Job(dir_.HostPath("fresh/clip.mpg"));
  std::snprintf(first->m_outputFolder, sizeof(first->m_outputFolder), "%s", dir_.HostPath("").c_str());
  first->Run();
  ASSERT_EQ(first->m_video.status, VideoPassStatus::Written);
  const std::uint64_t movieBytes = ReadFileBytes(dir_.HostPath("clip.rzm2")).size();
  struct Case {
    const char* what;
    std::function<void()> fail;
  } cases[] = {
      {"no byte", [] { HostFailWritesAfter(0); }},
      {"the header only", [] { HostFailWritesAfter(48 + 24 * 12 + 10); }},
      {"some records", [] { HostFailWritesAfter(3000); }},
      {"all but the final header", [movieBytes] { HostFailWritesAfter(movieBytes); }},
      {"the flush", [] { HostFailCall("FlushFileBuffers"); }},
      {"the final seek", [] { HostFailCall("SetFilePointer"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stub() = StubVideo{};
    Stub().frameCount = 12;
    auto job = Job(dir_.HostPath("clip.mpg"));
    // The failure is set after Job() builds the job, so only Run meets it.
    c.fail();
    job->Run();
    HostClearFailures();
    EXPECT_EQ(job->m_video.status, VideoPassStatus::WriteFailed);
    EXPECT_NE(job->m_video.text.find("could not be written"), std::string::npos) << job->m_video.text;
    ExpectEarlierOutputsKept();
  }
}

TEST_F(JobFailure, AFailedRenameKeepsTheEarlierMovie) {
  Stub().frameCount = 4;
  auto job = Job(dir_.HostPath("clip.mpg"));
  // Only the rename into the final name fails; the whole temporary movie has already been written.
  HostFailCall("MoveFileW");
  job->Run();
  HostClearFailures();
  EXPECT_EQ(job->m_video.status, VideoPassStatus::WriteFailed);
  EXPECT_TRUE(dir_.ReadFile("out/clip.rzm2") == "an earlier movie");
  // No name may still contain ".tmp" after the failed rename.
  for (const std::string& name : OutNames()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// Stops at the `checks`-th stop check, counting from the phase `from` on.
class StopAtCheck : public CMpegFileConv {
 public:
  using CMpegFileConv::CMpegFileConv;
  JobPhase from = JobPhase::Video;
  // Atomic, so the count stays exact if CheckKill runs on more than one thread.
  std::atomic<int> checks{0};
  void CheckKill() override {
    // Only checks made once m_phase has reached from are counted. Take checks = 20: the 20th such
    // check marks the job killed. Later checks push the count below zero and never meet 0 again,
    // so MarkKilled runs only once.
    if (m_phase >= from && --checks == 0) MarkKilled();
    CMpegFileConv::CheckKill();
  }
};

TEST_F(JobFailure, StopsAtTheFirstFrameMidVideoAndInTheSoundPass) {
  // A kill at fetch 0 leaves 0 frames written, and a kill at fetch 5 leaves exactly 5.
  for (const int frame : {0, 5}) {
    SCOPED_TRACE(frame);
    Stub() = StubVideo{};
    Stub().frameCount = 12;
    auto job = Job(dir_.HostPath("clip.mpg"));
    job->m_frameRateMode = 1;
    Stub().onFetch = [&job, frame](int fetched) {
      if (fetched == frame) job->MarkKilled();
    };
    job->Run();
    EXPECT_EQ(job->m_video.status, VideoPassStatus::Cancelled);
    EXPECT_NE(job->m_video.text.find("stopped"), std::string::npos);
    EXPECT_EQ(job->m_framesWritten, frame);
    ExpectEarlierOutputsKept();
  }
  const std::string stream = SoundStream("clip.mpg");
  struct Case {
    int threads;
    JobPhase from;
  } cases[] = {{1, JobPhase::Sound}, {3, JobPhase::Video}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threads);
    StopAtCheck job(7, 0, 0);
    Configure(job, stream, true);
    job.m_threads = c.threads;
    job.from = c.from;
    job.checks = 20;
    job.Run();
    EXPECT_EQ(job.m_video.status, VideoPassStatus::Cancelled);
    if (c.from == JobPhase::Sound) {
      // Only a stop inside the sound pass is expected to mark the audio export as stopped.
      EXPECT_EQ(job.m_audioExport.status, reelpack::AudioExportStatus::Stopped);
    }
    ExpectEarlierOutputsKept();
  }
}

TEST_F(JobFailure, AKilledProcessLeavesNoFinalNameAndTheNextRunSucceeds) {
  Stub().frameCount = 12;
  Stub().onFetch = [](int frame) {
    // SIGKILL ends the child at once, so the job runs no cleanup of its own.
    if (frame == 7) raise(SIGKILL);
  };
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    Job(dir_.HostPath("clip.mpg"))->Run();
    // _exit leaves out gtest's and atexit teardown in the child; if the child got here, the
    // WIFSIGNALED check below fails.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(dir_.ReadFile("out/clip.rzm2") == "an earlier movie");
  EXPECT_TRUE(dir_.ReadFile("out/clip.mp3") == "an earlier MP3 track");
  // The killed run's temporary movie stays: no later run can tell it from
  // one still being written.
  std::vector<std::string> names = OutNames();
  // Exactly one extra name, the killed run's temporary movie.
  ASSERT_EQ(names.size(), kEarlierNames.size() + 1);
  const std::string leftover = names.back();
  // rfind with position 0 checks only the start of the name, so this is a test that the name
  // starts with "clip.rzm2.".
  EXPECT_EQ(leftover.rfind("clip.rzm2.", 0), 0u) << leftover;
  names.pop_back();
  EXPECT_EQ(names, kEarlierNames);

  // Without clearing onFetch, the next run would kill the test process itself.
  Stub().onFetch = {};
  auto job = Job(dir_.HostPath("clip.mpg"));
  job->Run();
  EXPECT_EQ(job->m_video.status, VideoPassStatus::Written);
  // No sound in this source: earlier tracks would play against the new movie.
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"clip.rzm2", leftover}));
  // The word at 0x08 is the movie's frame count, which the other tests compare with source frames
  // divided by kFrameStep: here 12 source frames give 6.
  EXPECT_EQ(Word(OutBytes("clip.rzm2"), 0x08), 6u);
}

// Runs meet here once each has begun writing its movie (its first fetch) or
// has ended, whichever comes first.
struct RunsMeeting {
  std::mutex lock;
  std::condition_variable changed;
  int arrived = 0;
  // Handles seen so far, so that each run's source takes part in the meeting only at its first
  // fetch.
  std::set<const reelpack::MPEG_VIDEO_HANDLE*> fetching;

  void Arrive() {
    std::lock_guard hold(lock);
    ++arrived;
    changed.notify_all();
  }
  void WaitForAll(int runs) {
    std::unique_lock hold(lock);
    // The predicate covers arrivals made before the wait began and wakeups that come for no
    // reason.
    changed.wait(hold, [&] { return arrived >= runs; });
  }
};
// Global, because getFrame is a plain function that gets only the handle. Only one test uses it,
// and nothing resets it.
RunsMeeting meeting;
constexpr int kRunsAtOnce = 2;

// Black frames, the first fetch of each source held until every run is there.
int FetchOnceAllRunsWrite(reelpack::MPEG_VIDEO_HANDLE* handle) {
  bool first = false;
  {
    std::lock_guard hold(meeting.lock);
    // insert reports true only the first time this handle is seen.
    first = meeting.fetching.insert(handle).second;
  }
  if (first) {
    meeting.Arrive();
    meeting.WaitForAll(kRunsAtOnce);
  }
  return 1;
}

TEST_F(JobFailure, RunsWritingOneNameAtOnceEachKeepTheirOwnTemporaryFile) {
  Stub().frameCount = 6;
  std::vector<std::unique_ptr<CMpegFileConv>> jobs;
  std::vector<std::thread> runs;
  for (int i = 0; i < kRunsAtOnce; ++i) {
    jobs.push_back(Job(dir_.HostPath("clip.mpg")));
    jobs.back()->m_videoSource.getFrame = FetchOnceAllRunsWrite;
  }
  for (auto& job : jobs) {
    // The reference stays valid because jobs has all its elements before any thread starts.
    runs.emplace_back([&job] {
      job->Run();
      // Each run can arrive twice, once at its first fetch and once here; WaitForAll asks only for
      // at least kRunsAtOnce arrivals.
      meeting.Arrive();  // a run that ends before fetching holds no one up
    });
  }
  for (std::thread& run : runs) run.join();
  for (const auto& job : jobs) EXPECT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
  // Both runs wrote under one final name, and neither left its temporary file behind.
  EXPECT_EQ(OutNames(), std::vector<std::string>{"clip.rzm2"});
  // 6 source frames give 3 movie frames.
  EXPECT_EQ(Word(OutBytes("clip.rzm2"), 0x08), 3u);
}

// Memory that runs out while a frame is made is said as such, at the first
// frame or a later one, whatever the threads: no frame stands in for one
// memory could not hold.
TEST_F(JobFailure, MemoryRunningOutInTheVideoPassIsSaid) {
  for (const int threads : {1, 3}) {
    for (const int frame : {0, 5}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, frame " + std::to_string(frame));
      Stub() = StubVideo{};
      Stub().frameCount = 12;
      Stub().onFetch = [frame](int fetched) {
        // The bad_alloc is thrown from inside the fetch, at the first frame or at a later one.
        if (fetched == frame) throw std::bad_alloc();
      };
      auto job = Job(dir_.HostPath("clip.mpg"));
      job->m_frameRateMode = 1;
      job->m_threads = threads;
      job->m_runSourceFrames = 2;
      job->Run();
      EXPECT_EQ(job->m_video.status, VideoPassStatus::CodingFailed);
      EXPECT_EQ(job->m_video.text, "not enough memory to convert the video");
      ExpectEarlierOutputsKept();
    }
  }
}

TEST_F(JobFailure, FailedFetchesAndFramesTheRoadCannotCode) {
  // The first fetches fail: the first picture that decodes stands in for
  // them, not stray memory; later failures repeat the previous picture. All
  // failing is a failure.
  Stub().frameCount = 8;
  // Frames 2 and 3 decode after the failed fetches 0 and 1, and frames 6 and 7 decode after the
  // failed fetches 4 and 5.
  Stub().failingFrames = {0, 1, 4, 5};
  auto job = Job(dir_.HostPath("clip.mpg"));
  job->m_frameRateMode = 1;
  job->Run();
  ASSERT_EQ(job->m_video.status, VideoPassStatus::Written);
  EXPECT_EQ(job->m_failedFetches, 4);
  // Frame 2 is the first picture that decodes, so two frames come before it.
  EXPECT_EQ(job->m_framesBeforeFirstPicture, 2);
  const std::vector<std::uint8_t> movie = OutBytes("clip.rzm2");
  EXPECT_EQ(Word(movie, 0x08), 8u);
  EXPECT_EQ(StubFrameOfColour(DecodeRecord(MovieRecord(movie, 2)).At(120, 160)), 2);
  // Records 0 and 1 copy the first decoded picture, frame 2.
  EXPECT_EQ(MovieRecord(movie, 0), MovieRecord(movie, 2));
  EXPECT_EQ(MovieRecord(movie, 1), MovieRecord(movie, 2));
  // Records 4 and 5 repeat record 3, the picture decoded just before them.
  EXPECT_EQ(MovieRecord(movie, 4), MovieRecord(movie, 3));
  EXPECT_EQ(MovieRecord(movie, 5), MovieRecord(movie, 3));
  EXPECT_EQ(StubFrameOfColour(DecodeRecord(MovieRecord(movie, 6)).At(120, 160)), 6);

  // Clears the first run's log of fetches before the second run.
  Stub().fetched.clear();
  Stub().failingFrames = {0, 1, 2, 3, 4, 5, 6, 7};
  auto none = Job(dir_.HostPath("clip.mpg"));
  none->m_frameRateMode = 1;
  none->Run();
  EXPECT_EQ(none->m_video.status, VideoPassStatus::CodingFailed);
  EXPECT_NE(none->m_video.text.find("no frame"), std::string::npos);
  EXPECT_EQ(OutNames(), std::vector<std::string>{"clip.rzm2"});
  // The run in which every fetch fails leaves the first run's movie byte for byte.
  EXPECT_EQ(OutBytes("clip.rzm2"), movie);
}

}  // namespace
}  // namespace job_test
