// jpegWrite: validation, set-up of the picture, tables, components and MCU
// geometry, the header, and the sequential encoder with interruption or the
// progressive encoder.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "host/files/file_api.h"
#include "jpeglib/base/jpeg_working_state.h"
#include "jpeglib/encode/jpeg_header.h"
#include "jpeglib/encode/jpeg_markers.h"
#include "jpeglib/encode/jpeg_mcu_convert.h"
#include "jpeglib/encode/jpeg_mcu_fill.h"
#include "jpeglib/encode/jpeg_progressive.h"
#include "jpeglib/encode/jpeg_scan_encode.h"

// Row stride is the pixel size (2 bytes for packed 4:2:2, else the channel count) times width,
// plus padding. A negative height marks bottom-up rows, so top moves to the last row and the
// stride turns negative. Example: width 100, 3 channels, padding 4 gives stride 304; with height
// -10, top moves by 9 * 304 = 2736 and stride becomes -304.
void jpegSetUpPicture(JpegWorkingState& work) {
  JpegCallerFields& fields = work.fields;
  JpegSource& source = work.source;
  const bool packed = fields.imageSampling == JPEG_IMAGE_PACKED_422;
  const std::ptrdiff_t bytesPerPixel = packed ? 2 : fields.imageChannels;
  std::ptrdiff_t stride = fields.imageWidth * bytesPerPixel + fields.imageRowPadding;
  source.top = static_cast<const std::uint8_t*>(fields.imagePixels);
  source.width = fields.imageWidth;
  source.height = std::abs(fields.imageHeight);
  if (fields.imageHeight < 0) {
    // Bottom-up rows: start at the last row in memory and walk upwards.
    if (source.height > 0) source.top += (source.height - 1) * stride;
    stride = -stride;
  }
  source.stride = stride;
  source.channels = fields.imageChannels;
  source.color = fields.imageColor;
  source.sampling = fields.imageSampling;
  // Packed 4:2:2 YCbCr going into a YCbCr JPEG overrides the caller's sampling with 4:2:2.
  // jpegSetUpFrame reads jpegSampling afterwards, so this must run first.
  if (packed && fields.imageColor == JPEG_COLOR_YCBCR && fields.jpegColor == JPEG_COLOR_YCBCR) {
    fields.jpegSampling = JPEG_SAMPLING_422;
  }
}

JPEG_STATUS jpegSetUpFrame(JpegWorkingState& work) {
  const JpegCallerFields& fields = work.fields;
  JpegFrame& frame = work.frame;
  const int count = fields.jpegChannels;
  // One interleaved baseline scan holds at most four components.
  if (count < 1 || count > kJpegMaxComponents) return JPEG_ERROR_COMP;
  frame.componentCount = count;
  // Colour conversion is off when the JPEG is RGB or RGBA, or when the source is already YCbCr,
  // grey or other.
  frame.convertColour = !(fields.jpegColor == JPEG_COLOR_RGB || fields.jpegColor == JPEG_COLOR_RGBA ||
                          fields.imageColor == JPEG_COLOR_YCBCR || fields.imageColor == JPEG_COLOR_GRAY ||
                          fields.imageColor == JPEG_COLOR_OTHER);

  const int sampling = fields.jpegSampling;
  for (int c = 0; c < count; ++c) {
    JpegComponent& component = frame.components[c];
    component.h = 1;
    component.v = 1;
    // Component 0 is the large one, and so is component 3 in the 4204 and 4224 layouts. Under
    // 4:2:0 layouts a large component takes 2x2 factors and under 4:2:2 layouts 2x1. Every other
    // component stays 1x1.
    const bool big = c == 0 || (c == 3 && (sampling == JPEG_SAMPLING_4204 || sampling == JPEG_SAMPLING_4224));
    if (big && (sampling == JPEG_SAMPLING_420 || sampling == JPEG_SAMPLING_4204)) component.h = component.v = 2;
    if (big && (sampling == JPEG_SAMPLING_422 || sampling == JPEG_SAMPLING_4224)) component.h = 2;
    // Caller-supplied quantisation tables keep the table numbers already set on each component.
    if (work.callerQuantTables) continue;
    // For 4:4:4, components after the first are assigned table 1 only when colour is converted;
    // otherwise their table number is left unchanged.
    if (sampling == JPEG_SAMPLING_444) {
      if (c == 0) component.quantTable = 0;
      if (c > 0 && frame.convertColour) component.quantTable = 1;
    } else {
      component.quantTable = (c == 1 || c == 2) && fields.convertColor != 0 ? 1 : 0;
    }
  }

  frame.width = fields.jpegWidth;
  frame.height = fields.jpegHeight;
  frame.hMax = frame.vMax = 1;
  frame.subsampled = false;
  for (int c = 0; c < count; ++c) {
    frame.hMax = std::max(frame.hMax, frame.components[c].h);
    frame.vMax = std::max(frame.vMax, frame.components[c].v);
    frame.subsampled = frame.subsampled || frame.components[c].h != 1 || frame.components[c].v != 1;
  }
  frame.mcuWidth = 8 * frame.hMax;
  frame.mcuHeight = 8 * frame.vMax;
  // Ceiling division covers partial MCUs. Example for 4:2:0: a 16x16 MCU on a 100x75 image gives
  // (100+15)/16 = 7 per row, (75+15)/16 = 5 rows and 35 MCUs.
  frame.mcusPerRow = (frame.width + frame.mcuWidth - 1) / frame.mcuWidth;
  frame.mcuRows = (frame.height + frame.mcuHeight - 1) / frame.mcuHeight;
  frame.mcuCount = frame.mcusPerRow * frame.mcuRows;
  return JPEG_SUCCESS;
}

namespace {

// Even modes are file modes; jpegWrite opens a file only for these.
bool isFileMode(int mode) { return mode % 2 == 0; }

// The first call allocates scan state and writes SOF0, an optional DRI, then SOS, flushes and
// picks the MCU converter; any failure drops the scan. JPEG_INTERRUPT_SUCCESS keeps the scan, so
// the next call resumes without rewriting markers. Any other result frees it, and on success EOI
// is written and flushed.
JPEG_STATUS encodeSequential(JpegWorkingState& work) {
  if (!work.scan) {
    work.scan.reset(new (std::nothrow) JPEG_SCAN{});
    if (!work.scan) return JPEG_MEMORY_ERROR;
    work.scan->componentCount = work.frame.componentCount;
    JPEG_STATUS status = writeSof0(work);
    if (status == JPEG_SUCCESS && work.restartInterval != 0) status = writeDri(work.restartInterval, work);
    if (status == JPEG_SUCCESS) status = writeSos(work, work.scan->componentCount);
    if (status == JPEG_SUCCESS) status = jpegFlushOutput(work);
    if (status == JPEG_SUCCESS) status = jpegSelectMcuConverter(work);
    if (status != JPEG_SUCCESS) {
      work.scan.reset();
      return status;
    }
  }
  JPEG_STATUS status = work.restartInterval != 0 ? encodeSequentialScanRestart(work, *work.scan)
                                                 : encodeSequentialScan(work, *work.scan);
  if (status == JPEG_INTERRUPT_SUCCESS) return status;
  work.scan.reset();
  if (status != JPEG_SUCCESS) return status;
  status = writeEoi(work);
  return status == JPEG_SUCCESS ? jpegFlushOutput(work) : status;
}

JPEG_STATUS runWrite(JpegWorkingState& work, JPEG_PROPERTIES& props, int mode) {
  // A pending scan means an interrupted write is resuming, so the caller fields and source picture
  // are not reset. Tables and frame are re-derived on every call.
  const bool pending = work.scan != nullptr;
  if (!props.keepWorkingState && !pending) work.fields = props;
  if (!pending) jpegSetUpPicture(work);
  jpegInstallDefaultTables(work);
  if (JPEG_STATUS status = jpegSetUpFrame(work)) return status;

  if (!pending) {
    // The plane check and header happen only at the start of a write, never on a resumed call.
    if (JPEG_STATUS status = jpegCheckPlaneSource(work)) return status;
    if (JPEG_STATUS status = jpegWriteHeader(work, work.fields.jpegBuffer, work.fields.jpegBufferSize)) {
      return status;
    }
    // Header-only modes stop after the header and report its byte count.
    if (mode == JPEG_WRITE_HEADER_FILE || mode == JPEG_WRITE_HEADER_BUFFER) {
      props.jpegBufferSize = static_cast<std::uint32_t>(work.output.bytesWritten);
      return JPEG_SUCCESS;
    }
  }
  const JPEG_STATUS status = work.progressive ? jpegEncodeProgressive(work) : encodeSequential(work);
  if (status >= 0) props.jpegBufferSize = static_cast<std::uint32_t>(work.output.bytesWritten);
  if (status == JPEG_INTERRUPT_SUCCESS) {
    const JpegFrame& frame = work.frame;
    // The reported region ends at the pixel edge after the last finished MCU, clamped to the
    // image. Example: hMax 2 and lastMcuColumn 3 give (24 + 8) * 2 = 64, or the width if it is
    // smaller.
    work.regionOfInterest[2] = std::min((work.lastMcuColumn * 8 + 8) * frame.hMax, frame.width);
    work.regionOfInterest[3] = std::min((work.lastMcuRow * 8 + 8) * frame.vMax, frame.height);
  }
  return status;
}

// Having no file counts as success. The handle is cleared even when CloseHandle fails, so it is
// never closed twice.
JPEG_STATUS closeWriteFile(JpegWorkingState& work) {
  if (work.output.file == nullptr) return JPEG_SUCCESS;
  const BOOL closed = CloseHandle(work.output.file);
  work.output.file = nullptr;
  return closed ? JPEG_SUCCESS : JPEG_ERROR_CLOSE_FILE;
}

// A write that ends leaves the record with the region its caller set.
void endWrite(JpegWorkingState& work) {
  // Dropping the scan is what marks the write as no longer pending.
  work.scan.reset();
  std::copy_n(work.writeCallerRegion, 4, work.regionOfInterest);
}

}  // namespace

// Abandons an interrupted write, if one is pending: it restores the caller's region and closes the
// file, ignoring the close result.
void jpegEndPendingWrite(JpegWorkingState& work) {
  if (work.scan == nullptr) return;
  endWrite(work);
  closeWriteFile(work);
}

JPEG_STATUS jpegWrite(JPEG_PROPERTIES* props, JPEG_IO_MODE mode) {
  if (props == nullptr || props->work == nullptr) return JPEG_INVALID_PROPERTIES;
  JpegWorkingState& work = *props->work;
  // A pending interrupted write continues only in the mode that started it.
  const bool modeMismatch = work.scan != nullptr && mode != work.mode;
  // A fresh write saves the caller's region; an interruption overwrites entries 2 and 3, and
  // endWrite puts them back.
  if (work.scan == nullptr) std::copy_n(work.regionOfInterest, 4, work.writeCallerRegion);
  // The mode is recorded even when the call is about to fail; a mismatch then ends the pending
  // write below.
  work.mode = mode;
  JPEG_STATUS status = modeMismatch ? JPEG_INVALID_PROPERTIES : jpegValidateProperties(*props, mode);
  if (status == JPEG_SUCCESS && (mode < JPEG_WRITE_IMAGE_FILE || mode > JPEG_WRITE_DATA_BUFFER)) {
    status = JPEG_INVALID_PROPERTIES;
  }
  // The file is opened once per write; resumed calls reuse the open handle.
  if (status == JPEG_SUCCESS && isFileMode(mode) && work.output.file == nullptr) {
    const char* name = props->keepWorkingState ? work.fields.jpegFileName : props->jpegFileName;
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Both the invalid-handle value and null count as failure to open.
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
      status = JPEG_INVALID_FILE_NAME;
    } else {
      work.output.file = file;
    }
  }
  if (status == JPEG_SUCCESS) status = runWrite(work, *props, mode);
  if (status != JPEG_INTERRUPT_SUCCESS) {
    // A failed call also ends a pending write: its file is closed, so it
    // could not be continued without starting the file again.
    endWrite(work);
    // The close result replaces only a success, so an earlier error is the one returned.
    const JPEG_STATUS closed = closeWriteFile(work);
    if (status == JPEG_SUCCESS) status = closed;
  }
  // A stop is asked for one call, taken whether or not the write stopped.
  work.interruptRequest = 0;
  // The write set up its own frame over the one a read took.
  work.read.frameWanted = true;
  work.table.endSimd();
  return status;
}
