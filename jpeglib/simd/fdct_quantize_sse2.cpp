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
  FDCT_QUANTIZE_LANE_OPERATIONS(_mm, si128)
  static Reg loadRows(const std::int16_t* block, int r) { return load(block + r * 8); }
  static void storeRows(std::int16_t* block, int r, Reg v) { store(block + r * 8, v); }
  static Reg repeated(const std::int16_t* lanes) { return load(lanes); }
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
