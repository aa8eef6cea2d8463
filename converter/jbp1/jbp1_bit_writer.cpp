/*
 * Packs bits into little-endian 32-bit words in Init's buffer: bits gather in a 64-bit
 * accumulator, earliest highest; StoreWord moves out each full word, and Flush zero-pads a partial
 * one.
 */
#include "converter/jbp1/jbp1_bit_writer.h"

#include "common/jbp1_format.h"

namespace {

// Swaps ever larger halves (bits, pairs, nibbles, bytes, 16-bit halves), so 1 becomes 0x80000000.
std::uint32_t ReverseBits(std::uint32_t value) {
  value = (value >> 1 & 0x55555555u) | (value & 0x55555555u) << 1;
  value = (value >> 2 & 0x33333333u) | (value & 0x33333333u) << 2;
  value = (value >> 4 & 0x0F0F0F0Fu) | (value & 0x0F0F0F0Fu) << 4;
  value = (value >> 8 & 0x00FF00FFu) | (value & 0x00FF00FFu) << 8;
  return value >> 16 | value << 16;
}

}  // namespace

namespace reelpack {

void JbpBitWriter::Init(std::uint8_t* buffer, std::size_t capacity) {
  *this = JbpBitWriter{};
  output_ = buffer;
  capacity_ = capacity;
}

void JbpBitWriter::Flush() {
  if (bitsPending_ == 0) return;
  // Zeros fill the low end, after the pending bits.
  accumulator_ <<= 32 - bitsPending_;
  bitsPending_ = 32;
  StoreWord();
}

void JbpBitWriter::StoreWord() {
  bitsPending_ -= 32;
  // The first bit written is the word's least significant.
  const std::uint32_t word = ReverseBits(static_cast<std::uint32_t>(accumulator_ >> bitsPending_));
  accumulator_ &= (std::uint64_t{1} << bitsPending_) - 1;
  // A word without room is dropped and only flagged; bytesStored_ stays unchanged.
  if (capacity_ - bytesStored_ >= 4) {
    WriteLe32(output_ + bytesStored_, word);
    bytesStored_ += 4;
  } else {
    overflowed_ = true;
  }
}

}  // namespace reelpack
