// The same quantised blocks through an independent JPEG codec: written as a
// baseline 4:2:0 JPEG with their own tables and decoded by libjpeg with its
// exact integer transform and each chroma sample serving its 2 x 2 pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/jbp1/jbp1_fixtures.h"

struct IndependentDecode {
  // 8-bit RGB and YCbCr over the aligned size, row by row; both empty when
  // libjpeg refused. Its samples are limited to 0..255 before the colour
  // conversion, so pixels with a YCbCr sample at 0 or 255 may differ from a
  // decoder that converts unlimited samples.
  std::vector<std::uint8_t> rgb;
  std::vector<std::uint8_t> ycc;
};

IndependentDecode DecodeWithLibjpeg(const QuantisedPicture& picture);
