// The 64-level blend of RGB565 pixels: a pixel splits into its red-blue pair
// (0xF81F) and green (0x07E0) so that one multiplication serves two
// channels. The picture object draws through it; the raster members build on
// it (engine/raster/raster_pixel.h).
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kRedBlueMask = 0xF81F;
inline constexpr std::uint32_t kGreenMask = 0x07E0;
// Alpha planes and opacity weights blend over this many levels.
inline constexpr std::uint32_t kBlendLevels = 64;
// The alpha value that means "opaque" on a 64-level plane.
inline constexpr std::uint32_t kAlphaOpaque = 63;

// s weighted w of 64 against d weighted 64 - w; w is 0..64. The red-blue
// pair and green are blended apart, so no channel carries into another.
inline std::uint16_t Blend64(std::uint32_t s, std::uint32_t d, std::uint32_t w) {
  const std::uint32_t rest = kBlendLevels - w;
  const std::uint32_t redBlue = (((s & kRedBlueMask) * w + (d & kRedBlueMask) * rest) >> 6) & kRedBlueMask;
  const std::uint32_t green = (((s & kGreenMask) * w + (d & kGreenMask) * rest) >> 6) & kGreenMask;
  return static_cast<std::uint16_t>(redBlue | green);
}

// s over d through a 64-level alpha: 0 keeps d, 63 (or more) gives s.
inline std::uint16_t AlphaPixel(std::uint32_t s, std::uint32_t d, std::uint32_t alpha) {
  return Blend64(s, d, alpha >= kAlphaOpaque ? kBlendLevels : alpha);
}
