/*
 * Codes sequential scans MCU by MCU. bindComponents resolves each scan component's Huffman codes
 * and quantisation multipliers once, runScan walks the MCU grid from the scan's stored resume
 * position, and codeMcu fills, quantises when needed and Huffman-codes every block with its
 * component's DC predictor. With restarts, restartStep counts MCUs in scan.restartCounter and
 * clears the predictors after each marker. An interrupt request stops after a whole MCU and
 * records where the next call resumes.
 */
#include "jpeglib/encode/jpeg_scan_encode.h"

#include "jpeglib/encode/jpeg_markers.h"
#include "jpeglib/encode/jpeg_mcu_fill.h"

namespace {

struct BoundComponent {
  const JpegHuffmanCodes* dc;
  const JpegHuffmanCodes* ac;
  const std::uint16_t* multipliers;
  int blocks;
};

// Scan component c is taken as frame component c with selector c. Binding stops at the first
// component whose table index is 4 or more or not built (JPEG_NO_HUFFMAN_TABLE), or whose
// quantisation table is outside 0..3 or unprepared (JPEG_NO_QUANT_TABLE).
JPEG_STATUS bindComponents(const JpegWorkingState& work, const JPEG_SCAN& scan, BoundComponent* bound) {
  for (int c = 0; c < scan.componentCount; ++c) {
    const int dc = work.dcSelector[c], ac = work.acSelector[c];
    if (dc >= 4 || ac >= 4 || !work.dcBuilt[dc] || !work.acBuilt[ac]) return JPEG_NO_HUFFMAN_TABLE;
    const JpegComponent& component = work.frame.components[c];
    if (component.quantTable < 0 || component.quantTable >= 4 || !work.quant[component.quantTable].prepared) {
      return JPEG_NO_QUANT_TABLE;
    }
    bound[c] = {&work.dcCodes[dc], &work.acCodes[ac], work.quant[component.quantTable].multipliers,
                component.h * component.v};
  }
  return JPEG_SUCCESS;
}

// Blocks of work.mcuBlocks are taken in component order, bound[c].blocks each; this matches the
// fill of totalBlocks blocks.
JPEG_STATUS codeMcu(JpegWorkingState& work, JPEG_SCAN& scan, const BoundComponent* bound, int totalBlocks, int column,
                    int row) {
  JPEG_PROCESSOR_TABLE& table = work.table;
  jpegFillMcuBlocks(work, column, row, totalBlocks);
  const bool quantise = jpegMcuNeedsQuantising(work);
  std::int16_t* block = work.mcuBlocks;
  for (int c = 0; c < scan.componentCount; ++c) {
    for (int k = 0; k < bound[c].blocks; ++k, block += 64) {
      if (quantise) table.quantize(block, bound[c].multipliers);
      const JPEG_STATUS status = table.encodeBlock(work.output, *bound[c].dc, *bound[c].ac, scan.dcPredictor[c], block);
      if (status != JPEG_SUCCESS) return status;
    }
  }
  return JPEG_SUCCESS;
}

// After `interval` MCUs (never after the last one): RSTn, n cycling 0..7,
// and fresh DC predictors.
JPEG_STATUS restartStep(JpegWorkingState& work, JPEG_SCAN& scan, bool lastMcu) {
  const auto interval = static_cast<unsigned>(work.restartInterval);
  ++scan.restartCounter;
  if (scan.restartCounter % interval != 0 || lastMcu) return JPEG_SUCCESS;
  // With an interval of 4, the counter reaches 4, 8 and so on up to 32, giving n = 0 up to n = 7.
  // At 32 the counter restarts at 0, so it never passes eight intervals.
  const int n = static_cast<int>((scan.restartCounter / interval - 1) % 8);
  if (n == 7) scan.restartCounter = 0;
  if (JPEG_STATUS status = writeRst(n, work)) return status;
  // A decoder clears its DC predictions at each RSTn, so the encoder must too or the differences
  // would not decode.
  for (std::int16_t& predictor : scan.dcPredictor) predictor = 0;
  return JPEG_SUCCESS;
}

JPEG_STATUS runScan(JpegWorkingState& work, JPEG_SCAN& scan, bool withRestart) {
  BoundComponent bound[kJpegMaxComponents];
  JPEG_STATUS status = bindComponents(work, scan, bound);
  int totalBlocks = 0;
  // Summed only when binding succeeded; a failed bind skips the MCU loop and returns its status
  // after endSimd.
  for (int c = 0; status == JPEG_SUCCESS && c < scan.componentCount; ++c) totalBlocks += bound[c].blocks;

  const JpegFrame& frame = work.frame;
  for (int row = scan.resumeRow; status == JPEG_SUCCESS && row < frame.mcuRows; ++row) {
    // Only the resume row starts mid-row; each later row starts at column 0.
    const int firstColumn = row == scan.resumeRow ? scan.resumeColumn : 0;
    for (int column = firstColumn; column < frame.mcusPerRow; ++column) {
      status = codeMcu(work, scan, bound, totalBlocks, column, row);
      if (status == JPEG_SUCCESS && withRestart) {
        const bool lastMcu = row == frame.mcuRows - 1 && column == frame.mcusPerRow - 1;
        status = restartStep(work, scan, lastMcu);
      }
      if (status != JPEG_SUCCESS) break;
      // Checked after the MCU and its restart step, so a resumed call starts at the next MCU. For
      // example, with 10 MCUs a row, stopping at column 9 of row 2 stores column 0, row 3.
      if (work.interruptRequest != 0) {
        work.lastMcuColumn = column;
        work.lastMcuRow = row;
        scan.resumeColumn = (column + 1) % frame.mcusPerRow;
        scan.resumeRow = scan.resumeColumn == 0 ? row + 1 : row;
        work.table.endSimd();
        return JPEG_INTERRUPT_SUCCESS;
      }
    }
  }
  work.table.endSimd();
  return status;
}

}  // namespace

// The same driver with no restart step.
JPEG_STATUS encodeSequentialScan(JpegWorkingState& work, JPEG_SCAN& scan) { return runScan(work, scan, false); }

// Writes RSTn markers through restartStep, which divides by work.restartInterval, so the interval
// must be non-zero.
JPEG_STATUS encodeSequentialScanRestart(JpegWorkingState& work, JPEG_SCAN& scan) { return runScan(work, scan, true); }
