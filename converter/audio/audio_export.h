// The converter's audio pass, its encoding step: the movie's sound track
// pulled in pieces (CTargetPcm) in the chosen rate and channels and encoded
// as MP3 (the "gogo.dll" module) or Ogg Vorbis, the bytes handed on as they
// come. MakeAudioTrack drives it.
#pragma once

#include <cstdint>

#include "converter/audio/audio_export_result.h"
#include "converter/audio/track_sink.h"
#include "converter/base/stop_check.h"

namespace reelpack {

// The settings of one export.
struct AudioExportChoice {
  std::int32_t bitRateIndex;     // into the bit-rate list
  std::int32_t sampleRateIndex;  // 0 for 22,050 Hz, 1 for 44,100 Hz
  bool stereo;
};

// Encodes the sound track of the MPEG-1 file at inputPath into *track.
// result->status is set (Written once *track has taken the whole track),
// with what the sound pass learnt; for MP3 the bit rate the frames carry.
void ExportMp3(const char* inputPath, const AudioExportChoice& choice, TrackSink* track, AudioExportResult* result,
               const StopCheck& stop);
void ExportOgg(const char* inputPath, const AudioExportChoice& choice, TrackSink* track, AudioExportResult* result,
               const StopCheck& stop);

}  // namespace reelpack
