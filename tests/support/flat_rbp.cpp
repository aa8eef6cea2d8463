/*
 * Builds one-colour RGB565 ".rbp" pictures by filling an opaque RGBA source and handing it to the
 * rbp writer. The shorter overloads only work out the design size and pick the colour.
 */
#include "tests/support/flat_rbp.h"

#include "engine/pictures/rbp_format.h"
#include "tools/rbp_make/rbp_writer.h"

std::vector<std::uint8_t> FlatRbp(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                                  std::uint8_t b, std::int16_t designW, std::int16_t designH) {
  SourcePicture picture;
  picture.width = width;
  picture.height = height;
  // std::size_t{width} widens before the multiply, so large sizes do not wrap in 32 bits. Each
  // pixel takes four bytes, with alpha 255.
  picture.rgba.resize(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    picture.rgba[i] = r;
    picture.rgba[i + 1] = g;
    picture.rgba[i + 2] = b;
    picture.rgba[i + 3] = 255;
  }
  return BuildRbpFile(picture, {kRbpKindRgb565, designW, designH});
}

std::vector<std::uint8_t> FlatRbp(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                                  std::uint8_t b) {
  // DesignSizeFor works out the design size against a 640 x 480 screen; its pair is passed on as
  // width, then height.
  const auto design = DesignSizeFor(width, height, 640, 480);
  return FlatRbp(width, height, r, g, b, design[0], design[1]);
}

std::vector<std::uint8_t> GreyRbp(std::uint32_t width, std::uint32_t height, std::int16_t designW,
                                  std::int16_t designH) {
  return FlatRbp(width, height, 0xC0, 0xC0, 0xC0, designW, designH);
}
