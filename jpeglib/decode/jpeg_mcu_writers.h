// Whole-MCU output converters pixel by pixel: each component's samples of one
// MCU into the picture, as the per-pixel output stage stores them. Luma
// blocks `Wide` x `High` (1 x 1, 2 x 1 or 2 x 2); the chroma block covers the
// MCU, each sample repeated over `Wide` x `High` pixels; a fourth component
// is sampled like luma.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jpeglib/base/jpeg_processor.h"
#include "jpeglib/decode/jpeg_ycc_colour.h"

// How one pixel's samples become its bytes.
struct JpegStoreGrey {
  static constexpr int bytes = 1;
  static void store(int y, int, int, int, int, std::uint8_t* out) { out[0] = static_cast<std::uint8_t>(y); }
};

template <bool Opaque>
struct JpegStoreCopy3 {
  static constexpr int bytes = Opaque ? 4 : 3;
  static void store(int a, int b, int c, int, int, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(a);
    out[1] = static_cast<std::uint8_t>(b);
    out[2] = static_cast<std::uint8_t>(c);
    if (Opaque) out[3] = 255;
  }
};

struct JpegStoreCopy4 {
  static constexpr int bytes = 4;
  static void store(int a, int b, int c, int d, int, std::uint8_t* out) {
    JpegStoreCopy3<false>::store(a, b, c, 0, 0, out);
    out[3] = static_cast<std::uint8_t>(d);
  }
};

// Y0 Cb Y1 Cr: an even pixel of the pair carries Cb, an odd one Cr.
struct JpegStorePacked {
  static constexpr int bytes = 2;
  static void store(int y, int cb, int cr, int, int x, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(y);
    out[1] = static_cast<std::uint8_t>((x & 1) != 0 ? cr : cb);
  }
};

enum class JpegYccOrder { Rgb, Bgr, Rgba, Complemented };

template <JpegRgb (*Colour)(int, int, int), JpegYccOrder Order>
struct JpegStoreYcc {
  static constexpr int bytes = Order == JpegYccOrder::Rgb || Order == JpegYccOrder::Bgr ? 3 : 4;
  static void store(int y, int cb, int cr, int fourth, int, std::uint8_t* out) {
    const JpegRgb rgb = Colour(y, cb, cr);
    const bool bgr = Order == JpegYccOrder::Bgr;
    const bool complemented = Order == JpegYccOrder::Complemented;
    out[0] = static_cast<std::uint8_t>(complemented ? 255 - rgb.r : bgr ? rgb.b : rgb.r);
    out[1] = static_cast<std::uint8_t>(complemented ? 255 - rgb.g : rgb.g);
    out[2] = static_cast<std::uint8_t>(complemented ? 255 - rgb.b : bgr ? rgb.r : rgb.b);
    if (Order == JpegYccOrder::Rgba) out[3] = 255;
    if (complemented) out[3] = static_cast<std::uint8_t>(fourth);
  }
};

template <int Wide, int High, typename Store>
void jpegWriteMcuPixels(const std::uint8_t* const planes[4], std::ptrdiff_t planeStride, std::uint8_t* out,
                        std::ptrdiff_t stride) {
  for (int row = 0; row < 8 * High; ++row) {
    const std::uint8_t* luma = planes[0] + row * planeStride;
    const std::uint8_t* first = planes[1] + (row / High) * planeStride;
    const std::uint8_t* second = planes[2] + (row / High) * planeStride;
    const std::uint8_t* fourth = planes[3] + row * planeStride;
    std::uint8_t* pixel = out + row * stride;
    for (int x = 0; x < 8 * Wide; ++x, pixel += Store::bytes) {
      Store::store(luma[x], first[x / Wide], second[x / Wide], fourth[x], x, pixel);
    }
  }
}

// The YCbCr converters of one colour arithmetic in the table's order, from
// kJpegWriteRgb to kJpegWriteRgba420 and kJpegWriteYcck to kJpegWriteYcck420.
template <JpegRgb (*Colour)(int, int, int), JpegRgb (*OpaqueColour)(int, int, int)>
void jpegFillYccWriters(JpegMcuWriter writers[kJpegMcuWriterCount]) {
  using Rgb = JpegStoreYcc<Colour, JpegYccOrder::Rgb>;
  using Bgr = JpegStoreYcc<Colour, JpegYccOrder::Bgr>;
  using Rgba = JpegStoreYcc<OpaqueColour, JpegYccOrder::Rgba>;
  using Ycck = JpegStoreYcc<OpaqueColour, JpegYccOrder::Complemented>;
  writers[kJpegWriteRgb] = jpegWriteMcuPixels<1, 1, Rgb>;
  writers[kJpegWriteRgb422] = jpegWriteMcuPixels<2, 1, Rgb>;
  writers[kJpegWriteRgb420] = jpegWriteMcuPixels<2, 2, Rgb>;
  writers[kJpegWriteBgr] = jpegWriteMcuPixels<1, 1, Bgr>;
  writers[kJpegWriteBgr422] = jpegWriteMcuPixels<2, 1, Bgr>;
  writers[kJpegWriteBgr420] = jpegWriteMcuPixels<2, 2, Bgr>;
  writers[kJpegWriteRgba] = jpegWriteMcuPixels<1, 1, Rgba>;
  writers[kJpegWriteRgba422] = jpegWriteMcuPixels<2, 1, Rgba>;
  writers[kJpegWriteRgba420] = jpegWriteMcuPixels<2, 2, Rgba>;
  writers[kJpegWriteYcck] = jpegWriteMcuPixels<1, 1, Ycck>;
  writers[kJpegWriteYcck422] = jpegWriteMcuPixels<2, 1, Ycck>;
  writers[kJpegWriteYcck420] = jpegWriteMcuPixels<2, 2, Ycck>;
}

// The converters without colour arithmetic, the same in every class: grey,
// the copies and packed 4:2:2.
void jpegFillCopyWriters(JpegMcuWriter writers[kJpegMcuWriterCount]);
// Every converter of the plain classes (the fast colour form).
void jpegFillPlainMcuWriters(JpegMcuWriter writers[kJpegMcuWriterCount]);
