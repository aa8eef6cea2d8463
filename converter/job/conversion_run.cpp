// CMpegFileConv's run: both passes, then the outputs put in place together.
#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/last_error_text.h"
#include "converter/audio/audio_track_export.h"
#include "converter/base/file_helpers.h"
#include "converter/job/conversion_job_record.h"
#include "converter/job/job_output_path.h"
#include "converter/job/movie_frame_plan.h"
#include "converter/job/track_file_writer.h"
#include "host/files/file_api.h"

namespace reelpack {
namespace {

void RemoveFile(const std::string& path) {
  if (!path.empty()) DeleteFileW(WidePath(path.c_str()).c_str());
}

// An earlier output the user made read-only (or copied from a disc) refuses
// its delete until it is made writable: it is ours to remove once moved aside.
bool RemoveEarlierFile(const std::string& path) {
  const std::u16string wide = WidePath(path.c_str());
  if (DeleteFileW(wide.c_str())) return true;
  return SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileW(wide.c_str());
}

bool RenameFile(const std::string& from, const std::string& to) {
  return MoveFileW(WidePath(from.c_str()).c_str(), WidePath(to.c_str()).c_str()) != 0;
}

std::string FolderHasTheName(const std::string& output) { return "a folder has the output's name: " + output; }

int CodingThreads(std::int32_t setting) {
  if (setting > 0) return setting;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The sound track made beside the video pass: however the video pass ends,
// the making is told to give up (unless the movie was written) before it is
// waited for. The track reaches the medium only after the movie, as with one
// thread, so a medium that fills up fails the same output whatever the
// threads.
class CAudioBeside {
 public:
  CAudioBeside(CMpegFileConv& job, const StopCheck& stop, std::atomic<bool>& giveUp) : giveUp_(giveUp) {
    thread_.emplace([this, &job, stop] { made_ = job.MakeTrackBeside(stop, &gate_); });
  }
  ~CAudioBeside() { Join(); }
  CAudioBeside(const CAudioBeside&) = delete;
  CAudioBeside& operator=(const CAudioBeside&) = delete;

  // The movie is written: the track may follow it.
  void Keep() {
    keep_ = true;
    gate_.Open();
  }
  void Join() {
    if (!thread_) return;
    if (!keep_) giveUp_ = true;
    thread_->join();
    thread_.reset();
  }
  // After Join: the track under its temporary name, for the commit.
  AudioExportResult Made() { return std::move(made_); }

 private:
  std::atomic<bool>& giveUp_;
  bool keep_ = false;
  CTrackGate gate_;
  AudioExportResult made_;
  std::optional<std::thread> thread_;
};

// Earlier tracks of the movie's name wait under their aside names while the
// new outputs take their places, so a commit that fails can put them back.
class CEarlierTracks {
 public:
  // Empty when every track that is there is aside; else why one could not
  // be (those moved so far are back). A track another run writing the same
  // name takes away meanwhile leaves nothing to set aside; a folder of that
  // name is the user's, never moved.
  std::string SetAside(const CMpegFileConv& job) {
    for (const char* extension : {".mp3", ".ogg"}) {
      const std::string earlier = JobOutputPath(job.m_outputFolder, job.m_inputPath, extension);
      if (FileSize(earlier.c_str()) < 0) continue;
      if (IsFolder(earlier.c_str())) {
        PutBack();
        return FolderHasTheName(earlier);
      }
      const std::string aside = AsideOutputPath(earlier);
      if (!RenameFile(earlier, aside)) {
        const std::string why = LastErrorText();
        if (FileSize(earlier.c_str()) < 0) continue;
        PutBack();
        return "the earlier track " + earlier + " could not be moved aside: " + why;
      }
      aside_.push_back({earlier, aside});
    }
    return {};
  }
  void PutBack() {
    for (const Aside& track : aside_) RenameFile(track.aside, track.earlier);
    aside_.clear();
  }
  // Lines for the user on the tracks that could not be removed: what is
  // left, where, and why.
  std::vector<std::string> Remove() {
    std::vector<std::string> left;
    for (const Aside& track : aside_) {
      if (RemoveEarlierFile(track.aside)) continue;
      left.push_back("the earlier track " + track.earlier + " could not be removed; it is left as " + track.aside +
                     ": " + LastErrorText());
    }
    aside_.clear();
    return left;
  }

 private:
  struct Aside {
    std::string earlier;
    std::string aside;
  };
  std::vector<Aside> aside_;
};

// The track, then the movie, with every earlier track of the movie's name
// this run did not write gone: a movie never meets a track that is not its
// own. A movie that cannot take its name leaves the earlier tracks as they
// were.
void CommitOutputs(CMpegFileConv& job) {
  const std::string movieFailed = "the movie could not be written: " + job.m_moviePath + ": ";
  CEarlierTracks earlier;
  if (const std::string why = earlier.SetAside(job); !why.empty()) {
    job.m_video = {VideoPassStatus::WriteFailed, movieFailed + why};
    return;
  }
  AudioExportResult& track = job.m_audioExport;
  if (track.status == AudioExportStatus::Written && !RenameFile(track.temporaryPath, track.trackPath)) {
    const std::string why = LastErrorText();
    RemoveFile(track.temporaryPath);
    track.status = AudioExportStatus::WriteFailed;
    track.text = "the sound track could not be written: " + track.trackPath + ": " + why;
  }
  track.temporaryPath.clear();
  if (!RenameFile(job.m_movieTemporaryPath, job.m_moviePath)) {
    const std::string why = LastErrorText();
    if (track.status == AudioExportStatus::Written) RemoveFile(track.trackPath);
    earlier.PutBack();
    job.m_video = {VideoPassStatus::WriteFailed, movieFailed + why};
    return;
  }
  job.m_earlierTracksLeft = earlier.Remove();
}

// A folder with an output's name is the user's: it is refused before
// anything is written, rather than found by the commit at the end (or taken
// for an earlier track and moved aside). Empty when there is none.
std::string FolderInAnOutputsPlace(const CMpegFileConv& job) {
  for (const char* extension : {".rzm2", ".mp3", ".ogg"}) {
    const std::string output = JobOutputPath(job.m_outputFolder, job.m_inputPath, extension);
    if (IsFolder(output.c_str())) return FolderHasTheName(output) + "; nothing was written";
  }
  return {};
}

AudioExportResult TrackNotMade() {
  AudioExportResult result;
  result.status = AudioExportStatus::NotMade;
  result.text = DescribeAudioExport(result, "", "");
  return result;
}

void EnterPhase(CMpegFileConv& job, JobPhase phase) {
  job.m_phase = phase;
  job.m_phaseReached = phase;
}

void ConvertAndCommit(CMpegFileConv& job, int threads) {
  std::atomic<bool> giveUp{false};
  const StopCheck audioStop = [&job, &giveUp] {
    if (giveUp) return true;
    try {
      job.CheckKill();
    } catch (const CExKilledByCtrl&) {
      return true;
    }
    return false;
  };
  if (const std::string folder = FolderInAnOutputsPlace(job); !folder.empty()) {
    job.m_video = {VideoPassStatus::Refused, folder};
    return;
  }
  EnterPhase(job, JobPhase::Video);
  {
    std::optional<CAudioBeside> audio;
    if (threads > 1) audio.emplace(job, audioStop, giveUp);
    job.WriteMovieFile();
    if (job.m_video.status != VideoPassStatus::Written) return;
    EnterPhase(job, JobPhase::Sound);
    if (audio) {
      audio->Keep();
      audio->Join();
      job.m_audioExport = audio->Made();
    }
  }
  job.CheckKill();
  if (threads <= 1) job.ExportAudioTrack(audioStop, TrackCommit::LeaveTemporary);
  job.CheckKill();
  EnterPhase(job, JobPhase::Committing);
  CommitOutputs(job);
}

}  // namespace

std::int32_t CMpegFileConv::Run() {
  if (m_done.load(std::memory_order_acquire) != 0) return 0;
  m_baseQuality = BaseJpegQuality(m_quality);
  m_totalBits = 0;
  if (m_avgKbpsOut != nullptr) m_avgKbpsOut->store(0, std::memory_order_relaxed);
  if (m_maxKbpsOut != nullptr) m_maxKbpsOut->store(0, std::memory_order_relaxed);
  const int threads = CodingThreads(m_threads);
  m_threadCount = threads;
  m_video = {};
  // Until an audio pass after a written movie says otherwise, whatever the threads.
  m_audioExport = TrackNotMade();
  m_qualityRange = {};
  m_qualityRange.baseQuality = m_baseQuality;
  m_phaseReached = JobPhase::Waiting;
  m_moviePath.clear();
  m_movieTemporaryPath.clear();
  m_earlierTracksLeft.clear();
  try {
    ConvertAndCommit(*this, threads);
  } catch (const CExKilledByCtrl&) {
    m_video = {VideoPassStatus::Cancelled, "stopped: nothing was written"};
  } catch (const std::bad_alloc&) {
    m_video = {VideoPassStatus::CodingFailed, kVideoOutOfMemoryText};
  } catch (const std::system_error&) {
    m_video = {VideoPassStatus::CodingFailed, "the conversion's threads could not be started"};
  }
  if (m_video.status != VideoPassStatus::Written) {
    // Earlier files of these names stay as they were.
    RemoveFile(m_movieTemporaryPath);
    RemoveFile(m_audioExport.temporaryPath);
    // A track made before a stop or a failed commit is gone with its movie.
    if (m_audioExport.status == AudioExportStatus::Written) m_audioExport = TrackNotMade();
  }
  m_phase = JobPhase::Finished;
  m_done.store(1, std::memory_order_release);
  return 0;
}

}  // namespace reelpack
