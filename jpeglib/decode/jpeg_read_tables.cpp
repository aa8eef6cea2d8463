// The read's decoding tables and where they come from.
#include "jpeglib/decode/jpeg_read_tables.h"

#include <algorithm>
#include <iterator>

#include "jpeglib/decode/jpeg_decode_kernels.h"

// Keeps the 64 raw values, then builds the dequantising table the DCT method needs: method 1 gets
// the plain table plus its factors, and any other method gets the scaled table. quantCount becomes
// the highest id + 1 seen, so defining only table 2 makes it 3.
void jpegTakeQuantTable(JpegWorkingState& work, int id, const std::uint16_t values[64]) {
  JpegReadState& read = work.read;
  std::copy_n(values, 64, read.quantValues[id]);
  if (work.dctMethod == 1) {
    prepareDequantTablePlain(read.quantValues[id], read.dequant[id]);
    prepareDequantFactors(read.dequant[id], read.dequantFactors[id]);
  } else {
    prepareDequantTableScaled(read.quantValues[id], read.dequant[id]);
  }
  read.quantDefined[id] = true;
  read.quantCount = std::max(read.quantCount, id + 1);
}

JPEG_STATUS jpegTakeHuffmanTable(JpegWorkingState& work, int tableClass, int id, const std::uint8_t counts[16],
                                 const std::uint8_t* values) {
  JpegReadState& read = work.read;
  JpegHuffmanDecodeTable& table = tableClass == 0 ? read.dcTables[id] : read.acTables[id];
  bool& defined = (tableClass == 0 ? read.dcDefined : read.acDefined)[id];
  // Cleared before the build, so a table that fails to build leaves its slot undefined rather than
  // marked defined with partial contents.
  defined = false;
  if (jpegBuildDecodeTable(counts, values, table) < 0) return JPEG_BAD_HUFFMAN_TABLE;
  defined = true;
  return JPEG_SUCCESS;
}

// Without caller tables, every defined flag and the count are reset, so only tables from the
// stream count. With caller tables, the flags are not cleared. At most 4 quant and 8 Huffman slots
// are read, and slots with null pointers are skipped.
JPEG_STATUS jpegStartReadTables(JpegWorkingState& work, bool takeCallerTables) {
  JpegReadState& read = work.read;
  if (!takeCallerTables) {
    std::fill(std::begin(read.quantDefined), std::end(read.quantDefined), false);
    std::fill(std::begin(read.dcDefined), std::end(read.dcDefined), false);
    std::fill(std::begin(read.acDefined), std::end(read.acDefined), false);
    read.quantCount = 0;
    return JPEG_SUCCESS;
  }
  if (work.callerQuantTables) {
    for (int t = 0; t < std::min(work.quantCount, 4); ++t) {
      const JpegQuantSlot& slot = work.quant[t];
      // A quant slot with an id outside 0..3 is passed over silently, while a bad Huffman slot
      // fails the whole start.
      if (slot.base != nullptr && slot.id >= 0 && slot.id <= 3) jpegTakeQuantTable(work, slot.id, slot.base);
    }
  }
  if (work.callerHuffmanTables) {
    for (int t = 0; t < std::min(work.huffmanCount, 8); ++t) {
      const JpegHuffmanSlot& slot = work.huffman[t];
      if (slot.counts == nullptr || slot.values == nullptr) continue;
      if (slot.tableClass < 0 || slot.tableClass > 1 || slot.id < 0 || slot.id > 3) return JPEG_BAD_HUFFMAN_TABLE;
      const JPEG_STATUS status = jpegTakeHuffmanTable(work, slot.tableClass, slot.id, slot.counts, slot.values);
      if (status < 0) return status;
    }
  }
  return JPEG_SUCCESS;
}
