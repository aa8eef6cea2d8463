// Whether Ogg data ends as a whole stream does: with a complete page that
// carries the end-of-stream mark. A download or copy cut short ends inside a
// page, or after a page without the mark; the decoder still plays it up to
// there, so only this check tells.
#pragma once

#include <cstddef>
#include <cstdint>

// The most bytes one Ogg page can take: header, 255 lacing values, 255
// segments of 255 bytes. The last page lies within this many final bytes.
constexpr std::uint32_t kOggLongestPageBytes = 27 + 255 + 255 * 255;

// tail: the data's last bytes (up to kOggLongestPageBytes). Null when they
// end with a whole page that ends the stream, otherwise what is wrong.
const char* OggStreamEndDamage(const std::uint8_t* tail, std::size_t size);
