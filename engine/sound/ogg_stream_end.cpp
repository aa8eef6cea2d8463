#include "engine/sound/ogg_stream_end.h"

#include <cstring>

namespace {

constexpr std::size_t kPageHeaderBytes = 27;
constexpr std::uint8_t kEndOfStreamFlag = 0x04;

// The byte count of a page starting at at, or 0 when none starts there or
// its lacing values run past size.
std::size_t PageBytesAt(const std::uint8_t* data, std::size_t size, std::size_t at) {
  if (size - at < kPageHeaderBytes || std::memcmp(data + at, "OggS", 4) != 0 || data[at + 4] != 0) return 0;
  const std::size_t segments = data[at + 26];
  if (size - at - kPageHeaderBytes < segments) return 0;
  std::size_t body = 0;
  for (std::size_t i = 0; i < segments; ++i) body += data[at + kPageHeaderBytes + i];
  return kPageHeaderBytes + segments + body;
}

}  // namespace

const char* OggStreamEndDamage(const std::uint8_t* tail, std::size_t size) {
  // The last page is the one that ends exactly at the end; a capture pattern
  // inside packet data almost never measures out to that.
  for (std::size_t at = size >= kPageHeaderBytes ? size - kPageHeaderBytes + 1 : 0; at-- > 0;) {
    if (PageBytesAt(tail, size, at) != size - at) continue;
    return (tail[at + 5] & kEndOfStreamFlag) != 0 ? nullptr : "its last page does not end the stream";
  }
  return "it ends inside a page";
}
