// AVX2 forms of the block Huffman coders, for processors that have them.
// Byte shuffles put the block in zigzag order two rows a register and a mask
// of the non-zero positions drives the walk (huffman_block_walk.h). A block
// that might not fit in the room left goes to the SSE2 form, which owns the
// room rule.
#include "jpeglib/simd/simd_kernels.h"

#include "common/kernel_target.h"
#include "jpeglib/simd/huffman_block_walk.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include "common/zigzag.h"

namespace {

using namespace huffman_walk;

// pshufb masks: for zigzag rows 2p and 2p + 1 (one per 128-bit half), the
// bytes each takes from natural row r; 0x80 where the byte comes from
// another row.
struct ZigzagMasks {
  alignas(32) std::uint8_t bytes[4][8][32];
};

ZigzagMasks makeZigzagMasks() {
  ZigzagMasks masks{};
  for (int pair = 0; pair < 4; ++pair) {
    for (int row = 0; row < 8; ++row) {
      for (int b = 0; b < 32; ++b) {
        const int natural = kZigzagToNatural[pair * 16 + b / 2];
        masks.bytes[pair][row][b] =
            natural / 8 == row ? static_cast<std::uint8_t>((natural % 8) * 2 + b % 2) : std::uint8_t{0x80};
      }
    }
  }
  return masks;
}

const ZigzagMasks kZigzagMasks = makeZigzagMasks();

// The natural rows that hold the coefficients of each pair of zigzag rows;
// the masks of the others are all 0x80.
constexpr int kFirstRow[4] = {0, 0, 1, 3};
constexpr int kLastRow[4] = {4, 6, 7, 7};

AVX2_INLINE std::uint32_t zeroBits(__m256i first, __m256i second) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i packed = _mm256_packs_epi16(_mm256_cmpeq_epi16(first, zero), _mm256_cmpeq_epi16(second, zero));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_permute4x64_epi64(packed, 0xD8)));
}

AVX2_INLINE ZigzagBlock scanZigzag(const std::int16_t block[64], std::int16_t predictor) {
  ZigzagBlock scan;
  __m256i rows[8];
  for (int r = 0; r < 8; ++r) {
    rows[r] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + r * 8)));
  }
  __m256i values[4];
#pragma GCC unroll 4
  for (int pair = 0; pair < 4; ++pair) {
    __m256i gathered = _mm256_setzero_si256();
#pragma GCC unroll 8
    for (int r = kFirstRow[pair]; r <= kLastRow[pair]; ++r) {
      const __m256i mask = _mm256_load_si256(reinterpret_cast<const __m256i*>(kZigzagMasks.bytes[pair][r]));
      gathered = _mm256_or_si256(gathered, _mm256_shuffle_epi8(rows[r], mask));
    }
    values[pair] = gathered;
  }
  values[0] = _mm256_insert_epi16(values[0], static_cast<std::int16_t>(block[0] - predictor), 0);
  for (int pair = 0; pair < 4; ++pair) {
    const __m256i v = values[pair];
    _mm256_store_si256(reinterpret_cast<__m256i*>(scan.valueBits + pair * 16),
                       _mm256_add_epi16(v, _mm256_srai_epi16(v, 15)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(scan.magnitude + pair * 16), _mm256_abs_epi16(v));
  }
  const std::uint64_t zeros =
      zeroBits(values[0], values[1]) | static_cast<std::uint64_t>(zeroBits(values[2], values[3])) << 32;
  scan.nonZero = ~zeros;
  return scan;
}

}  // namespace

#endif

HUFFMAN_WALK_CODERS(AVX2_FUNCTION, encodeBlockHuffmanAvx2, encodeBlockSseAvx2)
