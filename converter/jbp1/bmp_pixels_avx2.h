// 24-bit pixels in AVX2 registers: eight pixels widened to one 32-bit lane
// each (the top byte zero) and narrowed back, for the frame kernels that move
// or add whole pixels.
#pragma once

#include <cstdint>

#include "common/kernel_target.h"

#if defined(__SSE2__)
#include <immintrin.h>

namespace reelpack {

// The eight pixels from `first`, read with the 8 bytes before it, which
// must be readable (a row's header or the row before).
AVX2_INLINE __m256i WidenPixels(const std::uint8_t* first) {
  const __m256i loaded = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first - 8));
  const __m256i halves = _mm256_permutevar8x32_epi32(loaded, _mm256_setr_epi32(2, 3, 4, 0, 5, 6, 7, 0));
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm256_shuffle_epi8(halves, spread);
}

// The pixels of eight lanes as 24 bytes at `out`.
AVX2_INLINE void StorePixels(std::uint8_t* out, __m256i lanes) {
  const __m256i gather = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i packed =
      _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lanes, gather), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
}

}  // namespace reelpack
#endif
