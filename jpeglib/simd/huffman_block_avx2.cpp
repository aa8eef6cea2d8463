// AVX2 forms of the block Huffman coders, for processors that have them.
// Byte shuffles put the block in zigzag order two rows a register, a mask of
// the non-zero positions drives the walk, and the bits go into the stream's
// accumulator inline, one append per symbol: the class-5 coder by its own
// writer rule, the list coder eight bytes at a time, ending each block in the
// state its rule gives. Stores are plain and taken only when bytes go out. A
// block that might not fit in the room left goes to the SSE2 form, which owns
// the room rule.
#include "jpeglib/simd/simd_kernels.h"

#include "common/kernel_target.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include <cstring>

#include "common/zigzag.h"
#include "jpeglib/simd/huffman_bits.h"

namespace {

// Bytes one block can take: every symbol with its value bits (32 bits at
// most) for the DC, 63 coefficients and a few runs of sixteen zeros, each
// byte stuffed, and the held bits; with room to spare.
constexpr std::ptrdiff_t kBlockRoom = 1024;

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

struct ZigzagBlock {
  alignas(32) std::int16_t valueBits[64];   // v, or v - 1 when negative
  alignas(32) std::uint16_t magnitude[64];  // |v|
  std::uint64_t nonZero;                    // bit k: zigzag position k is not zero
};

AVX2_INLINE std::uint32_t zeroBits(__m256i first, __m256i second) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i packed = _mm256_packs_epi16(_mm256_cmpeq_epi16(first, zero), _mm256_cmpeq_epi16(second, zero));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_permute4x64_epi64(packed, 0xD8)));
}

AVX2_INLINE void scanZigzag(const std::int16_t block[64], int dcDifference, ZigzagBlock& scan) {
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
  values[0] = _mm256_insert_epi16(values[0], static_cast<std::int16_t>(dcDifference), 0);
  for (int pair = 0; pair < 4; ++pair) {
    const __m256i v = values[pair];
    _mm256_store_si256(reinterpret_cast<__m256i*>(scan.valueBits + pair * 16),
                       _mm256_add_epi16(v, _mm256_srai_epi16(v, 15)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(scan.magnitude + pair * 16), _mm256_abs_epi16(v));
  }
  const std::uint64_t zeros =
      zeroBits(values[0], values[1]) | static_cast<std::uint64_t>(zeroBits(values[2], values[3])) << 32;
  scan.nonZero = ~zeros;
}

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

// One block by `Writer`, or by `roomChecked` when it might not fit.
template <typename Writer, JPEG_STATUS (*roomChecked)(JpegOutputStream&, const JpegHuffmanCodes&,
                                                      const JpegHuffmanCodes&, std::int16_t&, const std::int16_t*)>
AVX2_INLINE JPEG_STATUS codeBlock(JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,
                                  std::int16_t& predictor, const std::int16_t block[64]) {
  if (out.end - out.cursor < kBlockRoom) return roomChecked(out, dc, ac, predictor, block);
  const int diff = block[0] - predictor;
  predictor = block[0];
  ZigzagBlock scan;
  scanZigzag(block, diff, scan);
  Writer writer{{out.accumulator, out.bitsHeld, out.cursor, out}};
  const JPEG_STATUS status = walk(writer, dc, ac, scan);
  writer.finish();
  return status;
}

}  // namespace

#else  // no SSE2: the room-checked forms (the portable ones there) code every block

struct WordWriter;
struct GroupWriter;
template <typename Writer, JPEG_STATUS (*roomChecked)(JpegOutputStream&, const JpegHuffmanCodes&,
                                                      const JpegHuffmanCodes&, std::int16_t&, const std::int16_t*)>
JPEG_STATUS codeBlock(JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,
                      std::int16_t& predictor, const std::int16_t block[64]) {
  return roomChecked(out, dc, ac, predictor, block);
}

#endif

AVX2_FUNCTION JPEG_STATUS encodeBlockHuffmanAvx2(JpegOutputStream& out, const JpegHuffmanCodes& dc,
                                                 const JpegHuffmanCodes& ac, std::int16_t& predictor,
                                                 const std::int16_t block[64]) {
  return codeBlock<WordWriter, encodeBlockHuffmanMmx>(out, dc, ac, predictor, block);
}
AVX2_FUNCTION JPEG_STATUS encodeBlockSseAvx2(JpegOutputStream& out, const JpegHuffmanCodes& dc,
                                             const JpegHuffmanCodes& ac, std::int16_t& predictor,
                                             const std::int16_t block[64]) {
  return codeBlock<GroupWriter, encodeBlockSse>(out, dc, ac, predictor, block);
}
