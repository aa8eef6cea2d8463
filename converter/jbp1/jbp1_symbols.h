// The value coding and the AC symbol alphabet of "JBP1" records.
//
// A value v has category 0 for 0, else the bit count of |v| (15 for |v| of
// 16,384 and up); its value bits are the low category bits of v (v > 0) or of
// v - 1 (v < 0). AC symbols: 0x00 ends a block, R x 16 + S (R 0..14, S 1..15)
// is R zeros then a coefficient of category S, and 0xF0..0xFF are 15..30
// zeros on their own.
//
// A block's AC coefficients become packed symbols (CollectAcSymbols) once: the
// counting pass and the coding pass both read that list, so both see the very
// same symbols.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/jbp1_format.h"
#include "common/kernel_level.h"

namespace reelpack {

// Largest |value| the category scheme can carry: category 15 has 15 bits.
inline constexpr int kJbpMaxMagnitude = 32767;

inline int MagnitudeCategory(int value) {
  const unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  return magnitude >= 16384 ? 15 : static_cast<int>(std::bit_width(magnitude));
}

struct JbpCodedValue {
  int category = 0;
  std::uint32_t bits = 0;
};
inline JbpCodedValue SplitCoefficient(int value) {
  JbpCodedValue coded;
  coded.category = MagnitudeCategory(value);
  const std::uint32_t mask = (1u << coded.category) - 1;
  coded.bits = static_cast<std::uint32_t>(value > 0 ? value : value - 1) & mask;
  return coded;
}

// A symbol as one word: the symbol, its value bit count and its value bits
// (at most 15) from the low byte up.
inline std::uint32_t PackAcSymbol(int symbol, int valueBitCount, std::uint32_t valueBits) {
  return static_cast<std::uint32_t>(symbol) | static_cast<std::uint32_t>(valueBitCount) << 8 | valueBits << 16;
}
inline int AcSymbolOf(std::uint32_t packed) { return static_cast<int>(packed & 0xFF); }
inline int AcValueBitCountOf(std::uint32_t packed) { return static_cast<int>(packed >> 8 & 0xFF); }
inline std::uint32_t AcValueBitsOf(std::uint32_t packed) { return packed >> 16; }

// Every symbol but the end stands for at least one of the 63 positions.
inline constexpr std::size_t kJbpMaxAcSymbolsPerBlock = 64;

// The packed symbol of a coefficient of `value` after no zeros.
inline std::uint32_t PackedCoefficient(int value) {
  const JbpCodedValue coded = SplitCoefficient(value);
  return PackAcSymbol(coded.category, coded.category, coded.bits);
}

// Appends the symbols of a block whose non-zero AC coefficients are the bits
// of `nonZero` (zigzag positions 1..63), the coefficient at position k packed
// by coefficientAt(k) as after no zeros, and counts each in `counts`;
// returns the number written.
template <typename CoefficientAt>
std::size_t PutAcSymbols(std::uint64_t nonZero, const CoefficientAt& coefficientAt, std::uint32_t* out,
                         std::uint32_t counts[kJbpAcSymbols]) {
  std::size_t written = 0;
  const auto put = [&](std::uint32_t symbol) {
    ++counts[symbol & 0xFF];
    out[written++] = symbol;
  };
  int next = 1;  // first position after the previous coefficient
  while (nonZero != 0) {
    const int k = std::countr_zero(nonZero);
    nonZero &= nonZero - 1;
    int run = k - next;
    // Runs of 15 zeros and more stand alone: 0xFF for 30 of them while more
    // than 30 are left, then 0xF0..0xFF for the last 15..30.
    for (; run > 30; run -= 30) put(0xFF);
    if (run >= 15) {
      put(static_cast<std::uint32_t>(0xF0 + run - 15));
      run = 0;
    }
    put(coefficientAt(k) | static_cast<std::uint32_t>(run) << 4);
    next = k + 1;
  }
  if (next < 64) put(0x00);
  return written;
}

// Appends the packed symbols of a block's coefficients 1..63 (natural order,
// taken in zigzag order) and counts each in `counts`; returns the number
// written. No coefficient may be -32,768.
std::size_t CollectAcSymbols(const std::int16_t block[64], std::uint32_t* out, std::uint32_t counts[kJbpAcSymbols]);

// The same with the forms of `level`.
using AcSymbolCollector = std::size_t (*)(const std::int16_t block[64], std::uint32_t* out,
                                          std::uint32_t counts[kJbpAcSymbols]);
AcSymbolCollector AcSymbolCollectorAt(KernelLevel level);

// The AVX-512 form; only where ProcessorKernelLevel() reaches AVX-512.
std::size_t CollectAcSymbolsAvx512(const std::int16_t block[64], std::uint32_t* out,
                                   std::uint32_t counts[kJbpAcSymbols]);

}  // namespace reelpack
