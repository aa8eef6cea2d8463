// What kind of MPEG audio a sound stream carries, for the streams the Layer
// II decoder cannot read: MPEG-2 and 2.5 half and quarter rates, Layers I
// and III, stereo at a bit rate only mono may have, or no frame at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace reelpack {

// Empty when the first audio frame header in the data is MPEG-1 Layer II
// the decoder reads, or the data is empty; otherwise what the sound is and
// why it cannot be read, for the user ("MPEG-2 Layer II at 22.05 kHz, which
// cannot be read (only MPEG-1 Layer II)"). Data without any header says so
// only when it is the whole stream.
std::string UnreadableSoundKind(const std::uint8_t* data, std::size_t size, bool wholeStream);

}  // namespace reelpack
