// What a read keeps between markers and between calls: the input, the
// decoding tables, the markers met, the frame-wanted flag and the image
// being decoded.
#pragma once

#include <cstdint>

#include "jpeglib/base/jpeg_bit_reader.h"
#include "jpeglib/base/jpeg_image_read.h"
#include "jpeglib/base/jpeg_row_resume.h"

// A caller's copy of one quantisation table as its DQT segment carries it:
// 64 one-byte values, or 128 bytes of two-byte values high byte first.
struct JpegRawQuantCopy {
  std::uint8_t bytes[128];
  std::uint8_t size;  // 64 or 128
  std::uint8_t id;
};

// A caller's copy of one Huffman table as its DHT segment carries it.
struct JpegRawHuffmanCopy {
  std::uint8_t tableClass;  // 0 DC, 1 AC
  std::uint8_t id;
  std::uint8_t counts[16];
  std::uint8_t values[256];
};

struct JpegReadState {
  JpegInputStream input;
  bool frameWanted = true;  // no frame header taken since the last reset
  bool frameTaken = false;  // a frame header was taken in this call
  bool progressive = false;

  JpegHuffmanDecodeTable dcTables[4];
  JpegHuffmanDecodeTable acTables[4];
  bool dcDefined[4] = {};
  bool acDefined[4] = {};
  std::uint16_t quantValues[4][64] = {};  // zigzag order
  std::int32_t dequant[4][80] = {};
  std::int16_t dequantFactors[4][64] = {};  // method 1: dequant cut to 16 bits
  bool quantDefined[4] = {};
  int quantCount = 0;

  bool jfifSeen = false;
  bool adobeSeen = false;
  int adobeTransform = 0;
  int thumbWidth = 0;
  int thumbHeight = 0;

  // The caller's comment buffer; the size becomes the comment's length.
  std::uint8_t* commentBuffer = nullptr;
  std::uint16_t commentSize = 0;

  // The caller's copies of the tables the segments carry, per identifier
  // (and class); null copies nothing.
  JpegRawQuantCopy* rawQuant[4] = {};
  JpegRawHuffmanCopy* rawHuffman[2][4] = {};

  JpegImageRead image;
  JpegRowResumeTable rowResume;  // kept across reads of the record
  // The region the caller set when the image read began: an interrupted read
  // names its MCUs in the record's region and gives this back as it ends.
  int callerRegion[4] = {};
};
