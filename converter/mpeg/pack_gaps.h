// Bytes between a system stream's packs that belong to no pack and yet are
// no damage: the zeros a VCD multiplexer fills each sector's end with, and
// the sector framing of a CDXA file (a VCD's "AVSEQ01.DAT": a RIFF header,
// then 2,352-byte sectors, each 24 bytes of sync and headers, 2,324 bytes of
// the stream and 4 of error detection).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "converter/mpeg/mpeg_byte_reader.h"

namespace reelpack {

class CPackGaps {
 public:
  // Reads what it needs from the file at path on its own.
  explicit CPackGaps(const char* path);
  // Whether every byte from `from` up to `to` is zero or framing. A CDXA
  // sector's framing is told by its place and by its sync bytes, so after a
  // hole that shifted the sectors, framing is again no damage.
  bool IsFiller(std::int64_t from, std::int64_t to);
  // Whether the bytes from `from` up to `to` are one MPEG-1 pack header
  // whose start code alone was damaged: they held no payload, so nothing
  // was lost with them.
  bool IsPackHeaderAlone(std::int64_t from, std::int64_t to);

 private:
  // Whether the non-zero byte at i of bytes (read from at) is framing.
  bool IsFraming(const std::vector<std::uint8_t>& bytes, std::size_t i, std::int64_t at) const;

  std::unique_ptr<FILE_SOURCE> source_;
  std::int64_t sectorsAt_ = -1;  // where a CDXA file's sectors begin; -1 for another file
};

}  // namespace reelpack
