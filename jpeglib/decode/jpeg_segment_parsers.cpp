// Marker segment parsers of the decoder.
#include "jpeglib/decode/jpeg_segment_parsers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "jpeglib/decode/jpeg_input_segments.h"
#include "jpeglib/decode/jpeg_read_tables.h"

namespace {

using Payload = std::vector<std::uint8_t>;

// Reads a big-endian 16-bit value: bytes 0x01 0x2C give 300. Each caller checks the payload length
// before calling it.
int word(const Payload& p, std::size_t at) { return p[at] << 8 | p[at + 1]; }

// True in the two read modes that write the thumbnail into the caller's picture. Other modes only
// record the thumbnail's size.
bool thumbnailMode(const JpegWorkingState& work) {
  return work.mode == JPEG_READ_THUMBNAIL_FILE || work.mode == JPEG_READ_THUMBNAIL_BUFFER;
}

// Thumbnail pixels into the caller's picture: RGB order for picture colour
// RGB, reversed otherwise. The picture must hold three channels (-4) and
// the whole thumbnail (-26).
JPEG_STATUS writeThumbnail(JpegWorkingState& work, int width, int height, const std::uint8_t* indexes,
                           const std::uint8_t* palette) {
  // The picture is set up before its channel count and size are checked, so the checks see its
  // current fields.
  jpegSetUpPicture(work);
  const JpegSource& picture = work.source;
  if (picture.channels != 3) return JPEG_UNSUPPORTED_BYTES_PER_PIXEL;
  if (width > picture.width || height > picture.height) return JPEG_THUMBNAIL_TOO_SMALL;
  const bool rgb = picture.color == JPEG_COLOR_RGB;
  // Rows are written from the picture's top pointer, each one stride bytes after the last; x
  // counts three-byte pixels.
  auto* row = const_cast<std::uint8_t*>(picture.top);
  for (int y = 0; y < height; ++y, row += picture.stride) {
    for (int x = 0; x < width; ++x) {
      const std::size_t n = static_cast<std::size_t>(y) * width + x;
      // With a palette, each index byte selects a three-byte palette entry. Without one, the
      // pixels are consecutive triplets in thumbnail row order.
      const std::uint8_t* triplet = palette ? palette + 3 * indexes[n] : indexes + 3 * n;
      std::uint8_t* out = row + 3 * static_cast<std::ptrdiff_t>(x);
      // For RGB pictures the bytes keep their order; for any other colour the first and third
      // bytes swap.
      out[0] = triplet[rgb ? 0 : 2];
      out[1] = triplet[1];
      out[2] = triplet[rgb ? 2 : 0];
    }
  }
  return JPEG_SUCCESS;
}

JPEG_STATUS readThumbnail(JpegWorkingState& work, const Payload& p) {
  JpegReadState& read = work.read;
  // The five-byte compare includes the string's terminating zero, so the identifier must be
  // followed by a zero byte.
  const bool jfif = std::memcmp(p.data(), "JFIF", 5) == 0;
  if (jfif || (std::memcmp(p.data(), "JFXX", 5) == 0 && p[5] == 0x13)) {
    // JFIF keeps the thumbnail size at bytes 12 and 13 and its pixels from byte 14. JFXX with
    // extension code 0x13 keeps them at 6, 7 and 8.
    const std::size_t start = jfif ? 14 : 8;
    const int width = p[start - 2];
    const int height = p[start - 1];
    // A zero dimension means there is no thumbnail, and the recorded size is left as it was.
    if (width == 0 || height == 0) return JPEG_SUCCESS;
    read.thumbWidth = width;
    read.thumbHeight = height;
    // Pixels are written only when all width*height*3 bytes are present: a 16 x 16 thumbnail from
    // byte 14 needs 782 bytes. Otherwise the size is still recorded and the call succeeds.
    if (thumbnailMode(work) && p.size() >= start + static_cast<std::size_t>(width) * height * 3) {
      return writeThumbnail(work, width, height, p.data() + start, nullptr);
    }
    return JPEG_SUCCESS;
  }
  // JFXX with code 0x11 holds a 768-byte palette from byte 8, then one index byte per pixel from
  // byte 776.
  if (std::memcmp(p.data(), "JFXX", 5) == 0 && p[5] == 0x11) {
    const int width = p[6];
    const int height = p[7];
    // Outside the thumbnail modes, or when the indexes are short, nothing is recorded and the
    // segment is skipped with success.
    if (!thumbnailMode(work) || p.size() < static_cast<std::size_t>(width) * height + 776) return JPEG_SUCCESS;
    read.thumbWidth = width;
    read.thumbHeight = height;
    return writeThumbnail(work, width, height, p.data() + 776, p.data() + 8);
  }
  return JPEG_SUCCESS;
}

}  // namespace

// Stores the segment's first two bytes as the restart interval. A shorter payload is a data error.
JPEG_STATUS parseDri(JpegWorkingState& work) {
  Payload p;
  const JPEG_STATUS status = jpegReadSegment(work.read.input, p);
  // Reader faults keep their own negative status.
  if (status < 0) return status;
  if (p.size() < 2) return JPEG_DATA_ERROR;
  work.restartInterval = word(p, 0);
  return JPEG_SUCCESS;
}

// The frame header holds precision, height, width and component count, then three bytes per
// component: id, sampling factors in two nibbles, and quantisation table. Only precision 8 is
// accepted.
JPEG_STATUS parseSof(JpegWorkingState& work) {
  Payload p;
  const JPEG_STATUS status = jpegReadSegment(work.read.input, p);
  if (status < 0) return status;
  if (p.size() < 6) return JPEG_DATA_ERROR;
  if (p[0] != 8) return JPEG_UNSUPPORTED_FRAME;
  JpegFrame frame;
  frame.height = word(p, 1);
  frame.width = word(p, 3);
  frame.componentCount = p[5];
  // A zero height is rejected with its own status.
  if (frame.height == 0) return JPEG_ERROR_DNL;
  if (frame.componentCount == 0 || frame.componentCount > kJpegMaxComponents) return JPEG_ERROR_COMP;
  // Three components need 6 + 9 = 15 bytes.
  if (p.size() < 6 + 3 * static_cast<std::size_t>(frame.componentCount)) return JPEG_DATA_ERROR;
  if (frame.width == 0) return JPEG_ERROR_SOF;
  int blocks = 0;
  frame.hMax = frame.vMax = 1;
  for (int c = 0; c < frame.componentCount; ++c) {
    JpegComponent& component = frame.components[c];
    component.id = p[6 + 3 * c];
    component.h = p[7 + 3 * c] >> 4;
    component.v = p[7 + 3 * c] & 15;
    component.quantTable = p[8 + 3 * c];
    // Each sampling factor must be 1..4.
    if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4) return JPEG_ERROR_SOF;
    blocks += component.h * component.v;
    frame.hMax = std::max(frame.hMax, component.h);
    frame.vMax = std::max(frame.vMax, component.v);
  }
  // The MCU block limit applies only to interleaved frames; a lone component is reset to one block
  // below.
  if (frame.componentCount > 1 && blocks > kJpegMaxMcuBlocks) return JPEG_ERROR_SOF;
  for (int c = 0; c < frame.componentCount; ++c) {
    const JpegComponent& component = frame.components[c];
    // Every factor must divide the largest one. Factors 3 and 2 with a maximum of 3 fail here.
    if (frame.hMax % component.h != 0 || frame.vMax % component.v != 0) return JPEG_NOT_SUPPORTED;
  }
  if (frame.componentCount == 1) {
    // A lone component's MCU is one block, whatever its factors say.
    frame.components[0].h = frame.components[0].v = 1;
    frame.hMax = frame.vMax = 1;
  }
  // For 4:2:0 (Y 2x2, Cb and Cr 1x1) at 100 x 75, the MCU is 16 x 16, giving 7 MCUs per row, 5
  // rows and 35 MCUs.
  frame.mcuWidth = 8 * frame.hMax;
  frame.mcuHeight = 8 * frame.vMax;
  frame.mcusPerRow = (frame.width + frame.mcuWidth - 1) / frame.mcuWidth;
  frame.mcuRows = (frame.height + frame.mcuHeight - 1) / frame.mcuHeight;
  frame.mcuCount = frame.mcusPerRow * frame.mcuRows;
  frame.subsampled = frame.hMax > 1 || frame.vMax > 1;
  // The working frame changes only after every check has passed, so a rejected header leaves the
  // previous frame in place.
  work.frame = frame;
  return JPEG_SUCCESS;
}

// The Adobe segment holds its version at bytes 5-6, two flag words at 7-10 and the transform byte
// at 11. Segments under 12 bytes, or without the "Adobe" prefix, are ignored with success.
JPEG_STATUS parseApp14(JpegWorkingState& work) {
  Payload p;
  const JPEG_STATUS status = jpegReadSegment(work.read.input, p);
  if (status < 0) return status;
  if (p.size() < 12 || std::memcmp(p.data(), "Adobe", 5) != 0) return JPEG_SUCCESS;
  work.adobeVersion = static_cast<std::uint16_t>(word(p, 5));
  work.adobeFlags0 = static_cast<std::uint16_t>(word(p, 7));
  work.adobeFlags1 = static_cast<std::uint16_t>(word(p, 9));
  work.read.adobeTransform = p[11];
  work.read.adobeSeen = true;
  return JPEG_SUCCESS;
}

// A read failure is reported as JPEG_DATA_ERROR, not the reader's own status. Segments under 14
// bytes, and any segment when the frame is not wanted, are skipped.
JPEG_STATUS parseApp0(JpegWorkingState& work) {
  Payload p;
  const JPEG_STATUS status = jpegReadSegment(work.read.input, p);
  if (status < 0) return JPEG_DATA_ERROR;
  if (p.size() < 14 || !work.read.frameWanted) return JPEG_SUCCESS;
  // JFIF holds its version at 5-6, density units at 7, and densities at 8-9 and 10-11. The
  // thumbnail is handled afterwards for JFIF and JFXX alike.
  if (std::memcmp(p.data(), "JFIF", 5) == 0) {
    work.read.jfifSeen = true;
    work.jfifVersion = static_cast<std::uint16_t>(word(p, 5));
    work.jfifUnits = p[7];
    work.jfifXDensity = static_cast<std::uint16_t>(word(p, 8));
    work.jfifYDensity = static_cast<std::uint16_t>(word(p, 10));
  }
  return readThumbnail(work, p);
}

// commentSize is both input and output: on entry it is the buffer's room, and on return the
// comment's full length.
JPEG_STATUS parseCom(JpegWorkingState& work) {
  Payload p;
  const JPEG_STATUS status = jpegReadSegment(work.read.input, p);
  if (status < 0) return JPEG_DATA_ERROR;
  JpegReadState& read = work.read;
  if (!read.frameWanted || read.commentBuffer == nullptr) return JPEG_SUCCESS;
  const std::size_t room = read.commentSize;
  // At most the room is copied. A room of 64 with a 100-byte comment copies 64 bytes, sets
  // commentSize to 100 and returns JPEG_COMMENT_ACCESS_ERROR.
  std::memcpy(read.commentBuffer, p.data(), std::min(room, p.size()));
  read.commentSize = static_cast<std::uint16_t>(p.size());
  return p.size() > room ? JPEG_COMMENT_ACCESS_ERROR : JPEG_SUCCESS;
}

// A segment may hold several tables. Each starts with a byte giving precision in the high nibble
// and id 0..3 in the low, followed by 64 bytes or 64 big-endian words.
JPEG_STATUS parseDqt(JpegWorkingState& work) {
  Payload p;
  const JPEG_STATUS status = jpegReadSegment(work.read.input, p);
  if (status < 0) return status;
  if (p.size() > 516) return JPEG_DATA_ERROR;
  for (std::size_t at = 0; at < p.size();) {
    const bool wide = (p[at] >> 4) != 0;
    const int id = p[at] & 15;
    if (id > 3) return JPEG_BAD_QUANT_TABLE;
    const std::size_t size = wide ? 128 : 64;
    // The loop keeps at below p.size(), so the subtraction cannot wrap. The table's bytes must all
    // follow its header byte.
    if (p.size() - at - 1 < size) return JPEG_DATA_ERROR;
    ++at;
    std::uint16_t values[64];
    for (int k = 0; k < 64; ++k) values[k] = static_cast<std::uint16_t>(wide ? word(p, at + 2 * k) : p[at + k]);
    // When the caller has set a raw-copy slot for this id, the table's stored bytes are also kept
    // there. A later table with the same id overwrites them.
    if (JpegRawQuantCopy* copy = work.read.rawQuant[id]) {
      std::memcpy(copy->bytes, p.data() + at, size);
      copy->size = static_cast<std::uint8_t>(size);
      copy->id = static_cast<std::uint8_t>(id);
    }
    at += size;
    // at has already moved past this table; values holds its copy.
    jpegTakeQuantTable(work, id, values);
  }
  return JPEG_SUCCESS;
}

// Each table holds a class-and-id byte, 16 code-length counts, then as many values as the counts
// sum to.
JPEG_STATUS parseDht(JpegWorkingState& work) {
  Payload p;
  const JPEG_STATUS status = jpegReadSegment(work.read.input, p);
  if (status < 0) return status;
  if (p.size() > 1091) return JPEG_DATA_ERROR;
  for (std::size_t at = 0; at < p.size();) {
    const int tableClass = p[at] >> 4;
    const int id = p[at] & 15;
    // Class 0 is DC and class 1 is AC, with ids 0..3. At least the header byte and the 16 counts
    // must remain.
    if (tableClass > 1 || id > 3 || p.size() - at < 17) return JPEG_BAD_HUFFMAN_TABLE;
    const std::uint8_t* counts = p.data() + at + 1;
    const std::size_t total = static_cast<std::size_t>(jpegHuffmanValueCount(counts));
    // Counts summing to 12 need 29 bytes from the table's start.
    if (p.size() - at - 17 < total || total > 256) return JPEG_BAD_HUFFMAN_TABLE;
    if (JpegRawHuffmanCopy* copy = work.read.rawHuffman[tableClass][id]) {
      copy->tableClass = static_cast<std::uint8_t>(tableClass);
      copy->id = static_cast<std::uint8_t>(id);
      std::memcpy(copy->counts, counts, 16);
      std::memcpy(copy->values, counts + 16, total);
    }
    // A failed build ends the parse; the segment's earlier tables stay taken.
    const JPEG_STATUS built = jpegTakeHuffmanTable(work, tableClass, id, counts, counts + 16);
    if (built < 0) return built;
    at += 17 + total;
  }
  return JPEG_SUCCESS;
}

// The scan header holds a count, then a selector and a table byte per component, then spectral
// start, spectral end and the approximation byte: 4 + 2*count bytes in all.
JPEG_STATUS parseSos(JpegWorkingState& work, JPEG_SCAN& scan) {
  Payload p;
  const JPEG_STATUS status = jpegReadSegment(work.read.input, p);
  if (status < 0) return status;
  const JpegFrame& frame = work.frame;
  const JpegReadState& read = work.read;
  if (p.empty()) return JPEG_DATA_ERROR;
  const int count = p[0];
  if (count < 1 || count > kJpegMaxComponents || p.size() < 4 + 2 * static_cast<std::size_t>(count)) {
    return JPEG_DATA_ERROR;
  }
  JPEG_SCAN parsed;
  parsed.componentCount = count;
  for (int i = 0; i < count; ++i) {
    const int selector = p[1 + 2 * i];
    int index = 0;
    while (index < frame.componentCount && frame.components[index].id != selector) ++index;
    if (index == frame.componentCount) return JPEG_DATA_ERROR;
    for (int j = 0; j < i; ++j) {
      if (parsed.component[j] == index) return JPEG_DATA_ERROR;
    }
    const int dc = p[2 + 2 * i] >> 4;
    const int ac = p[2 + 2 * i] & 15;
    if (dc > 3 || ac > 3 || frame.components[index].quantTable > 3) return JPEG_DATA_ERROR;
    parsed.component[i] = index;
    // The table selectors are stored in the working state as they are read, before the remaining
    // checks run.
    work.dcSelector[i] = static_cast<std::uint8_t>(dc);
    work.acSelector[i] = static_cast<std::uint8_t>(ac);
  }
  // Spectral start follows the count byte and two bytes per component, at index 7 for three
  // components.
  const std::size_t bands = 1 + 2 * static_cast<std::size_t>(count);
  parsed.spectralStart = p[bands];
  parsed.spectralEnd = p[bands + 1];
  parsed.approxHigh = p[bands + 2] >> 4;
  parsed.approxLow = p[bands + 2] & 15;
  // In progressive scans, DC scans cover only coefficient 0, AC scans hold one component, and both
  // approximation nibbles are at most 13. Sequential scans leave these values unchecked.
  if (read.progressive) {
    const bool dcScan = parsed.spectralStart == 0;
    if (parsed.spectralStart > parsed.spectralEnd || parsed.spectralEnd > 63 || (dcScan && parsed.spectralEnd != 0) ||
        (!dcScan && count != 1) || parsed.approxHigh > 13 || parsed.approxLow > 13) {
      return JPEG_DATA_ERROR;
    }
  }
  // The tables each scan kind uses must be there.
  const bool needDc = !read.progressive || (parsed.spectralStart == 0 && parsed.approxHigh == 0);
  // A progressive DC refinement (approxHigh > 0) needs no DC table and AC scans need AC tables;
  // sequential scans need both.
  const bool needAc = !read.progressive || parsed.spectralStart > 0;
  for (int i = 0; i < count; ++i) {
    if ((needDc && !read.dcDefined[work.dcSelector[i]]) || (needAc && !read.acDefined[work.acSelector[i]])) {
      return JPEG_NO_HUFFMAN_TABLE;
    }
    // Each scanned component's quantisation table must already be defined.
    if (!read.quantDefined[frame.components[parsed.component[i]].quantTable]) return JPEG_NO_QUANT_TABLE;
  }
  // scan is written only on success.
  scan = parsed;
  return JPEG_SUCCESS;
}
