// A coefficient block in zigzag order in AVX-512 registers, put there by two
// word permutes, and its non-zero positions as one mask: the start of the
// block coders that walk only a block's non-zero positions (the JPEG
// library's Huffman coder and the converter's JBP1 symbols).
#pragma once

#include <cstdint>

#include "common/kernel_target.h"
#include "common/zigzag.h"

#if defined(__SSE2__)
#include <immintrin.h>

// The natural index of each zigzag position, as word permute indices over a
// block's two halves (bit 5 picks the second).
struct ZigzagWordIndices {
  alignas(64) std::uint16_t index[64];
  ZigzagWordIndices() {
    for (int k = 0; k < 64; ++k) index[k] = kZigzagToNatural[k];
  }
};
inline const ZigzagWordIndices kZigzagWordIndices;

// Zigzag positions 0..31 and 32..63.
struct ZigzagHalves {
  __m512i early;
  __m512i late;
};

AVX512_INLINE ZigzagHalves ZigzagOrderAvx512(const std::int16_t block[64]) {
  const __m512i first = _mm512_loadu_si512(block);
  const __m512i second = _mm512_loadu_si512(block + 32);
  return {_mm512_permutex2var_epi16(first, _mm512_load_si512(kZigzagWordIndices.index), second),
          _mm512_permutex2var_epi16(first, _mm512_load_si512(kZigzagWordIndices.index + 32), second)};
}

// Bit k set where zigzag position k holds a value other than 0.
AVX512_INLINE std::uint64_t NonZeroZigzagAvx512(const ZigzagHalves& zigzag) {
  return std::uint64_t{_mm512_test_epi16_mask(zigzag.early, zigzag.early)} |
         std::uint64_t{_mm512_test_epi16_mask(zigzag.late, zigzag.late)} << 32;
}
#endif
