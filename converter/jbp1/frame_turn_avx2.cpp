// The quarter turn in AVX2 registers, eight by eight pixels at a time: each
// pixel widened to a 32-bit lane, the lanes transposed, narrowed again.
#include "converter/jbp1/frame_turn.h"

#include "converter/jbp1/bmp_pixels_avx2.h"

namespace reelpack {

#if defined(__SSE2__)
AVX2_FUNCTION void TurnBandAvx2(const std::uint8_t* rightmost, std::ptrdiff_t rowStep, std::uint8_t* const out[8],
                                int rows) {
  for (int j = 0; j < rows; j += 8) {
    __m256i r[8];
    for (int i = 0; i < 8; ++i) {
      r[i] = WidenPixels(rightmost + (j + i) * rowStep - 21);
    }
    __m256i t[8];
    for (int i = 0; i < 8; i += 2) {
      t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
      t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    __m256i u[8];
    for (int i = 0; i < 8; i += 4) {
      u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
      u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
      u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
      u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    // Lane c of every source row: the source column c of the eight, which
    // is turned row 7 - c.
    for (int c = 0; c < 4; ++c) {
      StorePixels(out[7 - c] + 3 * j, _mm256_permute2x128_si256(u[c], u[c + 4], 0x20));
      StorePixels(out[3 - c] + 3 * j, _mm256_permute2x128_si256(u[c], u[c + 4], 0x31));
    }
  }
}
#endif

}  // namespace reelpack
