// The walk shared by the AVX2 and AVX-512 block Huffman coders: a block in
// zigzag order (each form fills it with its own shuffles) is coded symbol by
// symbol into the stream's accumulator, one append per symbol, by the list
// coder's rule (WordWriter) or the class-5 rule (GroupWriter), ending each
// block in the state its rule gives. Stores are plain and taken only when
// bytes go out; the caller has made the room (kBlockRoom) or handed the
// block to the SSE2 form, which owns the room rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/kernel_target.h"
#include "jpeglib/simd/huffman_bits.h"

#if defined(__SSE2__)

namespace huffman_walk {

// Bytes one block can take: every symbol with its value bits (32 bits at
// most) for the DC, 63 coefficients and a few runs of sixteen zeros, each
// byte stuffed, and the held bits; with room to spare.
constexpr std::ptrdiff_t kBlockRoom = 1024;

// A block in zigzag order, the DC position holding the DC difference.
struct ZigzagBlock {
  alignas(64) std::int16_t valueBits[64];   // v, or v - 1 when negative
  alignas(64) std::uint16_t magnitude[64];  // |v|
  std::uint64_t nonZero;                    // bit k: zigzag position k is not zero
};

// Whether any byte of the value is 0xFF.
template <typename Word>
AVX2_INLINE bool hasFFByte(Word word) {
  constexpr Word kOnes = ~Word{0} / 0xFF;  // 0x01 in every byte
  const Word inverted = ~word;
  return ((inverted - kOnes) & ~inverted & (kOnes << 7)) != 0;
}

// The word's bytes from the top, each 0xFF followed by 0x00; the cursor
// after them.
template <typename Word>
[[gnu::noinline]] std::uint8_t* storeStuffed(Word word, std::uint8_t* cursor) {
  for (int shift = 8 * static_cast<int>(sizeof(Word)) - 8; shift >= 0; shift -= 8) {
    const auto byte = static_cast<std::uint8_t>(word >> shift);
    *cursor++ = byte;
    if (byte == 0xFF) *cursor++ = 0x00;
  }
  return cursor;
}

// The stream's bit state in registers while a block is coded; stored back
// by finish().
struct WriterState {
  std::uint64_t accumulator;
  int held;
  std::uint8_t* cursor;
  JpegOutputStream& out;

  // Stores the top 32 held bits, byte-stuffed by `stuffed` when one of
  // their bytes is 0xFF.
  template <typename Stuffed>
  AVX2_INLINE void storeWord(Stuffed stuffed) {
    const auto word = static_cast<std::uint32_t>(accumulator >> 32);
    if (hasFFByte(word)) [[unlikely]] {
      stuffed();
      return;
    }
    const std::uint32_t bytes = __builtin_bswap32(word);
    std::memcpy(cursor, &bytes, sizeof bytes);
    cursor += sizeof bytes;
    accumulator <<= 32;
    held -= 32;
  }

  AVX2_INLINE void storeBack() {
    out.bytesWritten += static_cast<std::size_t>(cursor - out.cursor);
    out.cursor = cursor;
    out.accumulator = accumulator;
    out.bitsHeld = held;
  }
};

// The list coder's writer. Its stream state (held bits left-aligned, a word
// stored whenever more than 32 are held) depends only on how many bits went
// in, so inside a block the bits go out eight bytes at a time, as the
// accumulator fills, and finish() stores the word that rule would have
// stored. The room has been made.
struct WordWriter : WriterState {
  AVX2_INLINE void put(std::uint32_t bits, int length) {
    const int spill = held + length - 64;
    if (spill <= 0) {
      accumulator |= static_cast<std::uint64_t>(bits) << -spill;
      held += length;
      return;
    }
    const std::uint64_t full = accumulator | static_cast<std::uint64_t>(bits) >> spill;
    if (hasFFByte(full)) [[unlikely]] {
      cursor = storeStuffed(full, cursor);
    } else {
      const std::uint64_t bytes = __builtin_bswap64(full);
      std::memcpy(cursor, &bytes, sizeof bytes);
      cursor += sizeof bytes;
    }
    accumulator = static_cast<std::uint64_t>(bits) << (64 - spill);
    held = spill;
  }

  AVX2_INLINE void finish() {
    if (held > 32) {
      storeWord([this] {
        cursor = storeStuffed(static_cast<std::uint32_t>(accumulator >> 32), cursor);
        accumulator <<= 32;
        held -= 32;
      });
    }
    storeBack();
  }
};

// The class-5 writer (up to 64 bits held; four output bytes stored at a
// time when the next bits do not fit), with the room made beforehand. A
// group with a 0xFF byte goes to the SSE2 form's store.
struct GroupWriter : WriterState {
  AVX2_INLINE void put(std::uint32_t value, int length) {
    if (held + length > 64) {
      storeWord([&] {
        while (held + length > 64) storeStuffedGroup();
      });
    }
    accumulator |= static_cast<std::uint64_t>(value) << (64 - held - length);
    held += length;
  }

  AVX2_INLINE void finish() { storeBack(); }

  [[gnu::noinline]] void storeStuffedGroup() {
    out.bytesWritten += static_cast<std::size_t>(cursor - out.cursor);
    out.cursor = cursor;
    JpegHeldBits bits{accumulator, held};
    storeGroupSse(bits, out);
    cursor = out.cursor;
    accumulator = bits.accumulator;
    held = bits.held;
  }
};

// Code of `symbol` with the low `size` bits of `value` below it; false when
// the table has no code for the symbol.
template <typename Writer>
AVX2_INLINE bool putSymbol(Writer& bits, const JpegHuffmanCodes& table, unsigned symbol, std::uint32_t value,
                           int size) {
  const std::uint32_t length = table.length[symbol];
  if (length == 0) return false;
  const std::uint32_t valueMask = (1u << size) - 1;
  bits.put((static_cast<std::uint32_t>(table.code[symbol]) << size) | (value & valueMask),
           static_cast<int>(length) + size);
  return true;
}

AVX2_INLINE int nonZeroCategory(std::uint16_t magnitude) { return 32 - __builtin_clz(magnitude); }
AVX2_INLINE int categoryOf(std::uint16_t magnitude) { return magnitude == 0 ? 0 : nonZeroCategory(magnitude); }

template <typename Writer>
AVX2_INLINE JPEG_STATUS walk(Writer& bits, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,
                             const ZigzagBlock& scan) {
  const int dcSize = categoryOf(scan.magnitude[0]);
  if (!putSymbol(bits, dc, static_cast<unsigned>(dcSize), static_cast<std::uint16_t>(scan.valueBits[0]), dcSize)) {
    return JPEG_BAD_HUFFMAN_TABLE;
  }
  int previous = 0;
  for (std::uint64_t mask = scan.nonZero & ~1ull; mask != 0; mask &= mask - 1) {
    const int k = __builtin_ctzll(mask);
    int run = k - previous - 1;
    for (; run > 15; run -= 16) {
      if (!putSymbol(bits, ac, 0xF0, 0, 0)) return JPEG_BAD_HUFFMAN_TABLE;
    }
    const int size = nonZeroCategory(scan.magnitude[k]);
    if (!putSymbol(bits, ac, static_cast<unsigned>(run << 4 | size), static_cast<std::uint16_t>(scan.valueBits[k]),
                   size)) {
      return JPEG_BAD_HUFFMAN_TABLE;
    }
    previous = k;
  }
  if (previous != 63 && !putSymbol(bits, ac, 0x00, 0, 0)) return JPEG_BAD_HUFFMAN_TABLE;
  return JPEG_SUCCESS;
}

// One block by `Writer` from its scan (`scan`, made with the predictor as it
// was), or by `roomChecked` when it might not fit.
template <typename Writer, JPEG_STATUS (*roomChecked)(JpegOutputStream&, const JpegHuffmanCodes&,
                                                      const JpegHuffmanCodes&, std::int16_t&, const std::int16_t*)>
AVX2_INLINE JPEG_STATUS codeBlock(const ZigzagBlock& scan, JpegOutputStream& out, const JpegHuffmanCodes& dc,
                                  const JpegHuffmanCodes& ac, std::int16_t& predictor, const std::int16_t block[64]) {
  if (out.end - out.cursor < kBlockRoom) return roomChecked(out, dc, ac, predictor, block);
  predictor = block[0];
  Writer writer{{out.accumulator, out.bitsHeld, out.cursor, out}};
  const JPEG_STATUS status = walk(writer, dc, ac, scan);
  writer.finish();
  return status;
}

}  // namespace huffman_walk

// The block in zigzag order, by the form's own `scanZigzag`.
#define HUFFMAN_WALK_SCAN(block, predictor) scanZigzag(block, predictor)

#else  // no SSE2: the room-checked forms (the portable ones there) code every block

namespace huffman_walk {

struct ZigzagBlock {};
struct WordWriter;
struct GroupWriter;

template <typename Writer, JPEG_STATUS (*roomChecked)(JpegOutputStream&, const JpegHuffmanCodes&,
                                                      const JpegHuffmanCodes&, std::int16_t&, const std::int16_t*)>
JPEG_STATUS codeBlock(const ZigzagBlock&, JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,
                      std::int16_t& predictor, const std::int16_t block[64]) {
  return roomChecked(out, dc, ac, predictor, block);
}

}  // namespace huffman_walk

#define HUFFMAN_WALK_SCAN(block, predictor) \
  huffman_walk::ZigzagBlock {}

#endif

// Defines a form's list coder and class-5 coder, each function marked
// `function` (kernel_target.h).
#define HUFFMAN_WALK_CODERS(function, listCoder, heldCoder)                                                        \
  function JPEG_STATUS listCoder(JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,    \
                                 std::int16_t& predictor, const std::int16_t block[64]) {                          \
    return huffman_walk::codeBlock<huffman_walk::WordWriter, encodeBlockHuffmanMmx>(                               \
        HUFFMAN_WALK_SCAN(block, predictor), out, dc, ac, predictor, block);                                       \
  }                                                                                                                \
  function JPEG_STATUS heldCoder(JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,    \
                                 std::int16_t& predictor, const std::int16_t block[64]) {                          \
    return huffman_walk::codeBlock<huffman_walk::GroupWriter, encodeBlockSse>(HUFFMAN_WALK_SCAN(block, predictor), \
                                                                              out, dc, ac, predictor, block);      \
  }
