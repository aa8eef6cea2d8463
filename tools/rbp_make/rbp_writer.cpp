/*
 * Turns a SourcePicture into the bytes of an ".rbp" file. BuildRbpFile checks the picture's size,
 * fills an RbpHeader from the options, and then lays out the pixel data for the chosen kind. The
 * raw kinds (13, 1, 90) get a buffer from StartFile, which writes the header at the front. The
 * palette kind builds its own buffer, with the palette and the indexes at fixed offsets. Kinds 30
 * and 32 leave the colour coding to the codeJbp callback and wrap its record with BuildJbpRbpFile,
 * which appends LZSS-packed alpha when alpha is given.
 */
#include "tools/rbp_make/rbp_writer.h"

#include <map>
#include <stdexcept>

#include "engine/pictures/picture_rgb565.h"
#include "engine/pictures/rbp_format.h"
#include "tools/mlz_pack/lzss_compress.h"

namespace {

// Reads only the red, green and blue bytes of pixel i; its alpha byte is ignored.
std::uint16_t Rgb565At(const SourcePicture& picture, std::size_t i) {
  return PackRgb565(picture.rgba[4 * i], picture.rgba[4 * i + 1], picture.rgba[4 * i + 2]);
}

std::uint8_t GreyAt(const SourcePicture& picture, std::size_t i) {
  const std::uint32_t r = picture.rgba[4 * i], g = picture.rgba[4 * i + 1], b = picture.rgba[4 * i + 2];
  // Weighted 299/587/114 sum, rounded to the nearest value by adding 500 before dividing; white
  // (255, 255, 255) gives (255000 + 500) / 1000 = 255.
  return static_cast<std::uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

// The buffer holds header.dataOffset bytes plus dataBytes, zero-filled, with the header written at
// its start.
std::vector<std::uint8_t> StartFile(const RbpHeader& header, std::size_t dataBytes) {
  std::vector<std::uint8_t> file(header.dataOffset + dataBytes);
  WriteRbpHeader(header, file.data());
  return file;
}

// Palette and indexes of the picture: its own when it came with a palette,
// else its distinct colours in order of first use.
void CollectPalette(const SourcePicture& picture, std::vector<std::array<std::uint8_t, 3>>& palette,
                    std::vector<std::uint8_t>& indexes) {
  if (!picture.palette.empty()) {
    // A supplied palette must have at most 256 entries and exactly one index per pixel.
    if (picture.palette.size() > 256 || picture.indexes.size() != std::size_t{picture.width} * picture.height)
      throw std::invalid_argument("palette picture data does not match the size");
    palette = picture.palette;
    indexes = picture.indexes;
    return;
  }
  // Maps each colour already met to its index; alpha plays no part, so colours that differ only in
  // alpha share one entry.
  std::map<std::array<std::uint8_t, 3>, std::uint8_t> seen;
  const std::size_t count = std::size_t{picture.width} * picture.height;
  indexes.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::array<std::uint8_t, 3> colour = {picture.rgba[4 * i], picture.rgba[4 * i + 1], picture.rgba[4 * i + 2]};
    auto found = seen.find(colour);
    if (found == seen.end()) {
      // Throws only when a 257th distinct colour turns up; exactly 256 colours fill indexes
      // 0..255.
      if (palette.size() == 256) throw std::invalid_argument("more than 256 colours for a palette picture");
      found = seen.emplace(colour, static_cast<std::uint8_t>(palette.size())).first;
      palette.push_back(colour);
    }
    indexes[i] = found->second;
  }
}

}  // namespace

std::array<std::int16_t, 2> DesignSizeFor(std::uint32_t width, std::uint32_t height, std::uint32_t screenWidth,
                                          std::uint32_t screenHeight) {
  if (screenWidth == 0 || screenHeight == 0) throw std::invalid_argument("screen size must not be 0");
  // The 64-bit product cannot overflow, and division truncates; for example, a 320 x 240 picture
  // for a 640 x 480 screen gives 320*800/640 = 400 by 240*600/480 = 300.
  const std::uint64_t designWidth = std::uint64_t{width} * 800 / screenWidth;
  const std::uint64_t designHeight = std::uint64_t{height} * 600 / screenHeight;
  if (designWidth > 32767 || designHeight > 32767) throw std::invalid_argument("design size out of range");
  return {static_cast<std::int16_t>(designWidth), static_cast<std::int16_t>(designHeight)};
}

std::vector<std::uint8_t> BuildRbpFile(const SourcePicture& picture, const RbpMakeOptions& options,
                                       JbpRecordCoder codeJbp) {
  // Both sides must lie in 1..kRbpMaxSide; count is then computed as a size_t.
  if (picture.width == 0 || picture.height == 0 || picture.width > kRbpMaxSide || picture.height > kRbpMaxSide)
    throw std::invalid_argument("picture size out of range");
  const std::size_t count = std::size_t{picture.width} * picture.height;
  if (picture.rgba.size() != count * 4) throw std::invalid_argument("pixel data does not match the size");

  RbpHeader header;
  header.kind = options.kind;
  header.width = picture.width;
  header.height = picture.height;
  header.designWidth = options.designWidth;
  header.designHeight = options.designHeight;

  switch (options.kind) {
    case kRbpKindRgb565: {
      std::vector<std::uint8_t> file = StartFile(header, count * 2);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t p = Rgb565At(picture, i);
        // Each RGB565 value is stored little-endian, low byte first.
        file[kRbpHeaderSize + 2 * i] = static_cast<std::uint8_t>(p);
        file[kRbpHeaderSize + 2 * i + 1] = static_cast<std::uint8_t>(p >> 8);
      }
      return file;
    }
    case kRbpKindRgb565Alpha: {
      // Variant "1": the alpha bytes are stored at the engine's 0..63 scale.
      header.variant = kRbpVariantPlainAlpha;
      std::vector<std::uint8_t> file = StartFile(header, count * 3);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t p = Rgb565At(picture, i);
        std::uint8_t* out = file.data() + kRbpHeaderSize + 3 * i;
        out[0] = static_cast<std::uint8_t>(p);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        // Shifting right by 2 maps alpha 0..255 onto 0..63; 255 becomes 63 and 128 becomes 32.
        out[2] = static_cast<std::uint8_t>(picture.rgba[4 * i + 3] >> 2);
      }
      return file;
    }
    case kRbpKindGrey: {
      std::vector<std::uint8_t> file = StartFile(header, count);
      for (std::size_t i = 0; i < count; ++i) file[kRbpHeaderSize + i] = GreyAt(picture, i);
      return file;
    }
    case kRbpKindPalette: {
      std::vector<std::array<std::uint8_t, 3>> palette;
      std::vector<std::uint8_t> indexes;
      CollectPalette(picture, palette, indexes);
      // The file ends where the indexes end; palette slots past the last used colour stay zero.
      std::vector<std::uint8_t> file(kRbpIndexOffset + count);
      // Set before WriteRbpHeader so that the written header points at the indexes.
      header.dataOffset = static_cast<std::uint32_t>(kRbpIndexOffset);
      WriteRbpHeader(header, file.data());
      for (std::size_t i = 0; i < palette.size(); ++i) {
        // Each entry takes 4 bytes, stored blue, green, red, with the fourth byte left zero.
        std::uint8_t* entry = file.data() + kRbpPaletteOffset + 4 * i;
        entry[0] = palette[i][2];
        entry[1] = palette[i][1];
        entry[2] = palette[i][0];
      }
      std::copy(indexes.begin(), indexes.end(), file.begin() + kRbpIndexOffset);
      return file;
    }
    case kRbpKindJbp:
      if (codeJbp == nullptr) throw std::invalid_argument("kind 30 needs the JBP1 picture writer");
      // The header filled above is not used here; BuildJbpRbpFile builds its own from the same
      // values.
      return BuildJbpRbpFile(codeJbp(picture, options.quality), picture.width, picture.height, nullptr,
                             options.designWidth, options.designHeight);
    case kRbpKindJbpAlpha: {
      if (codeJbp == nullptr) throw std::invalid_argument("kind 32 needs the JBP1 picture writer");
      std::vector<std::uint8_t> alpha(count);
      // The alpha is kept at the full 0..255 scale, unlike kind 1.
      for (std::size_t i = 0; i < count; ++i) alpha[i] = picture.rgba[4 * i + 3];
      return BuildJbpRbpFile(codeJbp(picture, options.quality), picture.width, picture.height, alpha.data(),
                             options.designWidth, options.designHeight);
    }
    default: throw std::invalid_argument("unknown picture kind");
  }
}

std::vector<std::uint8_t> BuildJbpRbpFile(const std::vector<std::uint8_t>& record, std::uint32_t width,
                                          std::uint32_t height, const std::uint8_t* alpha, std::int16_t designWidth,
                                          std::int16_t designHeight) {
  RbpHeader header;
  // The kind comes from whether alpha is given, not from the caller's options.
  header.kind = alpha != nullptr ? kRbpKindJbpAlpha : kRbpKindJbp;
  header.width = width;
  header.height = height;
  header.designWidth = designWidth;
  header.designHeight = designHeight;
  header.recordLength = static_cast<std::uint32_t>(record.size());
  std::vector<std::uint8_t> packed;
  // Without alpha, packed stays empty, so packedAlphaLength is 0.
  if (alpha != nullptr) packed = CompressLzss(alpha, std::size_t{width} * height);
  header.packedAlphaLength = static_cast<std::uint32_t>(packed.size());

  std::vector<std::uint8_t> file = StartFile(header, record.size() + packed.size());
  std::copy(record.begin(), record.end(), file.begin() + kRbpHeaderSize);
  // The packed alpha follows the record directly, so a reader finds it at kRbpHeaderSize +
  // recordLength.
  std::copy(packed.begin(), packed.end(), file.begin() + kRbpHeaderSize + static_cast<std::ptrdiff_t>(record.size()));
  return file;
}
