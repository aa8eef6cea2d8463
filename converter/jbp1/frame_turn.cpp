#include "converter/jbp1/frame_turn.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace reelpack {

std::optional<BmpImage> RotateBmpImage(BmpImage&& source) {
  const BmpImage image = std::move(source);
  BmpImage turned;
  if (!RotateBmpImageInto(image, turned)) return std::nullopt;
  return turned;
}

bool RotateBmpImageInto(std::span<const std::uint8_t> image, BmpImage& turned, BmpRowOrder order) {
  return RotateBmpImageIntoAt(ActiveKernelLevel(), image, turned, order);
}

bool RotateBmpImageIntoAt(KernelLevel level, std::span<const std::uint8_t> image, BmpImage& turned, BmpRowOrder order) {
  const std::optional<BmpInfo> info = ReadBmpInfo(image);
  if (!info || info->bitsPerPixel != kBmpBitsPerPixel) return false;
  ShapeBmpImage(turned, info->height, info->width);
  const std::size_t turnedRowBytes = BmpRowBytes(info->height);
  const int lastRow = info->height - 1;
  // Eight turned rows at a time, so that each source row is read eight
  // pixels at a stretch rather than one pixel a row apart.
  constexpr int kBand = 8;
  for (int first = 0; first < info->width; first += kBand) {
    const int band = std::min(kBand, info->width - first);
    std::uint8_t* out[kBand];
    for (int t = 0; t < band; ++t) out[t] = BmpRow(turned, first + t, turnedRowBytes);
    const std::size_t column = 3 * static_cast<std::size_t>(info->width - 1 - first);
    const auto sourceRow = [&](int j) {
      return BmpRow(image, order == BmpRowOrder::Reversed ? lastRow - j : j, info->rowBytes) + column;
    };
    int j = 0;
#if defined(__SSE2__)
    // The header lies before the first row, so every row has bytes to spare
    // before the band's leftmost pixel.
    if (level >= KernelLevel::Avx2 && band == kBand) {
      const auto rowStep = static_cast<std::ptrdiff_t>(info->rowBytes);
      j = info->height / kBand * kBand;
      TurnBandAvx2(sourceRow(0), order == BmpRowOrder::Reversed ? -rowStep : rowStep, out, j);
    }
#endif
    // A pixel moves as one word: read from the byte before it (the header
    // lies before the first row) and stored with one byte too many, which
    // the next pixel of the turned row overwrites.
    for (; j < lastRow; ++j) {
      const std::uint8_t* in = sourceRow(j);
      for (int t = 0; t < band; ++t) {
        std::uint32_t word;
        std::memcpy(&word, in - 3 * t - 1, 4);
        word >>= 8;
        std::memcpy(out[t] + 3 * j, &word, 4);
      }
    }
    if (j == lastRow) {
      const std::uint8_t* in = sourceRow(lastRow);
      for (int t = 0; t < band; ++t) std::memcpy(out[t] + 3 * lastRow, in - 3 * t, 3);
    }
  }
  return true;
}

}  // namespace reelpack
