// AVX2 forms of the 1 x 1, 4:2:2 and 4:2:0 RGB and BGR converters of the
// SIMD classes: the SSE2 forms' lane arithmetic, sixteen pixels a half (a
// sub-sampled MCU's luma row, or two rows of a 1 x 1 MCU), and the three
// planes interleaved by byte shuffles instead of masks and shifts.
#include "jpeglib/simd/simd_kernels.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include <cstdint>

#include "common/kernel_target.h"
#include "jpeglib/simd/ycc_terms_sse2.h"

namespace {

// For each 16-byte third of a 48-byte run of 16 pixels and each plane: the
// plane byte each output byte takes (0x80 for a byte of another plane), the
// same in both halves.
struct InterleaveMasks {
  alignas(32) std::int8_t bytes[3][3][32];  // [third][plane]

  AVX2_INLINE __m256i of(int third, int plane) const {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes[third][plane]));
  }
};

const InterleaveMasks& interleaveMasks() {
  static const InterleaveMasks masks = [] {
    InterleaveMasks m;
    for (int third = 0; third < 3; ++third) {
      for (int plane = 0; plane < 3; ++plane) {
        for (int i = 0; i < 32; ++i) {
          const int at = 16 * third + i % 16;
          m.bytes[third][plane][i] = static_cast<std::int8_t>(at % 3 == plane ? at / 3 : 0x80);
        }
      }
    }
    return m;
  }();
  return masks;
}

// A chroma term over sixteen pixels, each repeated over its two.
AVX2_INLINE __m256i repeatedTerm(__m128i term) {
  return _mm256_set_m128i(_mm_unpackhi_epi16(term, term), _mm_unpacklo_epi16(term, term));
}

// One channel of two rows as bytes: row 0 in the low half, row 1 in the
// high half.
AVX2_INLINE __m256i channelBytes(__m256i luma0, __m256i luma1, __m256i term0, __m256i term1, bool subtract) {
  const __m256i a = subtract ? _mm256_sub_epi16(luma0, term0) : _mm256_add_epi16(luma0, term0);
  const __m256i b = subtract ? _mm256_sub_epi16(luma1, term1) : _mm256_add_epi16(luma1, term1);
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
}

// The 48 bytes of each half's sixteen pixels as three 16-byte thirds, each
// third's halves holding the two halves' bytes.
AVX2_INLINE void interleave(const InterleaveMasks& masks, __m256i first, __m256i middle, __m256i last,
                            __m256i thirds[3]) {
  for (int t = 0; t < 3; ++t) {
    thirds[t] = _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(first, masks.of(t, 0)), _mm256_shuffle_epi8(middle, masks.of(t, 1))),
        _mm256_shuffle_epi8(last, masks.of(t, 2)));
  }
}

// The low half's pixels as row 0, the high half's as row 1.
AVX2_INLINE void storeInterleaved(const InterleaveMasks& masks, __m256i first, __m256i middle, __m256i last,
                                  std::uint8_t* row0, std::uint8_t* row1) {
  __m256i thirds[3];
  interleave(masks, first, middle, last, thirds);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(row0), _mm256_permute2x128_si256(thirds[0], thirds[1], 0x20));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(row0 + 32), _mm256_castsi256_si128(thirds[2]));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(row1), _mm256_permute2x128_si256(thirds[0], thirds[1], 0x31));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(row1 + 32), _mm256_extracti128_si256(thirds[2], 1));
}

// 48 bytes as two rows of 24.
AVX2_INLINE void storeRowPair(__m128i first, __m128i middle, __m128i last, std::uint8_t* row0, std::uint8_t* row1) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(row0), first);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(row0 + 16), middle);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(row1), _mm_unpackhi_epi64(middle, middle));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(row1 + 8), last);
}

// The low half's pixels as rows 0 and 1 (eight pixels each), the high
// half's as rows 2 and 3.
AVX2_INLINE void storeInterleavedShort(const InterleaveMasks& masks, __m256i first, __m256i middle, __m256i last,
                                       std::uint8_t* const rows[4]) {
  __m256i thirds[3];
  interleave(masks, first, middle, last, thirds);
  storeRowPair(_mm256_castsi256_si128(thirds[0]), _mm256_castsi256_si128(thirds[1]), _mm256_castsi256_si128(thirds[2]),
               rows[0], rows[1]);
  storeRowPair(_mm256_extracti128_si256(thirds[0], 1), _mm256_extracti128_si256(thirds[1], 1),
               _mm256_extracti128_si256(thirds[2], 1), rows[2], rows[3]);
}

AVX2_INLINE __m256i lumaRow(const std::uint8_t* y) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)));
}

// Luma 2 x `High` blocks: each pair of rows takes chroma row `row / High`
// for each of its rows.
template <int High, bool Bgr>
AVX2_FUNCTION void writeMcu(const std::uint8_t* const planes[4], std::ptrdiff_t planeStride, std::uint8_t* out,
                            std::ptrdiff_t stride) {
  const InterleaveMasks& masks = interleaveMasks();
  const std::uint8_t* const y = planes[0];
  const std::uint8_t* const cb = planes[1];
  const std::uint8_t* const cr = planes[2];
#pragma GCC unroll 2
  for (int row = 0; row < 8 * High; row += 2) {
    const int upper = row / High, lower = (row + 1) / High;
    const ChromaTerms t0 = chromaTermsOf(cb + upper * planeStride, cr + upper * planeStride);
    const ChromaTerms t1 = High == 2 ? t0 : chromaTermsOf(cb + lower * planeStride, cr + lower * planeStride);
    const __m256i luma0 = lumaRow(y + row * planeStride);
    const __m256i luma1 = lumaRow(y + (row + 1) * planeStride);
    const __m256i red = channelBytes(luma0, luma1, repeatedTerm(t0.red), repeatedTerm(t1.red), false);
    const __m256i green = channelBytes(luma0, luma1, repeatedTerm(t0.green), repeatedTerm(t1.green), true);
    const __m256i blue = channelBytes(luma0, luma1, repeatedTerm(t0.blue), repeatedTerm(t1.blue), false);
    storeInterleaved(masks, Bgr ? blue : red, green, Bgr ? red : blue, out + row * stride, out + (row + 1) * stride);
  }
}

AVX2_INLINE __m256i twoLumaRows(const std::uint8_t* upper, const std::uint8_t* lower) {
  return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)),
                                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower))));
}

// Terms of rows 0 and 1 as sixteen pixels.
AVX2_INLINE __m256i rowPairTerm(__m128i row0, __m128i row1) { return _mm256_set_m128i(row1, row0); }

// Luma and chroma 8 x 8: four rows a step.
template <bool Bgr>
AVX2_FUNCTION void writeMcu1x1(const std::uint8_t* const planes[4], std::ptrdiff_t planeStride, std::uint8_t* out,
                               std::ptrdiff_t stride) {
  const InterleaveMasks& masks = interleaveMasks();
  const std::uint8_t* const y = planes[0];
  const std::uint8_t* const cb = planes[1];
  const std::uint8_t* const cr = planes[2];
#pragma GCC unroll 2
  for (int row = 0; row < 8; row += 4) {
    ChromaTerms t[4];
    for (int i = 0; i < 4; ++i) t[i] = chromaTermsOf(cb + (row + i) * planeStride, cr + (row + i) * planeStride);
    const __m256i luma0 = twoLumaRows(y + row * planeStride, y + (row + 1) * planeStride);
    const __m256i luma1 = twoLumaRows(y + (row + 2) * planeStride, y + (row + 3) * planeStride);
    const __m256i red =
        channelBytes(luma0, luma1, rowPairTerm(t[0].red, t[1].red), rowPairTerm(t[2].red, t[3].red), false);
    const __m256i green =
        channelBytes(luma0, luma1, rowPairTerm(t[0].green, t[1].green), rowPairTerm(t[2].green, t[3].green), true);
    const __m256i blue =
        channelBytes(luma0, luma1, rowPairTerm(t[0].blue, t[1].blue), rowPairTerm(t[2].blue, t[3].blue), false);
    std::uint8_t* const rows[4] = {out + row * stride, out + (row + 1) * stride, out + (row + 2) * stride,
                                   out + (row + 3) * stride};
    storeInterleavedShort(masks, Bgr ? blue : red, green, Bgr ? red : blue, rows);
  }
}

}  // namespace

void fillYccMcuWritersAvx2(JpegMcuWriter writers[kJpegMcuWriterCount]) {
  writers[kJpegWriteRgb] = writeMcu1x1<false>;
  writers[kJpegWriteBgr] = writeMcu1x1<true>;
  writers[kJpegWriteRgb422] = writeMcu<1, false>;
  writers[kJpegWriteRgb420] = writeMcu<2, false>;
  writers[kJpegWriteBgr422] = writeMcu<1, true>;
  writers[kJpegWriteBgr420] = writeMcu<2, true>;
}

#else  // no SSE2: the portable forms stand

void fillYccMcuWritersAvx2(JpegMcuWriter[kJpegMcuWriterCount]) {}

#endif
