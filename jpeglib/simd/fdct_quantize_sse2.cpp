// SSE2 forms of the SIMD forward DCTs and quantisers (fdct_quantize_lanes.h):
// the rows of a block in eight registers, so a lane-wise butterfly over the
// registers transforms all eight columns at once. Unaligned loads make every
// block address give the same result.
#include "jpeglib/simd/simd_kernels.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "jpeglib/simd/fdct_quantize_lanes.h"

namespace {

using namespace fdct_quantize_lanes;

// One block's row a register.
struct Xmm {
  using Reg = __m128i;
  static constexpr int kLanes = 8;
  static Reg load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void store(void* p, Reg v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  static Reg loadRows(const std::int16_t* block, int r) { return load(block + r * 8); }
  static void storeRows(std::int16_t* block, int r, Reg v) { store(block + r * 8, v); }
  static Reg repeated(const std::int16_t* lanes) { return load(lanes); }
  static Reg splat(std::int16_t value) { return _mm_set1_epi16(value); }
  static Reg splat32(std::int32_t value) { return _mm_set1_epi32(value); }
  static Reg add(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg sub(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  static Reg adds(Reg a, Reg b) { return _mm_adds_epi16(a, b); }
  static Reg subs(Reg a, Reg b) { return _mm_subs_epi16(a, b); }
  static Reg addsU(Reg a, Reg b) { return _mm_adds_epu16(a, b); }
  static Reg subsU(Reg a, Reg b) { return _mm_subs_epu16(a, b); }
  static Reg mulhi(Reg a, Reg b) { return _mm_mulhi_epi16(a, b); }
  static Reg shl(Reg a, int bits) { return _mm_slli_epi16(a, bits); }
  static Reg sra(Reg a, int bits) { return _mm_srai_epi16(a, bits); }
  static Reg srl(Reg a, int bits) { return _mm_srli_epi16(a, bits); }
  static Reg bitOr(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg madd(Reg a, Reg b) { return _mm_madd_epi16(a, b); }
  static Reg add32(Reg a, Reg b) { return _mm_add_epi32(a, b); }
  static Reg sra32(Reg a, int bits) { return _mm_srai_epi32(a, bits); }
  static Reg packs32(Reg a, Reg b) { return _mm_packs_epi32(a, b); }
  static Reg unpackLo16(Reg a, Reg b) { return _mm_unpacklo_epi16(a, b); }
  static Reg unpackHi16(Reg a, Reg b) { return _mm_unpackhi_epi16(a, b); }
  static Reg unpackLo32(Reg a, Reg b) { return _mm_unpacklo_epi32(a, b); }
  static Reg unpackHi32(Reg a, Reg b) { return _mm_unpackhi_epi32(a, b); }
  static Reg unpackLo64(Reg a, Reg b) { return _mm_unpacklo_epi64(a, b); }
  static Reg unpackHi64(Reg a, Reg b) { return _mm_unpackhi_epi64(a, b); }
};

}  // namespace

void fdctBlockMmx(std::int16_t block[64]) { tangentDct<Xmm, false>(block); }
// The SSE member differs from the MMX one only in how it reverses half-rows.
void fdctBlockSse(std::int16_t block[64]) { tangentDct<Xmm, false>(block); }
void fdctBlockSse2(std::int16_t block[64]) { tangentDct<Xmm, true>(block); }
void fdctAanBlockMmx(std::int16_t block[64]) { aanDct<Xmm>(block); }

void quantizeBlockMmx(std::int16_t block[64], const std::uint16_t reciprocals[64]) {
  quantizeTangent<Xmm>(block, reciprocals);
}
void quantizeBlockSse(std::int16_t block[64], const std::uint16_t reciprocals[64]) {
  quantizeTangent<Xmm>(block, reciprocals);
}
void quantizeBlockSse2(std::int16_t block[64], const std::uint16_t reciprocals[64]) {
  quantizeTangent<Xmm>(block, reciprocals);
}
void quantizeBlockSimd(std::int16_t block[64], const std::uint16_t reciprocals[64]) {
  quantizeAan<Xmm>(block, reciprocals);
}

#else  // no SSE2: the portable forms define the results

void fdctBlockMmx(std::int16_t block[64]) { simd_portable::fdctBlockMmx(block); }
void fdctBlockSse(std::int16_t block[64]) { simd_portable::fdctBlockMmx(block); }
void fdctBlockSse2(std::int16_t block[64]) { simd_portable::fdctBlockSse2(block); }
void fdctAanBlockMmx(std::int16_t block[64]) { simd_portable::fdctAanBlockMmx(block); }
void quantizeBlockMmx(std::int16_t b[64], const std::uint16_t r[64]) { simd_portable::quantizeBlockMmx(b, r); }
void quantizeBlockSse(std::int16_t b[64], const std::uint16_t r[64]) { simd_portable::quantizeBlockMmx(b, r); }
void quantizeBlockSse2(std::int16_t b[64], const std::uint16_t r[64]) { simd_portable::quantizeBlockMmx(b, r); }
void quantizeBlockSimd(std::int16_t b[64], const std::uint16_t r[64]) { simd_portable::quantizeBlockSimd(b, r); }

#endif
