// The accurate inverse DCT of the SIMD classes (simd/idct_lanes.h) in SSE2
// registers, shared by the kernels of idct_sse2.cpp: the
// row pass one row a register, each output pair k, 7 - k from four pairwise
// multiply-adds; the column pass over all eight columns at once. Rows that
// are all zero (most of a picture's high frequencies) stay zero through the
// row pass and are left out; a block holding only its DC value skips the
// row pass.
#pragma once

#if defined(__SSE2__)

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "jpeglib/simd/idct_lanes.h"
#include "jpeglib/simd/sse2_util.h"

namespace idct_block_sse2 {

[[gnu::always_inline]] inline bool allZero(__m128i v) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}

// How many leading rows hold a non-zero value: 0 (DC only: the first value
// alone), 2, 4 or 8.
[[gnu::always_inline]] inline int rowsUsed(const __m128i rows[8]) {
  if (!allZero(_mm_or_si128(_mm_or_si128(rows[4], rows[5]), _mm_or_si128(rows[6], rows[7])))) return 8;
  if (!allZero(_mm_or_si128(rows[2], rows[3]))) return 4;
  const __m128i acMask = _mm_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1);
  return allZero(_mm_or_si128(_mm_and_si128(rows[0], acMask), rows[1])) ? 0 : 2;
}

// Per weight set, the weight pairs of outputs k = 0..3 on the coefficient
// pairs (0, 2), (4, 6), (1, 3) and (5, 7): [set][pair kind][k, k's pair].
struct RowWeightLanes {
  alignas(16) std::int16_t lanes[4][4][8];
};

constexpr RowWeightLanes makeRowWeightLanes() {
  RowWeightLanes table{};
  for (int set = 0; set < 4; ++set) {
    for (int k = 0; k < 4; ++k) {
      const idct_lanes::RowDot dot = idct_lanes::rowDot(fdct_constants::kRowWeights[set], k);
      for (int half = 0; half < 2; ++half) {
        table.lanes[set][0][2 * k + half] = dot.even[half];
        table.lanes[set][1][2 * k + half] = dot.even[2 + half];
        table.lanes[set][2][2 * k + half] = dot.odd[half];
        table.lanes[set][3][2 * k + half] = dot.odd[2 + half];
      }
    }
  }
  return table;
}

inline constexpr RowWeightLanes kRowWeightLanes = makeRowWeightLanes();

[[gnu::always_inline]] inline __m128i weightLanes(int set, int kind) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kRowWeightLanes.lanes[set][kind]));
}

// Row r's outputs: 32-bit dot products of the even pair (0, 2), (4, 6) and
// odd pair (1, 3), (5, 7) broadcasts, sums and differences in outputs 0..3
// and 7..4, put back in order.
[[gnu::always_inline]] inline __m128i inverseRow(__m128i row, int r) {
  const int set = fdct_constants::kRowWeightSet[r];
  // Pairs (0, 2), (1, 3), (4, 6), (5, 7) as the four 32-bit words.
  const __m128i paired = _mm_shufflehi_epi16(_mm_shufflelo_epi16(row, 0xD8), 0xD8);
  const __m128i even =
      _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(paired, 0x00), weightLanes(set, 0)),
                                  _mm_madd_epi16(_mm_shuffle_epi32(paired, 0xAA), weightLanes(set, 1))),
                    _mm_set1_epi32(idct_lanes::kRowRounding));
  const __m128i odd = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(paired, 0x55), weightLanes(set, 2)),
                                    _mm_madd_epi16(_mm_shuffle_epi32(paired, 0xFF), weightLanes(set, 3)));
  const __m128i outputs = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(even, odd), idct_lanes::kRowShift),
                                          _mm_srai_epi32(_mm_sub_epi32(even, odd), idct_lanes::kRowShift));
  return _mm_shufflehi_epi16(outputs, 0x1B);
}

[[gnu::always_inline]] inline __m128i splat(std::int16_t value) { return _mm_set1_epi16(value); }
[[gnu::always_inline]] inline __m128i orOne(__m128i v) { return _mm_or_si128(v, splat(1)); }

// All eight columns, rows already inverted, into samples (to be clamped).
[[gnu::always_inline]] inline void inverseColumns(__m128i y[8]) {
  using fdct_constants::kT1;
  using fdct_constants::kT2;
  using fdct_constants::kT3;
  const auto tan3 = [](__m128i v) { return _mm_adds_epi16(_mm_mulhi_epi16(v, splat(kT3)), v); };
  const auto cos4 = [](__m128i v) { return _mm_adds_epi16(_mm_mulhi_epi16(v, splat(idct_lanes::kCos4Minus1)), v); };
  const __m128i sum04 = _mm_adds_epi16(y[0], y[4]), difference04 = _mm_subs_epi16(y[0], y[4]);
  const __m128i plus26 = _mm_adds_epi16(y[2], _mm_mulhi_epi16(y[6], splat(kT2)));
  const __m128i minus26 = _mm_subs_epi16(_mm_mulhi_epi16(y[2], splat(kT2)), y[6]);
  const __m128i even[4] = {_mm_adds_epi16(sum04, plus26), _mm_adds_epi16(difference04, minus26),
                           _mm_subs_epi16(difference04, minus26), _mm_subs_epi16(sum04, plus26)};

  const __m128i plus17 = _mm_adds_epi16(y[1], _mm_mulhi_epi16(y[7], splat(kT1)));
  const __m128i minus17 = _mm_subs_epi16(_mm_mulhi_epi16(y[1], splat(kT1)), y[7]);
  const __m128i plus35 = _mm_adds_epi16(y[3], tan3(y[5])), minus35 = _mm_subs_epi16(tan3(y[3]), y[5]);
  const __m128i outer = _mm_subs_epi16(plus17, plus35), inner = _mm_adds_epi16(minus17, minus35);
  const __m128i odd[4] = {_mm_adds_epi16(plus17, plus35), orOne(cos4(_mm_adds_epi16(outer, inner))),
                          orOne(cos4(_mm_subs_epi16(outer, inner))), _mm_subs_epi16(minus17, minus35)};

  const __m128i level = splat(128);
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    const __m128i rounded = _mm_adds_epi16(even[k], splat(idct_lanes::kColumnRounding[k]));
    y[k] = _mm_adds_epi16(_mm_srai_epi16(_mm_adds_epi16(rounded, odd[k]), idct_lanes::kColumnShift), level);
    y[7 - k] = _mm_adds_epi16(_mm_srai_epi16(_mm_subs_epi16(rounded, odd[k]), idct_lanes::kColumnShift), level);
  }
}

// The row pass of a block holding only its DC value: 16384 dc + 2048,
// shifted by 12, in every lane of the first row.
[[gnu::always_inline]] inline void inverseDcRow(__m128i rows[8]) {
  const auto dc = static_cast<std::int16_t>(_mm_cvtsi128_si32(rows[0]));
  const std::int32_t value =
      (dc * fdct_constants::kRowWeights[0].w4 + idct_lanes::kRowRounding) >> idct_lanes::kRowShift;
  rows[0] = splat(static_cast<std::int16_t>(std::clamp(value, -32768, 32767)));
}

// Both passes over the block's rows, which end as rows of samples (still to
// be clamped to 0..255).
[[gnu::always_inline]] inline void inverseBlock(__m128i rows[8]) {
  const int used = rowsUsed(rows);
  if (used == 0) {
    inverseDcRow(rows);
  } else {
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
      if (r < used) rows[r] = inverseRow(rows[r], r);
    }
  }
  inverseColumns(rows);
}

// The block times its 16-bit factors (the low 16 bits of each product).
[[gnu::always_inline]] inline void loadDequantised(const std::int16_t block[64], const std::int16_t factors[64],
                                                   __m128i rows[8]) {
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) {
    rows[r] = _mm_mullo_epi16(sse2_util::load(block + r * 8), sse2_util::load(factors + r * 8));
  }
}

// Rows of samples, clamped to 0..255 by saturation, as bytes.
[[gnu::always_inline]] inline void storeSampleBytes(const __m128i rows[8], std::uint8_t* out, std::ptrdiff_t stride) {
#pragma GCC unroll 8
  for (int r = 0; r < 8; r += 2) {
    const __m128i bytes = _mm_packus_epi16(rows[r], rows[r + 1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * stride), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 1) * stride), _mm_unpackhi_epi64(bytes, bytes));
  }
}

}  // namespace idct_block_sse2

#endif
