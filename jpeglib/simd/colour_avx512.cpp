// AVX-512 forms of the 4:2:0 colour kernels of three-byte pixels, for
// processors that have them: the AVX2 forms' lanes with two pixel rows a
// register, the left and right quadrants of the upper row in the low half
// and of the lower row in the high half, so the luma of both rows is one pass
// and the chroma cells are the sum of the two halves; each 128-bit quarter
// steps as the SSE2 form does, so the results are the same bits. GCC 12's
// plain forms of some operations start from an undefined register it warns
// about; their zero-masked forms with every lane selected are the same
// instructions.
#include "jpeglib/simd/simd_kernels.h"

#if defined(__SSE2__)

#include "common/kernel_target.h"
#include "jpeglib/encode/jpeg_pixel_order.h"
#include "jpeglib/simd/colour_420_avx2.h"

namespace {

using namespace colour_420_avx2;

constexpr __mmask16 kAll = 0xFFFF;

// The AVX2 form's pixel bytes of rows `p` and `p + stride`, `offset` bytes
// into each quadrant.
AVX512_INLINE __m512i loadRowPair(const std::uint8_t* p, std::ptrdiff_t stride, int offset) {
  const __m512i upper = _mm512_castsi256_si512(loadHalves(p + offset, p + 24 + offset));
  return _mm512_maskz_inserti64x4(0xFF, upper, loadHalves(p + stride + offset, p + stride + 24 + offset), 1);
}

template <int H>
AVX512_INLINE __m256i half(__m512i v) {
  return _mm512_maskz_extracti64x4_epi64(0xF, v, H);
}

AVX512_INLINE __m512i pairBytes(__m512i first, __m512i second) {
  return _mm512_unpacklo_epi8(_mm512_maskz_unpacklo_epi32(kAll, first, second), _mm512_setzero_si512());
}

// Eight pixels of each quadrant's two rows as four registers of two pixels a
// quarter.
AVX512_INLINE void loadPixels(const std::uint8_t* p, std::ptrdiff_t stride, __m512i q[4]) {
  const __m512i low = loadRowPair(p, stride, 0), high = loadRowPair(p, stride, 8);
  q[0] = pairBytes(low, _mm512_bsrli_epi128(low, 3));
  q[1] = pairBytes(_mm512_bsrli_epi128(low, 6), _mm512_bsrli_epi128(low, 9));
  q[2] = pairBytes(_mm512_bsrli_epi128(high, 4), _mm512_bsrli_epi128(high, 7));
  q[3] = pairBytes(_mm512_bsrli_epi128(high, 10), _mm512_bsrli_epi128(high, 13));
}

// The AVX2 form's weigh4 in each quarter.
AVX512_INLINE __m512i weigh4(__m512i a, __m512i b, __m512i weights, __m512i bias, int shift) {
  const __m512 ma = _mm512_castsi512_ps(_mm512_madd_epi16(a, weights));
  const __m512 mb = _mm512_castsi512_ps(_mm512_madd_epi16(b, weights));
  const __m512i first = _mm512_castps_si512(_mm512_maskz_shuffle_ps(kAll, ma, mb, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m512i second = _mm512_castps_si512(_mm512_maskz_shuffle_ps(kAll, ma, mb, _MM_SHUFFLE(3, 1, 3, 1)));
  return _mm512_maskz_sra_epi32(kAll, _mm512_add_epi32(_mm512_add_epi32(first, second), bias),
                                _mm_cvtsi32_si128(shift));
}

// A 16 x 16 MCU, eight rows at a time: luma blocks 0 and 1, then 2 and 3;
// four chroma rows of each, Cb at block 4 and Cr at block 5.
template <typename Order>
AVX512_INLINE void convertMcu420(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks) {
  const __m512i lumaWeights =
      _mm512_maskz_broadcast_i32x4(kAll, _mm256_castsi256_si128(coefficients<Order>(77, 150, 29)));
  const __m512i lumaBias = _mm512_set1_epi32(-32640);
#pragma GCC unroll 8
  for (int y = 0; y < 16; y += 2) {
    __m512i q[4];
    loadPixels(pixels + y * stride, stride, q);
    const __m512i values =
        _mm512_packs_epi32(weigh4(q[0], q[1], lumaWeights, lumaBias, 8), weigh4(q[2], q[3], lumaWeights, lumaBias, 8));
    // Left quadrant's two rows, then the right one's.
    const __m512i rows = _mm512_maskz_shuffle_i64x2(0xFF, values, values, _MM_SHUFFLE(3, 1, 2, 0));
    std::int16_t* luma = blocks + (y / 8) * 128 + (y % 8) * 8;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(luma), half<0>(rows));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(luma + 64), half<1>(rows));
    __m256i cells[4];
    for (int i = 0; i < 4; ++i) cells[i] = _mm256_add_epi16(half<0>(q[i]), half<1>(q[i]));
    storeChromaRow<Order>(cells, blocks + 256 + (y / 2) * 8);
  }
}

}  // namespace

AVX512_FUNCTION void convertRgbBlock411Avx512(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks) {
  convertMcu420<RgbOrder>(pixels, stride, blocks);
}
AVX512_FUNCTION void convertBgrBlock411Avx512(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks) {
  convertMcu420<BgrOrder>(pixels, stride, blocks);
}

#else  // no SSE2: the AVX2 forms (the portable ones there) define the results

void convertRgbBlock411Avx512(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks) {
  convertRgbBlock411Avx2(pixels, stride, blocks);
}
void convertBgrBlock411Avx512(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks) {
  convertBgrBlock411Avx2(pixels, stride, blocks);
}

#endif
