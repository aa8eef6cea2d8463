// A movie's sound track, made whole in memory: the Layer II track decoded
// into a WAVE image and encoded as MP3 or Ogg Vorbis, and the line that tells
// the user what came of it. Where the track goes is the caller's business.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converter/audio/audio_export.h"
#include "converter/audio/audio_export_result.h"
#include "converter/audio/stop_check.h"

namespace reelpack {

// Decodes the sound of the MPEG-1 file at inputPath (Shift-JIS) and encodes it
// into *track, MP3 when mp3 is true, else Ogg Vorbis. Sets result->status
// (Written when *track holds the track), result->cut and, for MP3, the bit rate.
void MakeAudioTrack(const char* inputPath, bool mp3, const AudioExportChoice& choice, const StopCheck& stop,
                    std::vector<std::uint8_t>* track, AudioExportResult* result);

// One line for the user: what the export did, then its notes (bit rate
// changed, track cut, a track of the other kind kept at otherPath).
std::string DescribeAudioExport(const AudioExportResult& result, const char* encoderName, const std::string& otherPath);

}  // namespace reelpack
