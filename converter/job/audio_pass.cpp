// CMpegFileConv's audio pass: the track made and written as it is made, then
// put beside the movie or removed, and the result kept for the front ends.
#include <new>
#include <string>
#include <utility>

#include "common/last_error_text.h"
#include "converter/audio/audio_track_export.h"
#include "converter/base/file_helpers.h"
#include "converter/job/conversion_job_record.h"
#include "converter/job/job_output_path.h"
#include "converter/job/track_file_writer.h"
#include "host/files/file_api.h"

namespace reelpack {
namespace {

constexpr char kMp3Extension[] = ".mp3";
constexpr char kOggExtension[] = ".ogg";

}  // namespace

AudioExportResult CMpegFileConv::ExportAudioTrack(const StopCheck& stop, TrackCommit commit) {
  m_audioExport = MakeTrack(stop, commit, nullptr);
  return m_audioExport;
}

AudioExportResult CMpegFileConv::MakeTrackBeside(const StopCheck& stop, CTrackGate* gate) {
  return MakeTrack(stop, TrackCommit::LeaveTemporary, gate);
}

// The track goes under a temporary name as it is made, so a short write
// never leaves a cut track (which would end the movie early). With
// TrackCommit::Rename it then takes its final name.
AudioExportResult CMpegFileConv::MakeTrack(const StopCheck& stop, TrackCommit commit, CTrackGate* gate) {
  // Once asked and told to stop, every later step sees the same answer.
  bool stopped = false;
  const StopCheck latched = [&stop, &stopped] { return stopped = stopped || StopRequested(stop); };
  AudioExportResult result;
  if (m_encoder != 0 && m_encoder != 1) {
    result.status = AudioExportStatus::ConfigurationRefused;
    result.text = "unknown sound encoder choice: no sound track";
    return result;
  }
  const bool mp3 = m_encoder == 0;
  result.trackPath = JobOutputPath(m_outputFolder, m_inputPath, mp3 ? kMp3Extension : kOggExtension);
  const std::string temporary = TemporaryOutputPath(result.trackPath);
  CTrackFileWriter track(temporary, gate, latched);
  try {
    const AudioExportChoice choice{m_audioBitRateIndex, m_sampleRateIndex, m_stereo != 0};
    if (track.Create()) {
      MakeAudioTrack(m_inputPath, mp3, choice, latched, &track, &result);
    } else {
      result.status = AudioExportStatus::WriteFailed;
    }
  } catch (const std::bad_alloc&) {
    result.status = AudioExportStatus::OutOfMemory;
  }
  if (result.status == AudioExportStatus::Written && !track.Finish()) {
    result.status = track.Failure().empty() ? AudioExportStatus::Stopped : AudioExportStatus::WriteFailed;
  }
  if (result.status != AudioExportStatus::Written) track.Discard();
  return CommitTrack(std::move(result), temporary, track.Failure(), commit);
}

AudioExportResult CMpegFileConv::CommitTrack(AudioExportResult result, const std::string& temporary,
                                             const std::string& writeFailure, TrackCommit commit) {
  const bool mp3 = m_encoder == 0;
  const char* encoderName = mp3 ? "MP3" : "Ogg Vorbis";
  const std::string otherPath = JobOutputPath(m_outputFolder, m_inputPath, mp3 ? kOggExtension : kMp3Extension);
  std::string failure = writeFailure;
  if (result.status == AudioExportStatus::Written && commit == TrackCommit::LeaveTemporary) {
    result.temporaryPath = temporary;
  } else if (result.status == AudioExportStatus::Written &&
             !MoveFileW(WidePath(temporary.c_str()).c_str(), WidePath(result.trackPath.c_str()).c_str())) {
    failure = LastErrorText();
    DeleteFileW(WidePath(temporary.c_str()).c_str());
    result.status = AudioExportStatus::WriteFailed;
  }
  // A track from an earlier conversion would play against this movie.
  if (result.status != AudioExportStatus::Written && commit == TrackCommit::Rename) {
    DeleteFileW(WidePath(result.trackPath.c_str()).c_str());
  }
  result.otherTrackKept =
      commit == TrackCommit::Rename && result.status == AudioExportStatus::Written && FileSize(otherPath.c_str()) >= 0;
  result.text = DescribeAudioExport(result, encoderName, otherPath);
  if (result.status == AudioExportStatus::WriteFailed && !failure.empty()) result.text += ": " + failure;
  return result;
}

}  // namespace reelpack
