// AVX2 forms of the 4:2:0 colour kernels of three-byte pixels, for
// processors that have them: the SSE2 forms' lane arithmetic with the left
// and right quadrants of the MCU side by side, one in each 128-bit half, so
// every in-half step is the SSE2 one and the results are the same bits.
#include "jpeglib/simd/simd_kernels.h"

#if defined(__SSE2__)

#include "common/kernel_target.h"
#include "jpeglib/encode/jpeg_pixel_order.h"
#include "jpeglib/simd/colour_420_avx2.h"

namespace {

using namespace colour_420_avx2;

// Half (eight rows) of a 16 x 16 MCU: luma blocks `luma` and `luma + 64`,
// four chroma rows from `cb` (Cr 64 samples after it).
template <typename Order>
AVX2_INLINE void convertHalf(const std::uint8_t* source, std::ptrdiff_t stride, std::int16_t* luma, std::int16_t* cb) {
  const __m256i lumaWeights = coefficients<Order>(77, 150, 29);
  const __m256i lumaBias = _mm256_set1_epi32(-32640);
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
    storeChromaRow<Order>(cells, cb + (y / 2) * 8);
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
