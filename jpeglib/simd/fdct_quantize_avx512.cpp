// AVX-512 forms of the SIMD forward DCTs and quantisers, for processors that
// have them: the SSE2 forms' lane arithmetic (fdct_quantize_lanes.h) with the
// same row of four consecutive blocks in one register, one block in each
// 128-bit quarter, and quantisation thirty-two coefficients a step.
#include "jpeglib/simd/simd_kernels.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include <cstdint>

#include "common/kernel_target.h"
#include "jpeglib/simd/fdct_constants.h"

#define FDCT_LANES_INLINE AVX512_INLINE
#include "jpeglib/simd/fdct_quantize_lanes.h"

namespace {

using namespace fdct_quantize_lanes;

struct ZmmLanes {
  using Reg = __m512i;
  FDCT_QUANTIZE_LANE_OPERATIONS(_mm512, si512)
};

// Row r of block q (64 q values on) in quarter q. GCC 12's plain forms of
// the operations below start from an undefined register it then warns
// about; their zero-masked forms with every lane selected are the same
// instructions.
struct Zmm : ZmmLanes {
  static constexpr int kLanes = 32;
  static constexpr __mmask16 kAll = 0xFFFF;
  AVX512_INLINE static Reg sra32(Reg a, int bits) { return _mm512_maskz_srai_epi32(kAll, a, bits); }
  AVX512_INLINE static Reg unpackLo32(Reg a, Reg b) { return _mm512_maskz_unpacklo_epi32(kAll, a, b); }
  AVX512_INLINE static Reg unpackHi32(Reg a, Reg b) { return _mm512_maskz_unpackhi_epi32(kAll, a, b); }
  AVX512_INLINE static Reg unpackLo64(Reg a, Reg b) { return _mm512_maskz_unpacklo_epi64(0xFF, a, b); }
  AVX512_INLINE static Reg unpackHi64(Reg a, Reg b) { return _mm512_maskz_unpackhi_epi64(0xFF, a, b); }
  AVX512_INLINE static __m128i row(const std::int16_t* blocks, int q, int r) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + q * 64 + r * 8));
  }
  AVX512_INLINE static Reg loadRows(const std::int16_t* blocks, int r) {
    Reg v = _mm512_castsi128_si512(row(blocks, 0, r));
    v = _mm512_inserti32x4(v, row(blocks, 1, r), 1);
    v = _mm512_inserti32x4(v, row(blocks, 2, r), 2);
    return _mm512_inserti32x4(v, row(blocks, 3, r), 3);
  }
  template <int Q>
  AVX512_INLINE static void storeRow(std::int16_t* blocks, int r, Reg v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(blocks + Q * 64 + r * 8), _mm512_maskz_extracti32x4_epi32(0xF, v, Q));
  }
  AVX512_INLINE static void storeRows(std::int16_t* blocks, int r, Reg v) {
    storeRow<0>(blocks, r, v);
    storeRow<1>(blocks, r, v);
    storeRow<2>(blocks, r, v);
    storeRow<3>(blocks, r, v);
  }
  AVX512_INLINE static Reg repeated(const std::int16_t* lanes) {
    return _mm512_maskz_broadcast_i32x4(kAll, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes)));
  }
};

}  // namespace

AVX512_FUNCTION void fdctQuadMmxAvx512(std::int16_t blocks[256]) { tangentDct<Zmm, false>(blocks); }
AVX512_FUNCTION void fdctQuadSse2Avx512(std::int16_t blocks[256]) { tangentDct<Zmm, true>(blocks); }
AVX512_FUNCTION void fdctAanQuadAvx512(std::int16_t blocks[256]) { aanDct<Zmm>(blocks); }

AVX512_FUNCTION void quantizeBlockMmxAvx512(std::int16_t block[64], const std::uint16_t reciprocals[64]) {
  quantizeTangent<Zmm>(block, reciprocals);
}
AVX512_FUNCTION void quantizeBlockSimdAvx512(std::int16_t block[64], const std::uint16_t reciprocals[64]) {
  quantizeAan<Zmm>(block, reciprocals);
}

#else  // no SSE2: the AVX2 forms (the portable ones there) define the results

void fdctQuadMmxAvx512(std::int16_t blocks[256]) {
  fdctPairMmxAvx2(blocks);
  fdctPairMmxAvx2(blocks + 128);
}
void fdctQuadSse2Avx512(std::int16_t blocks[256]) {
  fdctPairSse2Avx2(blocks);
  fdctPairSse2Avx2(blocks + 128);
}
void fdctAanQuadAvx512(std::int16_t blocks[256]) {
  fdctAanPairAvx2(blocks);
  fdctAanPairAvx2(blocks + 128);
}
void quantizeBlockMmxAvx512(std::int16_t b[64], const std::uint16_t r[64]) { quantizeBlockMmxAvx2(b, r); }
void quantizeBlockSimdAvx512(std::int16_t b[64], const std::uint16_t r[64]) { quantizeBlockSimdAvx2(b, r); }

#endif
