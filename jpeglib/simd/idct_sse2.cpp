// SSE2 forms of the SIMD classes' accurate inverse DCT (the same arithmetic
// for every class, simd/idct_lanes.h) and of the kind-1 dequantiser; the
// block step (dequantise, transform, store bytes) runs in registers.
#include "jpeglib/simd/simd_kernels.h"

#if defined(__SSE2__)

#include "jpeglib/simd/idct_block_sse2.h"

namespace {

using namespace idct_block_sse2;

// Four 32-bit dequantiser entries as their low 16 bits, sign-extended for
// the pack: the low 16 bits of a product need no more.
__m128i lowWords(const std::int32_t* entries) {
  return _mm_srai_epi32(_mm_slli_epi32(sse2_util::load(entries), 16), 16);
}

void inverseInPlace(std::int16_t block[64]) {
  __m128i rows[8];
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) rows[r] = sse2_util::load(block + r * 8);
  inverseBlock(rows);
  const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 8
  for (int r = 0; r < 8; r += 2) {
    // Saturating to bytes and back clamps to 0..255.
    const __m128i bytes = _mm_packus_epi16(rows[r], rows[r + 1]);
    sse2_util::store(block + r * 8, _mm_unpacklo_epi8(bytes, zero));
    sse2_util::store(block + r * 8 + 8, _mm_unpackhi_epi8(bytes, zero));
  }
}

}  // namespace

void dequantizeBlockSse2(std::int16_t block[64], const std::int32_t table[80]) {
  for (int i = 0; i < 64; i += 8) {
    const __m128i factors = _mm_packs_epi32(lowWords(table + i), lowWords(table + i + 4));
    sse2_util::store(block + i, _mm_mullo_epi16(sse2_util::load(block + i), factors));
  }
}

void idctBlockMmx(std::int16_t block[64]) { inverseInPlace(block); }
void idctBlockSse(std::int16_t block[64]) { inverseInPlace(block); }
void idctBlockSse2(std::int16_t block[64]) { inverseInPlace(block); }

void transformBlockSse2(const std::int16_t block[64], const std::int16_t factors[64], std::uint8_t* out,
                        std::ptrdiff_t stride) {
  __m128i rows[8];
  loadDequantised(block, factors, rows);
  inverseBlock(rows);
  storeSampleBytes(rows, out, stride);
}

#else  // no SSE2: the portable forms define the results

void dequantizeBlockSse2(std::int16_t block[64], const std::int32_t table[80]) { dequantizeAccurate(block, table); }
void idctBlockMmx(std::int16_t block[64]) { simd_portable::idctBlockMmx(block); }
void idctBlockSse(std::int16_t block[64]) { simd_portable::idctBlockMmx(block); }
void idctBlockSse2(std::int16_t block[64]) { simd_portable::idctBlockMmx(block); }
void transformBlockSse2(const std::int16_t block[64], const std::int16_t factors[64], std::uint8_t* out,
                        std::ptrdiff_t stride) {
  simd_portable::transformBlockLanes(block, factors, out, stride);
}

#endif
