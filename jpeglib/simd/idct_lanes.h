// The SIMD classes' accurate inverse DCT, defined by its 16-bit lane
// arithmetic; the portable and vector forms share these constants.
//
// Rows first: output k of a row is a_k + b_k and output 7 - k is a_k - b_k,
// where a_k is the dot product of the even coefficients (0, 2, 4, 6) and
// b_k that of the odd ones (1, 3, 5, 7) with the row's weight set (the
// forward transform's, which leaves row r scaled by F_r); 32-bit wrapping
// sums, plus 2048, shifted right by 12 and saturated to 16 bits.
//
// Then the columns, in saturating 16-bit lanes: the row scales make every
// product a tangent, so the column pass is the tangent butterflies with
// cos(pi/4) on the two middle odd terms, which are OR-ed with 1 to balance
// the high-half multiply's downward truncation. Each even sum gets its
// rounding (16 for output rows 0, 1, 6, 7; 15 for 2 to 5), the butterfly
// shifts right by 5, and 128 is added; samples are clamped to 0..255.
#pragma once

#include <cstdint>

#include "jpeglib/simd/fdct_constants.h"

namespace idct_lanes {

inline constexpr std::int32_t kRowRounding = 1 << 11;
inline constexpr int kRowShift = 12;

// (cos(pi/4) - 1) at 2^16: mulhi(kCos4Minus1, v) + v is v cos(pi/4).
inline constexpr std::int16_t kCos4Minus1 = -19195;
// Rounding of the even sum that output rows k and 7 - k share.
inline constexpr std::int16_t kColumnRounding[4] = {16, 16, 15, 15};
inline constexpr int kColumnShift = 5;

// Weights of a row's outputs k and 7 - k on its even coefficients (0, 2,
// 4, 6) and its odd ones (1, 3, 5, 7).
struct RowDot {
  std::int16_t even[4];
  std::int16_t odd[4];
};

inline constexpr RowDot rowDot(const fdct_constants::RowWeights& w, int k) {
  using W = std::int16_t;
  const RowDot dots[4] = {
      {{w.w4, w.w2, w.w4, w.w6}, {w.w1, w.w3, w.w5, w.w7}},
      {{w.w4, w.w6, W(-w.w4), W(-w.w2)}, {w.w3, W(-w.w7), W(-w.w1), W(-w.w5)}},
      {{w.w4, W(-w.w6), W(-w.w4), w.w2}, {w.w5, W(-w.w1), w.w7, w.w3}},
      {{w.w4, W(-w.w2), w.w4, W(-w.w6)}, {w.w7, W(-w.w5), w.w3, W(-w.w1)}},
  };
  return dots[k];
}

// The weight set of block row r.
inline constexpr const fdct_constants::RowWeights& rowWeightsOf(int r) {
  return fdct_constants::kRowWeights[fdct_constants::kRowWeightSet[r]];
}

}  // namespace idct_lanes
