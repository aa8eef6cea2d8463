#include "converter/jbp1/frame_scaler.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "converter/jbp1/frame_scale_plan.h"

namespace reelpack {

namespace {

// The weighted sum of the footprint's values, `stride` apart from first.
template <typename Value>
std::uint64_t WeightedSum(const Value* first, std::ptrdiff_t stride, const std::uint32_t* weights,
                          const Footprint& footprint) {
  std::uint64_t sum = 0;
  for (int t = 0; t < footprint.count; ++t) sum += std::uint64_t{weights[t]} * first[t * stride];
  return sum;
}

void ReverseRows(std::span<const std::uint8_t> source, const BmpInfo& info, BmpImage& result) {
  result.assign(kBmpHeaderBytes + info.rowBytes * static_cast<std::size_t>(info.height), 0);
  std::memcpy(result.data(), source.data(), kBmpHeaderBytes);
  for (int row = 0; row < info.height; ++row) {
    std::memcpy(BmpRow(result, row, info.rowBytes), BmpRow(source, info.height - 1 - row, info.rowBytes),
                3 * static_cast<std::size_t>(info.width));
  }
}

// The definition: a horizontal pass of weighted sums, then a vertical one
// that divides once.
void ScalePixelsPortable(std::span<const std::uint8_t> source, const BmpInfo& info, const ScaleAxis& columnAxis,
                         const ScaleAxis& rowAxis, BmpImage& result, FrameScaleWorkspace& work) {
  const int outWidth = static_cast<int>(columnAxis.footprints.size());
  const int outHeight = static_cast<int>(rowAxis.footprints.size());
  const std::vector<Footprint>& columns = columnAxis.footprints;
  const std::vector<Footprint>& rows = rowAxis.footprints;

  // Horizontal pass: weighted sums (not yet divided, so integer ratios give
  // exact box means), stored rows where they are. A sum is at most
  // step x 255, inside 32 bits for every allowed size.
  const std::size_t sumsPerRow = 3 * static_cast<std::size_t>(outWidth);
  std::vector<std::uint32_t>& sums = work.sums;
  sums.resize(sumsPerRow * static_cast<std::size_t>(info.height));
  for (int row = 0; row < info.height; ++row) {
    const std::uint8_t* in = BmpRow(source, row, info.rowBytes);
    std::uint32_t* out = sums.data() + static_cast<std::size_t>(row) * sumsPerRow;
    for (int x = 0; x < outWidth; ++x) {
      const Footprint& footprint = columns[static_cast<std::size_t>(x)];
      const std::uint8_t* first = in + 3 * static_cast<std::size_t>(footprint.first);
      for (int c = 0; c < 3; ++c) {
        out[3 * x + c] = static_cast<std::uint32_t>(
            WeightedSum(first + c, 3, columnAxis.taps.data() + x * columnAxis.tapsPer, footprint));
      }
    }
  }

  // Vertical pass down the picture (up the stored rows) into top-first rows.
  const std::size_t outRowBytes = BmpRowBytes(outWidth);
  for (int y = 0; y < outHeight; ++y) {
    const Footprint& footprint = rows[static_cast<std::size_t>(y)];
    const std::uint32_t* top = sums.data() + static_cast<std::size_t>(info.height - 1 - footprint.first) * sumsPerRow;
    std::uint8_t* out = BmpRow(result, y, outRowBytes);
    for (int x = 0; x < outWidth; ++x) {
      const std::uint64_t weight = std::uint64_t{columns[static_cast<std::size_t>(x)].weightSum} * footprint.weightSum;
      if (weight == 0) continue;  // black
      for (int c = 0; c < 3; ++c) {
        // Picture rows below the first are stored one row earlier each.
        const std::uint64_t sum = WeightedSum(top + 3 * x + c, -static_cast<std::ptrdiff_t>(sumsPerRow),
                                              rowAxis.taps.data() + y * rowAxis.tapsPer, footprint);
        out[3 * x + c] = static_cast<std::uint8_t>(sum / weight);
      }
    }
  }
}

}  // namespace

std::optional<BmpImage> ScaleFrame(std::span<const std::uint8_t> source, int outWidth, int outHeight) {
  BmpImage result;
  FrameScaleWorkspace work;
  if (!ScaleFrameInto(source, outWidth, outHeight, result, work)) return std::nullopt;
  return result;
}

bool ScaleFrameInto(std::span<const std::uint8_t> source, int outWidth, int outHeight, BmpImage& result,
                    FrameScaleWorkspace& work) {
  return ScaleFrameIntoAt(ActiveKernelLevel(), source, outWidth, outHeight, result, work);
}

bool ScaleFrameIntoAt(KernelLevel level, std::span<const std::uint8_t> source, int outWidth, int outHeight,
                      BmpImage& result, FrameScaleWorkspace& work) {
  const std::optional<BmpInfo> info = ReadBmpInfo(source);
  if (!info || info->bitsPerPixel != kBmpBitsPerPixel || outWidth < 1 || outHeight < 1 || outWidth > kBmpMaxSide ||
      outHeight > kBmpMaxSide) {
    return false;
  }
  if (info->width == outWidth && info->height == outHeight) {
    ReverseRows(source, *info, result);
    return true;
  }

  // Halving, the common case, gives each output pixel two whole source
  // pixels of equal weight each way.
  if (level >= KernelLevel::Avx2 && 2 * outWidth == info->width && 2 * outHeight == info->height) {
    ShapeBmpImage(result, outWidth, outHeight);
    HalvePixelsAvx2(source, *info, result);
    return true;
  }
  ScaleAxis columns;
  ScaleAxis rows;
  PlanScaleAxis(outWidth, info->width, columns);
  PlanScaleAxis(outHeight, info->height, rows);
  if (level >= KernelLevel::Avx2 && WideScalingExact(columns.step, rows.step)) {
    ShapeBmpImage(result, outWidth, outHeight);
    ScalePixelsAvx2(source, *info, columns, rows, result, work);
  } else {
    ResetBmpImage(result, outWidth, outHeight);
    ScalePixelsPortable(source, *info, columns, rows, result, work);
  }
  return true;
}

}  // namespace reelpack
