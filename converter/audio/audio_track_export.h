// A movie's sound track, made as it is encoded: the Layer II track decoded
// frame by frame, led by silence or with its head cut so that it starts where
// the source's sound starts against the first picture (and so for each joined
// stream against its own first picture), silence where damage took sound,
// brought to the chosen rate and channels through the ACM calls when they
// differ, and encoded as MP3 through the "gogo.dll" module or as Ogg Vorbis,
// each step taking pieces from the one before, so that the pass holds about
// the same memory for a track of an hour as of a minute. A sound stream of
// another kind (MPEG-2 half rates, Layers I and III, no frames) is a failed
// track that says what the sound is. Where the track goes is the caller's
// business (a TrackSink); so is the line that tells the user what came of it.
#pragma once

#include <string>

#include "converter/audio/audio_export.h"
#include "converter/audio/audio_export_result.h"
#include "converter/audio/track_sink.h"
#include "converter/base/stop_check.h"

namespace reelpack {

// Decodes the sound of the MPEG-1 file at inputPath (Shift-JIS) and encodes it
// into *track, MP3 when mp3 is true, else Ogg Vorbis. Sets result->status
// (Written when *track has taken the whole track), what the pass learnt
// (losses, cut) and, for MP3, the bit rate.
void MakeAudioTrack(const char* inputPath, bool mp3, const AudioExportChoice& choice, const StopCheck& stop,
                    TrackSink* track, AudioExportResult* result);

// One line for the user: what the export did, then its notes (bit rate
// changed, track cut, a track of the other kind kept at otherPath).
std::string DescribeAudioExport(const AudioExportResult& result, const char* encoderName, const std::string& otherPath);

}  // namespace reelpack
