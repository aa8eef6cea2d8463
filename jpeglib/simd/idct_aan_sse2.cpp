// SSE2 form of the SIMD classes' kind-0 inverse DCT: the portable form's
// lanes, eight columns at a time.
#include "jpeglib/simd/simd_kernels.h"

#if defined(__SSE2__)

#include "jpeglib/simd/sse2_util.h"

namespace {

using sse2_util::load;
using sse2_util::store;

// The butterflies down the eight lanes of rows x[0..7], in place.
[[gnu::always_inline]] inline void aanInverse(__m128i x[8]) {
  const __m128i sqrt2 = _mm_set1_epi16(kIdctAanSqrt2), z5Factor = _mm_set1_epi16(kIdctAanZ5);
  const __m128i even = _mm_set1_epi16(kIdctAanEven), odd = _mm_set1_epi16(kIdctAanOdd);
  const __m128i e10 = _mm_add_epi16(x[0], x[4]), e11 = _mm_sub_epi16(x[0], x[4]);
  const __m128i e13 = _mm_add_epi16(x[2], x[6]);
  const __m128i e12 = _mm_sub_epi16(_mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(x[2], x[6]), 2), sqrt2), e13);
  const __m128i t0 = _mm_add_epi16(e10, e13), t3 = _mm_sub_epi16(e10, e13);
  const __m128i t1 = _mm_add_epi16(e11, e12), t2 = _mm_sub_epi16(e11, e12);

  const __m128i z13 = _mm_add_epi16(x[5], x[3]), z10 = _mm_sub_epi16(x[5], x[3]);
  const __m128i z11 = _mm_add_epi16(x[1], x[7]), z12 = _mm_sub_epi16(x[1], x[7]);
  const __m128i t7 = _mm_add_epi16(z11, z13);
  const __m128i o11 = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(z11, z13), 2), sqrt2);
  const __m128i z5 = _mm_mulhi_epi16(_mm_slli_epi16(_mm_add_epi16(z10, z12), 2), z5Factor);
  const __m128i o10 = _mm_sub_epi16(_mm_mulhi_epi16(_mm_slli_epi16(z12, 2), even), z5);
  const __m128i o12 = _mm_add_epi16(_mm_mulhi_epi16(_mm_slli_epi16(z10, 3), odd), z5);
  const __m128i t6 = _mm_sub_epi16(o12, t7), t5 = _mm_sub_epi16(o11, t6), t4 = _mm_add_epi16(o10, t5);

  const __m128i upper[3] = {t0, t1, t2}, lower[3] = {t7, t6, t5};
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    x[k] = _mm_add_epi16(upper[k], lower[k]);
    x[7 - k] = _mm_sub_epi16(upper[k], lower[k]);
  }
  x[4] = _mm_add_epi16(t3, t4);
  x[3] = _mm_sub_epi16(t3, t4);
}

}  // namespace

void idctAanBlockMmx(std::int16_t block[64]) {
  __m128i x[8];
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) x[r] = load(block + r * 8);
  aanInverse(x);  // down the columns
  Transpose8x8Words(x);
  aanInverse(x);  // along the rows
  Transpose8x8Words(x);
  const __m128i level = _mm_set1_epi16(128), zero = _mm_setzero_si128();
#pragma GCC unroll 8
  for (int r = 0; r < 8; r += 2) {
    const __m128i upper = _mm_adds_epi16(_mm_srai_epi16(x[r], 4), level);
    const __m128i lower = _mm_adds_epi16(_mm_srai_epi16(x[r + 1], 4), level);
    // Saturating to bytes and back clamps to 0..255.
    const __m128i bytes = _mm_packus_epi16(upper, lower);
    store(block + r * 8, _mm_unpacklo_epi8(bytes, zero));
    store(block + r * 8 + 8, _mm_unpackhi_epi8(bytes, zero));
  }
}

#else  // no SSE2: the portable form defines the results

void idctAanBlockMmx(std::int16_t block[64]) { simd_portable::idctAanBlockMmx(block); }

#endif
