// jpegRead: the read entry and its marker loop, for parameter, table,
// thumbnail and image reads.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "host/files/file_api.h"
#include "jpeglib/base/jpeg_marker_codes.h"
#include "jpeglib/base/jpeg_working_state.h"
#include "jpeglib/decode/jpeg_input_segments.h"
#include "jpeglib/decode/jpeg_read_tables.h"
#include "jpeglib/decode/jpeg_scan_decode.h"
#include "jpeglib/decode/jpeg_segment_parsers.h"

namespace {

bool isFileMode(int mode) { return mode % 2 == 0; }
bool isParameterMode(int mode) { return mode <= JPEG_READ_INFO_BUFFER || mode >= JPEG_READ_THUMBNAIL_FILE; }
bool isTableMode(int mode) { return mode == JPEG_READ_HEADER_FILE || mode == JPEG_READ_HEADER_BUFFER; }
bool isImageMode(int mode) { return !isParameterMode(mode) && !isTableMode(mode); }
// Reads that start on a picture's headers want its frame.
bool wantsFrame(int mode) { return !isImageMode(mode); }
// File reads that leave the file open for a read that follows.
bool keepsFileOpen(int mode) {
  return mode != JPEG_READ_IMAGE_FILE && mode != JPEG_READ_HEADER_FILE && mode != JPEG_READ_DATA_FILE;
}

bool isUnsupportedFrame(int code) {
  return code == kJpegMarkerSof3 || (code >= kJpegMarkerSof5 && code <= kJpegMarkerSof7) ||
         (code >= kJpegMarkerJpg && code <= kJpegMarkerSof11) || (code >= kJpegMarkerSof13 && code <= kJpegMarkerSof15);
}

int samplingCode(const JpegFrame& frame) {
  const auto factors = [&](int c) { return frame.components[c].h * 16 + frame.components[c].v; };
  bool othersPlain = true;
  for (int c = 1; c < frame.componentCount; ++c) {
    if (c != 3 && factors(c) != 0x11) othersPlain = false;
  }
  switch (frame.componentCount) {
    case 1: return JPEG_SAMPLING_444;
    case 2: return factors(0) == 0x11 && factors(1) == 0x11 ? JPEG_SAMPLING_444 : JPEG_SAMPLING_OTHER;
    case 3:
      if (!othersPlain) return JPEG_SAMPLING_OTHER;
      return factors(0) == 0x11   ? JPEG_SAMPLING_444
             : factors(0) == 0x22 ? JPEG_SAMPLING_420
             : factors(0) == 0x21 ? JPEG_SAMPLING_422
                                  : JPEG_SAMPLING_OTHER;
    case 4:
      if (!othersPlain) return JPEG_SAMPLING_OTHER;
      if (factors(0) == 0x11 && factors(3) == 0x11) return JPEG_SAMPLING_444;
      if (factors(0) == 0x22 && factors(3) == 0x22) return JPEG_SAMPLING_4204;
      if (factors(0) == 0x21 && factors(3) == 0x21) return JPEG_SAMPLING_4224;
      return JPEG_SAMPLING_OTHER;
    default: return JPEG_SAMPLING_OTHER;
  }
}

// The colours the markers imply, into the working fields.
void deriveColours(JpegWorkingState& work) {
  JpegCallerFields& f = work.fields;
  const JpegReadState& read = work.read;
  const int count = work.frame.componentCount;
  if (read.adobeSeen && (work.mode == JPEG_READ_INFO_FILE || work.mode == JPEG_READ_INFO_BUFFER)) {
    f.imageChannels = count;
    if (count == 1) f.jpegColor = JPEG_COLOR_GRAY;
    if (count == 3) f.jpegColor = read.adobeTransform != 0 ? JPEG_COLOR_YCBCR : JPEG_COLOR_RGB;
    if (count == 4) {
      f.jpegColor = read.adobeTransform != 0 ? JPEG_COLOR_YCBCRA : JPEG_COLOR_RGBA;
      f.imageColor = JPEG_COLOR_RGBA;
    }
  } else if (count == 1) {
    f.jpegColor = JPEG_COLOR_GRAY;
  } else if (count == 3 && read.jfifSeen) {
    f.jpegColor = JPEG_COLOR_YCBCR;
  }
  if (f.imageColor == JPEG_COLOR_YCBCR && f.jpegColor == JPEG_COLOR_YCBCR) f.imageSampling = JPEG_IMAGE_PACKED_422;
  // Conversion and up-sampling as the output stage will do them.
  const bool plainJpeg = f.jpegColor == JPEG_COLOR_RGB || f.jpegColor == JPEG_COLOR_GRAY ||
                         f.jpegColor == JPEG_COLOR_RGBA || f.jpegColor == JPEG_COLOR_OTHER;
  const bool plainPicture = f.imageColor == JPEG_COLOR_YCBCR || f.imageColor == JPEG_COLOR_GRAY;
  f.convertColor = plainJpeg || plainPicture ? 0 : 1;
  bool subsampled = false;
  for (int c = 0; c < count; ++c) {
    if (work.frame.components[c].h != 1 || work.frame.components[c].v != 1) subsampled = true;
  }
  f.resample = subsampled && f.imageColor != JPEG_COLOR_YCBCR ? 1 : 0;
  f.jpegWidth = work.frame.width;
  f.jpegHeight = work.frame.height;
  f.jpegChannels = count;
  f.jpegSampling = samplingCode(work.frame);
  f.thumbWidth = read.thumbWidth;
  f.thumbHeight = read.thumbHeight;
}

// A scan of an image read: decoded, or kept pending when interrupted.
JPEG_STATUS decodeImageScan(JpegWorkingState& work, const JPEG_SCAN& header) {
  if (work.pendingRead == nullptr) {
    deriveColours(work);
    if (const JPEG_STATUS status = jpegPrepareImageRead(work)) return status;
    work.pendingRead = std::make_unique<JPEG_SCAN>(header);
    // The padding bits of the scan before are not this scan's.
    work.read.input.bits = 0;
    work.read.input.bitCount = 0;
  }
  const JPEG_STATUS status = jpegDecodeScan(work, *work.pendingRead);
  if (status != JPEG_INTERRUPT_SUCCESS) work.pendingRead.reset();
  return status;
}

// A progressive or one-component-a-scan picture that the last scan left
// unwritten is written when the data end.
JPEG_STATUS endOfImage(JpegWorkingState& work) { return jpegOutputStore(work); }

// `heldBack` receives the count of bytes taken but left for the read that
// follows: the frame marker of a header read, the scan header of a
// parameter read.
JPEG_STATUS readMarkers(JpegWorkingState& work, std::size_t& heldBack) {
  JpegReadState& read = work.read;
  JpegInputStream& in = read.input;
  int code = 0;
  JPEG_STATUS status = JPEG_SUCCESS;
  const bool image = isImageMode(work.mode);
  if (work.pendingRead != nullptr) {
    status = decodeImageScan(work, *work.pendingRead);
    if (status != JPEG_SUCCESS) return status;
  } else if (!image) {
    status = jpegNextMarker(in, code);
    if (status < 0) return status;
    if (code != kJpegMarkerSoi) return JPEG_NOT_JPEG;
  }
  bool afterEoi = false;
  for (;;) {
    status = jpegNextMarker(in, code);
    if (status < 0) return status;
    const bool goalReached = image ? read.image.scanDecoded : read.frameTaken;
    if (code == kJpegEndOfData) {
      if (image && goalReached) return endOfImage(work);
      return isTableMode(work.mode) || goalReached ? JPEG_SUCCESS : JPEG_NO_IMAGE;
    }
    if (afterEoi && code != kJpegMarkerSoi) return JPEG_NO_IMAGE;
    afterEoi = false;
    if (code >= kJpegMarkerSof0 && code <= kJpegMarkerSof2) {
      // The scans decoded so far have their store and layout from the frame
      // they were read with; another frame cannot follow them.
      if (read.frameTaken || read.image.prepared) return JPEG_MULTIPLE_FRAMES;
      // A read after a parameter read of the same picture meets its frame
      // again; only a baseline frame is taken once more, the others are
      // passed over whole (their bytes are no markers).
      if (code != kJpegMarkerSof0 && !read.frameWanted) {
        status = jpegSkipSegment(in);
        if (status < 0) return status;
        continue;
      }
      if (isTableMode(work.mode)) {
        // The frame marker stays for the data read that follows.
        heldBack = 2;
        return JPEG_SUCCESS;
      }
      status = parseSof(work);
      if (status < 0) return status;
      read.frameTaken = true;
      read.frameWanted = false;
      read.progressive = code == kJpegMarkerSof2;
    } else if (isUnsupportedFrame(code)) {
      return JPEG_UNSUPPORTED_FRAME;
    } else if (code == kJpegMarkerDht) {
      status = parseDht(work);
    } else if (jpegIsRestartMarker(code)) {
      continue;
    } else if (code == kJpegMarkerSoi) {
      work.restartInterval = 0;
    } else if (code == kJpegMarkerEoi) {
      if (image && goalReached) return endOfImage(work);
      if (isTableMode(work.mode) || goalReached) return JPEG_SUCCESS;
      afterEoi = true;
    } else if (code == kJpegMarkerSos) {
      if (read.frameWanted) return JPEG_NO_FRAME;
      const std::size_t markerStart = in.bytesConsumed - 2;
      JPEG_SCAN scan;
      status = parseSos(work, scan);
      if (status < 0) return status;
      if (!image) {
        // Parameter reads stop before the first scan, which an image read
        // of the same file then starts with.
        heldBack = in.bytesConsumed - markerStart;
        return JPEG_SUCCESS;
      }
      status = decodeImageScan(work, scan);
      if (status == JPEG_INTERRUPT_SUCCESS) return status;
    } else if (code == kJpegMarkerDqt) {
      status = parseDqt(work);
    } else if (code == kJpegMarkerDri) {
      status = parseDri(work);
    } else if (code == kJpegMarkerApp0 && work.mode != JPEG_READ_DATA_FILE) {
      status = parseApp0(work);
    } else if (code == kJpegMarkerApp14) {
      status = parseApp14(work);
    } else if (code == kJpegMarkerCom) {
      status = parseCom(work);
    } else {
      status = jpegSkipSegment(in);
    }
    if (status < 0) return status;
  }
}

void returnFields(JPEG_PROPERTIES& props, const JpegCallerFields& f) {
  props.jpegWidth = f.jpegWidth;
  props.jpegHeight = f.jpegHeight;
  props.jpegChannels = f.jpegChannels;
  props.thumbWidth = f.thumbWidth;
  props.thumbHeight = f.thumbHeight;
  props.convertColor = f.convertColor;
  props.resample = f.resample;
  props.jpegColor = f.jpegColor;
  props.imageColor = f.imageColor;
  props.imageChannels = f.imageChannels;
  props.imageSampling = f.imageSampling;
  props.jpegSampling = f.jpegSampling;
}

void closeReadFile(JpegReadState& read) {
  if (read.input.file != nullptr) CloseHandle(read.input.file);
  read.input.file = nullptr;
}

// After a 1 the region names the MCU (or block) just produced, in output
// pixels.
void reportProducedMcu(JpegWorkingState& work) {
  const JpegImageRead& image = work.read.image;
  const int left = work.lastMcuColumn * image.unitPixelsWide;
  const int top = work.lastMcuRow * image.unitPixelsHigh;
  work.regionOfInterest[0] = left;
  work.regionOfInterest[1] = top;
  work.regionOfInterest[2] = std::min(left + image.unitPixelsWide, image.outputWidth);
  work.regionOfInterest[3] = std::min(top + image.unitPixelsHigh, image.outputHeight);
}

// The input steps back over `heldBack` bytes taken and, for a file, over
// the bytes read ahead, so that the file stands where the read stopped.
JPEG_STATUS stepInputBack(JpegInputStream& in, std::size_t heldBack) {
  if (in.file == nullptr) {
    in.position -= heldBack;
    in.bytesLeft += heldBack;
    in.bytesConsumed -= heldBack;
    return JPEG_SUCCESS;
  }
  if (in.bytesLeft + heldBack == 0) return JPEG_SUCCESS;
  const auto back = -static_cast<LONG>(in.bytesLeft + heldBack);
  if (SetFilePointer(in.file, back, nullptr, FILE_CURRENT) == INVALID_SET_FILE_POINTER) return JPEG_FILE_ERROR;
  inputBeginFile(in, in.file);
  return JPEG_SUCCESS;
}

// An interrupted read that ends, done, failed or given up, leaves the
// record with the region its caller set.
void endInterruptedRead(JpegWorkingState& work) {
  work.pendingRead.reset();
  std::copy_n(work.read.callerRegion, 4, work.regionOfInterest);
}

// What a read that ran its marker loop hands back: the produced MCU of an
// interrupted read, else the picture's fields, with the input left where
// the next read of the same file starts. A stop is asked for one call: the
// call that ends the read takes the request too, so that the next read runs
// through.
JPEG_STATUS finishRead(JPEG_PROPERTIES& props, JpegWorkingState& work, JPEG_STATUS status, std::size_t heldBack) {
  JpegReadState& read = work.read;
  work.interruptRequest = 0;
  if (status == JPEG_INTERRUPT_SUCCESS) {
    reportProducedMcu(work);
    return status;
  }
  endInterruptedRead(work);
  if (status < 0 && read.image.prepared) jpegOutputOnFailure(work);
  read.image = JpegImageRead{};
  if (status < 0) return status;
  if (!isImageMode(work.mode) && read.frameTaken) deriveColours(work);
  const bool file = isFileMode(work.mode);
  if (file ? work.mode != JPEG_READ_IMAGE_FILE : !isImageMode(work.mode)) {
    if (const JPEG_STATUS stepped = stepInputBack(read.input, heldBack)) return stepped;
  }
  returnFields(props, work.fields);
  if (file && !keepsFileOpen(work.mode)) {
    const BOOL closed = CloseHandle(read.input.file);
    read.input.file = nullptr;
    if (!closed) return JPEG_ERROR_CLOSE_FILE;
  }
  return status;
}

JPEG_STATUS runRead(JPEG_PROPERTIES& props, JpegWorkingState& work, int mode) {
  JpegReadState& read = work.read;
  std::size_t heldBack = 0;
  if (work.pendingRead != nullptr) {
    // A write since wants a frame again: it set up its own layout over
    // the one the pending scan is decoded with.
    if (isImageMode(mode) && !read.frameWanted) {
      const JPEG_STATUS status = readMarkers(work, heldBack);
      return finishRead(props, work, status, heldBack);
    }
    endInterruptedRead(work);
  }
  std::copy_n(work.regionOfInterest, 4, read.callerRegion);
  read.image = JpegImageRead{};
  read.frameTaken = false;
  if (wantsFrame(mode)) {
    // A new picture's headers: the markers met before are another's.
    read.frameWanted = true;
    read.jfifSeen = read.adobeSeen = false;
    read.thumbWidth = read.thumbHeight = 0;
  }
  if (const JPEG_STATUS status = jpegStartReadTables(work, !wantsFrame(mode))) return status;
  if (isFileMode(mode)) {
    if (read.input.file == nullptr) {
      HANDLE file = CreateFileA(work.fields.jpegFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) return JPEG_INVALID_FILE_NAME;
      read.input.file = file;
    }
    inputBeginFile(read.input, read.input.file);
  } else {
    closeReadFile(read);
    inputBeginBuffer(read.input, work.fields.jpegBuffer, work.fields.jpegBufferSize);
  }
  if (mode == JPEG_READ_THUMBNAIL_FILE &&
      SetFilePointer(read.input.file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    return JPEG_FILE_ERROR;
  }
  const JPEG_STATUS status = readMarkers(work, heldBack);
  return finishRead(props, work, status, heldBack);
}

// Runs the read; an allocation that fails anywhere on its way is a memory
// error, and no exception reaches the caller.
JPEG_STATUS runReadCaught(JPEG_PROPERTIES& props, JpegWorkingState& work, int mode) {
  try {
    return runRead(props, work, mode);
  } catch (const std::bad_alloc&) {
    return JPEG_MEMORY_ERROR;
  } catch (...) {
    return JPEG_EXCEPTION;
  }
}

}  // namespace

JPEG_STATUS jpegRead(JPEG_PROPERTIES* props, JPEG_IO_MODE mode) {
  if (props == nullptr || props->work == nullptr) return JPEG_INVALID_PROPERTIES;
  JpegWorkingState& work = *props->work;
  // A read ends a pending write: the write could not go on in a read's mode.
  jpegEndPendingWrite(work);
  work.mode = mode;
  JPEG_STATUS status = mode > JPEG_READ_DATA_BUFFER && mode < JPEG_READ_HALF_FILE
                           ? JPEG_INVALID_PROPERTIES
                           : jpegValidateProperties(*props, mode);
  if (status >= 0) {
    if (!props->keepWorkingState) work.fields = *props;
    status = runReadCaught(*props, work, mode);
  }
  if (work.table.endSimd) work.table.endSimd();
  if (status < 0 && work.read.input.file != nullptr) {
    // A scan pending on the closed file cannot go on.
    closeReadFile(work.read);
    if (work.pendingRead != nullptr) endInterruptedRead(work);
  }
  return status;
}
