// Pieces of the AVX2 and AVX-512 forms of the 4:2:0 colour kernels of
// three-byte pixels: the SSE2 forms' lane arithmetic with the left and right
// quadrants of the MCU side by side, one in each 128-bit half.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "common/kernel_target.h"

namespace colour_420_avx2 {

AVX2_INLINE __m256i loadHalves(const std::uint8_t* left, const std::uint8_t* right) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(right), reinterpret_cast<const __m128i*>(left));
}

// Coefficients of one output for the pixel bytes in memory order.
template <typename Order>
AVX2_INLINE __m256i coefficients(int r, int g, int b) {
  std::int16_t lanes[4] = {0, 0, 0, 0};
  lanes[Order::r] = static_cast<std::int16_t>(r);
  lanes[Order::g] = static_cast<std::int16_t>(g);
  lanes[Order::b] = static_cast<std::int16_t>(b);
  const __m128i half = _mm_setr_epi16(lanes[0], lanes[1], lanes[2], lanes[3], lanes[0], lanes[1], lanes[2], lanes[3]);
  return _mm256_broadcastsi128_si256(half);
}

// Eight pixels of each quadrant's row as four registers of two pixels a half.
AVX2_INLINE void loadPixels(const std::uint8_t* p, __m256i q[4]) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = loadHalves(p, p + 24), high = loadHalves(p + 8, p + 32);
  q[0] = _mm256_unpacklo_epi8(_mm256_unpacklo_epi32(low, _mm256_srli_si256(low, 3)), zero);
  q[1] = _mm256_unpacklo_epi8(_mm256_unpacklo_epi32(_mm256_srli_si256(low, 6), _mm256_srli_si256(low, 9)), zero);
  q[2] = _mm256_unpacklo_epi8(_mm256_unpacklo_epi32(_mm256_srli_si256(high, 4), _mm256_srli_si256(high, 7)), zero);
  q[3] = _mm256_unpacklo_epi8(_mm256_unpacklo_epi32(_mm256_srli_si256(high, 10), _mm256_srli_si256(high, 13)), zero);
}

// (sum over lanes of weights x values + bias) >> shift for the four pixels
// (or cells) of each half held two per register in a and b.
AVX2_INLINE __m256i weigh4(__m256i a, __m256i b, __m256i weights, __m256i bias, int shift) {
  const __m256 ma = _mm256_castsi256_ps(_mm256_madd_epi16(a, weights));
  const __m256 mb = _mm256_castsi256_ps(_mm256_madd_epi16(b, weights));
  const __m256i first = _mm256_castps_si256(_mm256_shuffle_ps(ma, mb, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m256i second = _mm256_castps_si256(_mm256_shuffle_ps(ma, mb, _MM_SHUFFLE(3, 1, 3, 1)));
  return _mm256_sra_epi32(_mm256_add_epi32(_mm256_add_epi32(first, second), bias), _mm_cvtsi32_si128(shift));
}

// One chroma row of each quadrant from `cells`, four registers of two pixel
// sums a half (two rows summed): Cb at `cb`, Cr 64 samples after it.
template <typename Order>
AVX2_INLINE void storeChromaRow(const __m256i cells[4], std::int16_t* cb) {
  const __m256i cbWeights = coefficients<Order>(-43, -85, 128);
  const __m256i crWeights = coefficients<Order>(128, -107, -21);
  const __m256i chromaBias = _mm256_set1_epi32(128 << 2);
  // Pixel pairs summed: two cells a register again.
  const __m256i c01 =
      _mm256_add_epi16(_mm256_unpacklo_epi64(cells[0], cells[1]), _mm256_unpackhi_epi64(cells[0], cells[1]));
  const __m256i c23 =
      _mm256_add_epi16(_mm256_unpacklo_epi64(cells[2], cells[3]), _mm256_unpackhi_epi64(cells[2], cells[3]));
  const __m256i cbValues = weigh4(c01, c23, cbWeights, chromaBias, 10);
  const __m256i crValues = weigh4(c01, c23, crWeights, chromaBias, 10);
  // Four cells of the left half, then four of the right: one chroma row.
  const __m256i rows = _mm256_permute4x64_epi64(_mm256_packs_epi32(cbValues, crValues), _MM_SHUFFLE(3, 1, 2, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(cb), _mm256_castsi256_si128(rows));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + 64), _mm256_extracti128_si256(rows, 1));
}

}  // namespace colour_420_avx2
