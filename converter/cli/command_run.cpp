/*
 * Runs one conversion from the command line. RunReelpackCommand parses the arguments and then does
 * one of four things: it prints help, prints the version, reports a usage error, or hands the
 * parsed line to a CommandRun. CommandRun::Run turns the typed input and output folder into
 * Shift-JIS paths. It checks that the input opens, makes any missing output folders and proves a
 * file can be written there, and only then starts the job on its own thread through CThreadCtrl.
 * While that thread runs, Follow polls it every 100 ms to show progress and to kill it once a
 * signal has set stopStatus. Report then prints the outputs and warnings and picks the exit
 * status.
 */
#include "converter/cli/command_run.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "common/last_error_text.h"
#include "converter/base/file_helpers.h"
#include "converter/base/thread_ctrl.h"
#include "converter/cli/command_options.h"
#include "converter/cli/progress_text.h"
#include "converter/job/conversion_job_record.h"
#include "converter/job/job_output_path.h"
#include "host/base/error_text.h"
#include "host/console/console_api.h"
#include "host/files/file_api.h"
#include "host/threads/thread_api.h"
#include "host/time/time_api.h"

namespace reelpack {
namespace {

// The exit status the first stop signal asked for, and 0 while none came. Follow reads it to kill
// the job, and Report returns it as the program's status.
std::atomic<int> stopStatus{0};

// Swapping only from 0 keeps the first signal's status: a second signal finds the value nonzero
// and leaves it as it is.
void OnStop(int exitStatus) {
  int none = 0;
  stopStatus.compare_exchange_strong(none, exitStatus);
}

// Removes the handler again when the run ends.
struct StopHandlerScope {
  // Reset before the handler goes in, so a status left by an earlier run in the same process
  // cannot stop this one at once.
  StopHandlerScope() {
    stopStatus = 0;
    HostSetStopHandler(OnStop);
  }
  ~StopHandlerScope() { HostSetStopHandler(nullptr); }
};

// Why the input, which is there, cannot be read; empty when it can (or is
// missing, which the job says). Anything but a regular file is refused
// unopened by the platform layer: a FIFO would block the open, a device
// read for ever.
std::string UnreadableInput(const std::string& shiftJisPath) {
  // Read access with OPEN_EXISTING is enough to prove the file readable, and the handle is closed
  // straight away.
  HANDLE file = CreateFileW(WidePath(shiftJisPath.c_str()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return {};
  }
  // A missing file yields an empty string so the job's own message reports it; any other failure
  // to open is reported with the system's text.
  return LastErrorIsMissingFile() ? std::string() : "the input cannot be read: " + LastErrorText();
}

// Makes the folder (an absolute path) with the folders above it that are
// missing. False when one cannot be made; GetLastError then says why.
bool MakeFolder(const std::string& folder) {
  // Walks the path one slash at a time, starting past index 0 so a leading slash is not a level of
  // its own. For /a/b/c the levels are /a, then /a/b, then /a/b/c once find returns npos, because
  // substr(0, npos) is the whole path.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string level = folder.substr(0, slash);
    // A level that is already a folder is skipped; when CreateDirectoryW fails, its reason stays
    // in GetLastError for the caller.
    if (!IsFolder(level.c_str()) && !CreateDirectoryW(WidePath(level.c_str()).c_str(), nullptr)) return false;
    if (slash == std::string::npos) return true;
  }
}

// Whether a file can be made in the folder: the movie's temporary name is
// made and removed again (the job makes it anew).
bool CanWriteInto(const std::string& folder, const std::string& input) {
  // A name too long for the file system fails here, before any frame is converted, and
  // ShiftJisPaths tells that case apart by the error code.
  const std::string probe = TemporaryOutputPath(JobOutputPath(folder.c_str(), input.c_str(), ".rzm2"));
  // An empty file is enough to test that one can be created.
  if (!WriteFlushedFile(probe.c_str(), "", 0)) return false;
  // The delete's result is not checked; the last error is read only on the false path above.
  DeleteFileW(WidePath(probe.c_str()).c_str());
  return true;
}

// "1 frame", "2 frames": a count and its noun.
std::string Counted(std::int64_t count, const char* noun) {
  // Only a count of exactly 1 drops the s, so 0 and negative counts read as plurals.
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The sound of a cut input whose pictures are whole may end early.
std::string CutInsidePacketText(const CMpegFileConv& job) {
  // The buffer stays empty, and adds nothing to the message, unless the sound ended early: 1500 ms
  // gives "; its sound ends 1.5 s before its pictures".
  char early[96] = "";
  if (job.m_soundEndsEarlyMs > 0) {
    std::snprintf(early, sizeof early, "; its sound ends %.1f s before its pictures", job.m_soundEndsEarlyMs / 1000.0);
  }
  return "the stream is cut short (it ends inside a packet): the movie holds " +
         Counted(job.m_framesWritten.load(), "frame") + early;
}

// "300 MB", "12 KB", "512 bytes": decimal units, as file managers show sizes.
std::string SizeText(std::int64_t bytes) {
  char text[32];
  const double value = static_cast<double>(bytes);
  // Each unit starts at its thousand and megabytes and kilobytes show no decimals, so 999999 bytes
  // is 999.999 KB, shown as "1000 KB". Gigabytes keep a tenth: 2500000000 shows "2.5 GB".
  if (bytes >= 1000000000) {
    std::snprintf(text, sizeof text, "%.1f GB", value / 1e9);
  } else if (bytes >= 1000000) {
    std::snprintf(text, sizeof text, "%.0f MB", value / 1e6);
  } else if (bytes >= 1000) {
    std::snprintf(text, sizeof text, "%.0f KB", value / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
  }
  return text;
}

// Strips the folder and the last extension: "a/b/clip.v1.mpg" gives "clip.v1". A name whose last
// dot is its first character, such as ".mpg", stays whole.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Holds one conversion's state between Run's steps. line_ is a reference, so the CommandLine must
// outlive the object, as it does in RunReelpackCommand.
class CommandRun {
 public:
  // A quiet run counts as no terminal, so no bar is ever drawn for it.
  CommandRun(const CommandLine& line, std::FILE* out, std::FILE* err, bool terminal)
      : line_(line), out_(out), err_(err), terminal_(terminal && !line.quiet) {}

  int Run() {
    std::string input;
    std::string folder;
    // Each path check prints its own error, so only the exit status is left to return here.
    if (!ShiftJisPaths(&input, &folder)) return kExitFailed;
    const ConversionSettings& settings = line_.settings;
    // The sound settings go to the constructor; ApplyConversionSettings sets the rest.
    auto job = std::make_unique<CMpegFileConv>(settings.audioBitRateIndex, settings.sampleRateIndex, settings.stereo);
    if (!ApplyConversionSettings(settings, input, folder, *job)) {
      return Fail(line_.input, "the path is longer than the 1,023 bytes a conversion can hold");
    }
    // The job's thread writes its bit rates into these members; Run waits for that thread to end
    // before the object can go away.
    job->m_avgKbpsOut = &averageKbps_;
    job->m_maxKbpsOut = &maximumKbps_;
    // Installed just before the thread starts and removed when Run returns, after Report has read
    // stopStatus.
    StopHandlerScope stopScope;
    CThreadCtrl control(job.get());
    try {
      control.Start();
    } catch (const CCtrlFailed&) {
      return Fail(line_.input, "the conversion's thread could not be started");
    }
    Follow(*job, control);
    // An unbounded wait after Follow makes sure the thread has ended before Report reads the job's
    // results.
    control.Wait(INFINITE);
    control.CloseHandle();
    const int status = Report(*job);
    // Flushed while a pipe nobody reads any more cannot end the program.
    std::fflush(out_);
    std::fflush(err_);
    return status;
  }

 private:
  // Always returns kExitFailed, so callers can return its result directly.
  int Fail(const std::string& subject, const std::string& why) {
    std::fprintf(err_, "reelpack: %s: %s\n", subject.c_str(), why.c_str());
    return kExitFailed;
  }

  // The checks run in order and stop at the first failure: the input's name, whether it can be
  // read, the folder's name, whether it is a file, making it, and writing into it. The outputs are
  // set only when every check passes.
  bool ShiftJisPaths(std::string* input, std::string* folder) {
    const ShiftJisPath inputPath = HostShiftJisPathOf(line_.input, false);
    if (inputPath.problem == LocalPathProblem::NameOutsideCodePage) {
      Fail(line_.input,
           "the file name has characters Shift-JIS (code page 932) cannot hold; the outputs take its name and the "
           "engine names movies in Shift-JIS: rename the file");
      return false;
    }
    if (inputPath.problem != LocalPathProblem::None) {
      Fail(line_.input, "the folder's name has characters Shift-JIS cannot hold and no alias could be made for it");
      return false;
    }
    if (const std::string why = UnreadableInput(inputPath.path); !why.empty()) {
      Fail(line_.input, why);
      return false;
    }
    // An empty folder means the current one, and "." then goes through the same conversion as any
    // typed path.
    const std::string folderTyped = line_.outputDir.empty() ? "." : line_.outputDir;
    const ShiftJisPath folderPath = HostShiftJisPathOf(folderTyped, true);
    if (folderPath.problem != LocalPathProblem::None) {
      Fail(folderTyped, "the folder's name has characters Shift-JIS cannot hold and no alias could be made for it");
      return false;
    }
    // Something that has a size but is not a folder is a file, which MakeFolder would not turn
    // into a folder.
    if (FileSize(folderPath.path.c_str()) >= 0 && !IsFolder(folderPath.path.c_str())) {
      Fail(folderTyped, "the output folder is a file");
      return false;
    }
    if (!MakeFolder(folderPath.path)) {
      Fail(folderTyped, "the output folder could not be made: " + LastErrorText());
      return false;
    }
    if (!CanWriteInto(folderPath.path, inputPath.path)) {
      // The error code is read straight after CanWriteInto. A name that is too long is blamed on
      // the input, because the movie takes the input's base name.
      if (GetLastError() == ERROR_FILENAME_EXCED_RANGE) {
        Fail(line_.input, "the movie's name is too long for a file name: " + OutputName(".rzm2"));
      } else {
        Fail(folderTyped, "no file can be written in the output folder: " + LastErrorText());
      }
      return false;
    }
    *input = inputPath.path;
    *folder = folderPath.path;
    return true;
  }

  // Reads the job's fields one at a time while its thread may still write them, so one snapshot's
  // figures can come from slightly different moments.
  ProgressSnapshot Snapshot(const CMpegFileConv& job, DWORD started) const {
    ProgressSnapshot snapshot;
    snapshot.phase = job.m_phase;
    snapshot.written = job.m_framesWritten;
    snapshot.total = job.m_framesTotal;
    snapshot.movieFps = job.m_outputFps;
    snapshot.averageKbps = averageKbps_;
    snapshot.maximumKbps = maximumKbps_;
    // timeGetTime counts milliseconds, and the unsigned subtraction stays right even when the
    // counter wraps around.
    snapshot.elapsedSeconds = (timeGetTime() - started) / 1000.0;
    return snapshot;
  }

  // One line for each working phase entered since the last shown; the job
  // enters them in order, so every phase up to the one reached was passed.
  void ShowPhasesUpTo(JobPhase reached, JobPhase* shown) {
    // Each step adds one to the phase's number, so going from Waiting to Sound prints the Video
    // line and then the Sound line.
    while (*shown < reached) {
      *shown = static_cast<JobPhase>(static_cast<std::int32_t>(*shown) + 1);
      std::fprintf(err_, "reelpack: %s: %s\n", line_.input.c_str(), PhaseText(*shown).c_str());
    }
  }

  // Shows progress until the job's thread ends, asking it to stop once a
  // signal came.
  void Follow(CMpegFileConv& job, CThreadCtrl& control) {
    const DWORD started = timeGetTime();
    bool killed = false;
    JobPhase shownPhase = JobPhase::Waiting;
    bool drawn = false;
    // Each Wait(100) both paces the loop and ends it; the loop goes on while the wait returns 0.
    while (control.Wait(100) == 0) {
      // Kill is asked for only once; the flag keeps later polls from asking again while the thread
      // winds down.
      if (!killed && stopStatus != 0) {
        control.Kill();
        killed = true;
      }
      // A quiet run still polls, so a signal still stops its job.
      if (line_.quiet) continue;
      const ProgressSnapshot snapshot = Snapshot(job, started);
      if (terminal_) {
        // Asked at each redraw: the window may be resized while the job runs.
        std::fprintf(err_, "\r\x1b[K%s", ProgressBarLine(snapshot, HostStandardErrorColumns()).c_str());
        std::fflush(err_);
        drawn = true;
      } else {
        ShowPhasesUpTo(job.m_phaseReached, &shownPhase);
      }
    }
    // A phase shorter than the polling interval still gets its line.
    if (!line_.quiet && !terminal_) ShowPhasesUpTo(job.m_phaseReached, &shownPhase);
    // The closing line is drawn only if a bar was, and it ends in a newline so later messages
    // start on a line of their own.
    if (drawn) {
      ProgressSnapshot last = Snapshot(job, started);
      last.stopped = Stopped(job);
      // The error line follows: the bar must not call the run finished.
      last.failed = !last.stopped && job.m_video.status != VideoPassStatus::Written;
      std::fprintf(err_, "\r\x1b[K%s\n", ProgressBarLine(last, HostStandardErrorColumns()).c_str());
    }
  }

  // Built from the paths as typed, not from the Shift-JIS ones, so messages show what was written
  // on the command line: "out" with "clips/a.mpg" gives "out/a.rzm2".
  std::string OutputName(const std::string& extension) const {
    const std::string folder = line_.outputDir.empty() ? "." : line_.outputDir;
    return folder + (folder.back() == '/' ? "" : "/") + BaseName(line_.input) + extension;
  }

  void Warn(const std::string& why) {
    std::fprintf(err_, "reelpack: %s: warning: %s\n", line_.input.c_str(), why.c_str());
  }

  // A signal came before the movie was written: the job wrote nothing.
  static bool Stopped(const CMpegFileConv& job) {
    return stopStatus != 0 && job.m_video.status != VideoPassStatus::Written;
  }

  // A stop is checked before the video status, so a stopped run reports "stopped" and stopStatus
  // instead of the job's failure text.
  int Report(const CMpegFileConv& job) {
    if (Stopped(job)) {
      std::fprintf(err_, "reelpack: %s: stopped; nothing was written\n", line_.input.c_str());
      return stopStatus;
    }
    if (job.m_video.status != VideoPassStatus::Written) return Fail(line_.input, job.m_video.text);
    const AudioExportResult& track = job.m_audioExport;
    if (!line_.quiet) {
      // The sizes are read from the written files, while the names shown come from the typed
      // paths.
      std::fprintf(out_, "%s  %lld bytes\n", OutputName(".rzm2").c_str(),
                   static_cast<long long>(FileSize(job.m_moviePath.c_str())));
      if (track.status == AudioExportStatus::Written) {
        // The track's extension is taken from its written path, so the name shown matches the kind
        // of track that was written.
        const std::size_t dot = track.trackPath.find_last_of('.');
        std::fprintf(out_, "%s  %lld bytes\n", OutputName(track.trackPath.substr(dot)).c_str(),
                     static_cast<long long>(FileSize(track.trackPath.c_str())));
      }
    }
    const std::string quality = QualityRangeText(job.m_qualityRange);
    // Lowered frames turn the quality range into a warning; otherwise it is plain information,
    // shown only when the run is not quiet.
    if (job.m_qualityRange.loweredFrames > 0) {
      Warn(quality);
    } else if (!line_.quiet && !quality.empty()) {
      std::fprintf(err_, "reelpack: %s: %s\n", line_.input.c_str(), quality.c_str());
    }
    const std::int32_t leading = job.m_framesBeforeFirstPicture.load();
    if (leading > 0) {
      Warn("the first " + Counted(leading, "frame") +
           " could not be decoded; the first picture that could stands in for them");
    }
    // Leading failures are also counted in m_failedFetches, as the subtraction shows: 10 failed
    // fetches with 3 leading give one warning for 3 frames and another for 7.
    if (job.m_failedFetches > leading) {
      Warn(Counted(job.m_failedFetches.load() - leading, "frame") +
           " could not be decoded; the previous picture stands in");
    }
    if (job.m_damagedPictures > 0) {
      Warn("the video is damaged: " + Counted(job.m_damagedPictures.load(), "picture") +
           " did not decode cleanly; what could not be read shows the picture before");
    }
    if (job.m_cutInsideFrame > 0) {
      Warn("the stream ends inside frame " + std::to_string(job.m_cutInsideFrame.load()) + "; the movie holds " +
           Counted(job.m_framesWritten.load(), "frame"));
    }
    // A packet cut and a sound cut inside a frame are never both reported, and the sound cut is
    // also left out when a frame cut was already named.
    if (job.m_cutAfterWholeFrames != CutSign::None) {
      Warn(CutInsidePacketText(job));
    } else if (job.m_cutInsideFrame == 0 && track.endsInsideFrame) {
      Warn("the stream is cut short (its sound ends inside a frame): the movie holds " +
           Counted(job.m_framesWritten.load(), "frame"));
    }
    if (job.m_damagedAt >= 0) {
      Warn("the stream is damaged (found at byte " + std::to_string(job.m_damagedAt.load()) +
           "): the movie or its sound lacks what it held there");
    }
    if (job.m_trailingZeros > 0)
      Warn("the file ends in " + SizeText(job.m_trailingZeros) + " of zeros; they were passed over");
    if (job.m_repeatedRecords > 0) {
      Warn(Counted(job.m_repeatedRecords.load(), "frame") +
           (job.m_repeatedRecords == 1 ? " is stored as the frame before it" : " are stored as the frame before them"));
    }
    if (track.status == AudioExportStatus::NoSound) Warn("the source has no sound: no sound track was written");
    if (track.status == AudioExportStatus::Written) {
      if (track.otherTrackKept) Warn("a sound track of the other kind with the same name was kept");
      if (track.bitRateChanged) Warn("the MP3 bit rate was changed to " + std::to_string(track.kbps) + " kbit/s");
      if (track.cut) Warn("the sound track was cut to the longest a track can hold");
      for (const SoundLoss& loss : track.soundLosses) {
        char line[96];
        std::snprintf(line, sizeof line, "%.2f s of sound lost at %.1f s; silence stands in", loss.seconds,
                      loss.atSeconds);
        Warn(line);
      }
    }
    for (const std::string& left : job.m_earlierTracksLeft) Warn(left);
    // A failed track still leaves a written movie, so it gets its own exit status, and only after
    // every warning has been shown.
    if (track.Failed()) {
      std::fprintf(err_, "reelpack: %s: the movie is written but its sound track failed: %s\n", line_.input.c_str(),
                   track.text.c_str());
      return kExitTrackFailed;
    }
    return kExitConverted;
  }

  const CommandLine& line_;
  std::FILE* out_;
  std::FILE* err_;
  bool terminal_;
  // The job's thread writes these through m_avgKbpsOut and m_maxKbpsOut, and Snapshot reads them.
  std::atomic<std::int32_t> averageKbps_{0};
  std::atomic<std::int32_t> maximumKbps_{0};
};

}  // namespace

// Help and version go to out with the success status, and a usage error goes to err with
// kExitUsage; only Convert builds a CommandRun.
int RunReelpackCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool terminal) {
  const CommandLine line = ParseCommandLine(args);
  switch (line.action) {
    case CommandLine::Action::Help: std::fputs(CommandHelpText().c_str(), out); return kExitConverted;
    case CommandLine::Action::Version: std::fputs(CommandVersionText().c_str(), out); return kExitConverted;
    case CommandLine::Action::Usage:
      std::fprintf(err, "reelpack: %s\nTry 'reelpack --help' for the options.\n", line.error.c_str());
      return kExitUsage;
    case CommandLine::Action::Convert: break;
  }
  // The temporary CommandRun lives until Run returns, and line stays alive for as long as its
  // reference is held.
  return CommandRun(line, out, err, terminal).Run();
}

}  // namespace reelpack
