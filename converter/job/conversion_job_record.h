// The record of one conversion job. The job's work (its Run and the audio
// export) lives with the passes that do it; this file holds what the dialog
// fills in and polls.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/win_thread_master.h"
#include "converter/audio/audio_export_result.h"
#include "converter/base/stop_check.h"
#include "converter/job/frame_quality_range.h"
#include "converter/job/video_pass_result.h"
#include "converter/job/video_source.h"

namespace reelpack {

class CTrackGate;

class CMpegFileConv : public CWinThreadMaster {
 public:
  CMpegFileConv(std::int32_t audioBitRateIndex, std::int32_t sampleRateIndex, std::int32_t stereo);

  // The audio pass: writes the sound track beside the movie (the output
  // folder, the input's base name, ".mp3" or ".ogg") and nothing else. With
  // no sound, on a failure or a stop no track is written and one of that name
  // from an earlier conversion is removed. stop is asked between Layer II
  // frames, MP3 frames and Vorbis blocks. The result is also kept in
  // m_audioExport.
  // With TrackCommit::LeaveTemporary the written track stays under its
  // temporary name (result.temporaryPath) and no earlier track is removed:
  // the caller commits it.
  AudioExportResult ExportAudioTrack(const StopCheck& stop = {}, TrackCommit commit = TrackCommit::Rename);
  // The audio pass for a job that makes the track beside the video pass: the
  // track is written under its temporary name only once gate opens (the
  // movie is written), and the result is only returned; the caller keeps it.
  AudioExportResult MakeTrackBeside(const StopCheck& stop, CTrackGate* gate);

  // The whole job: the video pass and the audio pass beside it, then both
  // outputs put in place, or on a refusal, failure or stop neither (earlier
  // files of those names stay as they were). Sets m_done last; returns 0.
  std::int32_t Run() override;
  // The video pass: the movie under its temporary name; sets m_video.
  void WriteMovieFile();

  // Progress, polled by the dialog's timer while the job thread writes it.
  std::atomic<std::int32_t> m_done{0};           // 1 once both passes have completed
  std::atomic<std::int32_t> m_framesWritten{0};  // frames coded and written so far
  std::atomic<std::int32_t> m_framesTotal{0};    // frames the movie will hold
  std::atomic<JobPhase> m_phase{JobPhase::Waiting};
  // The last working phase entered; it stays when the job finishes, so a
  // follower polling too slowly to see a short phase still learns it passed.
  std::atomic<JobPhase> m_phaseReached{JobPhase::Waiting};
  std::atomic<std::int32_t> m_failedFetches{0};  // kept frames the decoder could not give
  // Of those, the frames before the first picture that decodes, which
  // stands in for them.
  std::atomic<std::int32_t> m_framesBeforeFirstPicture{0};
  // Pictures of the source whose data did not decode cleanly, each counted
  // once whichever threads decoded it.
  std::atomic<std::int32_t> m_damagedPictures{0};
  std::atomic<std::int32_t> m_repeatedRecords{0};  // frames stored as the previous record
  // The source frame (from 1) inside which a cut input ends; 0 for a whole one.
  std::atomic<std::int32_t> m_cutInsideFrame{0};
  // What shows an input cut after a whole frame; CutSign::None for a whole one.
  std::atomic<CutSign> m_cutAfterWholeFrames{CutSign::None};
  // Then how many ms its sound ends before its pictures (0 when unknown).
  std::atomic<std::int32_t> m_soundEndsEarlyMs{0};
  // The file offset of the first damage inside the source; -1 for none.
  std::atomic<std::int64_t> m_damagedAt{-1};
  std::atomic<std::int64_t> m_trailingZeros{0};  // zero bytes that end the input, passed over
  std::atomic<std::int32_t> m_threadCount{0};    // coding threads of the run

  char m_inputPath[1024] = {};           // the MPEG-1 input file
  char m_outputFolder[1024] = {};        // where the outputs go
  std::int32_t m_frameRateMode = 0;      // 0 standard, 1 full rate, 2 minimum (FrameStep)
  std::int32_t m_sizeIndex = 0;          // 0 for 320 x 240, 1 for 640 x 480
  std::int32_t m_audioBitRateIndex;      // into the export's bit-rate list
  std::int32_t m_sampleRateIndex;        // 0 for 22,050 Hz, 1 for 44,100 Hz
  std::int32_t m_stereo;                 // 1 stereo, 0 mono
  std::int32_t m_quality = 0;            // the dialog's quality index, 0 to 20
  std::int32_t m_baseQuality = 0;        // the JPEG quality the job derives from m_quality
  std::int32_t m_encoder = 0;            // 0 MP3, 1 Ogg Vorbis
  std::int32_t m_threads = 0;            // coding threads: 0 the machine's hardware threads, 1 all on the job thread
  std::uint32_t m_runSourceFrames = 0;   // source frames a coding thread decodes in one run; 0 the default
  std::atomic<double> m_sourceFps{0.0};  // numerator / denominator of the video
  std::uint32_t m_maxRateSetting = 0;    // maximum video bit rate in tenths of Mbit/s, 20 to 70
  std::uint32_t m_frameCap = 0;          // 0 every frame; else the movie ends after this many (quick tries)
  std::atomic<double> m_outputFps{0.0};  // frame rate of the written movie
  std::atomic<std::uint64_t> m_totalBits{0};           // bits of all frame records so far
  std::atomic<std::int32_t>* m_avgKbpsOut = nullptr;   // the dialog's average bit-rate figure
  std::atomic<std::int32_t>* m_maxKbpsOut = nullptr;   // the dialog's maximum bit-rate figure
  VideoSourceCalls m_videoSource = MpegVideoSource();  // where the frames come from

  // Results, complete once m_done is 1.
  VideoPassResult m_video;
  AudioExportResult m_audioExport;   // what the last audio pass did
  FrameQualityRange m_qualityRange;  // the qualities the frames were coded at
  std::string m_moviePath;           // the movie's final name
  std::string m_movieTemporaryPath;  // where this run writes the movie before it takes its name
  // Earlier tracks the commit moved aside and could not remove: one line each
  // saying what is left where.
  std::vector<std::string> m_earlierTracksLeft;

 private:
  AudioExportResult MakeTrack(const StopCheck& stop, TrackCommit commit, CTrackGate* gate);
  // The made track taken to its name (or left under its temporary one), a
  // failed one's earlier track removed, and the line for the user.
  AudioExportResult CommitTrack(AudioExportResult result, const std::string& temporary, const std::string& writeFailure,
                                TrackCommit commit);
};

}  // namespace reelpack
