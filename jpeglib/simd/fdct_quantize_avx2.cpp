// AVX2 forms of the SIMD forward DCTs and quantisers, for processors that
// have them: the SSE2 forms' lane arithmetic (fdct_quantize_lanes.h) with
// the same row of two consecutive blocks in one register, one block in each
// 128-bit half, and quantisation sixteen coefficients a step.
#include "jpeglib/simd/simd_kernels.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include <cstdint>

#include "jpeglib/simd/fdct_constants.h"

#pragma GCC push_options
#pragma GCC target("avx2")

#include "jpeglib/simd/fdct_quantize_lanes.h"

namespace {

using namespace fdct_quantize_lanes;

// Row r of block 0 in the low half, of block 1 (64 values on) in the high.
struct Ymm {
  using Reg = __m256i;
  static constexpr int kLanes = 16;
  static Reg load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void store(void* p, Reg v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  static Reg loadRows(const std::int16_t* blocks, int r) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(blocks + 64 + r * 8),
                               reinterpret_cast<const __m128i*>(blocks + r * 8));
  }
  static void storeRows(std::int16_t* blocks, int r, Reg v) {
    _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(blocks + 64 + r * 8), reinterpret_cast<__m128i*>(blocks + r * 8),
                         v);
  }
  static Reg repeated(const std::int16_t* lanes) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes)));
  }
  static Reg splat(std::int16_t value) { return _mm256_set1_epi16(value); }
  static Reg splat32(std::int32_t value) { return _mm256_set1_epi32(value); }
  static Reg add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg sub(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
  static Reg adds(Reg a, Reg b) { return _mm256_adds_epi16(a, b); }
  static Reg subs(Reg a, Reg b) { return _mm256_subs_epi16(a, b); }
  static Reg addsU(Reg a, Reg b) { return _mm256_adds_epu16(a, b); }
  static Reg subsU(Reg a, Reg b) { return _mm256_subs_epu16(a, b); }
  static Reg mulhi(Reg a, Reg b) { return _mm256_mulhi_epi16(a, b); }
  static Reg shl(Reg a, int bits) { return _mm256_slli_epi16(a, bits); }
  static Reg sra(Reg a, int bits) { return _mm256_srai_epi16(a, bits); }
  static Reg srl(Reg a, int bits) { return _mm256_srli_epi16(a, bits); }
  static Reg bitOr(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg madd(Reg a, Reg b) { return _mm256_madd_epi16(a, b); }
  static Reg add32(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
  static Reg sra32(Reg a, int bits) { return _mm256_srai_epi32(a, bits); }
  static Reg packs32(Reg a, Reg b) { return _mm256_packs_epi32(a, b); }
  static Reg unpackLo16(Reg a, Reg b) { return _mm256_unpacklo_epi16(a, b); }
  static Reg unpackHi16(Reg a, Reg b) { return _mm256_unpackhi_epi16(a, b); }
  static Reg unpackLo32(Reg a, Reg b) { return _mm256_unpacklo_epi32(a, b); }
  static Reg unpackHi32(Reg a, Reg b) { return _mm256_unpackhi_epi32(a, b); }
  static Reg unpackLo64(Reg a, Reg b) { return _mm256_unpacklo_epi64(a, b); }
  static Reg unpackHi64(Reg a, Reg b) { return _mm256_unpackhi_epi64(a, b); }
};

}  // namespace

void fdctPairMmxAvx2(std::int16_t blocks[128]) { tangentDct<Ymm, false>(blocks); }
void fdctPairSse2Avx2(std::int16_t blocks[128]) { tangentDct<Ymm, true>(blocks); }
void fdctAanPairAvx2(std::int16_t blocks[128]) { aanDct<Ymm>(blocks); }

void quantizeBlockMmxAvx2(std::int16_t block[64], const std::uint16_t reciprocals[64]) {
  quantizeTangent<Ymm>(block, reciprocals);
}
void quantizeBlockSimdAvx2(std::int16_t block[64], const std::uint16_t reciprocals[64]) {
  quantizeAan<Ymm>(block, reciprocals);
}

#pragma GCC pop_options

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
