// A block's AC symbols with AVX-512: the block is put in zigzag order by two
// word permutes, which also give its non-zero positions as one mask, and every
// position's category and value bits are worked out at once, so the walk over
// the non-zero positions only adds the runs.
#include "common/zigzag_avx512.h"
#include "converter/jbp1/jbp1_symbols.h"

namespace reelpack {

#if defined(__SSE2__)
namespace {

// Every lane: the zero-masked forms spare GCC 12's headers a false warning of
// an uninitialised register.
constexpr __mmask16 kAllLanes = 0xFFFF;

// Sixteen values as PackedCoefficient gives them: the category (the bit count
// of |value|, read off the exponent of its exact float) twice and the value
// bits.
AVX512_INLINE __m512i PackedCoefficients(__m256i values) {
  const __m512i value = _mm512_maskz_cvtepi16_epi32(kAllLanes, values);
  const __m512i magnitude = _mm512_maskz_abs_epi32(kAllLanes, value);
  const __m512i exponent =
      _mm512_maskz_srli_epi32(kAllLanes, _mm512_castps_si512(_mm512_maskz_cvtepi32_ps(kAllLanes, magnitude)), 23);
  const __m512i category =
      _mm512_maskz_max_epi32(kAllLanes, _mm512_sub_epi32(exponent, _mm512_set1_epi32(126)), _mm512_setzero_si512());
  const __m512i mask =
      _mm512_sub_epi32(_mm512_maskz_sllv_epi32(kAllLanes, _mm512_set1_epi32(1), category), _mm512_set1_epi32(1));
  const __m512i bits = _mm512_and_si512(_mm512_add_epi32(value, _mm512_maskz_srai_epi32(kAllLanes, value, 31)), mask);
  return _mm512_or_si512(_mm512_or_si512(category, _mm512_maskz_slli_epi32(kAllLanes, category, 8)),
                         _mm512_maskz_slli_epi32(kAllLanes, bits, 16));
}

}  // namespace

AVX512_FUNCTION std::size_t CollectAcSymbolsAvx512(const std::int16_t block[64], std::uint32_t* out,
                                                   std::uint32_t counts[kJbpAcSymbols]) {
  const ZigzagHalves zigzag = ZigzagOrderAvx512(block);
  const std::uint64_t nonZero = NonZeroZigzagAvx512(zigzag) & ~std::uint64_t{1};
  alignas(64) std::uint32_t packed[64];
  _mm512_store_si512(packed, PackedCoefficients(_mm512_maskz_extracti64x4_epi64(0xF, zigzag.early, 0)));
  _mm512_store_si512(packed + 16, PackedCoefficients(_mm512_maskz_extracti64x4_epi64(0xF, zigzag.early, 1)));
  _mm512_store_si512(packed + 32, PackedCoefficients(_mm512_maskz_extracti64x4_epi64(0xF, zigzag.late, 0)));
  _mm512_store_si512(packed + 48, PackedCoefficients(_mm512_maskz_extracti64x4_epi64(0xF, zigzag.late, 1)));

  return PutAcSymbols(
      nonZero, [&packed](int k) { return packed[k]; }, out, counts);
}
#endif

}  // namespace reelpack
