// A block's AC symbols with AVX-512: the block is put in zigzag order by two
// word permutes, which also give its non-zero positions as one mask, and every
// position's category and value bits are worked out at once, so the walk over
// the non-zero positions only adds the runs.
#include "common/kernel_target.h"
#include "common/zigzag.h"
#include "converter/jbp1/jbp1_symbols.h"

#if defined(__SSE2__)
// GCC 12's headers give the 512-bit forms a self-initialised register that its
// own check takes for an uninitialised one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace reelpack {

#if defined(__SSE2__)
namespace {

// Zigzag positions 0..31 and 32..63 as word indices into the block's two
// halves (bit 5 picks the second half).
struct ZigzagWordIndices {
  alignas(64) std::uint16_t index[64];
  ZigzagWordIndices() {
    for (int k = 0; k < 64; ++k) index[k] = kZigzagToNatural[k];
  }
};
const ZigzagWordIndices kZigzagWords;

// Sixteen values as PackedCoefficient gives them: the category (the bit count
// of |value|, read off the exponent of its exact float) twice and the value
// bits.
AVX512_INLINE __m512i PackedCoefficients(__m256i values) {
  const __m512i value = _mm512_cvtepi16_epi32(values);
  const __m512i magnitude = _mm512_abs_epi32(value);
  const __m512i exponent = _mm512_srli_epi32(_mm512_castps_si512(_mm512_cvtepi32_ps(magnitude)), 23);
  const __m512i category = _mm512_max_epi32(_mm512_sub_epi32(exponent, _mm512_set1_epi32(126)), _mm512_setzero_si512());
  const __m512i mask = _mm512_sub_epi32(_mm512_sllv_epi32(_mm512_set1_epi32(1), category), _mm512_set1_epi32(1));
  const __m512i bits = _mm512_and_si512(_mm512_add_epi32(value, _mm512_srai_epi32(value, 31)), mask);
  return _mm512_or_si512(_mm512_or_si512(category, _mm512_slli_epi32(category, 8)), _mm512_slli_epi32(bits, 16));
}

}  // namespace

AVX512_FUNCTION std::size_t CollectAcSymbolsAvx512(const std::int16_t block[64], std::uint32_t* out,
                                                   std::uint32_t counts[kJbpAcSymbols]) {
  const __m512i first = _mm512_loadu_si512(block);
  const __m512i second = _mm512_loadu_si512(block + 32);
  const __m512i early = _mm512_permutex2var_epi16(first, _mm512_load_si512(kZigzagWords.index), second);
  const __m512i late = _mm512_permutex2var_epi16(first, _mm512_load_si512(kZigzagWords.index + 32), second);
  std::uint64_t nonZero =
      (std::uint64_t{_mm512_test_epi16_mask(early, early)} | std::uint64_t{_mm512_test_epi16_mask(late, late)} << 32) &
      ~std::uint64_t{1};
  alignas(64) std::uint32_t packed[64];
  _mm512_store_si512(packed, PackedCoefficients(_mm512_castsi512_si256(early)));
  _mm512_store_si512(packed + 16, PackedCoefficients(_mm512_extracti64x4_epi64(early, 1)));
  _mm512_store_si512(packed + 32, PackedCoefficients(_mm512_castsi512_si256(late)));
  _mm512_store_si512(packed + 48, PackedCoefficients(_mm512_extracti64x4_epi64(late, 1)));

  return PutAcSymbols(
      nonZero, [&packed](int k) { return packed[k]; }, out, counts);
}
#endif

}  // namespace reelpack
