// AVX2 form of the SIMD classes' block step (dequantise, transform, store
// bytes): the SSE2 form's lane arithmetic (simd/idct_lanes.h) with two
// consecutive rows a register through the dequantiser and the row pass, each
// row in its 128-bit half with its own weight set; the columns as in the SSE2
// form (idct_block_sse2.h).
#include "jpeglib/simd/simd_kernels.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include "common/kernel_target.h"
#include "jpeglib/simd/idct_block_sse2.h"

namespace {

using namespace idct_block_sse2;

// The row weights of rows 2p (low half) and 2p + 1 (high half):
// [p][pair kind][lanes], the pair kinds of RowWeightLanes.
struct RowPairWeightLanes {
  alignas(32) std::int16_t lanes[4][4][16];
};

constexpr RowPairWeightLanes makeRowPairWeightLanes() {
  RowPairWeightLanes table{};
  for (int p = 0; p < 4; ++p) {
    for (int kind = 0; kind < 4; ++kind) {
      for (int half = 0; half < 2; ++half) {
        const int set = fdct_constants::kRowWeightSet[2 * p + half];
        for (int lane = 0; lane < 8; ++lane)
          table.lanes[p][kind][8 * half + lane] = kRowWeightLanes.lanes[set][kind][lane];
      }
    }
  }
  return table;
}

inline constexpr RowPairWeightLanes kRowPairWeightLanes = makeRowPairWeightLanes();

AVX2_INLINE __m256i pairWeights(int p, int kind) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kRowPairWeightLanes.lanes[p][kind]));
}

// inverseRow of idct_block_sse2.h on rows 2p and 2p + 1 at once.
AVX2_INLINE __m256i inverseRowPair(__m256i rows, int p) {
  const __m256i paired = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(rows, 0xD8), 0xD8);
  const __m256i even =
      _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi32(paired, 0x00), pairWeights(p, 0)),
                                        _mm256_madd_epi16(_mm256_shuffle_epi32(paired, 0xAA), pairWeights(p, 1))),
                       _mm256_set1_epi32(idct_lanes::kRowRounding));
  const __m256i odd = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi32(paired, 0x55), pairWeights(p, 2)),
                                       _mm256_madd_epi16(_mm256_shuffle_epi32(paired, 0xFF), pairWeights(p, 3)));
  const __m256i outputs = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(even, odd), idct_lanes::kRowShift),
                                             _mm256_srai_epi32(_mm256_sub_epi32(even, odd), idct_lanes::kRowShift));
  return _mm256_shufflehi_epi16(outputs, 0x1B);
}

AVX2_INLINE bool allZero(__m256i v) { return _mm256_testz_si256(v, v) != 0; }

// rowsUsed of idct_block_sse2.h over the row pairs.
AVX2_INLINE int rowsUsedOfPairs(const __m256i pairs[4]) {
  if (!allZero(_mm256_or_si256(pairs[2], pairs[3]))) return 8;
  if (!allZero(pairs[1])) return 4;
  const __m256i acMask = _mm256_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  return _mm256_testz_si256(pairs[0], acMask) != 0 ? 0 : 2;
}

}  // namespace

AVX2_FUNCTION void transformBlockAvx2(const std::int16_t block[64], const std::int16_t factors[64], std::uint8_t* out,
                                      std::ptrdiff_t stride) {
  __m256i pairs[4];
#pragma GCC unroll 4
  for (int p = 0; p < 4; ++p) {
    pairs[p] = _mm256_mullo_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 16 * p)),
                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(factors + 16 * p)));
  }
  const int used = rowsUsedOfPairs(pairs);
#pragma GCC unroll 4
  for (int p = 0; p < 4; ++p) {
    if (2 * p < used) pairs[p] = inverseRowPair(pairs[p], p);
  }
  __m128i rows[8];
#pragma GCC unroll 4
  for (int p = 0; p < 4; ++p) {
    rows[2 * p] = _mm256_castsi256_si128(pairs[p]);
    rows[2 * p + 1] = _mm256_extracti128_si256(pairs[p], 1);
  }
  if (used == 0) inverseDcRow(rows);
  inverseColumns(rows);
  storeSampleBytes(rows, out, stride);
}

#else  // no SSE2: the portable form defines the results (the table never picks this here)

void transformBlockAvx2(const std::int16_t block[64], const std::int16_t factors[64], std::uint8_t* out,
                        std::ptrdiff_t stride) {
  simd_portable::transformBlockLanes(block, factors, out, stride);
}

#endif
