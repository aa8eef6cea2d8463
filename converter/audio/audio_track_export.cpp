/*
 * Turns a finished audio export into the user's one-line report. MakeAudioTrack hands the job to
 * the MP3 or the Ogg export, by the caller's choice. DescribeAudioExport joins the sentence for
 * the result's status with notes on a changed bit rate, a cut track and a kept track of the other
 * extension.
 */
#include "converter/audio/audio_track_export.h"

#include <cstdio>
#include <string>

namespace reelpack {
namespace {

std::string Describe(const AudioExportResult& result, const char* encoderName) {
  // Each status has its own sentence; Stopped falls through to the line after the switch, as would
  // any value outside the listed ones.
  switch (result.status) {
    case AudioExportStatus::Written: return "sound track written: " + result.trackPath;
    case AudioExportStatus::NoSound: return "the source has no sound: no sound track";
    case AudioExportStatus::JoinedRatesDiffer:
      return "the joined streams' sound differs (" + result.soundKind + "): no sound track";
    case AudioExportStatus::Unreadable: return "the sound is " + result.soundKind + ": no sound track";
    case AudioExportStatus::LibraryMissing:
      return "the MP3 encoder \"gogo.dll\" is missing or incomplete: no sound track";
    case AudioExportStatus::ConfigurationRefused:
      return std::string("the ") + encoderName + " encoder refused the sound settings: no sound track";
    case AudioExportStatus::ConversionRefused:
      return "the sound could not be converted to the chosen rate and channels: no sound track";
    case AudioExportStatus::EncoderFailed: return std::string("the ") + encoderName + " encoder failed: no sound track";
    case AudioExportStatus::OutOfMemory: return "memory ran out while the sound track was made: no sound track";
    case AudioExportStatus::WriteFailed: return "the sound track could not be written: " + result.trackPath;
    case AudioExportStatus::NotMade: return "the movie was not written: no sound track";
    case AudioExportStatus::Stopped: break;
  }
  return "stopped: no sound track";
}

// Each note begins with "; " so the notes chain after the status sentence; with no flag set the
// result is an empty string.
std::string Notes(const AudioExportResult& result, const std::string& otherPath) {
  std::string notes;
  // The bit-rate note with any 32-bit kbps value fits in 128 bytes, and snprintf truncates rather
  // than writing past the buffer.
  char line[128];
  if (result.bitRateChanged) {
    std::snprintf(line, sizeof(line), "; MP3 at %u kbit/s, the nearest this rate allows", result.kbps);
    notes += line;
  }
  if (result.cut) notes += "; cut to the longest track a WAVE image holds";
  if (result.otherTrackKept) notes += "; an older track is kept beside it: " + otherPath;
  return notes;
}

}  // namespace

void MakeAudioTrack(const char* inputPath, bool mp3, const AudioExportChoice& choice, const StopCheck& stop,
                    TrackSink* track, AudioExportResult* result) {
  if (mp3) {
    ExportMp3(inputPath, choice, track, result, stop);
  } else {
    ExportOgg(inputPath, choice, track, result, stop);
  }
}

std::string DescribeAudioExport(const AudioExportResult& result, const char* encoderName,
                                const std::string& otherPath) {
  // A written MP3 whose bit rate had to change reads as "sound track written: <path>; MP3 at N
  // kbit/s, the nearest this rate allows".
  return Describe(result, encoderName) + Notes(result, otherPath);
}

}  // namespace reelpack
