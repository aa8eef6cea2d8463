// The decoder's generic output stage: per pixel, the samples that cover it
// (chroma repeated over the pixels it spans), converted and stored.
#include "jpeglib/decode/jpeg_pixel_writer.h"

#include <algorithm>

#include "jpeglib/decode/jpeg_ycc_colour.h"

namespace {

// Returns the component count a JPEG colour needs; 0 puts no demand on the count, for example for
// JPEG_COLOR_OTHER or any value not listed, so jpegSelectConversion then skips its count check.
int componentsFor(int jpegColor) {
  switch (jpegColor) {
    case JPEG_COLOR_GRAY: return 1;
    case JPEG_COLOR_RGB:
    case JPEG_COLOR_YCBCR: return 3;
    case JPEG_COLOR_RGBA:
    case JPEG_COLOR_YCBCRA: return 4;
    default: return 0;  // any count
  }
}

// Chooses by the picture's colour and channels first, then by the JPEG colour, and writes
// `conversion` only on success. For example, an RGBA picture with 4 channels and a YCBCRA JPEG
// gives YcckToRgba. A YCbCr picture with other than 2 channels is refused before its JPEG colour
// is looked at.
JPEG_STATUS conversionFor(const JpegCallerFields& f, JpegConversion& conversion) {
  const int jpeg = f.jpegColor;
  const int picture = f.imageColor;
  const int channels = f.imageChannels;
  if (picture == JPEG_COLOR_YCBCR) {
    if (channels != 2) return JPEG_INVALID_PROPERTIES;
    if (jpeg != JPEG_COLOR_YCBCR) return JPEG_NOT_SUPPORTED;
    conversion = JpegConversion::PackedYcc;
  } else if (picture == JPEG_COLOR_GRAY && channels == 1) {
    // A grey picture from a YCbCr JPEG uses Copy, which stores min(components, channels) samples,
    // so only the first (luma) sample is kept.
    if (jpeg != JPEG_COLOR_GRAY && jpeg != JPEG_COLOR_YCBCR) return JPEG_NOT_SUPPORTED;
    conversion = JpegConversion::Copy;
  } else if ((picture == JPEG_COLOR_RGB || picture == JPEG_COLOR_BGR) && channels == 3) {
    const bool bgr = picture == JPEG_COLOR_BGR;
    if (jpeg == JPEG_COLOR_GRAY) {
      // The same conversion serves 3 and 4 channels: storePixel adds the 255 fourth byte when
      // channels is 4.
      conversion = JpegConversion::GreyToColour;
    } else if (jpeg == JPEG_COLOR_YCBCR) {
      conversion = bgr ? JpegConversion::YccToBgr : JpegConversion::YccToRgb;
    } else if (jpeg == JPEG_COLOR_RGB) {
      conversion = bgr ? JpegConversion::CopyReversed : JpegConversion::Copy;
    } else {
      return JPEG_NOT_SUPPORTED;
    }
  } else if (picture == JPEG_COLOR_RGBA && channels == 4) {
    switch (jpeg) {
      case JPEG_COLOR_GRAY: conversion = JpegConversion::GreyToColour; break;
      case JPEG_COLOR_YCBCR: conversion = JpegConversion::YccToRgba; break;
      case JPEG_COLOR_RGB: conversion = JpegConversion::CopyOpaque; break;
      case JPEG_COLOR_RGBA: conversion = JpegConversion::Copy; break;
      case JPEG_COLOR_YCBCRA: conversion = JpegConversion::YcckToRgba; break;
      default: return JPEG_NOT_SUPPORTED;
    }
  } else if (picture == JPEG_COLOR_OTHER && jpeg == JPEG_COLOR_OTHER) {
    // Any channel count is accepted here; Copy stores as many samples as both the frame and the
    // picture have.
    conversion = JpegConversion::Copy;
  } else {
    return JPEG_NOT_SUPPORTED;
  }
  return JPEG_SUCCESS;
}

// Packed Y0 Cb Y1 Cr pixels carry one Cb and one Cr per two luma samples
// of a row: only Y 2x1 with Cb and Cr 1x1 fills them without dropping or
// inventing chroma.
bool packedSampling(const JpegFrame& frame) {
  const JpegComponent* c = frame.components;
  return frame.componentCount == 3 && c[0].h == 2 && c[0].v == 1 && c[1].h == 1 && c[1].v == 1 && c[2].h == 1 &&
         c[2].v == 1;
}

// The InPlace form always uses yccToRgbInPlace and ignores `opaque`; other forms take the table's
// function, the opaque one for the 4-byte outputs.
JpegRgb yccPixel(JpegColourForm form, const JPEG_PROCESSOR_TABLE& table, bool opaque, const int s[4]) {
  if (form == JpegColourForm::InPlace) return yccToRgbInPlace(s[0], s[1], s[2]);
  return (opaque ? table.yccPixelOpaque : table.yccPixel)(s[0], s[1], s[2]);
}

// `s` holds one sample per component, and unused entries are zero from the callers. How many bytes
// are written depends on the conversion: for example, Copy may write fewer bytes than `channels`
// when the frame has fewer components.
void storePixel(JpegConversion conversion, const int s[4], int components, int channels, bool oddColumn,
                JpegColourForm form, const JPEG_PROCESSOR_TABLE& table, std::uint8_t* out) {
  switch (conversion) {
    case JpegConversion::Copy:
      // Example: a 1-channel grey picture from a 3-component YCbCr frame gives min(3, 1) = 1, so
      // only Y is stored.
      for (int k = 0; k < std::min(components, channels); ++k) out[k] = static_cast<std::uint8_t>(s[k]);
      break;
    case JpegConversion::CopyReversed:
      out[0] = static_cast<std::uint8_t>(s[2]);
      out[1] = static_cast<std::uint8_t>(s[1]);
      out[2] = static_cast<std::uint8_t>(s[0]);
      break;
    case JpegConversion::CopyOpaque:
      for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>(s[k]);
      out[3] = 255;
      break;
    case JpegConversion::GreyToColour:
      out[0] = out[1] = out[2] = static_cast<std::uint8_t>(s[0]);
      if (channels == 4) out[3] = 255;
      break;
    case JpegConversion::YccToRgb:
    case JpegConversion::YccToBgr: {
      const JpegRgb rgb = yccPixel(form, table, false, s);
      const bool bgr = conversion == JpegConversion::YccToBgr;
      out[0] = bgr ? rgb.b : rgb.r;
      out[1] = rgb.g;
      out[2] = bgr ? rgb.r : rgb.b;
      break;
    }
    case JpegConversion::YccToRgba: {
      const JpegRgb rgb = yccPixel(form, table, true, s);
      out[0] = rgb.r;
      out[1] = rgb.g;
      out[2] = rgb.b;
      out[3] = 255;
      break;
    }
    case JpegConversion::YcckToRgba: {
      const JpegRgb rgb = yccPixel(form, table, true, s);
      // The converted colour is inverted and the fourth component is stored as it is, the same as
      // the Complemented order of the whole-MCU converters.
      out[0] = static_cast<std::uint8_t>(255 - rgb.r);
      out[1] = static_cast<std::uint8_t>(255 - rgb.g);
      out[2] = static_cast<std::uint8_t>(255 - rgb.b);
      out[3] = static_cast<std::uint8_t>(s[3]);
      break;
    }
    case JpegConversion::PackedYcc:
      out[0] = static_cast<std::uint8_t>(s[0]);
      // `oddColumn` is counted from the picture's left edge, so each Cb/Cr pair lines up with the
      // picture and not with the MCU.
      out[1] = static_cast<std::uint8_t>(oddColumn ? s[2] : s[1]);
      break;
  }
}

}  // namespace

// Two checks come before the conversion is chosen. For example, a JPEG_COLOR_RGBA colour on a
// 3-component frame needs 4 components, so the result is JPEG_INVALID_PROPERTIES. A packed YCbCr
// output also needs the Y 2x1 and Cb, Cr 1x1 sampling.
JPEG_STATUS jpegSelectConversion(JpegWorkingState& work) {
  const JpegCallerFields& f = work.fields;
  const int needed = componentsFor(f.jpegColor);
  if (needed != 0 && needed != work.frame.componentCount) return JPEG_INVALID_PROPERTIES;
  if (f.imageColor == JPEG_COLOR_YCBCR && f.jpegColor == JPEG_COLOR_YCBCR && !packedSampling(work.frame)) {
    return JPEG_INVALID_PROPERTIES;
  }
  return conversionFor(f, work.read.image.conversion);
}

int jpegMcuWriterFor(const JpegWorkingState& work) {
  const JpegImageRead& image = work.read.image;
  const JpegFrame& frame = work.frame;
  if (!image.fastLayout) return -1;
  // 0: 1 x 1, 1: 4:2:2, 2: 4:2:0 (the fast layouts' luma factors).
  const int shape = frame.hMax == 1 ? 0 : frame.vMax == 1 ? 1 : 2;
  const int components = frame.componentCount;
  const int channels = work.source.channels;
  switch (image.conversion) {
    case JpegConversion::Copy:
      // Grey and four-sample copies exist only for 1x1. Other copy pairings return -1, and their
      // pixels go one by one.
      if (components == 1 && channels == 1 && shape == 0) return kJpegWriteGrey;
      if (components == 3 && channels == 3) return kJpegWriteCopy3 + shape;
      if (components == 4 && channels == 4 && shape == 0) return kJpegWriteCopy4;
      return -1;
    case JpegConversion::CopyOpaque: return shape == 0 ? kJpegWriteCopy3To4 : -1;
    case JpegConversion::YccToRgb: return kJpegWriteRgb + shape;
    case JpegConversion::YccToBgr: return kJpegWriteBgr + shape;
    case JpegConversion::YccToRgba: return kJpegWriteRgba + shape;
    case JpegConversion::YcckToRgba: return kJpegWriteYcck + shape;
    // No shape is added, because jpegSelectConversion already requires the Y 2x1 sampling for this
    // conversion.
    case JpegConversion::PackedYcc: return kJpegWritePacked422;
    default: return -1;
  }
}

// Tests whether the half-open MCU rectangle overlaps the clip [clip0, clip2) x [clip1, clip3).
// Example: with mcuPixelsWide 16, column 2 gives left 32; with clip[0] 40 and clip[2] 100, 32 <
// 100 and 48 > 40, so it overlaps across.
bool jpegMcuVisible(const JpegImageRead& image, int column, int row) {
  const int left = column * image.mcuPixelsWide;
  const int top = row * image.mcuPixelsHigh;
  return left < image.clip[2] && left + image.mcuPixelsWide > image.clip[0] && top < image.clip[3] &&
         top + image.mcuPixelsHigh > image.clip[1];
}

// Clips the MCU to the region. `picture.top` is pixel (clip[0], clip[1]), so every address is
// taken relative to the clip's corner.
void jpegWriteMcu(JpegWorkingState& work, const JpegMcuPlanes& planes, int column, int row, JpegColourForm form) {
  const JpegImageRead& image = work.read.image;
  const JpegSource& picture = work.source;
  const int mcuLeft = column * image.mcuPixelsWide;
  const int mcuTop = row * image.mcuPixelsHigh;
  const int x0 = std::max(mcuLeft, image.clip[0]);
  const int x1 = std::min(mcuLeft + image.mcuPixelsWide, image.clip[2]);
  const int y0 = std::max(mcuTop, image.clip[1]);
  const int y1 = std::min(mcuTop + image.mcuPixelsHigh, image.clip[3]);
  const int components = work.frame.componentCount;
  // Packed output is 2 bytes per pixel whatever `channels` says.
  const std::ptrdiff_t pixelBytes = image.conversion == JpegConversion::PackedYcc ? 2 : picture.channels;
  const bool wholeMcu =
      x0 == mcuLeft && x1 == mcuLeft + image.mcuPixelsWide && y0 == mcuTop && y1 == mcuTop + image.mcuPixelsHigh;
  // Packed pixels pair up from the picture's left edge, the converter's from
  // the MCU's.
  const bool pairsAligned = image.conversion != JpegConversion::PackedYcc || ((x0 - image.clip[0]) & 1) == 0;
  // Either a -1 index or an empty table entry sends the MCU down the pixel-by-pixel path.
  const JpegMcuWriter whole = image.mcuWriter >= 0 ? work.table.mcuWriters[image.mcuWriter] : nullptr;
  // The whole-MCU path needs the MCU fully inside the clip, the Converter form and aligned pairs.
  // Anything else falls through to storePixel, which also handles the InPlace form.
  if (wholeMcu && whole != nullptr && form == JpegColourForm::Converter && pairsAligned) {
    std::uint8_t* out = const_cast<std::uint8_t*>(picture.top) +
                        static_cast<std::ptrdiff_t>(y0 - image.clip[1]) * picture.stride +
                        (x0 - image.clip[0]) * pixelBytes;
    const std::uint8_t* const samples[4] = {planes.samples[0], planes.samples[1], planes.samples[2], planes.samples[3]};
    whole(samples, kJpegPlaneStride, out, picture.stride);
    return;
  }
  auto* pictureTop = const_cast<std::uint8_t*>(picture.top);
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* line = pictureTop + static_cast<std::ptrdiff_t>(y - image.clip[1]) * picture.stride;
    const std::uint8_t* planeRows[kJpegMaxComponents];
    for (int c = 0; c < components; ++c) {
      // The plane row is the pixel row within the MCU divided by the component's repeatY. Example:
      // with repeatY 2, MCU row 5 reads plane row 2, starting at 2 * 32.
      planeRows[c] = planes.samples[c] + ((y - mcuTop) / image.layout[c].repeatY) * kJpegPlaneStride;
    }
    for (int x = x0; x < x1; ++x) {
      // Zero-filled so that frames with fewer than 4 components leave the remaining samples at 0.
      int s[4] = {};
      for (int c = 0; c < components; ++c) s[c] = planeRows[c][(x - mcuLeft) / image.layout[c].repeatX];
      const int pictureX = x - image.clip[0];
      storePixel(image.conversion, s, components, picture.channels, (pictureX & 1) != 0, form, work.table,
                 line + pictureX * pixelBytes);
    }
  }
}

// Writes one pixel with the same address arithmetic and store as jpegWriteMcu. `x` and `y` are
// output coordinates and must lie inside the clip, since nothing here checks them.
void jpegWritePixel(JpegWorkingState& work, int x, int y, const int samples[4], JpegColourForm form) {
  const JpegImageRead& image = work.read.image;
  const JpegSource& picture = work.source;
  const std::ptrdiff_t pixelBytes = image.conversion == JpegConversion::PackedYcc ? 2 : picture.channels;
  const int pictureX = x - image.clip[0];
  std::uint8_t* out = const_cast<std::uint8_t*>(picture.top) +
                      static_cast<std::ptrdiff_t>(y - image.clip[1]) * picture.stride + pictureX * pixelBytes;
  storePixel(image.conversion, samples, work.frame.componentCount, picture.channels, (pictureX & 1) != 0, form,
             work.table, out);
}
