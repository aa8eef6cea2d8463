// The chroma terms of the lane colour arithmetic for eight chroma pairs in
// 16-bit lanes, shared by the SSE2 and AVX2 output converters: red and blue
// by high-half multiplies of the 16-times samples, green exactly by one
// pairwise multiply-add, or (the RGBA and four-component converters') by
// low-half multiplies modulo 65536. Each pixel is luma + red, luma - green,
// luma + blue.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

struct ChromaTerms {
  __m128i red;
  __m128i green;
  __m128i blue;
};

[[gnu::always_inline]] inline ChromaTerms chromaTermsOf(const std::uint8_t* cb, const std::uint8_t* cr) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i blue16 =
      _mm_slli_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)), zero), 4);
  const __m128i red16 =
      _mm_slli_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)), zero), 4);
  const __m128i greenPairs = _mm_setr_epi16(183, 88, 183, 88, 183, 88, 183, 88);
  const __m128i greenOffset = _mm_set1_epi32(556896);
  const __m128i greenLow =
      _mm_srai_epi32(_mm_sub_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(red16, blue16), greenPairs), greenOffset), 12);
  const __m128i greenHigh =
      _mm_srai_epi32(_mm_sub_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(red16, blue16), greenPairs), greenOffset), 12);
  return {_mm_sub_epi16(_mm_mulhi_epi16(red16, _mm_set1_epi16(5744)), _mm_set1_epi16(179)),
          _mm_packs_epi32(greenLow, greenHigh),
          _mm_sub_epi16(_mm_mulhi_epi16(blue16, _mm_set1_epi16(7264)), _mm_set1_epi16(227))};
}

[[gnu::always_inline]] inline ChromaTerms chromaTermsWrappedOf(const std::uint8_t* cb, const std::uint8_t* cr) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i blue = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)), zero);
  const __m128i red = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)), zero);
  // - 34806 modulo 65536.
  const __m128i sum =
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(blue, _mm_set1_epi16(88)), _mm_mullo_epi16(red, _mm_set1_epi16(183))),
                    _mm_set1_epi16(65536 - 34806));
  ChromaTerms terms = chromaTermsOf(cb, cr);
  terms.green = _mm_srai_epi16(sum, 8);
  return terms;
}

#endif
