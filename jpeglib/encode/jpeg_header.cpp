/*
 * Installs default quantisation and Huffman tables, writes a JPEG header and prepares the
 * encoder's tables. jpegWriteHeader opens the output and writes SOI. For modes from image file to
 * header buffer it then writes an APP14 or APP0 segment, a comment and the tables through
 * jpegWriteTables. Other modes only prepare quant tables not yet prepared and rebuild sequential
 * code tables. It then selects the forward DCT and quantiser by dctMethod, and header-only modes
 * close with EOI. jpegInstallDefaultTables runs before this so every slot the writer reads is
 * filled.
 */
#include "jpeglib/encode/jpeg_header.h"

#include "jpeglib/encode/jpeg_markers.h"

namespace {

// Scans every slot, not only the first quantCount, for a table.
bool anyQuantTable(const JpegWorkingState& work) {
  for (const JpegQuantSlot& slot : work.quant) {
    if (slot.base != nullptr) return true;
  }
  return false;
}

bool anyHuffmanTable(const JpegWorkingState& work) {
  for (const JpegHuffmanSlot& slot : work.huffman) {
    if (slot.counts != nullptr) return true;
  }
  return false;
}

// Builds a code table for each of the first huffmanCount slots. Class 0 goes to dcCodes and any
// other class to acCodes, indexed by id, and the built flag is set. A slot with no counts or an id
// outside 0-3 fails the whole build.
JPEG_STATUS buildCodeTables(JpegWorkingState& work) {
  for (int t = 0; t < work.huffmanCount; ++t) {
    const JpegHuffmanSlot& slot = work.huffman[t];
    if (slot.counts == nullptr || slot.id < 0 || slot.id >= 4) return JPEG_BAD_HUFFMAN_TABLE;
    const bool dc = slot.tableClass == 0;
    JpegHuffmanCodes& codes = dc ? work.dcCodes[slot.id] : work.acCodes[slot.id];
    if (JPEG_STATUS status = jpegBuildHuffmanCodes(slot.counts, slot.values, codes)) return status;
    (dc ? work.dcBuilt : work.acBuilt)[slot.id] = true;
  }
  return JPEG_SUCCESS;
}

}  // namespace

// dctMethod 1 takes the accurate multipliers and 0 the fast ones. Any other value fails and leaves
// the slot unprepared.
JPEG_STATUS jpegPrepareQuantTable(JpegWorkingState& work, JpegQuantSlot& slot) {
  if (work.dctMethod == 1) {
    prepareQuantAccurate(slot.scaled, slot.multipliers);
  } else if (work.dctMethod == 0) {
    prepareQuantFast(slot.scaled, slot.multipliers);
  } else {
    return JPEG_INVALID_PROPERTIES;
  }
  slot.prepared = true;
  return JPEG_SUCCESS;
}

void jpegInstallDefaultTables(JpegWorkingState& work) {
  // Defaults apply unless the caller flagged its own tables and at least one slot holds one. Slot
  // 0 gets the luminance table (id 0) and slot 1 the chrominance table (id 1).
  if (!(work.callerQuantTables && anyQuantTable(work))) {
    work.quant[0].base = kJpegLuminanceQuant;
    work.quant[0].id = 0;
    work.quant[1].base = kJpegChrominanceQuant;
    work.quant[1].id = 1;
    work.quantCount = 2;
  }
  if (!(work.callerHuffmanTables && anyHuffmanTable(work))) {
    work.huffman[0] = {kJpegDcLuminanceCounts, kJpegDcLuminanceValues, 0, 0};
    work.huffman[1] = {kJpegAcLuminanceCounts, kJpegAcLuminanceValues, 1, 0};
    work.huffman[2] = {kJpegDcChrominanceCounts, kJpegDcChrominanceValues, 0, 1};
    work.huffman[3] = {kJpegAcChrominanceCounts, kJpegAcChrominanceValues, 1, 1};
    work.huffmanCount = 4;
    for (int c = 0; c < kJpegMaxComponents; ++c) {
      // Component 0 uses Huffman tables 0 and every other component uses tables 1.
      work.dcSelector[c] = c == 0 ? 0 : 1;
      work.acSelector[c] = c == 0 ? 0 : 1;
    }
  }
}

JPEG_STATUS jpegWriteTables(JpegWorkingState& work) {
  for (int i = 0; i < work.quantCount; ++i) {
    JpegQuantSlot& slot = work.quant[i];
    if (slot.base == nullptr) continue;
    // The base table is scaled by quality before the DQT is written, so the segment and the
    // multipliers come from the same scaled values.
    jpegScaleQuantTable(work.fields.quality, slot.base, slot.scaled);
    if (JPEG_STATUS status = writeDqt(work, 0, slot.id, slot.scaled)) return status;
    if (JPEG_STATUS status = jpegPrepareQuantTable(work, slot)) return status;
  }
  // A progressive image writes a fitted table before each scan instead.
  if (work.progressive) return JPEG_SUCCESS;
  if (JPEG_STATUS status = writeDhtAll(work)) return status;
  return buildCodeTables(work);
}

JPEG_STATUS jpegFlushOutput(JpegWorkingState& work) {
  // A zero-length write goes through the output routine first. Staged bytes go to the file only
  // when one is open; buffer output needs nothing more.
  if (JPEG_STATUS status = work.table.writeOutputBytes(nullptr, 0, work.output)) return status;
  return work.output.file != nullptr ? outputWriteStaged(work.output) : JPEG_SUCCESS;
}

JPEG_STATUS jpegWriteHeader(JpegWorkingState& work, std::uint8_t* buffer, std::size_t size) {
  work.table.openOutput(work.output, buffer, size);
  if (JPEG_STATUS status = writeSoi(work)) return status;
  const int mode = work.mode;
  if (mode >= JPEG_WRITE_IMAGE_FILE && mode <= JPEG_WRITE_HEADER_BUFFER) {
    const int color = work.fields.jpegColor;
    JPEG_STATUS status;
    if (color == JPEG_COLOR_RGB || color == JPEG_COLOR_RGBA) {
      status = writeApp14(0, work);
    } else if (color == JPEG_COLOR_YCBCRA) {
      status = writeApp14(2, work);
    } else {
      status = writeApp0(work);
    }
    if (status == JPEG_SUCCESS) status = writeComment(work);
    if (status == JPEG_SUCCESS) status = jpegWriteTables(work);
    if (status != JPEG_SUCCESS) return status;
  } else {
    // Abbreviated data: the tables of an earlier header write stay in force.
    for (int i = 0; i < work.quantCount; ++i) {
      JpegQuantSlot& slot = work.quant[i];
      // Slots already prepared by an earlier write are skipped, so repeated data writes keep their
      // multipliers.
      if (slot.base == nullptr || slot.prepared) continue;
      jpegScaleQuantTable(work.fields.quality, slot.base, slot.scaled);
      if (JPEG_STATUS status = jpegPrepareQuantTable(work, slot)) return status;
    }
    if (!work.progressive) {
      if (JPEG_STATUS status = buildCodeTables(work)) return status;
    }
  }
  // Any dctMethod other than 1 selects the fast DCT and quantiser.
  const bool accurate = work.dctMethod == 1;
  work.table.forwardDct = accurate ? work.table.fdctAccurate : work.table.fdctFast;
  work.table.forwardDctPair = accurate ? work.table.fdctAccuratePair : work.table.fdctFastPair;
  work.table.forwardDctQuad = accurate ? work.table.fdctAccurateQuad : work.table.fdctFastQuad;
  work.table.quantize = accurate ? work.table.quantizeAccurate : work.table.quantizeFast;
  if (mode == JPEG_WRITE_HEADER_FILE || mode == JPEG_WRITE_HEADER_BUFFER) {
    if (JPEG_STATUS status = writeEoi(work)) return status;
  }
  return work.output.file != nullptr ? jpegFlushOutput(work) : JPEG_SUCCESS;
}
