/*
 * Turns one already clipped draw into a call of the matching row routine, chosen by the picture's
 * pixel kind and by whether opacity is full. RectDraw works out the start pointers in the back
 * buffer and in the picture's planes, and each Draw function passes them on with the strides.
 * Opacity below 256 takes the blend or weighted form of the same routine. A pixel kind with no
 * case draws nothing. No bounds are checked here, so rectangles must already lie inside both the
 * target and the picture.
 */
#include "engine/raster/compositor_dispatch.h"

namespace {

// The compositor clamps opacity to 0..256, so only full opacity takes the plain routines.
bool IsOpaque(int opacity) { return opacity >= 256; }

// Row-major with a stride of target.width pixels, e.g. (10, 2) in a 640-wide target is element
// 1290; the product is taken in ptrdiff_t.
std::uint16_t* TargetAt(const RasterTarget& target, int x, int y) {
  return target.pixels + static_cast<std::ptrdiff_t>(y) * target.width + x;
}

// One clipped rectangle draw: where it goes and the picture's planes at the
// source rectangle's top-left.
struct RectDraw {
  // Example: a source rectangle from (5, 3) in a 100-wide picture starts at element 305 of every
  // plane. Only one of pixels and indexes is set, depending on pixel kind; alpha is set whenever
  // the picture has an alpha plane.
  RectDraw(const CImage& picture, const RasterTarget& target, int x, int y, const PixelRect& src)
      : dst(TargetAt(target, x, y)),
        dstStride(target.width),
        srcStride(static_cast<int>(picture.width)),
        width(src.Width()),
        height(src.Height()) {
    const std::size_t offset = static_cast<std::size_t>(src.top) * picture.width + static_cast<std::size_t>(src.left);
    if (picture.pixelKind == kPixelKindPalette)
      indexes = picture.GetIndexes() + offset;
    else
      pixels = picture.GetPixels() + offset;
    if (picture.alphaPlane != nullptr) alpha = picture.alphaPlane + offset;
  }

  std::uint16_t* dst;
  int dstStride;
  // One stride serves pixels, indexes and alpha, since every plane is picture.width entries wide.
  int srcStride;
  int width;
  int height;
  const std::uint16_t* pixels = nullptr;
  const std::uint8_t* indexes = nullptr;
  const std::uint8_t* alpha = nullptr;
};

}  // namespace

void DrawImageNormal(const CImage& picture, const RasterTarget& target, int x, int y, const PixelRect& src,
                     int opacity) {
  const RectDraw d(picture, target, x, y, src);
  switch (picture.pixelKind) {
    case kPixelKindPalette:
      if (IsOpaque(opacity))
        BlitPalette(d.dst, d.dstStride, d.indexes, d.srcStride, picture.palette, d.width, d.height);
      else
        BlitPaletteBlend(d.dst, d.dstStride, d.indexes, d.srcStride, picture.palette, d.width, d.height, opacity);
      break;
    case kPixelKindRgb565:
      if (IsOpaque(opacity))
        BlitCopy(d.dst, d.dstStride, d.pixels, d.srcStride, d.width, d.height);
      else
        BlitBlend(d.dst, d.dstStride, d.pixels, d.srcStride, d.width, d.height, opacity);
      break;
    case kPixelKindRgb565Alpha:
      // The mask applies only to alpha pictures; a missing or too small mask falls back to the
      // plain alpha blit.
      if (picture.maskPlane != nullptr && picture.maskStride >= static_cast<std::uint32_t>(target.width) &&
          picture.maskHeight >= static_cast<std::uint32_t>(target.height)) {
        // The mask plane lies over the screen, not over the picture; one
        // narrower or shorter than the screen cannot be addressed there.
        const std::uint8_t* mask = picture.maskPlane + static_cast<std::size_t>(y) * picture.maskStride + x;
        const auto maskStride = static_cast<int>(picture.maskStride);
        if (IsOpaque(opacity))
          BlitMaskAlpha(d.dst, d.dstStride, d.pixels, d.srcStride, d.alpha, d.srcStride, mask, maskStride, d.width,
                        d.height);
        else
          BlitMaskAlphaOpacity(d.dst, d.dstStride, d.pixels, d.srcStride, d.alpha, d.srcStride, mask, maskStride,
                               d.width, d.height, opacity);
      } else if (IsOpaque(opacity)) {
        BlitAlpha(d.dst, d.dstStride, d.pixels, d.srcStride, d.alpha, d.srcStride, d.width, d.height);
      } else {
        BlitAlphaOpacity(d.dst, d.dstStride, d.pixels, d.srcStride, d.alpha, d.srcStride, d.width, d.height, opacity);
      }
      break;
    default: break;
  }
}

// Makes the same choices as DrawImageNormal but with the adding routines; there is no mask form
// here.
void DrawImageAdditive(const CImage& picture, const RasterTarget& target, int x, int y, const PixelRect& src,
                       int opacity) {
  const RectDraw d(picture, target, x, y, src);
  switch (picture.pixelKind) {
    case kPixelKindPalette:
      if (IsOpaque(opacity))
        BlitPaletteAdd(d.dst, d.dstStride, d.indexes, d.srcStride, picture.palette, d.width, d.height);
      else
        BlitPaletteAddWeighted(d.dst, d.dstStride, d.indexes, d.srcStride, picture.palette, d.width, d.height, opacity);
      break;
    case kPixelKindRgb565:
      if (IsOpaque(opacity))
        BlitAdd(d.dst, d.dstStride, d.pixels, d.srcStride, d.width, d.height);
      else
        BlitAddWeighted(d.dst, d.dstStride, d.pixels, d.srcStride, d.width, d.height, opacity);
      break;
    case kPixelKindRgb565Alpha:
      if (IsOpaque(opacity))
        BlitAddAlpha(d.dst, d.dstStride, d.pixels, d.srcStride, d.alpha, d.srcStride, d.width, d.height);
      else
        BlitAddAlphaWeighted(d.dst, d.dstStride, d.pixels, d.srcStride, d.alpha, d.srcStride, d.width, d.height,
                             opacity);
      break;
    default: break;
  }
}

// rect is in target coordinates; color is passed on unchanged.
void DrawFill(std::uint32_t color, const RasterTarget& target, const PixelRect& rect, int opacity) {
  std::uint16_t* dst = TargetAt(target, rect.left, rect.top);
  if (IsOpaque(opacity))
    FillColor(dst, target.width, rect.Width(), rect.Height(), color);
  else
    FillColorBlend(dst, target.width, rect.Width(), rect.Height(), color, opacity);
}

void DrawFillAdditive(std::uint32_t color, const RasterTarget& target, const PixelRect& rect, int opacity) {
  std::uint16_t* dst = TargetAt(target, rect.left, rect.top);
  if (IsOpaque(opacity))
    FillColorAdd(dst, target.width, rect.Width(), rect.Height(), color);
  else
    FillColorAddWeighted(dst, target.width, rect.Width(), rect.Height(), color, opacity);
}

// Only RGB565 pictures at any opacity and alpha pictures at full opacity are drawn; palette
// pictures and translucent alpha pictures draw nothing. filter picks bilinear over nearest
// sampling, and the picture height is passed so the span routines can bound their rows.
void DrawImageTransformed(const CImage& picture, const RasterTarget& target, const TransformSpan& span, int opacity,
                          bool filter) {
  const auto stride = static_cast<int>(picture.width);
  const auto height = static_cast<int>(picture.height);
  if (picture.pixelKind == kPixelKindRgb565) {
    if (IsOpaque(opacity)) {
      (filter ? SpanBilinear : SpanNearest)(target.pixels, target.width, picture.GetPixels(), stride, height, span);
    } else {
      (filter ? SpanBilinearBlend : SpanNearestBlend)(target.pixels, target.width, picture.GetPixels(), stride, height,
                                                      span, opacity);
    }
  } else if (picture.pixelKind == kPixelKindRgb565Alpha && picture.alphaPlane != nullptr && IsOpaque(opacity)) {
    (filter ? SpanBilinearAlpha : SpanNearestAlpha)(target.pixels, target.width, picture.GetPixels(),
                                                    picture.alphaPlane, stride, height, span);
  }
}
