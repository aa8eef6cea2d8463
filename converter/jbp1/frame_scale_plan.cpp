#include "converter/jbp1/frame_scale_plan.h"

#include <algorithm>

namespace reelpack {

void PlanScaleAxis(int outputs, int extent, ScaleAxis& axis) {
  axis.step = static_cast<std::uint32_t>(extent) * kScaleUnit / static_cast<std::uint32_t>(outputs);
  axis.tapsPer = (axis.step + kScaleUnit - 1) / kScaleUnit;
  axis.footprints.assign(static_cast<std::size_t>(outputs), Footprint{});
  axis.taps.assign(static_cast<std::size_t>(outputs) * axis.tapsPer, 0);
  std::uint32_t start = 0;
  for (int i = 0; i < outputs; ++i, start += axis.step) {
    Footprint& footprint = axis.footprints[static_cast<std::size_t>(i)];
    footprint.first = static_cast<int>(start / kScaleUnit);
    std::uint32_t fraction = start % kScaleUnit;
    std::uint32_t budget = axis.step;
    for (std::size_t t = 0; t < axis.tapsPer; ++t) {
      if (footprint.first + static_cast<int>(t) >= extent) break;
      const std::uint32_t weight = std::min(kScaleUnit - fraction, budget);
      fraction = 0;
      budget -= weight;
      axis.taps[static_cast<std::size_t>(i) * axis.tapsPer + t] = weight;
      footprint.weightSum += weight;
      ++footprint.count;
    }
  }
}

bool WideScalingExact(std::uint32_t stepX, std::uint32_t stepY) {
  // A footprint's weights add up to at most its step; a column sum of bytes
  // must stay a positive 32-bit integer and a whole total below 2^53.
  const std::uint64_t columnMax = std::uint64_t{stepY} * 255;
  return columnMax < (std::uint64_t{1} << 31) && columnMax * stepX < (std::uint64_t{1} << 53);
}

}  // namespace reelpack
