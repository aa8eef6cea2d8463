// SSE2 forms of the YCbCr whole-MCU converters. Eight chroma pairs give their
// red, green and blue terms (simd/ycc_terms_sse2.h) once for every luma row
// that shares them; sixteen pixels at a time add the terms to the luma, pack
// with saturation and interleave the channels in registers. A 1 x 1 MCU's
// sixteen pixels are two rows of eight, a sub-sampled MCU's one row with
// each term repeated over its two pixels.
#include "jpeglib/simd/simd_kernels.h"

#if defined(__SSE2__)

#include "jpeglib/decode/jpeg_mcu_writers.h"
#include "jpeglib/simd/sse2_util.h"
#include "jpeglib/simd/ycc_terms_sse2.h"

namespace {

// Pixels x0..x3 as (first, middle, last, 0) words of 4 bytes into 12 bytes
// (the top four zero).
[[gnu::always_inline]] inline __m128i packPixels(__m128i quads) {
  const __m128i firstPixel = _mm_set_epi32(0, -1, 0, -1);
  const __m128i secondPixel =
      _mm_set_epi32(0xFFFF, static_cast<int>(0xFF000000u), 0xFFFF, static_cast<int>(0xFF000000u));
  // Each 64-bit half: six bytes at its bottom.
  const __m128i halves =
      _mm_or_si128(_mm_and_si128(quads, firstPixel), _mm_and_si128(_mm_srli_epi64(quads, 8), secondPixel));
  const __m128i lowSix = _mm_set_epi32(0, 0, 0xFFFF, -1);
  const __m128i nextSix = _mm_set_epi32(0, -1, static_cast<int>(0xFFFF0000u), 0);
  return _mm_or_si128(_mm_and_si128(halves, lowSix), _mm_and_si128(_mm_srli_si128(halves, 2), nextSix));
}

// Sixteen pixels of three bytes: bytes 0..23 (pixels 0..7) at `front`, bytes
// 24..47 at `back`.
[[gnu::always_inline]] inline void storeThree(__m128i first, __m128i middle, __m128i last, std::uint8_t* front,
                                              std::uint8_t* back) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i pairsLow = _mm_unpacklo_epi8(first, middle);
  const __m128i pairsHigh = _mm_unpackhi_epi8(first, middle);
  const __m128i lastLow = _mm_unpacklo_epi8(last, zero);
  const __m128i lastHigh = _mm_unpackhi_epi8(last, zero);
  const __m128i p0 = packPixels(_mm_unpacklo_epi16(pairsLow, lastLow));
  const __m128i p1 = packPixels(_mm_unpackhi_epi16(pairsLow, lastLow));
  const __m128i p2 = packPixels(_mm_unpacklo_epi16(pairsHigh, lastHigh));
  const __m128i p3 = packPixels(_mm_unpackhi_epi16(pairsHigh, lastHigh));
  const __m128i middleBytes = _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8));
  sse2_util::store(front, _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(front + 16), middleBytes);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(back), _mm_srli_si128(middleBytes, 8));
  sse2_util::store(back + 8, _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)));
}

// Sixteen pixels of four bytes: pixels 0..7 at `front`, 8..15 at `back`.
[[gnu::always_inline]] inline void storeFour(__m128i a, __m128i b, __m128i c, __m128i d, std::uint8_t* front,
                                             std::uint8_t* back) {
  const __m128i abLow = _mm_unpacklo_epi8(a, b), abHigh = _mm_unpackhi_epi8(a, b);
  const __m128i cdLow = _mm_unpacklo_epi8(c, d), cdHigh = _mm_unpackhi_epi8(c, d);
  sse2_util::store(front, _mm_unpacklo_epi16(abLow, cdLow));
  sse2_util::store(front + 16, _mm_unpackhi_epi16(abLow, cdLow));
  sse2_util::store(back, _mm_unpacklo_epi16(abHigh, cdHigh));
  sse2_util::store(back + 16, _mm_unpackhi_epi16(abHigh, cdHigh));
}

// Terms for sixteen pixels, pixels 0..7 in [0] and 8..15 in [1].
struct PixelTerms {
  __m128i red[2], green[2], blue[2];
};

template <JpegYccOrder Order>
[[gnu::always_inline]] inline ChromaTerms termsOf(const std::uint8_t* cb, const std::uint8_t* cr) {
  constexpr bool exact = Order == JpegYccOrder::Rgb || Order == JpegYccOrder::Bgr;
  return exact ? chromaTermsOf(cb, cr) : chromaTermsWrappedOf(cb, cr);
}

// Adds the terms to sixteen luma samples and stores the pixels in the
// order's bytes.
template <JpegYccOrder Order>
[[gnu::always_inline]] inline void storePixels(__m128i luma, const PixelTerms& t, __m128i fourth, std::uint8_t* front,
                                               std::uint8_t* back) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lumaLow = _mm_unpacklo_epi8(luma, zero);
  const __m128i lumaHigh = _mm_unpackhi_epi8(luma, zero);
  const __m128i red = _mm_packus_epi16(_mm_add_epi16(lumaLow, t.red[0]), _mm_add_epi16(lumaHigh, t.red[1]));
  const __m128i green = _mm_packus_epi16(_mm_sub_epi16(lumaLow, t.green[0]), _mm_sub_epi16(lumaHigh, t.green[1]));
  const __m128i blue = _mm_packus_epi16(_mm_add_epi16(lumaLow, t.blue[0]), _mm_add_epi16(lumaHigh, t.blue[1]));
  const __m128i ones = _mm_set1_epi8(-1);
  switch (Order) {
    case JpegYccOrder::Rgb: storeThree(red, green, blue, front, back); break;
    case JpegYccOrder::Bgr: storeThree(blue, green, red, front, back); break;
    case JpegYccOrder::Rgba: storeFour(red, green, blue, ones, front, back); break;
    case JpegYccOrder::Complemented:
      storeFour(_mm_xor_si128(red, ones), _mm_xor_si128(green, ones), _mm_xor_si128(blue, ones), fourth, front, back);
      break;
  }
}

// Two rows of eight samples as sixteen.
[[gnu::always_inline]] inline __m128i twoRows(const std::uint8_t* upper, const std::uint8_t* lower) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower)));
}

template <int Wide, int High, JpegYccOrder Order>
void writeMcu(const std::uint8_t* const planes[4], std::ptrdiff_t planeStride, std::uint8_t* out,
              std::ptrdiff_t stride) {
  constexpr int pixelBytes = Order == JpegYccOrder::Rgb || Order == JpegYccOrder::Bgr ? 3 : 4;
  constexpr bool withFourth = Order == JpegYccOrder::Complemented;
  const std::uint8_t* const y = planes[0];
  const std::uint8_t* const cb = planes[1];
  const std::uint8_t* const cr = planes[2];
  const std::uint8_t* const k = planes[3];
  if constexpr (Wide == 1) {
    for (int row = 0; row < 8; row += 2) {
      const ChromaTerms upper = termsOf<Order>(cb + row * planeStride, cr + row * planeStride);
      const ChromaTerms lower = termsOf<Order>(cb + (row + 1) * planeStride, cr + (row + 1) * planeStride);
      const PixelTerms terms{{upper.red, lower.red}, {upper.green, lower.green}, {upper.blue, lower.blue}};
      const __m128i luma = twoRows(y + row * planeStride, y + (row + 1) * planeStride);
      const __m128i fourth = withFourth ? twoRows(k + row * planeStride, k + (row + 1) * planeStride) : luma;
      storePixels<Order>(luma, terms, fourth, out + row * stride, out + (row + 1) * stride);
    }
  } else {
    for (int chromaRow = 0; chromaRow < 8; ++chromaRow) {
      const ChromaTerms t = termsOf<Order>(cb + chromaRow * planeStride, cr + chromaRow * planeStride);
      const PixelTerms terms{{_mm_unpacklo_epi16(t.red, t.red), _mm_unpackhi_epi16(t.red, t.red)},
                             {_mm_unpacklo_epi16(t.green, t.green), _mm_unpackhi_epi16(t.green, t.green)},
                             {_mm_unpacklo_epi16(t.blue, t.blue), _mm_unpackhi_epi16(t.blue, t.blue)}};
      for (int row = chromaRow * High; row < (chromaRow + 1) * High; ++row) {
        const __m128i luma = sse2_util::load(y + row * planeStride);
        const __m128i fourth = withFourth ? sse2_util::load(k + row * planeStride) : luma;
        std::uint8_t* line = out + row * stride;
        storePixels<Order>(luma, terms, fourth, line, line + 8 * pixelBytes);
      }
    }
  }
}

template <JpegYccOrder Order>
void fillOrder(JpegMcuWriter* writers) {
  writers[0] = writeMcu<1, 1, Order>;
  writers[1] = writeMcu<2, 1, Order>;
  writers[2] = writeMcu<2, 2, Order>;
}

}  // namespace

void fillYccMcuWritersSse2(JpegMcuWriter writers[kJpegMcuWriterCount]) {
  fillOrder<JpegYccOrder::Rgb>(writers + kJpegWriteRgb);
  fillOrder<JpegYccOrder::Bgr>(writers + kJpegWriteBgr);
  fillOrder<JpegYccOrder::Rgba>(writers + kJpegWriteRgba);
  fillOrder<JpegYccOrder::Complemented>(writers + kJpegWriteYcck);
}

#else  // no SSE2: the portable forms stand

void fillYccMcuWritersSse2(JpegMcuWriter[kJpegMcuWriterCount]) {}

#endif
