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

bool CPackGaps::IsFraming(std::int64_t at) const {
  if (sectorsAt_ < 0) return false;
  if (at < sectorsAt_) return true;
  const std::int64_t inSector = (at - sectorsAt_) % kSectorBytes;
  return inSector < kSectorDataAt || inSector >= kSectorDataAt + kSectorDataBytes;
}

bool CPackGaps::IsFiller(std::int64_t from, std::int64_t to) {
  std::vector<std::uint8_t> bytes;
  source_->seek(from, 0);
  for (std::int64_t at = from; at < to;) {
    bytes.resize(static_cast<std::size_t>(std::min(kReadBytes, to - at)));
    const std::int64_t got = source_->read(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    if (got <= 0) return false;
    for (std::int64_t i = 0; i < got; ++i, ++at) {
      if (bytes[static_cast<std::size_t>(i)] != 0 && !IsFraming(at)) return false;
    }
  }
  return true;
}

}  // namespace reelpack
