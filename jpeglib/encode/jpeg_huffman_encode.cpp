/*
 * Huffman-codes one 8x8 block of quantised coefficients. The DC term is coded as a difference
 * against a running predictor, and AC terms as run/size symbols in zigzag order, with ZRL for each
 * 16 zeros and EOB for trailing zeros. One template drives two sinks: one writes bits to the
 * output stream, the other only adds up lengths. Both update the predictor, so counting and
 * writing each need the predictor the real scan would have.
 */
#include <cstdlib>

#include "jpeglib/encode/jpeg_block_kernels.h"

namespace {

// Returns the magnitude category, the number of bits the value needs; for example 5 gives 3 and 0
// gives 0.
inline int bitCount(unsigned magnitude) { return magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude); }

struct BytewiseSink {
  JpegOutputStream& out;
  JPEG_STATUS put(std::uint32_t bits, int length) { return putBits(out, bits, length); }
};

// Counts the bits a block would take without storing them.
struct BitCountSink {
  std::uint64_t& bits;
  JPEG_STATUS put(std::uint32_t, int length) {
    bits += static_cast<std::uint64_t>(length);
    return JPEG_SUCCESS;
  }
};

// Emits a symbol's code followed by `size` value bits in one call.
template <typename Sink>
JPEG_STATUS emit(Sink& sink, const JpegHuffmanCodes& table, int symbol, int value, int size) {
  // A zero length marks a symbol with no code.
  const std::uint32_t length = table.length[symbol];
  // A symbol the table cannot code would silently corrupt the stream.
  if (length == 0) return JPEG_BAD_HUFFMAN_TABLE;
  // Negative values send the low bits of value - 1. Example: -5 with size 3 sends 010, and 5 sends
  // 101.
  const std::uint32_t bits = value < 0 ? static_cast<std::uint32_t>(value - 1) : static_cast<std::uint32_t>(value);
  const std::uint32_t valueBits = size == 0 ? 0 : bits & ((1u << size) - 1);
  return sink.put((static_cast<std::uint32_t>(table.code[symbol]) << size) | valueBits,
                  static_cast<int>(length) + size);
}

template <typename Sink>
JPEG_STATUS encodeBlock(Sink& sink, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac, std::int16_t& predictor,
                        const std::int16_t block[64]) {
  // Example: DC 50 with predictor 45 gives diff 5, category 3. The predictor then becomes 50
  // whatever the outcome.
  const int diff = block[0] - predictor;
  predictor = block[0];
  const int dcSize = bitCount(static_cast<unsigned>(std::abs(diff)));
  if (JPEG_STATUS status = emit(sink, dc, dcSize, diff, dcSize)) return status;

  int run = 0;
  for (int k = 1; k < 64; ++k) {
    const int value = block[kZigzagToNatural[k]];
    if (value == 0) {
      ++run;
      continue;
    }
    // Each full 16 zeros before a nonzero value costs one ZRL. A run of 20 sends one ZRL, then
    // symbol (4 << 4) | size.
    for (; run >= 16; run -= 16) {
      if (JPEG_STATUS status = emit(sink, ac, 0xF0, 0, 0)) return status;
    }
    const int size = bitCount(static_cast<unsigned>(std::abs(value)));
    if (JPEG_STATUS status = emit(sink, ac, (run << 4) | size, value, size)) return status;
    run = 0;
  }
  // EOB is sent only when zeros trail the last nonzero coefficient.
  if (run > 0) return emit(sink, ac, 0x00, 0, 0);
  return JPEG_SUCCESS;
}

}  // namespace

JPEG_STATUS encodeBlockHuffman(JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,
                               std::int16_t& predictor, const std::int16_t block[64]) {
  BytewiseSink sink{out};
  return encodeBlock(sink, dc, ac, predictor, block);
}

JPEG_STATUS countBlockHuffmanBits(const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac, std::int16_t& predictor,
                                  const std::int16_t block[64], std::uint64_t& bits) {
  // Lengths are added to the caller's total, which is never reset here.
  BitCountSink sink{bits};
  return encodeBlock(sink, dc, ac, predictor, block);
}
