/*
 * Builds and reads the 16-bit bitmap thumbnails kept in save files. BuildThumbnailBitmap shrinks
 * an RGB565 picture by box averaging into a bottom-up BMP block allocated with LocalAlloc.
 * LoadSaveThumbnail finds such a block inside a save file through the header's offset field and
 * checks it. It then flips the block's rows top-down into the image's pixels and hands back the
 * header's text and a packed time stamp. Both sides use the same row layout of width times two
 * bytes, with no padding between rows.
 */
#include "engine/pictures/picture_thumbnail.h"

#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "common/jbp1_format.h"
#include "common/sjis_string.h"
#include "engine/pictures/picture_object.h"
#include "engine/pictures/picture_rgb565.h"
#include "engine/runtime/file_helpers.h"
#include "host/memory/memory_api.h"

namespace {

// Save-file header fields (the header is written by the save code).
constexpr std::size_t kSaveStampOffset = 8;
// Offset of the little-endian field that gives the position of the thumbnail bitmap in the file.
constexpr std::size_t kSaveThumbnailOffsetField = 4;
constexpr std::size_t kSaveTextOffset = 104;
// A save file shorter than this cannot hold the whole text field, so it is rejected.
constexpr std::size_t kSaveHeaderNeeded = kSaveTextOffset + kSaveTextSize;

// Caps each thumbnail side so that 4096 x 4096 x 2 bytes, 32 MiB, stays well inside 32 bits.
constexpr std::uint32_t kThumbnailMaxSide = 4096;

// Average of the box of boxW x boxH source pixels at (left, top), clipped to
// the source; black when nothing of it lies inside.
std::uint16_t AverageBox(const std::uint16_t* pixels, std::uint64_t srcW, std::uint64_t srcH, std::uint64_t left,
                         std::uint64_t top, std::uint64_t boxW, std::uint64_t boxH) {
  // Channels are summed as 8-bit values in 64 bits, so no box can overflow; the loop bounds do the
  // clipping to the source.
  std::uint64_t red = 0, green = 0, blue = 0, count = 0;
  for (std::uint64_t y = top; y < top + boxH && y < srcH; ++y) {
    for (std::uint64_t x = left; x < left + boxW && x < srcW; ++x) {
      const std::uint16_t p = pixels[y * srcW + x];
      red += Red8(p);
      green += Green8(p);
      blue += Blue8(p);
      ++count;
    }
  }
  if (count == 0) return 0;
  return PackRgb565(static_cast<std::uint32_t>(red / count), static_cast<std::uint32_t>(green / count),
                    static_cast<std::uint32_t>(blue / count));
}

// The value of two ASCII digits, e.g. "07" gives 7; the characters themselves are not checked.
std::uint32_t TwoDigits(const char* text) { return static_cast<std::uint32_t>((text[0] - '0') * 10 + (text[1] - '0')); }

}  // namespace

std::uint8_t* BuildThumbnailBitmap(const std::uint16_t* pixels, std::uint32_t srcW, std::uint32_t srcH,
                                   std::uint32_t dstW, std::uint32_t dstH, std::uint32_t* outSize) {
  // *outSize stays 0 on every failure and is set only once the block exists.
  if (outSize != nullptr) *outSize = 0;
  if (pixels == nullptr || dstW == 0 || dstH == 0 || dstW > kThumbnailMaxSide || dstH > kThumbnailMaxSide)
    return nullptr;
  // Two bytes per pixel; with both sides at most 4096, this size and the total fit in 32 bits.
  const std::uint32_t imageSize = dstW * dstH * 2;
  const std::uint32_t total = imageSize + kBitmapHeadersSize;
  auto* bitmap = static_cast<std::uint8_t*>(LocalAlloc(LMEM_FIXED, total));
  if (bitmap == nullptr) return nullptr;
  if (outSize != nullptr) *outSize = total;

  std::memset(bitmap, 0, kBitmapHeadersSize);
  // These are the standard BMP file and info headers: signature, file size, pixel-data offset, a
  // 40-byte info header, width, height, one plane, 16 bits per pixel and the image size. Every
  // other header byte stays zero from the memset.
  bitmap[0] = 'B';
  bitmap[1] = 'M';
  WriteLe32(bitmap + 2, total);
  WriteLe32(bitmap + 10, kBitmapHeadersSize);
  WriteLe32(bitmap + 14, 40);
  WriteLe32(bitmap + 18, dstW);
  WriteLe32(bitmap + 22, dstH);  // positive: bottom-up rows
  WriteLe16(bitmap + 26, 1);
  WriteLe16(bitmap + 28, 16);
  WriteLe32(bitmap + 34, imageSize);

  // Steps in 1/1024 source pixels.
  const std::uint64_t stepX = (std::uint64_t{srcW} << 10) / dstW;
  const std::uint64_t stepY = (std::uint64_t{srcH} << 10) / dstH;
  // Example: 640 x 480 to 160 x 120 gives steps of 4096, so thumbnail pixel (i, j) averages the 4
  // x 4 box at (4i, 4j). 640 to 100 gives a step of 6553, so each box is 6 wide and starts at (i *
  // 6553) >> 10, and some source columns fall between boxes.
  for (std::uint32_t j = 0; j < dstH; ++j) {
    // Row j is stored at dstH - 1 - j because a positive BMP height means the rows are bottom-up.
    std::uint8_t* row = bitmap + kBitmapHeadersSize + std::size_t{dstH - 1 - j} * dstW * 2;
    for (std::uint32_t i = 0; i < dstW; ++i) {
      // A step under 1024 in either direction, meaning a source smaller than the thumbnail, gives
      // the explicit 0 or a zero-sized box, so every pixel comes out black.
      const std::uint16_t value =
          stepY < 1024 ? 0
                       : AverageBox(pixels, srcW, srcH, (i * stepX) >> 10, (j * stepY) >> 10, stepX >> 10, stepY >> 10);
      WriteLe16(row + std::size_t{i} * 2, value);
    }
  }
  return bitmap;
}

std::uint32_t PackSaveTimeStamp(const char* text) {
  // Needs at least 19 characters, with two-digit fields at offsets 2, 5, 8, 11, 14 and 17 for the
  // last two year digits, month, day, hour, minute and second; the separators are never looked at.
  if (text == nullptr || StrLength(text) < 19) return 0;
  const std::uint32_t year = TwoDigits(text + 2) & 0x7F;
  const std::uint32_t month = TwoDigits(text + 5) & 0x0F;
  const std::uint32_t day = TwoDigits(text + 8) & 0x1F;
  const std::uint32_t hour = TwoDigits(text + 11) & 0x1F;
  const std::uint32_t minute = TwoDigits(text + 14) & 0x3F;
  // Bits from the top: 7-bit year, 4-bit month, 5-bit day, 5-bit hour, 6-bit minute, and seconds
  // in 2-second units, so 59 seconds is stored as 29.
  const std::uint32_t second = (TwoDigits(text + 17) / 2) & 0x1F;
  return year << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | second;
}

int CImage::LoadSaveThumbnail(const char* fileName, const char* folder, char* outText, std::int32_t* outChapter,
                              std::uint32_t* outStamp) {
  // The stamp is cleared first so that every failure return leaves it 0.
  if (outStamp != nullptr) *outStamp = 0;
  if (fileName == nullptr || folder == nullptr) return 0;
  // The folder is joined as given, so it must end in a separator.
  const std::string path = std::string(folder) + fileName;
  std::uint32_t size = 0;
  auto* file = static_cast<std::uint8_t*>(ReadWholeFile(path.c_str(), &size, 0));
  if (file == nullptr) return 0;

  // Every failure after the read goes through fail, so the file block is always released.
  const auto fail = [file] {
    LocalFree(file);
    return 0;
  };
  // Accepts only files that start with "STA" followed by a digit.
  if (size < kSaveHeaderNeeded || std::memcmp(file, "STA", 3) != 0 || file[3] < '0' || file[3] > '9') return fail();
  // Read into 64 bits so that adding the header size cannot wrap.
  const std::uint64_t bitmapOffset = ReadLe32(file + kSaveThumbnailOffsetField);
  if (bitmapOffset + kBitmapHeadersSize > size) return fail();
  const std::uint8_t* bitmap = file + bitmapOffset;
  const auto bitmapWidth = static_cast<std::int32_t>(ReadLe32(bitmap + 18));
  const auto bitmapHeight = static_cast<std::int32_t>(ReadLe32(bitmap + 22));
  const std::uint32_t bitsPerPixel = ReadLe16(bitmap + 28);
  if (bitmapWidth <= 0 || bitmapHeight <= 0 || bitmapWidth > static_cast<std::int32_t>(kThumbnailMaxSide) ||
      bitmapHeight > static_cast<std::int32_t>(kThumbnailMaxSide) || bitsPerPixel != 16)
    return fail();
  const auto w = static_cast<std::uint32_t>(bitmapWidth);
  const auto h = static_cast<std::uint32_t>(bitmapHeight);
  // Rows are read w * 2 bytes apart, the layout that BuildThumbnailBitmap writes.
  if (bitmapOffset + kBitmapHeadersSize + std::uint64_t{w} * h * 2 > size) return fail();

  // Free runs only after every check has passed, so a rejected file leaves the previous picture in
  // place.
  Free();
  if (!AllocatePixels(std::size_t{w} * h)) return fail();
  const std::uint8_t* rows = bitmap + kBitmapHeadersSize;
  std::uint16_t* out = GetPixels();
  for (std::uint32_t y = 0; y < h; ++y) {
    // Source row h - 1 - y is the bottom-up row that holds image row y.
    const std::uint8_t* from = rows + std::size_t{h - 1 - y} * w * 2;
    for (std::uint32_t x = 0; x < w; ++x) out[std::size_t{y} * w + x] = ReadLe16(from + 2 * x);
  }
  width = w;
  height = h;
  flags = 0;
  pixelKind = kPixelKindRgb565;

  // The header's chapter field is always written empty.
  if (outChapter != nullptr) *outChapter = 0;
  if (outText != nullptr) StrCopy(outText, kSaveTextSize, reinterpret_cast<const char*>(file + kSaveTextOffset));
  if (outStamp != nullptr) {
    char stamp[kSaveTextOffset - kSaveStampOffset];
    // Limited to 20, which is enough for the 19 characters PackSaveTimeStamp reads.
    StrCopy(stamp, 20, reinterpret_cast<const char*>(file + kSaveStampOffset));
    *outStamp = PackSaveTimeStamp(stamp);
  }
  LocalFree(file);
  return 1;
}
