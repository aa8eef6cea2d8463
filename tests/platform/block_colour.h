// The colour the game test data gives each numbered block of its pictures,
// so a screenshot pixel tells which block of which picture lies there.
#pragma once

#include <cstdint>

// RGB565 of block `number`'s colour.
inline std::uint16_t BlockColour(int number) {
  const int r = (number * 53 + 40) % 256, g = (number * 97 + 80) % 256, b = (number * 151 + 120) % 256;
  return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
