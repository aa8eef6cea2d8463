// The quarter turn in AVX2 registers, eight by eight pixels at a time: each
// pixel widened to a 32-bit lane, the lanes transposed, narrowed again.
#include "converter/jbp1/frame_turn.h"

#include <cstring>

#include "common/kernel_target.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace reelpack {

#if defined(__SSE2__)
namespace {

// Eight pixels whose 24 bytes are the top of a 32-byte load, one to a lane.
AVX2_INLINE __m256i WidenPixels(__m256i loaded) {
  const __m256i halves = _mm256_permutevar8x32_epi32(loaded, _mm256_setr_epi32(2, 3, 4, 0, 5, 6, 7, 0));
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm256_shuffle_epi8(halves, spread);
}

// The eight pixels of eight lanes as 24 bytes.
AVX2_INLINE void StorePixels(std::uint8_t* out, __m256i lanes) {
  const __m256i gather = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i packed =
      _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lanes, gather), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
}

}  // namespace

AVX2_FUNCTION void TurnBandAvx2(const std::uint8_t* rightmost, std::ptrdiff_t rowStep, std::uint8_t* const out[8],
                                int rows) {
  for (int j = 0; j < rows; j += 8) {
    __m256i r[8];
    for (int i = 0; i < 8; ++i) {
      // The 24 bytes of the eight pixels up to the rightmost, and 8 before.
      const std::uint8_t* at = rightmost + (j + i) * rowStep - 29;
      r[i] = WidenPixels(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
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
