// The footprints and tap weights of one scaling, shared by the scaler's
// forms, and its wider forms, which give the portable form's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "converter/jbp1/bmp_image.h"
#include "converter/jbp1/frame_scaler.h"

namespace reelpack {

inline constexpr std::uint32_t kScaleUnit = 1024;

// The source pixels one output pixel takes along a direction, with weights.
struct Footprint {
  int first = 0;
  int count = 0;
  std::uint32_t weightSum = 0;
};

// One direction of a scaling: `taps` holds tapsPer weights for each output
// position, 0 past its footprint's count.
struct ScaleAxis {
  std::uint32_t step = 0;
  std::size_t tapsPer = 0;
  std::vector<Footprint> footprints;
  std::vector<std::uint32_t> taps;
};

// Footprints of every output position: position i starts at i x step (1/1024
// units) with step = extent x 1024 / outputs, takes ceil(step / 1024) source
// positions from there, each weighted by how much of it lies in the step,
// skipping positions at or beyond `extent`.
void PlanScaleAxis(int outputs, int extent, ScaleAxis& axis);

// Whether the wider forms' arithmetic (32-bit column sums, double-precision
// totals exact below 2^53, so a truncated quotient is exact) holds for these
// steps: true for every ratio up to about 1000 to 1 both ways.
bool WideScalingExact(std::uint32_t stepX, std::uint32_t stepY);

// The pixels of a scaling of the 24-bit `source` (of `info`) into `result`,
// already shaped, top row first; only where WideScalingExact holds and
// ProcessorKernelLevel() reaches AVX2.
void ScalePixelsAvx2(std::span<const std::uint8_t> source, const BmpInfo& info, const ScaleAxis& columns,
                     const ScaleAxis& rows, BmpImage& result, FrameScaleWorkspace& work);

// Halving both ways, where each output byte is the truncated mean of a 2 x 2
// block: the same bytes by plain sums. `result` already shaped, top row
// first; only where ProcessorKernelLevel() reaches AVX2.
void HalvePixelsAvx2(std::span<const std::uint8_t> source, const BmpInfo& info, BmpImage& result);

}  // namespace reelpack
