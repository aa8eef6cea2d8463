// The marker codes of the JPEG format: the byte after 0xFF that names a
// marker. The library's writer and reader and the converter's coefficient
// reader all name markers from here.
#pragma once

// Frames. SOF0 baseline, SOF1 extended sequential, SOF2 progressive (all
// Huffman-coded); the others are processes the library does not code:
// lossless SOF3, hierarchical SOF5 to SOF7, the reserved JPG, arithmetic
// SOF9 to SOF11 and SOF13 to SOF15.
inline constexpr int kJpegMarkerSof0 = 0xC0;
inline constexpr int kJpegMarkerSof1 = 0xC1;
inline constexpr int kJpegMarkerSof2 = 0xC2;
inline constexpr int kJpegMarkerSof3 = 0xC3;
inline constexpr int kJpegMarkerSof5 = 0xC5;
inline constexpr int kJpegMarkerSof7 = 0xC7;
inline constexpr int kJpegMarkerJpg = 0xC8;
inline constexpr int kJpegMarkerSof11 = 0xCB;
inline constexpr int kJpegMarkerSof13 = 0xCD;
inline constexpr int kJpegMarkerSof15 = 0xCF;

inline constexpr int kJpegMarkerDht = 0xC4;
inline constexpr int kJpegMarkerRst0 = 0xD0;  // RSTn is RST0 + n, n from 0 to 7
inline constexpr int kJpegMarkerRst7 = 0xD7;
inline constexpr int kJpegMarkerSoi = 0xD8;
inline constexpr int kJpegMarkerEoi = 0xD9;
inline constexpr int kJpegMarkerSos = 0xDA;
inline constexpr int kJpegMarkerDqt = 0xDB;
inline constexpr int kJpegMarkerDnl = 0xDC;
inline constexpr int kJpegMarkerDri = 0xDD;
inline constexpr int kJpegMarkerApp0 = 0xE0;  // APPn is APP0 + n, n from 0 to 15
inline constexpr int kJpegMarkerApp14 = 0xEE;
inline constexpr int kJpegMarkerApp15 = 0xEF;
inline constexpr int kJpegMarkerCom = 0xFE;

constexpr bool jpegIsRestartMarker(int code) { return code >= kJpegMarkerRst0 && code <= kJpegMarkerRst7; }
constexpr bool jpegIsAppMarker(int code) { return code >= kJpegMarkerApp0 && code <= kJpegMarkerApp15; }
