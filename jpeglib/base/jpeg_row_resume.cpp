/*
 * Keeps, per read record, a table of decoder states, one for the start of each MCU row of a
 * sequential scan, keyed to the input and the scan's start offset. jpegRowResumeStart keys or
 * rekeys the table and remembers row 0. It then restores the input and scan to the last remembered
 * row at or before the wanted one. jpegRowResumeSave fills a row's entry only while it is still
 * unknown, so the first state saved for a row stays until the table is rekeyed.
 */
#include "jpeglib/base/jpeg_row_resume.h"

#include <algorithm>

#include "host/files/file_api.h"
#include "jpeglib/base/jpeg_working_state.h"

namespace {

// Offset of the next unread byte from the data's start; -1 when a file
// cannot tell its position.
std::int64_t inputOffset(const JpegInputStream& in) {
  // For memory input, the bytes consumed already are the offset from the data's start.
  if (in.file == nullptr) return static_cast<std::int64_t>(in.bytesConsumed);
  LONG high = 0;
  const DWORD low = SetFilePointer(in.file, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER) return -1;
  const std::int64_t filePosition = (static_cast<std::int64_t>(high) << 32) | low;
  // The file pointer sits past the staged bytes not yet read, so those are subtracted. For
  // example, a position of 4096 with 100 bytes left in staging gives 3996.
  return filePosition - static_cast<std::int64_t>(in.bytesLeft);
}

// The start offset, the MCU grid and the input's identity must all match. A file input compares
// its name and a null buffer; a memory input compares buffer pointer and size, with an empty name.
bool keyMatches(const JpegRowResumeTable& table, const JpegWorkingState& work, std::int64_t scanStart) {
  const JpegCallerFields& f = work.fields;
  const bool file = work.read.input.file != nullptr;
  const std::string name = file && f.jpegFileName != nullptr ? f.jpegFileName : "";
  return table.scanStart == scanStart && table.mcusPerRow == work.frame.mcusPerRow &&
         table.mcuRows == work.frame.mcuRows && table.fileName == name &&
         table.buffer == (file ? nullptr : f.jpegBuffer) && table.bufferSize == (file ? 0 : f.jpegBufferSize);
}

void rekey(JpegRowResumeTable& table, const JpegWorkingState& work, std::int64_t scanStart) {
  const JpegCallerFields& f = work.fields;
  const bool file = work.read.input.file != nullptr;
  table.fileName = file && f.jpegFileName != nullptr ? f.jpegFileName : "";
  table.buffer = file ? nullptr : f.jpegBuffer;
  table.bufferSize = file ? 0 : f.jpegBufferSize;
  table.scanStart = scanStart;
  table.mcusPerRow = work.frame.mcusPerRow;
  table.mcuRows = work.frame.mcuRows;
  // Every entry starts unknown (offset -1). The row count is capped, so a scan of 10000 MCU rows
  // keeps 8192 entries.
  table.rows.assign(static_cast<std::size_t>(std::min(work.frame.mcuRows, kJpegResumeRows)), JpegRowResumeEntry{});
}

int restore(JpegWorkingState& work, JPEG_SCAN& scan, const JpegRowResumeEntry& entry) {
  JpegInputStream& in = work.read.input;
  // A memory input is repositioned directly within the caller's buffer.
  if (in.file == nullptr) {
    const auto offset = static_cast<std::size_t>(entry.offset);
    in.position = work.fields.jpegBuffer + offset;
    in.bytesLeft = work.fields.jpegBufferSize - offset;
  } else {
    // The 64-bit offset is split into the high and low halves that SetFilePointer takes.
    LONG high = static_cast<LONG>(entry.offset >> 32);
    if (SetFilePointer(in.file, static_cast<LONG>(entry.offset & 0xFFFFFFFF), &high, FILE_BEGIN) ==
        INVALID_SET_FILE_POINTER) {
      return JPEG_FILE_ERROR;
    }
    // Emptying the staging area makes the next fill read from the new file position.
    in.position = in.staging;
    in.bytesLeft = 0;
  }
  in.bytesConsumed = static_cast<std::size_t>(entry.offset);
  // The bit buffer, pending marker, restart counter and DC predictors are restored with the
  // offset, so decoding continues mid-stream exactly as it stood.
  in.bits = entry.bits;
  in.bitCount = entry.bitCount;
  in.marker = entry.marker;
  in.atEnd = entry.atEnd;
  scan.restartCounter = entry.restartCounter;
  std::copy_n(entry.dcPredictor, 4, scan.dcPredictor);
  return JPEG_SUCCESS;
}

}  // namespace

int jpegRowResumeStart(JpegWorkingState& work, JPEG_SCAN& scan, int wantedRow) {
  JpegRowResumeTable& table = work.read.rowResume;
  const std::int64_t scanStart = inputOffset(work.read.input);
  // If the position is unknown, decoding goes from the scan's start.
  if (scanStart < 0) return 0;
  if (!keyMatches(table, work, scanStart)) rekey(table, work, scanStart);
  jpegRowResumeSave(work, scan, 0);
  // The wanted row is clamped to the last entry, then walked back to a known one. For example, a
  // wanted row of 50 with 40 entries starts the search at 39. An empty table gives -1 and so
  // returns 0.
  int row = std::min(wantedRow, static_cast<int>(table.rows.size()) - 1);
  while (row > 0 && table.rows[static_cast<std::size_t>(row)].offset < 0) --row;
  // Row 0 needs no restore: the input already sits at the scan's start.
  if (row <= 0) return 0;
  const JPEG_STATUS status = restore(work, scan, table.rows[static_cast<std::size_t>(row)]);
  if (status < 0) {
    // A row that cannot be reached is no place to start from: the next read
    // remembers its rows afresh.
    table = JpegRowResumeTable{};
    return status;
  }
  return row;
}

void jpegRowResumeSave(JpegWorkingState& work, const JPEG_SCAN& scan, int row) {
  JpegRowResumeTable& table = work.read.rowResume;
  // Rows past the capped table are not remembered.
  if (row >= static_cast<int>(table.rows.size())) return;
  JpegRowResumeEntry& entry = table.rows[static_cast<std::size_t>(row)];
  if (entry.offset >= 0) return;
  const JpegInputStream& in = work.read.input;
  // If the position cannot be told, the offset stays -1 and the row stays unknown.
  entry.offset = inputOffset(in);
  entry.bits = in.bits;
  entry.bitCount = in.bitCount;
  entry.marker = in.marker;
  entry.atEnd = in.atEnd;
  entry.restartCounter = scan.restartCounter;
  std::copy_n(scan.dcPredictor, 4, entry.dcPredictor);
}
