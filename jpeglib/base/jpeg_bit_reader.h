// The decoder's entropy-coded input: the byte input from memory or a file
// (the read state keeps it between calls), the Huffman decoding tables and
// the bit reader with its 0xFF and marker handling.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/base/win_types.h"
#include "jpeglib/base/jpeg_api.h"

inline constexpr std::size_t kJpegInputStagingSize = 4096;

// The fast block decoders' look-ahead: per 9-bit prefix, the symbol (bits
// 8-15) and the length (bits 16-19, 0 when the code is longer) of the code
// it starts with; when that symbol's value bits (its low 4 bits) also fit,
// code and value bits together (bits 0-5, else 0; a shift by the entry
// takes them) and the extended value (bits 20-31, signed).
inline constexpr int kJpegFastLookBits = 9;

struct JpegHuffmanDecodeTable {
  std::uint8_t lookLength[256];  // 0: the code is longer than 8 bits
  std::uint8_t lookSymbol[256];
  std::uint32_t fastLook[1 << kJpegFastLookBits];
  std::int32_t maxCode[17];  // per length 1..16, -1 when none
  std::int32_t minCode[17];
  std::int32_t firstIndex[17];
  std::uint8_t values[256];
};

// -6 for more than 256 values or counts that over-fill a code length.
JPEG_STATUS jpegBuildDecodeTable(const std::uint8_t counts[16], const std::uint8_t* values,
                                 JpegHuffmanDecodeTable& table);

// Entropy-coded input from a memory buffer or a file.
struct JpegInputStream {
  std::uint64_t bits = 0;  // left-aligned
  int bitCount = 0;
  const std::uint8_t* position = nullptr;
  std::size_t bytesLeft = 0;
  std::size_t bytesConsumed = 0;
  int marker = 0;      // marker met in the data, 0 = none
  bool atEnd = false;  // the data have ended (memory used up or the file's end read)
  HANDLE file = nullptr;
  std::uint8_t staging[kJpegInputStagingSize];
};

void inputBeginBuffer(JpegInputStream& in, const std::uint8_t* data, std::size_t size);
void inputBeginFile(JpegInputStream& in, HANDLE file);
// Next input byte: 1 when there is one, 0 at the end of the data (the file's
// end included), -23 when a file read fails.
int inputNextByte(JpegInputStream& in, std::uint8_t& byte);

// Status of the bit reader when the data stop (a marker or the end of the
// input) before the bits asked for: the block ends without error.
inline constexpr JPEG_STATUS kJpegBitsExhausted = 100;

// Loads ordinary bytes from the window (up to 56 bits held), then past a
// 0xFF or the window's end until `n` bits are held: 0 when they are,
// kJpegBitsExhausted when a marker or the data's end came first, -21 when
// the data end right after a 0xFF byte, -23 when a file cannot be read.
JPEG_STATUS jpegRefillBits(JpegInputStream& in, int n);
// The same, without a call while the bits are held (the progressive
// decoders take most bits one at a time).
inline JPEG_STATUS fillBits(JpegInputStream& in, int n) {
  return in.bitCount >= n ? JPEG_SUCCESS : jpegRefillBits(in, n);
}
// The next n (1..16) bits; fillBits has made them available.
inline std::uint32_t getBits(JpegInputStream& in, int n) {
  const auto value = static_cast<std::uint32_t>(in.bits >> (64 - n));
  in.bits <<= n;
  in.bitCount -= n;
  return value;
}
// Decodes one symbol (>= 0), or returns a negative status or
// -kJpegBitsExhausted when the data stop inside the code.
int jpegDecodeSymbolSlow(JpegInputStream& in, const JpegHuffmanDecodeTable& table);
// The same, a code of up to 8 bits that is held taken without a call.
inline int decodeSymbol(JpegInputStream& in, const JpegHuffmanDecodeTable& table) {
  if (in.bitCount >= 16) {
    const auto peek = static_cast<std::uint8_t>(in.bits >> 56);
    if (const int length = table.lookLength[peek]; length != 0) {
      getBits(in, length);
      return table.lookSymbol[peek];
    }
  }
  return jpegDecodeSymbolSlow(in, table);
}
// The value of `size` (1..16) received bits (T.81 F.2.2.1).
inline int jpegExtendReceived(int bits, int size) { return bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits; }
