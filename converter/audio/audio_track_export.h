// A movie's sound track, made whole in memory: the Layer II track decoded
// into a WAVE image and encoded as MP3 or Ogg Vorbis, and the line that tells
// the user what came of it. Where the track goes is the caller's business.
//
// MakeAudioTrack decodes the Layer II track frame by frame into a WAVE image in
// page memory (CWaveImageBuffer), led by silence or with its head cut so that
// it starts where the source's sound starts against the first picture (and so
// for each joined stream against its own first picture). A sound stream of
// another kind (MPEG-2 half rates, Layers I and III, no frames:
// UnreadableSoundKind) is a failed track that says what the sound is. Sound
// lost to damage between decoded frames (a damaged sync word or header,
// packets the damage took) stands as silence of its length, told by the
// time stamps around the loss, so what follows stays in time; each loss is
// kept with its place in the track (the result's soundLosses) for the
// warning. The image is converted to the
// chosen rate and channels through the ACM calls only when it differs
// (ConvertPcmFormat, in blocks) and encoded whole: MP3 through the "gogo.dll"
// module (CMp3Encoder, one encoding at a time, its callbacks
// Mp3ReadInput/Mp3WriteOutput), Ogg Vorbis through the linked-in
// GetOggEncodeProcessMemory. A stop check is asked between Layer II frames,
// conversion blocks, MP3 frames and Vorbis blocks.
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
