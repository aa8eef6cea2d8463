#include "converter/mpeg/pack_gaps.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/byte_order.h"

namespace reelpack {
namespace {

constexpr std::int64_t kSectorBytes = 2352;
constexpr std::int64_t kSectorDataAt = 24;
constexpr std::int64_t kSectorDataBytes = 2324;
constexpr std::int64_t kRiffHeaderBytes = 12;
constexpr std::int64_t kChunkHeaderBytes = 8;
// The RIFF chunks before the sectors are few and short.
constexpr int kMostChunks = 16;
constexpr std::int64_t kReadBytes = 65536;

// Where the "data" chunk of a RIFF CDXA file begins, or -1.
std::int64_t CdxaSectorsAt(FILE_SOURCE& source) {
  std::uint8_t header[kRiffHeaderBytes];
  source.seek(0, 0);
  if (source.read(header, kRiffHeaderBytes) != kRiffHeaderBytes || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "CDXA", 4) != 0)
    return -1;
  std::int64_t at = kRiffHeaderBytes;
  for (int i = 0; i < kMostChunks; ++i) {
    std::uint8_t chunk[kChunkHeaderBytes];
    source.seek(at, 0);
    if (source.read(chunk, kChunkHeaderBytes) != kChunkHeaderBytes) return -1;
    if (std::memcmp(chunk, "data", 4) == 0) return at + kChunkHeaderBytes;
    at += kChunkHeaderBytes + ReadLe32(chunk + 4) + (ReadLe32(chunk + 4) & 1);
  }
  return -1;
}

}  // namespace

CPackGaps::CPackGaps(const char* path) : source_(fileSourceOpen(path)) { sectorsAt_ = CdxaSectorsAt(*source_); }

namespace {

// A sector begins with 00, ten FF and 00; its last 4 bytes (error
// detection) come right before the next sector's sync.
constexpr std::uint8_t kSectorSync[] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
constexpr std::size_t kErrorDetectionBytes = kSectorBytes - kSectorDataAt - kSectorDataBytes;

bool SyncAt(const std::vector<std::uint8_t>& bytes, std::size_t i) {
  return i + sizeof kSectorSync <= bytes.size() && std::memcmp(&bytes[i], kSectorSync, sizeof kSectorSync) == 0;
}

}  // namespace

bool CPackGaps::IsFraming(const std::vector<std::uint8_t>& bytes, std::size_t i, std::int64_t at) const {
  if (sectorsAt_ < 0) return false;
  if (at < sectorsAt_) return true;
  // Where the sectors stand from the file's start (so a damaged sync is
  // still framing), or where a sync shows them after a hole: inside a
  // sector's sync and headers, or in the error detection before one.
  const std::int64_t inSector = (at - sectorsAt_) % kSectorBytes;
  if (inSector < kSectorDataAt || inSector >= kSectorDataAt + kSectorDataBytes) return true;
  for (std::size_t back = 0; back < static_cast<std::size_t>(kSectorDataAt) && back <= i; ++back) {
    if (SyncAt(bytes, i - back)) return true;
  }
  for (std::size_t ahead = 1; ahead <= kErrorDetectionBytes; ++ahead) {
    if (SyncAt(bytes, i + ahead)) return true;
  }
  return false;
}

bool CPackGaps::IsFiller(std::int64_t from, std::int64_t to) {
  // Read with the sector header that may follow the gap's end, so error
  // detection bytes at its end are seen as framing.
  const std::int64_t margin = sectorsAt_ < 0 ? 0 : kSectorDataAt;
  std::vector<std::uint8_t> bytes;
  for (std::int64_t at = from; at < to;) {
    // Each read starts a sector header back, so a header split by two
    // reads is whole in the second.
    const std::int64_t start = at == from ? from : at - margin;
    bytes.resize(static_cast<std::size_t>(std::min(kReadBytes, to + margin - start)));
    source_->seek(start, 0);
    const std::int64_t got = source_->read(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    if (got <= at - start) return false;
    bytes.resize(static_cast<std::size_t>(got));
    const std::int64_t end = std::min(to, start + got);
    for (; at < end; ++at) {
      const std::size_t i = static_cast<std::size_t>(at - start);
      if (bytes[i] != 0 && !IsFraming(bytes, i, at)) return false;
    }
  }
  return true;
}

bool CPackGaps::IsPackHeaderAlone(std::int64_t from, std::int64_t to) {
  constexpr std::int64_t kPackHeaderBytes = 12;
  if (to - from != kPackHeaderBytes) return false;
  std::uint8_t p[kPackHeaderBytes];
  source_->seek(from, 0);
  if (source_->read(p, kPackHeaderBytes) != kPackHeaderBytes) return false;
  // The clock reference's and the mux rate's marker bits in place.
  return (p[4] & 0xF1) == 0x21 && (p[6] & 1) != 0 && (p[8] & 1) != 0 && (p[9] & 0x80) != 0 && (p[11] & 1) != 0;
}

}  // namespace reelpack
