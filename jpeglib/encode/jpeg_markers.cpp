/*
 * Serialises JPEG marker segments into fixed stack buffers, or one heap buffer for a
 * caller-supplied comment. Big-endian 16-bit lengths count the length field itself but not the
 * marker. Shared helpers write the 0xFF marker prefix, 16-bit words and a DHT table body, and
 * every writer ends in emit. writeDhtAll is the exception to one call per segment: it emits its
 * marker and length, then each table in a separate call. The writers keep no state of their own,
 * except that writeComment stores its clipped length back into work.commentLength.
 */
#include "jpeglib/encode/jpeg_markers.h"

#include <cstring>
#include <memory>
#include <new>

#include "common/format_text.h"
#include "jpeglib/base/jpeg_marker_codes.h"

namespace {

// Every marker is the 0xFF prefix followed by its code byte, and the cursor is advanced past both
// so the caller keeps appending.
inline void writeMarker(int code, std::uint8_t*& cursor) {
  *cursor++ = 0xFF;
  *cursor++ = static_cast<std::uint8_t>(code);
}

// Writes only the low 16 bits of value, high byte first; for example, 0x0110 gives the bytes 01
// 10.
inline void writeWord(unsigned value, std::uint8_t*& cursor) {
  *cursor++ = static_cast<std::uint8_t>(value >> 8);
  *cursor++ = static_cast<std::uint8_t>(value);
}

// Every writer ends here: it passes the byte range [segment, end) to the table's writer and
// returns that writer's status unchanged.
JPEG_STATUS emit(JpegWorkingState& work, const std::uint8_t* segment, const std::uint8_t* end) {
  return work.table.writeOutputBytes(segment, static_cast<std::size_t>(end - segment), work.output);
}

// A DHT table's body: class x 16 + identifier, the 16 counts, the values.
std::uint8_t* putHuffmanTable(std::uint8_t* cursor, const std::uint8_t counts[16], const std::uint8_t* values,
                              int count, int tableClass, int id) {
  *cursor++ = static_cast<std::uint8_t>(tableClass * 16 + id);
  std::memcpy(cursor, counts, 16);
  std::memcpy(cursor + 16, values, static_cast<std::size_t>(count));
  // The body is 17 + count bytes long, and the returned pointer just past it serves callers as the
  // segment end.
  return cursor + 16 + count;
}

// The single %s receives the library's internal version string in writeComment.
constexpr char kBannerFormat[] = "Reelpack JPEG Library, version %s";

}  // namespace

JPEG_STATUS writeSoi(JpegWorkingState& work) {
  std::uint8_t segment[2], *cursor = segment;
  writeMarker(kJpegMarkerSoi, cursor);
  return emit(work, segment, cursor);
}

JPEG_STATUS writeEoi(JpegWorkingState& work) {
  std::uint8_t segment[2], *cursor = segment;
  writeMarker(kJpegMarkerEoi, cursor);
  return emit(work, segment, cursor);
}

JPEG_STATUS writeApp0(JpegWorkingState& work) {
  // The 18 bytes are marker 2, length 2, identifier 5, version 2, units 1, two densities 4 and
  // thumbnail size 2; the length 16 counts everything after the marker.
  std::uint8_t segment[18], *cursor = segment;
  writeMarker(kJpegMarkerApp0, cursor);
  writeWord(16, cursor);
  // Copying 5 bytes takes the string literal's terminating zero as well, so the identifier is
  // followed by a zero byte.
  std::memcpy(cursor, "JFIF", 5);
  cursor += 5;
  writeWord(work.jfifVersion, cursor);
  *cursor++ = work.jfifUnits;
  writeWord(work.jfifXDensity, cursor);
  writeWord(work.jfifYDensity, cursor);
  *cursor++ = 0;  // no thumbnail
  *cursor++ = 0;
  return emit(work, segment, cursor);
}

JPEG_STATUS writeApp14(int transform, JpegWorkingState& work) {
  // The 16 bytes are marker 2, length 2, the 5 identifier bytes with no zero, three words and the
  // transform byte; the length 14 excludes the marker.
  std::uint8_t segment[16], *cursor = segment;
  writeMarker(kJpegMarkerApp14, cursor);
  writeWord(14, cursor);
  std::memcpy(cursor, "Adobe", 5);
  cursor += 5;
  writeWord(work.adobeVersion, cursor);
  writeWord(work.adobeFlags0, cursor);
  writeWord(work.adobeFlags1, cursor);
  *cursor++ = static_cast<std::uint8_t>(transform);
  return emit(work, segment, cursor);
}

JPEG_STATUS writeComment(JpegWorkingState& work) {
  if (work.comment != nullptr) {
    // A supplied comment of length 0 writes no segment at all, and the banner is not written in
    // its place.
    if (work.commentLength == 0) return JPEG_SUCCESS;
    // The clip is stored back into work.commentLength, so later readers see the shortened length;
    // after the clip the length field below is at most 65,533.
    if (work.commentLength > 65531) work.commentLength = 65531;
    const std::size_t length = work.commentLength;
    // This is a zero-initialised heap buffer holding the text plus 4 header bytes; a failed
    // allocation returns JPEG_MEMORY_ERROR with nothing written.
    std::unique_ptr<std::uint8_t[]> segment(new (std::nothrow) std::uint8_t[length + 4]());
    if (!segment) return JPEG_MEMORY_ERROR;
    std::uint8_t* cursor = segment.get();
    writeMarker(kJpegMarkerCom, cursor);
    // The length field counts its own 2 bytes and the text; for example, a 10-byte comment gives
    // 12.
    writeWord(static_cast<unsigned>(length + 2), cursor);
    std::memcpy(cursor, work.comment, length);
    return emit(work, segment.get(), cursor + length);
  }
  // The buffer is zeroed so that the byte after the formatted text is 0, and that zero goes out as
  // part of the segment.
  std::uint8_t segment[80] = {};
  char* text = reinterpret_cast<char*>(segment + 4);
  // The text starts after the 4 header bytes and is given sizeof segment - 5 = 75 bytes of room.
  FormatText(text, sizeof segment - 5, kBannerFormat, jpegGetVersion()->internalVersion);
  const std::size_t produced = std::strlen(text);
  // When formatting produced no more characters than the format string itself has, no banner
  // segment is written and the call still reports success.
  if (produced <= std::strlen(kBannerFormat)) return JPEG_SUCCESS;
  std::uint8_t* cursor = segment;
  writeMarker(kJpegMarkerCom, cursor);
  // The length counts the 2 length bytes, the text and its trailing zero; 40 characters give 43,
  // and the line below emits 4 + 40 + 1 = 45 bytes.
  writeWord(static_cast<unsigned>(produced + 3), cursor);
  return emit(work, segment, segment + produced + 5);
}

JPEG_STATUS writeDqt(JpegWorkingState& work, int precision, int id, const std::uint16_t values[64]) {
  // The buffer is sized for the largest case: 4 header bytes, the precision/identifier byte and 64
  // two-byte values.
  std::uint8_t segment[4 + 1 + 128], *cursor = segment;
  writeMarker(kJpegMarkerDqt, cursor);
  // 67 = 2 length bytes + 1 + 64 one-byte values, and 131 = 2 + 1 + 128; any nonzero precision
  // takes the two-byte form, both here and in the loop.
  writeWord(precision == 0 ? 67 : 131, cursor);
  *cursor++ = static_cast<std::uint8_t>(precision * 16 + id);
  for (int i = 0; i < 64; ++i) {
    if (precision == 0) {
      *cursor++ = static_cast<std::uint8_t>(values[i]);
    } else {
      writeWord(values[i], cursor);
    }
  }
  return emit(work, segment, cursor);
}

JPEG_STATUS writeDhtAll(JpegWorkingState& work) {
  // The single segment's length is 2 for the field plus, for each table, 17 header bytes and its
  // values; for example, tables of 12 and 162 values give 2 + 29 + 179 = 210.
  unsigned length = 2;
  for (int t = 0; t < work.huffmanCount; ++t) {
    length += 17 + static_cast<unsigned>(jpegHuffmanValueCount(work.huffman[t].counts));
  }
  std::uint8_t head[4], *cursor = head;
  writeMarker(kJpegMarkerDht, cursor);
  writeWord(length, cursor);
  // The marker and length go out first, then each table body in its own emit call; any failing
  // emit stops the loop and returns its status.
  if (JPEG_STATUS status = emit(work, head, cursor)) return status;
  for (int t = 0; t < work.huffmanCount; ++t) {
    const JpegHuffmanSlot& slot = work.huffman[t];
    const int count = jpegHuffmanValueCount(slot.counts);
    if (count > 256) return JPEG_BAD_HUFFMAN_TABLE;
    // This holds the largest body the check above lets through: 1 + 16 + 256 bytes.
    std::uint8_t segment[1 + 16 + 256];
    const std::uint8_t* end = putHuffmanTable(segment, slot.counts, slot.values, count, slot.tableClass, slot.id);
    if (JPEG_STATUS status = emit(work, segment, end)) return status;
  }
  return JPEG_SUCCESS;
}

namespace {

// SOF0 numbers several components from 1, SOF2 from 0; a single component
// is 0 with factors 1x1 in both.
JPEG_STATUS writeFrameHeader(JpegWorkingState& work, int marker, int firstIdentifier) {
  const JpegFrame& frame = work.frame;
  // The buffer holds 10 fixed bytes (marker, length, precision, height, width, count) plus 3 for
  // each component.
  std::uint8_t segment[10 + 3 * kJpegMaxComponents], *cursor = segment;
  writeMarker(marker, cursor);
  // The length is 8 + 3n: length 2, precision 1, height 2, width 2, count 1, then 3 bytes for each
  // component; 3 components give 17.
  writeWord(static_cast<unsigned>(8 + 3 * frame.componentCount), cursor);
  *cursor++ = 8;
  // Height is written before width, as the frame header orders them.
  writeWord(static_cast<unsigned>(frame.height), cursor);
  writeWord(static_cast<unsigned>(frame.width), cursor);
  *cursor++ = static_cast<std::uint8_t>(frame.componentCount);
  for (int c = 0; c < frame.componentCount; ++c) {
    const JpegComponent& component = frame.components[c];
    const bool single = frame.componentCount == 1;
    *cursor++ = static_cast<std::uint8_t>(single ? 0 : c + firstIdentifier);
    *cursor++ = static_cast<std::uint8_t>(single ? 0x11 : component.h * 16 + component.v);
    *cursor++ = static_cast<std::uint8_t>(component.quantTable);
  }
  return emit(work, segment, cursor);
}

}  // namespace

// Baseline components are numbered 1, 2, 3, ..., which matches the identifiers writeSos puts in
// its scan headers.
JPEG_STATUS writeSof0(JpegWorkingState& work) { return writeFrameHeader(work, kJpegMarkerSof0, 1); }

JPEG_STATUS writeSof2(JpegWorkingState& work) { return writeFrameHeader(work, kJpegMarkerSof2, 0); }

// Writes a sequential scan over the first componentCount frame components in frame order; the band
// 0..63 with no approximation bits covers every coefficient at full precision.
JPEG_STATUS writeSos(JpegWorkingState& work, int componentCount) {
  std::uint8_t segment[8 + 2 * kJpegMaxComponents], *cursor = segment;
  writeMarker(kJpegMarkerSos, cursor);
  // The length is 6 + 2n: length 2, count 1, two bytes for each component and the three
  // band/approximation bytes; 3 components give 12.
  writeWord(static_cast<unsigned>(6 + 2 * componentCount), cursor);
  *cursor++ = static_cast<std::uint8_t>(componentCount);
  for (int c = 0; c < componentCount; ++c) {
    // A one-component scan writes identifier 0 and selector byte 0, so it uses DC and AC table 0
    // whatever dcSelector and acSelector hold.
    const bool single = componentCount == 1;
    *cursor++ = static_cast<std::uint8_t>(single ? 0 : c + 1);
    *cursor++ = single ? 0 : static_cast<std::uint8_t>(work.dcSelector[c] * 16 + work.acSelector[c]);
  }
  *cursor++ = 0;   // spectral start
  *cursor++ = 63;  // spectral end
  *cursor++ = 0;   // successive approximation
  return emit(work, segment, cursor);
}

JPEG_STATUS writeSosProgressive(JpegWorkingState& work, const JPEG_SCAN& scan, const std::uint8_t dcSelector[],
                                const std::uint8_t acSelector[]) {
  std::uint8_t segment[8 + 2 * kJpegMaxComponents], *cursor = segment;
  writeMarker(kJpegMarkerSos, cursor);
  writeWord(static_cast<unsigned>(6 + 2 * scan.componentCount), cursor);
  *cursor++ = static_cast<std::uint8_t>(scan.componentCount);
  for (int i = 0; i < scan.componentCount; ++i) {
    // SOF2 identifiers are the components' positions.
    const int position = scan.component[i];
    *cursor++ = static_cast<std::uint8_t>(position);
    *cursor++ = static_cast<std::uint8_t>(dcSelector[position] * 16 + acSelector[position]);
  }
  *cursor++ = static_cast<std::uint8_t>(scan.spectralStart);
  *cursor++ = static_cast<std::uint8_t>(scan.spectralEnd);
  *cursor++ = static_cast<std::uint8_t>(scan.approxHigh * 16 + scan.approxLow);
  return emit(work, segment, cursor);
}

JPEG_STATUS writeDhtTable(JpegWorkingState& work, const std::uint8_t counts[16], const std::uint8_t* values,
                          int tableClass, int id) {
  const int count = jpegHuffmanValueCount(counts);
  if (count > 256) return JPEG_BAD_HUFFMAN_TABLE;
  std::uint8_t segment[4 + 1 + 16 + 256], *cursor = segment;
  writeMarker(kJpegMarkerDht, cursor);
  // The length is 19 + count: 2 length bytes, the class/identifier byte, 16 counts and the values;
  // 162 values give 181.
  writeWord(static_cast<unsigned>(19 + count), cursor);
  return emit(work, segment, putHuffmanTable(cursor, counts, values, count, tableClass, id));
}

JPEG_STATUS writeDri(int interval, JpegWorkingState& work) {
  std::uint8_t segment[6], *cursor = segment;
  writeMarker(kJpegMarkerDri, cursor);
  // The length is always 4: the field itself plus the 16-bit restart interval.
  writeWord(4, cursor);
  writeWord(static_cast<unsigned>(interval), cursor);
  return emit(work, segment, cursor);
}

JPEG_STATUS writeRst(int n, JpegWorkingState& work) {
  // Restart markers have consecutive codes, so n selects RST0 + n; a negative n is refused in the
  // same way as 8 and above.
  if (n < 0 || n >= 8) return JPEG_BAD_RST_MARKER;
  std::uint8_t segment[2], *cursor = segment;
  writeMarker(kJpegMarkerRst0 + n, cursor);
  return emit(work, segment, cursor);
}
