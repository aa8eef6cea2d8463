// RGB565 channels as 8-bit values (low bits zero) and back, and a block of
// RGB565 pixels owned elsewhere.
#pragma once

#include <cstdint>

// width x height RGB565 pixels whose rows start stride pixels apart (the back
// buffer's, handed to the picture object and the message window).
struct Rgb565Pixels {
  std::uint16_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;
};

inline std::uint32_t Red8(std::uint16_t p) { return (p >> 8) & 0xF8; }
inline std::uint32_t Green8(std::uint16_t p) { return (p >> 3) & 0xFC; }
inline std::uint32_t Blue8(std::uint16_t p) { return (p << 3) & 0xFF; }

inline std::uint16_t PackRgb565(std::uint32_t red8, std::uint32_t green8, std::uint32_t blue8) {
  return static_cast<std::uint16_t>(((red8 & 0xF8) << 8) | ((green8 & 0xFC) << 3) | ((blue8 & 0xFF) >> 3));
}
