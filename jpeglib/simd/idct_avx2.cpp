// AVX2 form of the SIMD classes' block step (dequantise, transform, store
// bytes), for processors that have it: the SSE2 form's arithmetic with the
// row pass run on two rows a register.
#include "jpeglib/simd/simd_kernels.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include "jpeglib/simd/idct_block_sse2.h"

#define AVX2_FUNCTION [[gnu::target("avx2")]]

namespace {

using namespace idct_block_sse2;

// The row weight lanes of rows 2p and 2p + 1 side by side:
// [p][pair kind][row 2p's eight lanes, row 2p + 1's].
struct RowPairWeights {
  alignas(32) std::int16_t lanes[4][4][16];
};

constexpr RowPairWeights makeRowPairWeights() {
  RowPairWeights table{};
  for (int r = 0; r < 8; ++r) {
    for (int kind = 0; kind < 4; ++kind) {
      for (int lane = 0; lane < 8; ++lane) {
        table.lanes[r / 2][kind][(r % 2) * 8 + lane] =
            kRowWeightLanes.lanes[fdct_constants::kRowWeightSet[r]][kind][lane];
      }
    }
  }
  return table;
}

constexpr RowPairWeights kRowPairWeights = makeRowPairWeights();

AVX2_FUNCTION [[gnu::always_inline]] inline __m256i pairWeights(int p, int kind) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kRowPairWeights.lanes[p][kind]));
}

// Rows 2p and 2p + 1 at once, as inverseRow does each.
AVX2_FUNCTION [[gnu::always_inline]] inline void inverseRowPair(__m128i rows[8], int p) {
  const __m256i both = _mm256_set_m128i(rows[2 * p + 1], rows[2 * p]);
  const __m256i paired = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(both, 0xD8), 0xD8);
  const __m256i even =
      _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi32(paired, 0x00), pairWeights(p, 0)),
                                        _mm256_madd_epi16(_mm256_shuffle_epi32(paired, 0xAA), pairWeights(p, 1))),
                       _mm256_set1_epi32(idct_lanes::kRowRounding));
  const __m256i odd = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi32(paired, 0x55), pairWeights(p, 2)),
                                       _mm256_madd_epi16(_mm256_shuffle_epi32(paired, 0xFF), pairWeights(p, 3)));
  const __m256i outputs = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(even, odd), idct_lanes::kRowShift),
                                             _mm256_srai_epi32(_mm256_sub_epi32(even, odd), idct_lanes::kRowShift));
  const __m256i ordered = _mm256_shufflehi_epi16(outputs, 0x1B);
  rows[2 * p] = _mm256_castsi256_si128(ordered);
  rows[2 * p + 1] = _mm256_extracti128_si256(ordered, 1);
}

}  // namespace

AVX2_FUNCTION void transformBlockAvx2(const std::int16_t block[64], const std::int16_t factors[64], std::uint8_t* out,
                                      std::ptrdiff_t stride) {
  __m128i rows[8];
  loadDequantised(block, factors, rows);
  const int used = rowsUsed(rows);
  if (used == 0) {
    inverseDcRow(rows);
  } else {
#pragma GCC unroll 4
    for (int p = 0; p < 4; ++p) {
      if (2 * p < used) inverseRowPair(rows, p);
    }
  }
  inverseColumns(rows);
  storeSampleBytes(rows, out, stride);
}

#else  // no SSE2: the portable form defines the results

void transformBlockAvx2(const std::int16_t block[64], const std::int16_t factors[64], std::uint8_t* out,
                        std::ptrdiff_t stride) {
  simd_portable::transformBlockLanes(block, factors, out, stride);
}

#endif
