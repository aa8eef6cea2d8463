/*
 * Fills one MCU's blocks, either by copying 8x8 tiles out of the caller's int16 component planes
 * or by running the scan's converter. It then runs the forward DCT over them in groups of four,
 * two and one. Each plane covers whole MCUs, and jpegCheckPlaneSource walks every value of those
 * padded planes. Sample planes are level-shifted while copying, and coefficient planes bypass the
 * DCT entirely.
 */
#include "jpeglib/encode/jpeg_mcu_fill.h"

#include <cstddef>

namespace {

// Values a row of component `c`'s plane holds.
std::ptrdiff_t planeRowValues(const JpegFrame& frame, int c) {
  // Planes are padded to whole MCUs, so a row holds mcusPerRow x h x 8 values; for example, 40
  // MCUs with h = 2 give 640.
  return static_cast<std::ptrdiff_t>(frame.mcusPerRow) * frame.components[c].h * 8;
}

void copyPlaneBlocks(JpegWorkingState& work, int column, int row) {
  const JpegFrame& frame = work.frame;
  const JpegPlaneSource& source = work.planeSource;
  std::int16_t* block = work.mcuBlocks;
  for (int c = 0; c < frame.componentCount; ++c) {
    const JpegComponent& component = frame.components[c];
    const std::ptrdiff_t rowValues = planeRowValues(frame, c);
    for (int k = 0; k < component.v; ++k) {
      for (int h = 0; h < component.h; ++h, block += 64) {
        // Block (k, h) of MCU (column, row) starts at plane row (row x v + k) x 8 and value
        // (column x h + h) x 8; for MCU column 3 with h = 2, the second block starts at value 56.
        const std::ptrdiff_t top = static_cast<std::ptrdiff_t>(row * component.v + k) * 8;
        const std::ptrdiff_t left = static_cast<std::ptrdiff_t>(column * component.h + h) * 8;
        const std::int16_t* origin = source.planes[c] + top * rowValues + left;
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) {
            const std::int16_t value = origin[y * rowValues + x];
            // Samples are shifted by -128 as they are copied, and coefficients are copied
            // unchanged.
            block[y * 8 + x] = source.holdsSamples ? static_cast<std::int16_t>(value - 128) : value;
          }
        }
      }
    }
  }
}

}  // namespace

JPEG_STATUS jpegCheckPlaneSource(const JpegWorkingState& work) {
  const JpegPlaneSource& source = work.planeSource;
  // With no planes attached there is nothing to check, and the picture itself is not examined.
  if (!source.attached()) return JPEG_SUCCESS;
  const JpegFrame& frame = work.frame;
  for (int c = 0; c < frame.componentCount; ++c) {
    if (source.planes[c] == nullptr) return JPEG_INVALID_PROPERTIES;
    const std::ptrdiff_t rowValues = planeRowValues(frame, c);
    const std::ptrdiff_t rows = static_cast<std::ptrdiff_t>(frame.mcuRows) * frame.components[c].v * 8;
    for (std::ptrdiff_t y = 0; y < rows; ++y) {
      for (std::ptrdiff_t x = 0; x < rowValues; ++x) {
        const int value = source.planes[c][y * rowValues + x];
        // The first value of each 8x8 tile is its DC coefficient, which alone may reach -1024.
        const bool dc = y % 8 == 0 && x % 8 == 0;
        const bool fits =
            source.holdsSamples ? value >= 0 && value <= 255 : value >= (dc ? -1024 : -1023) && value <= 1023;
        if (!fits) return JPEG_DATA_ERROR;
      }
    }
  }
  return JPEG_SUCCESS;
}

void jpegFillMcuBlocks(JpegWorkingState& work, int column, int row, int totalBlocks) {
  if (!work.planeSource.attached()) {
    work.table.convertMcu(work, column, row);
  } else {
    copyPlaneBlocks(work, column, row);
    // Coefficient planes are already transformed, so no DCT runs on them.
    if (!work.planeSource.holdsSamples) return;
  }
  int b = 0;
  // The widest DCT available is used first: with all three routines, 7 blocks take one quad call,
  // one pair call and one single; a missing routine leaves its blocks to the narrower ones.
  if (work.table.forwardDctQuad != nullptr) {
    for (; b + 3 < totalBlocks; b += 4) work.table.forwardDctQuad(work.mcuBlocks + b * 64);
  }
  if (work.table.forwardDctPair != nullptr) {
    for (; b + 1 < totalBlocks; b += 2) work.table.forwardDctPair(work.mcuBlocks + b * 64);
  }
  for (; b < totalBlocks; ++b) work.table.forwardDct(work.mcuBlocks + b * 64);
}
