// AVX-512 forms of the block Huffman coders, for processors that have them:
// two word permutes put the whole block in zigzag order and a test of each
// register gives the mask of non-zero positions that drives the walk
// (huffman_block_walk.h). A block that might not fit in the room left goes to
// the SSE2 form, which owns the room rule.
#include "jpeglib/simd/simd_kernels.h"

#include "common/kernel_target.h"
#include "jpeglib/simd/huffman_block_walk.h"

#if defined(__SSE2__)

#include "common/zigzag_avx512.h"

namespace {

using namespace huffman_walk;

AVX512_INLINE ZigzagBlock scanZigzag(const std::int16_t block[64], std::int16_t predictor) {
  ZigzagBlock scan;
  ZigzagHalves zigzag = ZigzagOrderAvx512(block);
  zigzag.early = _mm512_mask_set1_epi16(zigzag.early, 1, static_cast<std::int16_t>(block[0] - predictor));
  const __m512i values[2] = {zigzag.early, zigzag.late};
  for (int half = 0; half < 2; ++half) {
    const __m512i v = values[half];
    _mm512_store_si512(scan.valueBits + half * 32, _mm512_add_epi16(v, _mm512_srai_epi16(v, 15)));
    _mm512_store_si512(scan.magnitude + half * 32, _mm512_abs_epi16(v));
  }
  scan.nonZero = NonZeroZigzagAvx512(zigzag);
  return scan;
}

}  // namespace

#endif

HUFFMAN_WALK_CODERS(AVX512_FUNCTION, encodeBlockHuffmanAvx512, encodeBlockSseAvx512)
