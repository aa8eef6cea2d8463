// Scan decoding: MCU loops, restart intervals, interruption and the
// coefficient store.
#include "jpeglib/decode/jpeg_scan_decode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jpeglib/decode/jpeg_input_segments.h"
#include "jpeglib/decode/jpeg_pixel_writer.h"
#include "jpeglib/decode/jpeg_smooth_output.h"

namespace {

int blockSideOfMode(int mode) {
  switch (mode) {
    case JPEG_READ_HALF_FILE:
    case JPEG_READ_HALF_BUFFER: return 4;
    case JPEG_READ_QUARTER_FILE:
    case JPEG_READ_QUARTER_BUFFER: return 2;
    case JPEG_READ_EIGHTH_FILE:
    case JPEG_READ_EIGHTH_BUFFER: return 1;
    default: return 8;
  }
}

int transformIndex(int blockSide) { return blockSide == 8 ? 0 : blockSide == 4 ? 1 : blockSide == 2 ? 2 : 3; }

int ceilDiv(int a, int b) { return (a + b - 1) / b; }

// Layouts with a per-MCU converter of the processor class at full size.
bool hasFastConverter(const JpegFrame& frame, int blockSide) {
  if (blockSide != 8) return false;
  const auto factors = [&](int c) { return frame.components[c].h * 16 + frame.components[c].v; };
  const auto lumaFits = [](int f) { return f == 0x11 || f == 0x21 || f == 0x22; };
  switch (frame.componentCount) {
    case 1: return true;
    case 3: return lumaFits(factors(0)) && factors(1) == 0x11 && factors(2) == 0x11;
    case 4: return lumaFits(factors(0)) && factors(3) == factors(0) && factors(1) == 0x11 && factors(2) == 0x11;
    default: return false;
  }
}

bool rawOutputWanted(const JpegWorkingState& work) {
  return work.rawCoefficients != nullptr && work.rawCoefficients->flag == 0;
}

// Every component needs a plane that holds its blocks.
JPEG_STATUS checkRawPlanes(const JpegWorkingState& work) {
  for (int c = 0; c < work.frame.componentCount; ++c) {
    const JpegComponentLayout& layout = work.read.image.layout[c];
    const std::size_t needed = static_cast<std::size_t>(layout.storeWide) * layout.storeHigh * 64;
    if (work.rawCoefficients->planes[c] == nullptr || work.rawCoefficients->capacity[c] < needed) {
      return JPEG_INVALID_PROPERTIES;
    }
  }
  return JPEG_SUCCESS;
}

// No bits held and nothing more to take before the next marker.
bool inputSpent(const JpegInputStream& in) { return in.bitCount == 0 && (in.atEnd || in.marker != 0); }

// At a restart boundary: drop the held bits and take the marker there,
// whatever its code.
JPEG_STATUS takeRestartMarker(JpegInputStream& in) {
  in.bits = 0;
  in.bitCount = 0;
  if (in.marker != 0) {
    in.marker = 0;
    return JPEG_SUCCESS;
  }
  if (in.atEnd) return JPEG_SUCCESS;
  int code = 0;
  return jpegNextMarker(in, code);
}

// Counts an MCU (or a block of a one-component scan); at each interval's
// end, except after the last, the restart marker is taken and the
// predictors and the end-of-band run start again.
JPEG_STATUS restartStep(JpegWorkingState& work, JPEG_SCAN& scan, bool last, int& eobRun) {
  if (work.restartInterval == 0 || last) return JPEG_SUCCESS;
  if (++scan.restartCounter < static_cast<unsigned>(work.restartInterval)) return JPEG_SUCCESS;
  scan.restartCounter = 0;
  std::fill(std::begin(scan.dcPredictor), std::end(scan.dcPredictor), std::int16_t{0});
  eobRun = 0;
  return takeRestartMarker(work.read.input);
}

// Eight samples (0..255 in 16 bits) as eight bytes, four at a time in
// 64-bit little-endian words.
void storeSampleRow(const std::int16_t samples[8], std::uint8_t* target) {
  std::uint64_t words[2];
  std::memcpy(words, samples, sizeof words);
  std::uint32_t bytes[2];
  for (int half = 0; half < 2; ++half) {
    std::uint64_t w = words[half];
    w = (w | (w >> 8)) & 0x0000FFFF0000FFFFull;
    bytes[half] = static_cast<std::uint32_t>(w | (w >> 16));
  }
  std::memcpy(target, bytes, sizeof bytes);
}

// Dequantises and transforms `block` at its component's scale into the
// component's plane at (x, y) blocks.
void transformBlock(JpegWorkingState& work, int c, std::int16_t block[64], int bx, int by, JpegMcuPlanes& planes) {
  const JpegComponentLayout& layout = work.read.image.layout[c];
  if (layout.blockSide == 8 && work.dctMethod != 0 && work.table.transformAccurate8 != nullptr) {
    work.table.transformAccurate8(block, work.read.dequantFactors[work.frame.components[c].quantTable],
                                  planes.samples[c] + by * 8 * kJpegPlaneStride + bx * 8, kJpegPlaneStride);
    return;
  }
  jpegInverseTransform(work, c, block);
  const int side = layout.blockSide;
  std::uint8_t* target = planes.samples[c] + by * side * kJpegPlaneStride + bx * side;
  if (side == 8) {
    for (int y = 0; y < 8; ++y) storeSampleRow(block + y * 8, target + y * kJpegPlaneStride);
    return;
  }
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) target[y * kJpegPlaneStride + x] = static_cast<std::uint8_t>(block[y * side + x]);
  }
}

// One block of an interleaved MCU, with what its decoding and transform
// take worked out once a scan.
struct McuBlock {
  int component;
  int bx;
  int by;
  const JpegHuffmanDecodeTable* dc;
  const JpegHuffmanDecodeTable* ac;
  std::int16_t* predictor;
  // The whole block step's factors and target, or null for the separate
  // steps of transformBlock.
  const std::int16_t* stepFactors;
  std::uint8_t* stepTarget;
};

// The blocks of one MCU in stream order; their count.
int listMcuBlocks(JpegWorkingState& work, JPEG_SCAN& scan, JpegMcuPlanes& planes, McuBlock blocks[kJpegMaxMcuBlocks]) {
  const JpegFrame& frame = work.frame;
  int count = 0;
  for (int i = 0; i < scan.componentCount; ++i) {
    const int c = scan.component[i];
    const JpegComponent& component = frame.components[c];
    const bool wholeStep =
        work.read.image.layout[c].blockSide == 8 && work.dctMethod != 0 && work.table.transformAccurate8 != nullptr;
    for (int by = 0; by < component.v; ++by) {
      for (int bx = 0; bx < component.h; ++bx) {
        McuBlock& b = blocks[count++];
        b.component = c;
        b.bx = bx;
        b.by = by;
        b.dc = &work.read.dcTables[work.dcSelector[i]];
        b.ac = &work.read.acTables[work.acSelector[i]];
        b.predictor = &scan.dcPredictor[i];
        b.stepFactors = wholeStep ? work.read.dequantFactors[component.quantTable] : nullptr;
        b.stepTarget = planes.samples[c] + by * 8 * kJpegPlaneStride + bx * 8;
      }
    }
  }
  return count;
}

// Sequential scan over every component: each MCU is decoded, transformed
// and written; MCUs outside the written part keep only their DC values.
JPEG_STATUS decodeDirect(JpegWorkingState& work, JPEG_SCAN& scan) {
  const JpegFrame& frame = work.frame;
  JpegImageRead& image = work.read.image;
  JpegInputStream& in = work.read.input;
  const JpegColourForm form = image.fastLayout ? JpegColourForm::Converter : JpegColourForm::InPlace;
  const int lastVisibleRow = ceilDiv(image.clip[3], image.mcuPixelsHigh) - 1;
  int eobRun = 0;
  JpegMcuPlanes planes;
  McuBlock blocks[kJpegMaxMcuBlocks];
  const int blockCount = listMcuBlocks(work, scan, planes, blocks);
  const JpegBlockStep step = work.table.transformAccurate8;
  image.unitPixelsWide = image.mcuPixelsWide;
  image.unitPixelsHigh = image.mcuPixelsHigh;
  // A region read starts at the last remembered row before its region.
  if (image.regionGiven && scan.resumeRow == 0 && scan.resumeColumn == 0) {
    const int row = jpegRowResumeStart(work, scan, image.clip[1] / image.mcuPixelsHigh);
    if (row < 0) return row;
    scan.resumeRow = row;
  }
  for (int row = scan.resumeRow; row < frame.mcuRows; ++row) {
    const int firstColumn = row == scan.resumeRow ? scan.resumeColumn : 0;
    if (image.regionGiven && firstColumn == 0) jpegRowResumeSave(work, scan, row);
    for (int column = firstColumn; column < frame.mcusPerRow; ++column) {
      const bool visible = jpegMcuVisible(image, column, row);
      const bool spent = inputSpent(in);
      // With no restart to come, the rest of the scan is empty: only the
      // written MCUs are still worth visiting.
      if (spent && (in.atEnd || work.restartInterval == 0) && !visible) {
        if (row > lastVisibleRow) return JPEG_SUCCESS;
        continue;
      }
      const JpegBlockDecoder decode = visible ? work.table.decodeBlock : work.table.decodeBlockDcOnly;
      std::int16_t* block = work.mcuBlocks;
      for (int b = 0; b < blockCount; ++b, block += 64) {
        const McuBlock& m = blocks[b];
        if (spent) {
          std::memset(block, 0, 64 * sizeof block[0]);
        } else if (const JPEG_STATUS status = decode(in, *m.dc, *m.ac, *m.predictor, block); status < 0) {
          return status;
        }
        if (!visible) continue;
        if (m.stepFactors != nullptr) {
          step(block, m.stepFactors, m.stepTarget, kJpegPlaneStride);
        } else {
          transformBlock(work, m.component, block, m.bx, m.by, planes);
        }
      }
      if (visible) jpegWriteMcu(work, planes, column, row, form);
      const bool last = row == frame.mcuRows - 1 && column == frame.mcusPerRow - 1;
      if (const JPEG_STATUS status = restartStep(work, scan, last, eobRun)) return status;
      if (work.interruptRequest != 0 && !last) {
        work.lastMcuColumn = column;
        work.lastMcuRow = row;
        scan.resumeColumn = (column + 1) % frame.mcusPerRow;
        scan.resumeRow = scan.resumeColumn == 0 ? row + 1 : row;
        return JPEG_INTERRUPT_SUCCESS;
      }
    }
  }
  return JPEG_SUCCESS;
}

JPEG_STATUS allocateStore(JpegWorkingState& work) {
  JpegImageRead& image = work.read.image;
  if (!image.store[0].empty()) return JPEG_SUCCESS;
  std::size_t total = 0;
  for (int c = 0; c < work.frame.componentCount; ++c) {
    const JpegComponentLayout& layout = image.layout[c];
    total += static_cast<std::size_t>(layout.storeWide) * layout.storeHigh * 64 * sizeof(std::int16_t);
  }
  if (total > kJpegStoreLimit) return JPEG_MEMORY_ERROR;
  try {
    for (int c = 0; c < work.frame.componentCount; ++c) {
      const JpegComponentLayout& layout = image.layout[c];
      image.store[c].assign(static_cast<std::size_t>(layout.storeWide) * layout.storeHigh * 64, 0);
    }
  } catch (const std::bad_alloc&) {
    for (auto& plane : image.store) plane.clear();
    return JPEG_MEMORY_ERROR;
  }
  return JPEG_SUCCESS;
}

std::int16_t* storedBlock(JpegImageRead& image, int c, int bx, int by) {
  return image.store[c].data() + (static_cast<std::size_t>(by) * image.layout[c].storeWide + bx) * 64;
}

// Calls `visit(i, c, bx, by)` for each block of the store's unit (column,
// row) of the scan, in stream order: scan component i, frame component c,
// block place (bx, by). The unit is an MCU, or one block of a one-component
// scan.
template <typename Visit>
JPEG_STATUS forEachUnitBlock(const JpegWorkingState& work, const JPEG_SCAN& scan, int column, int row, Visit visit) {
  const bool single = scan.componentCount == 1;
  for (int i = 0; i < scan.componentCount; ++i) {
    const int c = scan.component[i];
    const int h = single ? 1 : work.frame.components[c].h;
    const int v = single ? 1 : work.frame.components[c].v;
    for (int by = 0; by < v; ++by) {
      for (int bx = 0; bx < h; ++bx) {
        if (const JPEG_STATUS status = visit(i, c, column * h + bx, row * v + by); status < 0) return status;
      }
    }
  }
  return JPEG_SUCCESS;
}

// One block of a store scan by the scan's kind.
JPEG_STATUS decodeStoredBlock(JpegWorkingState& work, JPEG_SCAN& scan, int i, std::int16_t* block, int& eobRun) {
  JpegReadState& read = work.read;
  const JpegHuffmanDecodeTable& dc = read.dcTables[work.dcSelector[i]];
  const JpegHuffmanDecodeTable& ac = read.acTables[work.acSelector[i]];
  if (!read.progressive) return work.table.decodeBlock(read.input, dc, ac, scan.dcPredictor[i], block);
  if (scan.spectralStart == 0) {
    return scan.approxHigh == 0 ? decodeDcFirst(read.input, dc, block, scan.dcPredictor[i], scan.approxLow)
                                : decodeDcRefine(read.input, block, scan.approxLow);
  }
  return scan.approxHigh == 0
             ? decodeAcFirst(read.input, block, ac, scan.spectralStart, scan.spectralEnd, scan.approxLow, eobRun)
             : decodeAcRefine(read.input, block, ac, scan.spectralStart, scan.spectralEnd, scan.approxLow, eobRun);
}

JPEG_STATUS decodeStoreUnit(JpegWorkingState& work, JPEG_SCAN& scan, int column, int row) {
  return forEachUnitBlock(work, scan, column, row, [&](int i, int c, int bx, int by) {
    return decodeStoredBlock(work, scan, i, storedBlock(work.read.image, c, bx, by), scan.eobRun);
  });
}

// Calls `decode(block)` for every block of a one-component scan from where
// it resumes, until the data end; stops at the first failure.
template <typename Decode>
JPEG_STATUS decodeComponentBlocks(JpegWorkingState& work, const JPEG_SCAN& scan, int c, Decode decode) {
  JpegImageRead& image = work.read.image;
  const JpegComponentLayout& layout = image.layout[c];
  const JpegInputStream& in = work.read.input;
  for (int row = scan.resumeRow; row < layout.blocksHigh; ++row) {
    std::int16_t* block = storedBlock(image, c, row == scan.resumeRow ? scan.resumeColumn : 0, row);
    std::int16_t* const rowEnd = storedBlock(image, c, layout.blocksWide, row);
    for (; block != rowEnd; block += 64) {
      if (inputSpent(in)) return JPEG_SUCCESS;
      if (const JPEG_STATUS status = decode(block); status < 0) return status;
    }
  }
  return JPEG_SUCCESS;
}

// A store scan with no restarts that writes nothing as it goes and is not
// asked to stop: unit after unit until the data end, which leaves nothing
// more to do. A one-component scan picks its block decoder once.
JPEG_STATUS decodeUnitsOnly(JpegWorkingState& work, JPEG_SCAN& scan, int unitsWide, int unitsHigh) {
  JpegReadState& read = work.read;
  JpegInputStream& in = read.input;
  if (scan.componentCount > 1) {
    for (int row = scan.resumeRow; row < unitsHigh; ++row) {
      for (int column = row == scan.resumeRow ? scan.resumeColumn : 0; column < unitsWide; ++column) {
        if (inputSpent(in)) return JPEG_SUCCESS;
        if (const JPEG_STATUS status = decodeStoreUnit(work, scan, column, row)) return status;
      }
    }
    return JPEG_SUCCESS;
  }
  const int c = scan.component[0];
  const JpegHuffmanDecodeTable& dc = read.dcTables[work.dcSelector[0]];
  const JpegHuffmanDecodeTable& ac = read.acTables[work.acSelector[0]];
  std::int16_t& predictor = scan.dcPredictor[0];
  const int ss = scan.spectralStart, se = scan.spectralEnd, al = scan.approxLow;
  int& eobRun = scan.eobRun;
  if (!read.progressive) {
    const JpegBlockDecoder decodeBlock = work.table.decodeBlock;
    return decodeComponentBlocks(work, scan, c, [&](std::int16_t* b) { return decodeBlock(in, dc, ac, predictor, b); });
  }
  if (ss == 0 && scan.approxHigh == 0) {
    return decodeComponentBlocks(work, scan, c,
                                 [&](std::int16_t* b) { return decodeDcFirst(in, dc, b, predictor, al); });
  }
  if (ss == 0) return decodeComponentBlocks(work, scan, c, [&](std::int16_t* b) { return decodeDcRefine(in, b, al); });
  if (scan.approxHigh == 0) {
    return decodeComponentBlocks(work, scan, c,
                                 [&](std::int16_t* b) { return decodeAcFirst(in, b, ac, ss, se, al, eobRun); });
  }
  return decodeComponentBlocks(work, scan, c,
                               [&](std::int16_t* b) { return decodeAcRefine(in, b, ac, ss, se, al, eobRun); });
}

// The unit's blocks as they now stand into the caller's coefficient planes.
void copyUnitToRawPlanes(JpegWorkingState& work, const JPEG_SCAN& scan, int column, int row) {
  JpegImageRead& image = work.read.image;
  forEachUnitBlock(work, scan, column, row, [&](int, int c, int bx, int by) {
    const std::size_t rowValues = static_cast<std::size_t>(image.layout[c].storeWide) * 8;
    const std::int16_t* block = storedBlock(image, c, bx, by);
    std::int16_t* target = work.rawCoefficients->planes[c] + static_cast<std::size_t>(by) * 8 * rowValues + bx * 8;
    for (int r = 0; r < 8; ++r) std::memcpy(target + r * rowValues, block + r * 8, 8 * sizeof(std::int16_t));
    return JPEG_SUCCESS;
  });
}

// Colour arithmetic of pixels written from the store: a progressive image's
// MCUs go through the layout's converter, as a sequential interleaved
// scan's do, so both streams of the same coefficients give the same pixels;
// a non-interleaved image takes the in-place form.
JpegColourForm storeColourForm(const JpegWorkingState& work) {
  return work.read.progressive && work.read.image.fastLayout ? JpegColourForm::Converter : JpegColourForm::InPlace;
}

// Writes MCU (column, row) from the store when it has written pixels.
void writeStoredMcu(JpegWorkingState& work, int column, int row) {
  JpegImageRead& image = work.read.image;
  if (!jpegMcuVisible(image, column, row)) return;
  const JpegFrame& frame = work.frame;
  JpegMcuPlanes planes;
  alignas(16) std::int16_t block[64];
  for (int c = 0; c < frame.componentCount; ++c) {
    const JpegComponent& component = frame.components[c];
    for (int by = 0; by < component.v; ++by) {
      for (int bx = 0; bx < component.h; ++bx) {
        std::memcpy(block, storedBlock(image, c, column * component.h + bx, row * component.v + by), sizeof block);
        transformBlock(work, c, block, bx, by, planes);
      }
    }
  }
  jpegWriteMcu(work, planes, column, row, storeColourForm(work));
}

// What a store scan writes while it runs, unit by unit.
enum class StoreOutput {
  Later,         // nothing: the picture is written from the store afterwards
  Coefficients,  // each unit's blocks into the caller's planes
  Mcus,          // each MCU once this scan has brought its last blocks
  McuRows,       // each MCU row once this scan has brought its last blocks
  SmoothMcus,    // each MCU once the MCUs around it are decoded
};

// After unit (column, row) of a scan that completes the image: writes the
// MCU, or the MCU row, whose last blocks of this scan the unit brought. A
// one-component scan's unit is one block, the last of its MCU at the MCU's
// right and lower edges or the component's.
void writeCompletedPixels(JpegWorkingState& work, const JPEG_SCAN& scan, StoreOutput output, int column, int row) {
  const JpegFrame& frame = work.frame;
  int mcuColumn = column, mcuRow = row;
  bool lastColumn = column == frame.mcusPerRow - 1, rightEdge = true, lowerEdge = true;
  if (scan.componentCount == 1) {
    const int c = scan.component[0];
    const int h = frame.components[c].h, v = frame.components[c].v;
    const JpegComponentLayout& layout = work.read.image.layout[c];
    mcuColumn = column / h;
    mcuRow = row / v;
    lastColumn = column == layout.blocksWide - 1;
    rightEdge = column % h == h - 1 || lastColumn;
    lowerEdge = row % v == v - 1 || row == layout.blocksHigh - 1;
  }
  if (output == StoreOutput::Mcus) {
    if (rightEdge && lowerEdge) writeStoredMcu(work, mcuColumn, mcuRow);
  } else if (lastColumn && lowerEdge) {
    for (int c = 0; c < frame.mcusPerRow; ++c) writeStoredMcu(work, c, mcuRow);
  }
}

// Interrupted reads: 1 after each unit with the unit named. Smooth
// up-sampling needs the right and lower neighbours of an MCU, so an
// interleaved sequential scan writes and names the MCU that lags one behind
// (one row behind too where the filter reads the row below), and runs a
// column and a row past the end to write and name the last ones.
JPEG_STATUS decodeIntoStore(JpegWorkingState& work, JPEG_SCAN& scan, StoreOutput output) {
  if (const JPEG_STATUS status = allocateStore(work)) return status;
  const JpegFrame& frame = work.frame;
  JpegImageRead& image = work.read.image;
  JpegInputStream& in = work.read.input;
  // A one-component scan goes block by block over the component's own size;
  // an interleaved one MCU by MCU.
  const bool single = scan.componentCount == 1;
  const JpegComponentLayout& first = image.layout[scan.component[0]];
  const int unitsWide = single ? first.blocksWide : frame.mcusPerRow;
  const int unitsHigh = single ? first.blocksHigh : frame.mcuRows;
  const bool lagging = output == StoreOutput::SmoothMcus;
  const int lagX = lagging ? 1 : 0;
  const int lagY = lagging && frame.vMax >= 2 ? 1 : 0;
  image.unitPixelsWide = single ? first.blockSide * first.repeatX : image.mcuPixelsWide;
  image.unitPixelsHigh = single ? first.blockSide * first.repeatY : image.mcuPixelsHigh;
  if (output == StoreOutput::Later && work.restartInterval == 0 && work.interruptRequest == 0) {
    return decodeUnitsOnly(work, scan, unitsWide, unitsHigh);
  }
  bool spent = false;
  for (int row = scan.resumeRow; row < unitsHigh + lagY; ++row) {
    const int firstColumn = row == scan.resumeRow ? scan.resumeColumn : 0;
    for (int column = firstColumn; column < unitsWide + lagX; ++column) {
      if (column < unitsWide && row < unitsHigh) {
        if (!spent) {
          // Empty input ends the scan's data, up to the next restart marker.
          spent = inputSpent(in) && (in.atEnd || work.restartInterval == 0);
          if (!spent && !inputSpent(in)) {
            if (const JPEG_STATUS status = decodeStoreUnit(work, scan, column, row)) return status;
          }
          const bool last = row == unitsHigh - 1 && column == unitsWide - 1;
          if (!spent) {
            if (const JPEG_STATUS status = restartStep(work, scan, last, scan.eobRun)) return status;
          }
        }
        if (output == StoreOutput::Coefficients) copyUnitToRawPlanes(work, scan, column, row);
        if (output == StoreOutput::Mcus || output == StoreOutput::McuRows) {
          writeCompletedPixels(work, scan, output, column, row);
        }
        if (lagging) {
          if (const JPEG_STATUS status = jpegSmoothTakeMcu(work, column, row)) return status;
        }
      }
      const int producedColumn = column - lagX, producedRow = row - lagY;
      if (producedColumn < 0 || producedRow < 0) continue;
      if (lagging) jpegSmoothWriteMcu(work, producedColumn, producedRow);
      const bool finalUnit = row == unitsHigh + lagY - 1 && column == unitsWide + lagX - 1;
      if (work.interruptRequest != 0 && !finalUnit) {
        work.lastMcuColumn = producedColumn;
        work.lastMcuRow = producedRow;
        scan.resumeColumn = (column + 1) % (unitsWide + lagX);
        scan.resumeRow = scan.resumeColumn == 0 ? row + 1 : row;
        return JPEG_INTERRUPT_SUCCESS;
      }
    }
  }
  return JPEG_SUCCESS;
}

}  // namespace

void jpegInverseTransform(JpegWorkingState& work, int c, std::int16_t block[64]) {
  const std::int32_t* dequant = work.read.dequant[work.frame.components[c].quantTable];
  const int index = transformIndex(work.read.image.layout[c].blockSide);
  if (work.dctMethod == 0) {
    work.table.dequantizeFast(block, dequant);
    work.table.idctFast[index](block);
  } else {
    work.table.dequantizeAccurate(block, dequant);
    work.table.idctAccurate[index](block);
  }
}

JPEG_STATUS jpegPrepareImageRead(JpegWorkingState& work) {
  JpegImageRead& image = work.read.image;
  if (image.prepared) return JPEG_SUCCESS;
  // Every component is transformed, also one that no scan names.
  for (int c = 0; c < work.frame.componentCount; ++c) {
    if (work.frame.components[c].quantTable > 3) return JPEG_DATA_ERROR;
  }
  if (work.upsamplingMode != 0 && work.upsamplingMode != 1) return JPEG_NOT_SUPPORTED;
  if (const JPEG_STATUS status = jpegSelectConversion(work)) return status;
  jpegSetUpPicture(work);
  const JpegFrame& frame = work.frame;
  const int side = blockSideOfMode(work.mode);
  image.blockSide = side;
  image.mcuPixelsWide = frame.hMax * side;
  image.mcuPixelsHigh = frame.vMax * side;
  image.outputWidth = ceilDiv(frame.width * side, 8);
  image.outputHeight = ceilDiv(frame.height * side, 8);
  const int* region = work.regionOfInterest;
  const bool hasRegion = region[2] > region[0] && region[3] > region[1];
  const int left = hasRegion ? std::max(region[0], 0) : 0;
  const int top = hasRegion ? std::max(region[1], 0) : 0;
  int right = hasRegion ? std::min(region[2], image.outputWidth) : image.outputWidth;
  int bottom = hasRegion ? std::min(region[3], image.outputHeight) : image.outputHeight;
  right = std::max(left, std::min(right, left + work.source.width));
  bottom = std::max(top, std::min(bottom, top + work.source.height));
  image.regionGiven = hasRegion;
  image.clip[0] = left;
  image.clip[1] = top;
  image.clip[2] = right;
  image.clip[3] = bottom;
  image.fastLayout = hasFastConverter(frame, side);
  image.mcuWriter = jpegMcuWriterFor(work);
  for (int c = 0; c < frame.componentCount; ++c) {
    const JpegComponent& component = frame.components[c];
    JpegComponentLayout& layout = image.layout[c];
    const int fx = frame.hMax / component.h;
    const int fy = frame.vMax / component.v;
    // A reduced read of evenly sub-sampled chroma takes a larger transform
    // instead of repeating samples.
    layout.blockSide = fx == fy && side * fx <= 8 ? side * fx : side;
    layout.repeatX = frame.hMax * side / (component.h * layout.blockSide);
    layout.repeatY = frame.vMax * side / (component.v * layout.blockSide);
    layout.blocksWide = ceilDiv(ceilDiv(frame.width * component.h, frame.hMax), 8);
    layout.blocksHigh = ceilDiv(ceilDiv(frame.height * component.v, frame.vMax), 8);
    layout.storeWide = frame.mcusPerRow * component.h;
    layout.storeHigh = frame.mcuRows * component.v;
  }
  if (rawOutputWanted(work)) {
    if (const JPEG_STATUS status = checkRawPlanes(work)) return status;
  }
  image.prepared = true;
  return JPEG_SUCCESS;
}

JPEG_STATUS jpegDecodeScan(JpegWorkingState& work, JPEG_SCAN& scan) {
  JpegImageRead& image = work.read.image;
  // Coefficients asked for gather in the store, which has their layout;
  // interpolated chroma needs the neighbouring MCUs, which the store keeps.
  const bool interleavedSequential = !work.read.progressive && scan.componentCount == work.frame.componentCount;
  const bool smooth = jpegSmoothUpsampling(work);
  if (interleavedSequential && !rawOutputWanted(work) && !smooth) {
    const JPEG_STATUS status = decodeDirect(work, scan);
    if (status == JPEG_SUCCESS) image.scanDecoded = true;
    return status;
  }
  for (int i = 0; i < scan.componentCount; ++i) image.scanned[scan.component[i]] = true;
  bool complete = true;
  for (int c = 0; c < work.frame.componentCount; ++c) complete = complete && image.scanned[c];
  // Pixels are written as the scan goes wherever what they need is decoded
  // by then; a smoothed picture that is not one interleaved scan waits for
  // the scan's end, since a refined or later component changes the samples
  // its neighbours' filters read.
  // A progressive scan that is not asked to stop leaves its pixels to the
  // image's end (or a failure), when the last scan has refined them: only
  // a read that stops has use for the rows of the scans before.
  const bool deferred = work.read.progressive && complete && work.interruptRequest == 0;
  StoreOutput output = StoreOutput::Later;
  if (rawOutputWanted(work)) {
    output = StoreOutput::Coefficients;
  } else if (smooth) {
    if (interleavedSequential) output = StoreOutput::SmoothMcus;
  } else if (complete && !deferred) {
    output = work.read.progressive ? StoreOutput::McuRows : StoreOutput::Mcus;
  }
  const JPEG_STATUS status = decodeIntoStore(work, scan, output);
  if (status != JPEG_SUCCESS) return status;
  image.scanDecoded = true;
  image.storeChanged = output == StoreOutput::Later;
  return complete && !deferred ? jpegOutputStore(work) : JPEG_SUCCESS;
}

JPEG_STATUS jpegOutputStore(JpegWorkingState& work) {
  JpegImageRead& image = work.read.image;
  if (!image.storeChanged || image.store[0].empty()) return JPEG_SUCCESS;
  image.storeChanged = false;
  if (jpegSmoothUpsampling(work)) return jpegWriteSmoothImage(work);
  const JpegFrame& frame = work.frame;
  for (int row = 0; row < frame.mcuRows; ++row) {
    for (int column = 0; column < frame.mcusPerRow; ++column) writeStoredMcu(work, column, row);
  }
  return JPEG_SUCCESS;
}

void jpegOutputOnFailure(JpegWorkingState& work) {
  const JpegImageRead& image = work.read.image;
  if (!work.read.progressive) return;
  for (int c = 0; c < work.frame.componentCount; ++c) {
    if (!image.scanned[c]) return;
  }
  jpegOutputStore(work);
}
