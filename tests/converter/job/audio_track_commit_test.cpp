// The sound pass's form for the job: the track stays under its temporary
// name and nothing under the final names changes until the job commits.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/base/call_log.h"
#include "tests/support/conversion_job_fixtures.h"

using reelpack::AudioExportStatus;
using reelpack::TrackCommit;

namespace job_test {
namespace {

using AudioTrackCommit = JobTest;

TEST_F(AudioTrackCommit, TheTrackWaitsUnderItsTemporaryName) {
  const std::string input = SoundStream("clip.mpg", 1.0);
  ASSERT_FALSE(input.empty());
  dir_.WriteFile("out/clip.mp3", "an earlier MP3 track");
  dir_.WriteFile("out/clip.ogg", "an earlier Ogg track");
  auto job = Job(input, true);
  const reelpack::AudioExportResult result = job->ExportAudioTrack({}, TrackCommit::LeaveTemporary);
  ASSERT_EQ(result.status, AudioExportStatus::Written) << result.text;
  EXPECT_EQ(result.trackPath, Out("clip.mp3"));
  // Beside the track, under a name of this run's own.
  EXPECT_EQ(result.temporaryPath.rfind(Out("clip.mp3."), 0), 0u) << result.temporaryPath;
  EXPECT_EQ(result.temporaryPath.substr(result.temporaryPath.size() - 4), ".tmp");
  EXPECT_FALSE(result.otherTrackKept);
  EXPECT_GT(std::filesystem::file_size(result.temporaryPath), 1000u);
  EXPECT_TRUE(dir_.ReadFile("out/clip.mp3") == "an earlier MP3 track");
  EXPECT_TRUE(dir_.ReadFile("out/clip.ogg") == "an earlier Ogg track");

  // Without sound nothing is removed either: the job decides.
  Stub().frameCount = 4;
  auto silent = Job(dir_.HostPath("none.mpg"));
  EXPECT_EQ(silent->ExportAudioTrack({}, TrackCommit::LeaveTemporary).status, AudioExportStatus::NoSound);
  EXPECT_TRUE(dir_.ReadFile("out/clip.mp3") == "an earlier MP3 track");
}

TEST_F(AudioTrackCommit, TheJobReplacesTheTrackAndRemovesTheOtherKind) {
  const std::string input = SoundStream("clip.mpg", 1.0);
  ASSERT_FALSE(input.empty());
  dir_.WriteFile("out/clip.mp3", "an earlier MP3 track");
  dir_.WriteFile("out/clip.ogg", "an earlier Ogg track");
  auto job = Job(input, true);
  job->Run();
  ASSERT_EQ(job->m_video.status, reelpack::VideoPassStatus::Written) << job->m_video.text;
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"clip.mp3", "clip.rzm2"}));
  EXPECT_FALSE(dir_.ReadFile("out/clip.mp3") == "an earlier MP3 track");
  EXPECT_TRUE(job->m_audioExport.temporaryPath.empty());
}

TEST_F(AudioTrackCommit, AnyRenameThatFailsKeepsTheEarlierFilesOrCommitsWhole) {
  const std::string input = SoundStream("clip.mpg", 1.0);
  ASSERT_FALSE(input.empty());
  const std::vector<std::string> earlierNames{"clip.mp3", "clip.ogg", "clip.rzm2"};
  // Each rename of the commit in turn fails once, the movie's among them;
  // the one past the last fails none.
  bool movieRenameFailed = false;
  for (std::uint32_t nth = 1; nth <= 8; ++nth) {
    for (const std::string& name : earlierNames) dir_.WriteFile("out/" + name, "an earlier " + name);
    HostClearFailures();
    HostFailCallAt("MoveFileW", nth);
    auto job = Job(input, true);
    job->Run();
    HostClearFailures();
    const std::string where = "rename " + std::to_string(nth) + " failing: " + job->m_video.text;
    if (job->m_video.status == reelpack::VideoPassStatus::Written) {
      // Committed: the new movie, its new track or none, nothing earlier.
      const bool track = job->m_audioExport.status == AudioExportStatus::Written;
      const std::vector<std::string> committed =
          track ? std::vector<std::string>{"clip.mp3", "clip.rzm2"} : std::vector<std::string>{"clip.rzm2"};
      EXPECT_EQ(OutNames(), committed) << where;
      EXPECT_FALSE(dir_.ReadFile("out/clip.rzm2") == "an earlier clip.rzm2") << where;
      if (track) {
        EXPECT_FALSE(dir_.ReadFile("out/clip.mp3") == "an earlier clip.mp3") << where;
      }
    } else {
      movieRenameFailed = true;
      EXPECT_EQ(job->m_video.status, reelpack::VideoPassStatus::WriteFailed) << where;
      EXPECT_EQ(OutNames(), earlierNames) << where;
      for (const std::string& name : earlierNames) {
        EXPECT_TRUE(dir_.ReadFile("out/" + name) == "an earlier " + name) << where << ": " << name;
      }
    }
  }
  EXPECT_TRUE(movieRenameFailed);
}

// An earlier track made read-only or unreadable (copied from a disc,
// protected with chmod) is replaced like any other: nothing of it is left.
TEST_F(AudioTrackCommit, AProtectedEarlierTrackLeavesNothingBehind) {
  const std::string input = SoundStream("clip.mpg", 1.0);
  ASSERT_FALSE(input.empty());
  using std::filesystem::perms;
  for (const perms mode : {perms::owner_read | perms::group_read | perms::others_read, perms::none}) {
    for (const std::int32_t encoder : {0, 1}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + (encoder == 0 ? " mp3" : " ogg"));
      std::filesystem::remove_all(dir_.HostPath("out"));
      for (const char* name : {"out/clip.mp3", "out/clip.ogg"}) {
        dir_.WriteFile(name, "an earlier track");
        std::filesystem::permissions(dir_.HostPath(name), mode);
      }
      auto job = Job(input, true);
      job->m_encoder = encoder;
      job->Run();
      ASSERT_EQ(job->m_video.status, reelpack::VideoPassStatus::Written) << job->m_video.text;
      EXPECT_EQ(OutNames(), (std::vector<std::string>{encoder == 0 ? "clip.mp3" : "clip.ogg", "clip.rzm2"}));
      EXPECT_TRUE(job->m_earlierTracksLeft.empty());
    }
  }
}

// Where an earlier track cannot be removed, the user is told what is left.
TEST_F(AudioTrackCommit, AnEarlierTrackThatCannotBeRemovedIsSaid) {
  const std::string input = SoundStream("clip.mpg", 1.0);
  ASSERT_FALSE(input.empty());
  dir_.WriteFile("out/clip.ogg", "an earlier track");
  std::filesystem::permissions(dir_.HostPath("out/clip.ogg"), std::filesystem::perms::owner_read);
  HostFailCall("SetFileAttributesW");
  auto job = Job(input, true);
  job->Run();
  HostClearFailures();
  ASSERT_EQ(job->m_video.status, reelpack::VideoPassStatus::Written) << job->m_video.text;
  const std::vector<std::string> names = OutNames();
  ASSERT_EQ(names.size(), 3u);
  const std::string& aside = names[1];
  EXPECT_EQ(aside.rfind("clip.ogg.", 0), 0u) << aside;
  EXPECT_EQ(aside.substr(aside.size() - 4), ".old");
  EXPECT_EQ(job->m_earlierTracksLeft,
            std::vector<std::string>{"the earlier track " + Out("clip.ogg") + " could not be removed; it is left as " +
                                     Out(aside) + ": Permission denied"});
}

}  // namespace
}  // namespace job_test
