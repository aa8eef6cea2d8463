// AVX2 forms of the SIMD forward DCTs and quantisers, for processors that
// have them: the SSE2 forms' lane arithmetic (fdct_quantize_lanes.h) with
// the same row of two consecutive blocks in one register, one block in each
// 128-bit half, and quantisation sixteen coefficients a step.
#include "jpeglib/simd/simd_kernels.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include <cstdint>

#include "common/kernel_target.h"
#include "jpeglib/simd/fdct_constants.h"

#define FDCT_LANES_INLINE AVX2_INLINE
#include "jpeglib/simd/fdct_quantize_lanes.h"

namespace {

using namespace fdct_quantize_lanes;

// Row r of block 0 in the low half, of block 1 (64 values on) in the high.
struct Ymm {
  using Reg = __m256i;
  static constexpr int kLanes = 16;
  FDCT_QUANTIZE_LANE_OPERATIONS(_mm256, si256)
  AVX2_INLINE static Reg loadRows(const std::int16_t* blocks, int r) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(blocks + 64 + r * 8),
                               reinterpret_cast<const __m128i*>(blocks + r * 8));
  }
  AVX2_INLINE static void storeRows(std::int16_t* blocks, int r, Reg v) {
    _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(blocks + 64 + r * 8), reinterpret_cast<__m128i*>(blocks + r * 8),
                         v);
  }
  AVX2_INLINE static Reg repeated(const std::int16_t* lanes) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes)));
  }
};

}  // namespace

AVX2_FUNCTION void fdctPairMmxAvx2(std::int16_t blocks[128]) { tangentDct<Ymm, false>(blocks); }
AVX2_FUNCTION void fdctPairSse2Avx2(std::int16_t blocks[128]) { tangentDct<Ymm, true>(blocks); }
AVX2_FUNCTION void fdctAanPairAvx2(std::int16_t blocks[128]) { aanDct<Ymm>(blocks); }

AVX2_FUNCTION void quantizeBlockMmxAvx2(std::int16_t block[64], const std::uint16_t reciprocals[64]) {
  quantizeTangent<Ymm>(block, reciprocals);
}
AVX2_FUNCTION void quantizeBlockSimdAvx2(std::int16_t block[64], const std::uint16_t reciprocals[64]) {
  quantizeAan<Ymm>(block, reciprocals);
}

#else  // no SSE2: the portable forms define the results (the table never picks these here)

void fdctPairMmxAvx2(std::int16_t blocks[128]) {
  simd_portable::fdctBlockMmx(blocks);
  simd_portable::fdctBlockMmx(blocks + 64);
}
void fdctPairSse2Avx2(std::int16_t blocks[128]) {
  simd_portable::fdctBlockSse2(blocks);
  simd_portable::fdctBlockSse2(blocks + 64);
}
void fdctAanPairAvx2(std::int16_t blocks[128]) {
  simd_portable::fdctAanBlockMmx(blocks);
  simd_portable::fdctAanBlockMmx(blocks + 64);
}
void quantizeBlockMmxAvx2(std::int16_t b[64], const std::uint16_t r[64]) { simd_portable::quantizeBlockMmx(b, r); }
void quantizeBlockSimdAvx2(std::int16_t b[64], const std::uint16_t r[64]) { simd_portable::quantizeBlockSimd(b, r); }

#endif
