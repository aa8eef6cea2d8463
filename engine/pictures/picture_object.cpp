/*
 * Manages the buffers of a CImage and copies pixels into it. Free releases every local-heap block
 * and leaves the picture empty; each producer (CopyFromPixels, CreateBlank) calls it first, then
 * allocates through AllocatePixels, which makes one block both the owned block and the pixels, and
 * sets the size and kind. DrawImage reads another picture's pixels, treating both as rows packed
 * width pixels apart, which is how these producers lay them out.
 */
#include "engine/pictures/picture_object.h"

#include <algorithm>
#include <cstring>

#include "engine/pictures/picture_blend.h"
#include "engine/runtime/runtime_globals.h"
#include "host/memory/memory_api.h"

// Each pointer is nulled after release, so the destructor and repeated calls never free a block
// twice.
void CImage::Free() {
  if (ownedBlock != nullptr) LocalFree(ownedBlock);
  if (alphaPlane != nullptr) LocalFree(alphaPlane);
  if (maskPlane != nullptr) LocalFree(maskPlane);
  ownedBlock = nullptr;
  alphaPlane = nullptr;
  maskPlane = nullptr;
  // pixels and palette live in the owned block; a kind that names buffers no
  // longer there would send the compositor into freed memory.
  pixels = nullptr;
  palette = nullptr;
  pixelKind = kPixelKindEmpty;
}

// pixels aliases ownedBlock, so releasing the owned block in Free also releases the pixels; pixels
// is never freed on its own.
void CImage::TakePixels(void* block) {
  ownedBlock = block;
  pixels = block;
}

int CImage::AllocatePixels(std::size_t count) {
  // Two bytes per RGB565 pixel.
  void* block = LocalAlloc(LMEM_FIXED, count * 2);
  if (block == nullptr) return 0;
  TakePixels(block);
  return 1;
}

int CImage::AllocateAlpha(std::size_t count) {
  // One alpha byte per pixel.
  alphaPlane = static_cast<std::uint8_t*>(LocalAlloc(LMEM_FIXED, count));
  return alphaPlane != nullptr;
}

int CImage::CopyFromPixels(const Rgb565Pixels& source) {
  // After Free the kind is empty, so a failed allocation leaves an empty picture and returns 0.
  Free();
  const std::size_t count = std::size_t{source.width} * source.height;
  if (!AllocatePixels(count)) return 0;
  width = source.width;
  height = source.height;
  // Rows are copied one at a time because the source's rows lie stride pixels apart and this
  // picture's lie width apart. With width 640 and stride 1024, row 2 is read from pixel 2048 and
  // written at pixel 1280.
  for (std::uint32_t row = 0; row < source.height && source.width != 0; ++row) {
    std::memcpy(GetPixels() + std::size_t{row} * source.width, source.pixels + std::size_t{row} * source.stride,
                std::size_t{source.width} * 2);
  }
  flags = 0;
  pixelKind = kPixelKindRgb565;
  return 1;
}

void CImage::DrawImage(const CImage& source, int x, int y, int w, int h) {
  if (pixels == nullptr || (pixelKind != kPixelKindRgb565 && pixelKind != kPixelKindRgb565Alpha)) return;
  if (source.pixels == nullptr) return;
  if (source.pixelKind != kPixelKindRgb565 && source.pixelKind != kPixelKindRgb565Alpha) return;
  if (source.pixelKind == kPixelKindRgb565Alpha && source.alphaPlane == nullptr) return;

  std::int64_t sourceX = 0;
  std::int64_t sourceY = 0;
  std::int64_t left = x;
  std::int64_t top = y;
  std::int64_t columns = w;
  std::int64_t rows = h;
  // A negative x skips source columns instead: x = -10 and w = 100 give sourceX 10, 90 columns and
  // left 0.
  if (left < 0) {
    sourceX = -left;
    columns += left;
    left = 0;
  }
  if (top < 0) {
    sourceY = -top;
    rows += top;
    top = 0;
  }
  // 64-bit arithmetic keeps large or negative sizes from wrapping. With width 320 and left 300, at
  // most 20 columns fit.
  columns = std::min({columns, std::int64_t{width} - left, std::int64_t{source.width} - sourceX});
  rows = std::min({rows, std::int64_t{height} - top, std::int64_t{source.height} - sourceY});
  if (columns <= 0 || rows <= 0) return;

  const std::uint16_t* from = source.GetPixels();
  std::uint16_t* to = GetPixels();
  for (std::int64_t row = 0; row < rows; ++row) {
    // Both pictures are indexed as packed rows.
    const std::size_t sourceStart = static_cast<std::size_t>((sourceY + row) * source.width + sourceX);
    const std::size_t destinationStart = static_cast<std::size_t>((top + row) * width + left);
    if (source.pixelKind == kPixelKindRgb565) {
      std::memcpy(to + destinationStart, from + sourceStart, static_cast<std::size_t>(columns) * 2);
      continue;
    }
    for (std::int64_t column = 0; column < columns; ++column) {
      const std::uint32_t level = source.alphaPlane[sourceStart + column];
      std::uint16_t& out = to[destinationStart + column];
      // A source pixel with alpha 0 leaves the destination pixel as it was.
      if (level != 0) out = AlphaPixel(from[sourceStart + column], out, level);
    }
  }
}

int CImage::CreateBlank(std::uint32_t w, std::uint32_t h, std::uint8_t fill, int mode) {
  Free();
  const std::size_t count = std::size_t{w} * h;
  if (!AllocatePixels(count)) return 0;
  // The fill is a byte, so each pixel gets it twice: fill 0x12 gives 0x1212.
  std::memset(pixels, fill, count * 2);
  if (mode == 2) {
    pixelKind = kPixelKindRgb565;
  } else {
    // When the alpha plane cannot be had, 0 is returned with the pixels allocated and the kind
    // still empty.
    if (!AllocateAlpha(count)) return 0;
    std::memset(alphaPlane, fill, count);
    pixelKind = kPixelKindRgb565Alpha;
  }
  flags = kPictureFlagPartsSheet;
  const std::int64_t screenWidth = GetScreenWidth();
  const std::int64_t screenHeight = GetScreenHeight();
  // Design size is the pixel size scaled by design width over screen width: w 400, design 800 and
  // screen 1600 give 200. A screen size of 0 gives 0 instead of dividing by zero.
  designWidth = screenWidth > 0 ? static_cast<std::int32_t>(GetDesignWidth() * std::int64_t{w} / screenWidth) : 0;
  designHeight = screenHeight > 0 ? static_cast<std::int32_t>(GetDesignHeight() * std::int64_t{h} / screenHeight) : 0;
  width = w;
  height = h;
  return 1;
}
