/*
 * Sets up the decoder's table of MCU writers: grey MCUs are copied eight bytes a row, the three-
 * and four-channel copies come from jpegWriteMcuPixels with per-slot template arguments and store
 * policies, and the plain set adds the YCbCr writers.
 */
#include "jpeglib/decode/jpeg_mcu_writers.h"

#include <cstring>

namespace {

// Eight grey samples a row are eight bytes: a copy.
void writeGrey(const std::uint8_t* const planes[4], std::ptrdiff_t planeStride, std::uint8_t* out,
               std::ptrdiff_t stride) {
  // The source and output strides may differ, so each row is copied on its own.
  for (int row = 0; row < 8; ++row) std::memcpy(out + row * stride, planes[0] + row * planeStride, 8);
}

}  // namespace

void jpegFillCopyWriters(JpegMcuWriter writers[kJpegMcuWriterCount]) {
  writers[kJpegWriteGrey] = writeGrey;
  writers[kJpegWriteCopy3] = jpegWriteMcuPixels<1, 1, JpegStoreCopy3<false>>;
  writers[kJpegWriteCopy3By422] = jpegWriteMcuPixels<2, 1, JpegStoreCopy3<false>>;
  writers[kJpegWriteCopy3By420] = jpegWriteMcuPixels<2, 2, JpegStoreCopy3<false>>;
  writers[kJpegWriteCopy3To4] = jpegWriteMcuPixels<1, 1, JpegStoreCopy3<true>>;
  writers[kJpegWritePacked422] = jpegWriteMcuPixels<2, 1, JpegStorePacked>;
  writers[kJpegWriteCopy4] = jpegWriteMcuPixels<1, 1, JpegStoreCopy4>;
}

void jpegFillPlainMcuWriters(JpegMcuWriter writers[kJpegMcuWriterCount]) {
  // Copy writers go in first, so any slot jpegFillYccWriters also sets ends up holding its writer.
  jpegFillCopyWriters(writers);
  jpegFillYccWriters<yccToRgbFast, yccToRgbFast>(writers);
}
