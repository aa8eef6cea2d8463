// What the audio pass did, kept in the job record for the front ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reelpack {

enum class AudioExportStatus {
  Written,               // the track is written
  NoSound,               // the source has no sound stream: no track
  Unreadable,            // the sound stream is of a kind the decoder cannot read
  JoinedRatesDiffer,     // streams joined end to end carry sound of different sampling rates
  LibraryMissing,        // the MP3 encoder module is missing or incomplete
  ConfigurationRefused,  // the encoder (or the encoder choice) refused the settings
  ConversionRefused,     // the rate or channel conversion could not be made
  EncoderFailed,         // the encoder gave no track
  OutOfMemory,           // memory ran out while the track was made
  WriteFailed,           // the track could not be written whole
  Stopped,               // the job was told to stop
  NotMade,               // the movie was not written, so no track was made or kept
};

// Sound the damage took, held in the track as silence of its length.
struct SoundLoss {
  double atSeconds = 0;  // where the silence starts in the track
  double seconds = 0;
  bool operator==(const SoundLoss&) const = default;
};

// How the audio pass leaves a written track.
enum class TrackCommit { Rename, LeaveTemporary };

struct AudioExportResult {
  AudioExportStatus status = AudioExportStatus::NoSound;
  std::string trackPath;               // the track written, or the one that was not
  std::string temporaryPath;           // where a track left for the caller to commit lies
  std::string text;                    // one line for the user
  std::string soundKind;               // what an unreadable sound is and why, or how joined streams' rates differ
  std::uint32_t kbps = 0;              // the MP3 bit rate the frames carry
  bool bitRateChanged = false;         // the asked MP3 bit rate cannot be carried at the rate
  bool cut = false;                    // the track was longer than a WAVE image holds
  bool otherTrackKept = false;         // a track of the other extension shares the base name
  std::vector<SoundLoss> soundLosses;  // in the track's order
  bool endsInsideFrame = false;        // the sound's data ends inside a frame: the file was cut short

  // Whether the job should end with a failure status ("no sound" is none).
  bool Failed() const { return status != AudioExportStatus::Written && status != AudioExportStatus::NoSound; }
};

}  // namespace reelpack
