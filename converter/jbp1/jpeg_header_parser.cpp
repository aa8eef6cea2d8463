/*
 * Reads JPEG header segments up to the first scan and keeps what the coefficient decoder needs. It
 * keeps frame size and components, quantisation and Huffman tables, the restart interval and scan
 * table choices. ReadHeaders finds SOI and then calls ReadSegment, which dispatches on each
 * marker. Each handled segment sets a bit in seen, and the loop ends on SOS or on a further SOI or
 * EOI.
 */
#include "converter/jbp1/jpeg_header_parser.h"

#include "jpeglib/base/jpeg_marker_codes.h"

namespace reelpack {

namespace {

// Big-endian 16-bit value; -1 at the end of the source.
int ReadWord(CJpegBitReader& reader) {
  const int high = reader.ReadByte();
  const int low = reader.ReadByte();
  // The high byte comes first: bytes 1 and 2 give 258.
  return high < 0 || low < 0 ? -1 : high << 8 | low;
}

bool Skip(CJpegBitReader& reader, int count) {
  for (int i = 0; i < count; ++i) {
    if (reader.ReadByte() < 0) return false;
  }
  return true;
}

}  // namespace

void CJpegHeaderParser::Reset() {
  seen = 0;
  frameMarker = 0;
  precision = 0;
  width = height = 0;
  frame.clear();
  scan.clear();
  restartInterval = 0;
}

bool CJpegHeaderParser::ReadHeaders(CJpegBitReader& reader) {
  reader.SetBitMode(false);
  for (;;) {
    const int marker = reader.NextMarker();
    // A zero marker is taken as the end of the source.
    if (marker == 0) return false;
    if (marker == kJpegMarkerSoi) break;
  }
  // This also returns true after an EOI with no scan, so callers must check seen for kSeenScan.
  while ((seen & (kSeenScan | kSeenEnd)) == 0) {
    if (!ReadSegment(reader)) return false;
  }
  return true;
}

bool CJpegHeaderParser::ReadSegment(CJpegBitReader& reader) {
  const int marker = reader.NextMarker();
  if (marker == 0) return false;
  // A second SOI or an EOI marks the end rather than failing.
  if (marker == kJpegMarkerSoi || marker == kJpegMarkerEoi) {
    seen |= kSeenEnd;
    return true;
  }
  // The length counts its own two bytes. Frame and scan readers ignore it and read their fields by
  // count.
  const int length = ReadWord(reader);
  if (length < 0) return false;
  switch (marker) {
    case kJpegMarkerSof0:
    case kJpegMarkerSof1:
    case kJpegMarkerSof2: return ReadFrame(reader, marker);
    case kJpegMarkerDht: return ReadHuffmanTables(reader, length);
    case kJpegMarkerDqt: return ReadQuantTables(reader, length);
    case kJpegMarkerSos: return ReadScan(reader);
    case kJpegMarkerDnl: {
      const int lines = ReadWord(reader);
      if (lines < 0) return false;
      height = static_cast<std::uint32_t>(lines);
      return true;
    }
    case kJpegMarkerDri: {
      const int interval = ReadWord(reader);
      if (interval < 0) return false;
      restartInterval = static_cast<std::uint32_t>(interval);
      return true;
    }
    default: break;
  }
  // The body is skipped by its length minus the two length bytes. A length under 2 fails.
  if (jpegIsAppMarker(marker) || marker == kJpegMarkerCom) return length >= 2 && Skip(reader, length - 2);
  // Any other segment: the next marker search runs through its body.
  return true;
}

bool CJpegHeaderParser::ReadFrame(CJpegBitReader& reader, int marker) {
  frameMarker = marker;
  precision = reader.ReadByte();
  const int lines = ReadWord(reader);
  const int samples = ReadWord(reader);
  const int count = reader.ReadByte();
  // A negative value means the source ended, so all four reads are checked at once.
  if (precision < 0 || lines < 0 || samples < 0 || count < 0) return false;
  height = static_cast<std::uint32_t>(lines);
  width = static_cast<std::uint32_t>(samples);
  frame.assign(static_cast<std::size_t>(count), {});
  for (JpegFrameComponent& component : frame) {
    component.id = reader.ReadByte();
    const int factors = reader.ReadByte();
    component.quantTable = reader.ReadByte();
    if (component.id < 0 || factors < 0 || component.quantTable < 0) return false;
    if (component.quantTable >= kTableCount) return false;
    // The high nibble is horizontal and the low one vertical: byte 0x21 gives 2 and 1.
    component.horizontal = factors >> 4;
    component.vertical = factors & 15;
  }
  seen |= kSeenFrame;
  return true;
}

bool CJpegHeaderParser::ReadHuffmanTables(CJpegBitReader& reader, int length) {
  // Each table subtracts its selector byte plus Load's bytesRead, which is the count bytes plus
  // the symbols.
  int remaining = length - 2;
  while (remaining > 0) {
    const int selector = reader.ReadByte();
    if (selector < 0) return false;
    const int tableClass = selector >> 4;
    const int number = selector & 15;
    if (tableClass > 1 || number >= kTableCount) return false;
    int bytesRead = 0;
    // DC tables (class 0) come first, then AC tables at kTableCount plus their number.
    if (!huffmanTables[tableClass * kTableCount + number].Load(reader, bytesRead)) return false;
    remaining -= 1 + bytesRead;
  }
  seen |= kSeenHuffman;
  return true;
}

bool CJpegHeaderParser::ReadQuantTables(CJpegBitReader& reader, int length) {
  int remaining = length - 2;
  while (remaining > 0) {
    const int selector = reader.ReadByte();
    if (selector < 0 || (selector & 15) >= kTableCount) return false;
    // A nonzero precision nibble means 16-bit entries. Such a table takes 1 + 128 bytes, against 1
    // + 64 for 8-bit entries.
    const bool wide = selector > 15;
    std::uint32_t* table = quantTables[selector & 15];
    for (int k = 0; k < 64; ++k) {
      const int value = wide ? ReadWord(reader) : reader.ReadByte();
      if (value < 0) return false;
      table[k] = static_cast<std::uint32_t>(value);
    }
    remaining -= wide ? 129 : 65;
  }
  seen |= kSeenQuant;
  return true;
}

bool CJpegHeaderParser::ReadScan(CJpegBitReader& reader) {
  const int count = reader.ReadByte();
  if (count < 0 || count > kMaxScanComponents) return false;
  scan.assign(static_cast<std::size_t>(count), {});
  for (JpegScanComponent& component : scan) {
    component.id = reader.ReadByte();
    const int tables = reader.ReadByte();
    if (component.id < 0 || tables < 0) return false;
    // The high nibble selects the DC table and the low one the AC table.
    component.dcTable = tables >> 4;
    component.acTable = tables & 15;
    if (component.dcTable >= kTableCount || component.acTable >= kTableCount) return false;
  }
  // Spectral selection and successive approximation: baseline scans only.
  if (!Skip(reader, 3)) return false;
  // kSeenScan ends ReadHeaders, leaving the reader at the scan's coded data.
  seen |= kSeenScan;
  return true;
}

}  // namespace reelpack
