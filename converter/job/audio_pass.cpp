// CMpegFileConv's audio pass: the track made, then written beside the movie
// or removed, and the result kept for the front ends.
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/last_error_text.h"
#include "converter/audio/audio_track_export.h"
#include "converter/base/file_helpers.h"
#include "converter/job/conversion_job_record.h"
#include "converter/job/job_output_path.h"
#include "host/files/file_api.h"

namespace reelpack {
namespace {

constexpr char kMp3Extension[] = ".mp3";
constexpr char kOggExtension[] = ".ogg";

// The track goes under a temporary name first, so a short write never
// leaves a cut track (which would end the movie early). With
// TrackCommit::Rename it then takes its final name. On failure GetLastError
// says why.
bool WriteTrack(const std::string& path, const std::vector<std::uint8_t>& track, TrackCommit commit,
                AudioExportResult* result) {
  const std::string temporary = TemporaryOutputPath(path);
  if (!WriteFlushedFile(temporary.c_str(), track.data(), static_cast<std::uint32_t>(track.size()))) return false;
  if (commit == TrackCommit::LeaveTemporary) {
    result->temporaryPath = temporary;
    return true;
  }
  if (MoveFileW(WidePath(temporary.c_str()).c_str(), WidePath(path.c_str()).c_str())) return true;
  const DWORD why = GetLastError();
  DeleteFileW(WidePath(temporary.c_str()).c_str());
  SetLastError(why);
  return false;
}

}  // namespace

AudioExportResult CMpegFileConv::ExportAudioTrack(const StopCheck& stop, TrackCommit commit) {
  std::vector<std::uint8_t> track;
  AudioExportResult made = MakeExportTrack(stop, &track);
  return WriteExportTrack(std::move(made), track, commit);
}

AudioExportResult CMpegFileConv::MakeExportTrack(const StopCheck& stop, std::vector<std::uint8_t>* track) {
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
  try {
    const AudioExportChoice choice{m_audioBitRateIndex, m_sampleRateIndex, m_stereo != 0};
    MakeAudioTrack(m_inputPath, mp3, choice, latched, track, &result);
  } catch (const std::bad_alloc&) {
    // Hours of sound on a small machine.
    result.status = AudioExportStatus::OutOfMemory;
  }
  return result;
}

AudioExportResult CMpegFileConv::WriteExportTrack(AudioExportResult result, const std::vector<std::uint8_t>& track,
                                                  TrackCommit commit) {
  // An unknown encoder choice names no track: nothing to write or remove.
  if (result.trackPath.empty()) {
    m_audioExport = result;
    return result;
  }
  const bool mp3 = m_encoder == 0;
  const char* encoderName = mp3 ? "MP3" : "Ogg Vorbis";
  const std::string otherPath = JobOutputPath(m_outputFolder, m_inputPath, mp3 ? kOggExtension : kMp3Extension);
  std::string writeFailure;
  if (result.status == AudioExportStatus::Written && !WriteTrack(result.trackPath, track, commit, &result)) {
    result.status = AudioExportStatus::WriteFailed;
    writeFailure = LastErrorText();
  }
  // A track from an earlier conversion would play against this movie.
  if (result.status != AudioExportStatus::Written && commit == TrackCommit::Rename) {
    DeleteFileW(WidePath(result.trackPath.c_str()).c_str());
  }
  result.otherTrackKept =
      commit == TrackCommit::Rename && result.status == AudioExportStatus::Written && FileSize(otherPath.c_str()) >= 0;
  result.text = DescribeAudioExport(result, encoderName, otherPath);
  if (!writeFailure.empty()) result.text += ": " + writeFailure;
  m_audioExport = result;
  return result;
}

}  // namespace reelpack
