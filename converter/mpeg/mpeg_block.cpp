/*
 * Decodes the coefficients of MPEG-1 video blocks from the bit reader. Two flat 2048-entry tables
 * are built at start-up from the first and next coefficient tables. Each resolves a short code and
 * its sign bit with one 11-bit peek. Escapes, longer codes and bits that start no code fall back
 * to decodeCoefficient, which peeks the table's longest code plus one bit. The block decoders add
 * each run to a zigzag position and store the dequantised level at its natural position.
 */
#include "converter/mpeg/mpeg_block.h"

#include <algorithm>

#include "common/zigzag.h"

namespace reelpack {

namespace {

// The short codes of a coefficient table with their sign bit, looked up by
// one peek: most coefficients of a picture take one load and one skip.
class CoefficientLookup {
 public:
  static constexpr int kBits = 11;

  struct Entry {
    std::int16_t level = 0;  // signed; 0 for end of block
    std::uint8_t run = 0;
    std::uint8_t length = 0;  // bits with the sign; 0: not held here
  };

  explicit CoefficientLookup(const MpegVlcTable& table) {
    // The table is looked up with a peek of maxLength+1 bits. Shifting the index to that width and
    // then dropping the last bit (the sign's place) gives the window table.lookup expects.
    const int shift = table.maxLength() + 1 - kBits;
    for (std::uint32_t index = 0; index < (1u << kBits); ++index) {
      int length;
      const int value = table.lookup(index << shift >> 1, &length);
      if (value == MpegVlcTable::kNoEntry || value == kCoefficientEscape) continue;
      Entry& e = entries_[index];
      if (value == kCoefficientEndOfBlock) {
        e.length = static_cast<std::uint8_t>(length);
        continue;
      }
      // A code whose sign bit falls past the 11 peeked bits keeps length 0, so it goes to
      // decodeCoefficient.
      if (length + 1 > kBits) continue;
      // The sign bit follows the code. With a 3-bit code it is bit 11 - 3 - 1 = 7 of the index.
      const bool negative = (index >> (kBits - length - 1) & 1) != 0;
      e.level = static_cast<std::int16_t>(negative ? -(value & 0xFF) : (value & 0xFF));
      e.run = static_cast<std::uint8_t>(value >> 8);
      e.length = static_cast<std::uint8_t>(length + 1);
    }
  }

  const Entry& operator[](std::uint32_t peek) const { return entries_[peek]; }

 private:
  Entry entries_[1u << kBits];
};

// Built once at start-up, so the block loops pay no first-use check.
const CoefficientLookup kNextLookup(coefficientTable(false));
const CoefficientLookup kFirstLookup(coefficientTable(true));

}  // namespace

int decodeCoefficient(MPEG_BIT_STREAM& stream, const MpegVlcTable& table, int* run, int* level) {
  // The code and the sign bit after it in one peek.
  const int bits = table.maxLength();
  const std::uint32_t peek = bitsPeek(stream, bits + 1);
  int length;
  const int value = table.lookup(peek >> 1, &length);
  if (value == MpegVlcTable::kNoEntry) return -1;
  if (value == kCoefficientEndOfBlock) {
    bitsSkip(stream, length);
    return 0;
  }
  if (value == kCoefficientEscape) {
    bitsSkip(stream, length);
    *run = static_cast<int>(bitsGet(stream, 6));
    const int byte = static_cast<int>(bitsGet(stream, 8));
    // Bytes 0x00 and 0x80 lead a second byte for larger magnitudes: 0x80 then 0x7F gives 127 - 256
    // = -129. Any other byte is the signed level, so 0xFE gives -2.
    if (byte == 0x00) {
      *level = static_cast<int>(bitsGet(stream, 8));
    } else if (byte == 0x80) {
      *level = static_cast<int>(bitsGet(stream, 8)) - 256;
    } else {
      *level = byte < 128 ? byte : byte - 256;
    }
    return 1;
  }
  bitsSkip(stream, length + 1);
  *run = value >> 8;
  *level = (peek >> (bits - length)) & 1 ? -(value & 0xFF) : (value & 0xFF);
  return 1;
}

namespace {

// Inlined into the block loops: a coefficient is the decoder's most frequent
// step.
[[gnu::always_inline]] inline int DecodeCoefficientInline(MPEG_BIT_STREAM& stream, bool first, int* run, int* level) {
  const CoefficientLookup::Entry& e = (first ? kFirstLookup : kNextLookup)[bitsPeek(stream, CoefficientLookup::kBits)];
  // Length 0 marks escapes, long codes and bits that start no code. An end of block has a length
  // and level 0, so it is skipped and gives 0.
  if (e.length == 0) [[unlikely]] {
    return decodeCoefficient(stream, coefficientTable(first), run, level);
  }
  bitsSkip(stream, e.length);
  if (e.level == 0) return 0;
  *run = e.run;
  *level = e.level;
  return 1;
}

}  // namespace

int decodeCoefficientFast(MPEG_BIT_STREAM& stream, bool first, int* run, int* level) {
  return DecodeCoefficientInline(stream, first, run, level);
}

int decodeIntraBlock(MPEG_BIT_STREAM& stream, const MpegVlcTable& dcSizeTable, int* predictor,
                     const std::uint16_t* scaledIntra, std::int16_t* block) {
  const int size = dcSizeTable.decode(stream);
  if (size == MpegVlcTable::kNoEntry) return 0;
  if (size > 0) {
    // A set top bit reads as a positive difference, otherwise a negative one. With size 3, v = 5
    // gives +5 and v = 2 gives 2 - 8 + 1 = -5.
    const int v = static_cast<int>(bitsGet(stream, size));
    *predictor += v >= (1 << (size - 1)) ? v : v - (1 << size) + 1;
  }
  block[0] = static_cast<std::int16_t>(std::clamp(*predictor * 8, -2048, 2047));
  int run, level;
  for (int i = 1;; ++i) {
    if (DecodeCoefficientInline(stream, false, &run, &level) <= 0) return 1;
    // The run counts zeros skipped in zigzag order. The loop's ++i then steps past the stored
    // coefficient.
    i += run;
    if (i > 63) return 0;
    const int k = kZigzagToNatural[i];
    block[k] = static_cast<std::int16_t>(dequantiseIntra(level, scaledIntra[k]));
  }
}

int decodeNonIntraBlock(MPEG_BIT_STREAM& stream, const std::uint16_t* scaledNonIntra, std::int16_t* block) {
  int run, level;
  for (int i = 0;; ++i) {
    // Only the block's first coefficient uses the first table. End of block and bits that start no
    // code both keep the block.
    if (DecodeCoefficientInline(stream, i == 0, &run, &level) <= 0) return 1;
    i += run;
    if (i > 63) return 0;
    const int k = kZigzagToNatural[i];
    block[k] = static_cast<std::int16_t>(dequantiseNonIntra(level, scaledNonIntra[k]));
  }
}

}  // namespace reelpack
