// AVX2 forms of the 4:2:0 colour kernels of three-byte pixels, for
// processors that have them: the SSE2 forms' lane arithmetic with the left
// and right quadrants of the MCU side by side, one in each 128-bit half, so
// every in-half step is the SSE2 one and the results are the same bits.
#include "jpeglib/simd/simd_kernels.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include "common/kernel_target.h"
#include "jpeglib/encode/jpeg_pixel_order.h"

namespace {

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

// Half (eight rows) of a 16 x 16 MCU: luma blocks `luma` and `luma + 64`,
// four chroma rows from `cb` (Cr 64 samples after it).
template <typename Order>
AVX2_INLINE void convertHalf(const std::uint8_t* source, std::ptrdiff_t stride, std::int16_t* luma, std::int16_t* cb) {
  const __m256i lumaWeights = coefficients<Order>(77, 150, 29);
  const __m256i cbWeights = coefficients<Order>(-43, -85, 128);
  const __m256i crWeights = coefficients<Order>(128, -107, -21);
  const __m256i lumaBias = _mm256_set1_epi32(-32640);
  const __m256i chromaBias = _mm256_set1_epi32(128 << 2);
#pragma GCC unroll 4
  for (int y = 0; y < 8; y += 2) {
    __m256i cells[4];
#pragma GCC unroll 2
    for (int j = 0; j < 2; ++j) {
      __m256i q[4];
      loadPixels(source + (y + j) * stride, q);
      const __m256i values = _mm256_packs_epi32(weigh4(q[0], q[1], lumaWeights, lumaBias, 8),
                                                weigh4(q[2], q[3], lumaWeights, lumaBias, 8));
      _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(luma + 64 + (y + j) * 8),
                           reinterpret_cast<__m128i*>(luma + (y + j) * 8), values);
      for (int i = 0; i < 4; ++i) cells[i] = j == 0 ? q[i] : _mm256_add_epi16(cells[i], q[i]);
    }
    // Pixel pairs summed: two cells a register again.
    const __m256i c01 =
        _mm256_add_epi16(_mm256_unpacklo_epi64(cells[0], cells[1]), _mm256_unpackhi_epi64(cells[0], cells[1]));
    const __m256i c23 =
        _mm256_add_epi16(_mm256_unpacklo_epi64(cells[2], cells[3]), _mm256_unpackhi_epi64(cells[2], cells[3]));
    const __m256i cbValues = weigh4(c01, c23, cbWeights, chromaBias, 10);
    const __m256i crValues = weigh4(c01, c23, crWeights, chromaBias, 10);
    // Four cells of the left half, then four of the right: one chroma row.
    const __m256i rows = _mm256_permute4x64_epi64(_mm256_packs_epi32(cbValues, crValues), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + (y / 2) * 8), _mm256_castsi256_si128(rows));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + 64 + (y / 2) * 8), _mm256_extracti128_si256(rows, 1));
  }
}

template <typename Order>
AVX2_INLINE void convertMcu420(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks) {
  convertHalf<Order>(pixels, stride, blocks, blocks + 256);
  convertHalf<Order>(pixels + 8 * stride, stride, blocks + 128, blocks + 256 + 32);
}

}  // namespace

AVX2_FUNCTION void convertRgbBlock411Avx2(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks) {
  convertMcu420<RgbOrder>(pixels, stride, blocks);
}
AVX2_FUNCTION void convertBgrBlock411Avx2(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks) {
  convertMcu420<BgrOrder>(pixels, stride, blocks);
}

#else  // no SSE2: the portable forms define the results

void convertRgbBlock411Avx2(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks) {
  convertRgbBlock411Simd(pixels, stride, blocks);
}
void convertBgrBlock411Avx2(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks) {
  convertBgrBlock411Simd(pixels, stride, blocks);
}

#endif
