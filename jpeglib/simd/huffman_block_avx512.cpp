// AVX-512 forms of the block Huffman coders, for processors that have them:
// two word permutes put the whole block in zigzag order and a test of each
// register gives the mask of non-zero positions that drives the walk
// (huffman_block_walk.h). A block that might not fit in the room left goes to
// the SSE2 form, which owns the room rule.
#include "jpeglib/simd/simd_kernels.h"

#include "common/kernel_target.h"
#include "jpeglib/simd/huffman_block_walk.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include "common/zigzag.h"

namespace {

using namespace huffman_walk;

// The natural index of each zigzag position, as word permute indices over
// the block's two halves.
struct ZigzagIndices {
  alignas(64) std::uint16_t index[64];
};

ZigzagIndices makeZigzagIndices() {
  ZigzagIndices indices{};
  for (int k = 0; k < 64; ++k) indices.index[k] = kZigzagToNatural[k];
  return indices;
}

const ZigzagIndices kZigzagIndices = makeZigzagIndices();

AVX512_INLINE ZigzagBlock scanZigzag(const std::int16_t block[64], std::int16_t predictor) {
  ZigzagBlock scan;
  const __m512i low = _mm512_loadu_si512(block);
  const __m512i high = _mm512_loadu_si512(block + 32);
  __m512i values[2];
  for (int half = 0; half < 2; ++half) {
    const __m512i indices = _mm512_load_si512(kZigzagIndices.index + half * 32);
    values[half] = _mm512_permutex2var_epi16(low, indices, high);
  }
  values[0] = _mm512_mask_set1_epi16(values[0], 1, static_cast<std::int16_t>(block[0] - predictor));
  for (int half = 0; half < 2; ++half) {
    const __m512i v = values[half];
    _mm512_store_si512(scan.valueBits + half * 32, _mm512_add_epi16(v, _mm512_srai_epi16(v, 15)));
    _mm512_store_si512(scan.magnitude + half * 32, _mm512_abs_epi16(v));
  }
  scan.nonZero = _mm512_test_epi16_mask(values[0], values[0]) |
                 static_cast<std::uint64_t>(_mm512_test_epi16_mask(values[1], values[1])) << 32;
  return scan;
}

}  // namespace

#endif

HUFFMAN_WALK_CODERS(AVX512_FUNCTION, encodeBlockHuffmanAvx512, encodeBlockSseAvx512)
