// The plain per-block kernels of the decoder: baseline and progressive block
// decoding over the entropy bit reader, the dequantisers and the inverse DCTs
// (full size and the 1/2, 1/4 and 1/8 reduced forms) of both DCT methods.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jpeglib/base/jpeg_api.h"
#include "jpeglib/base/jpeg_bit_reader.h"

// Baseline block decoding (T.81 F.2.2). A marker or the end of the data ends
// the block without error, keeping what it has; runs past position 63 stay
// inside the block. decodeBlockDcOnly keeps the DC value only.
JPEG_STATUS decodeBlockHuffman(JpegInputStream& in, const JpegHuffmanDecodeTable& dc, const JpegHuffmanDecodeTable& ac,
                               std::int16_t& predictor, std::int16_t block[64]);
JPEG_STATUS decodeBlockDcOnly(JpegInputStream& in, const JpegHuffmanDecodeTable& dc, const JpegHuffmanDecodeTable& ac,
                              std::int16_t& predictor, std::int16_t block[64]);
// Goes on with a block whose coefficients before zigzag position `k` (0:
// none, the DC value included) are decoded, by the rules above.
JPEG_STATUS decodeBlockFrom(JpegInputStream& in, const JpegHuffmanDecodeTable& dc, const JpegHuffmanDecodeTable& ac,
                            std::int16_t& predictor, std::int16_t block[64], int k, bool keepAc);

// Progressive decoding (T.81 G.2). `eobRun` counts the blocks still inside
// an end-of-band run.
JPEG_STATUS decodeDcFirst(JpegInputStream& in, const JpegHuffmanDecodeTable& dc, std::int16_t block[64],
                          std::int16_t& predictor, int al);
JPEG_STATUS decodeDcRefine(JpegInputStream& in, std::int16_t block[64], int al);
JPEG_STATUS decodeAcFirst(JpegInputStream& in, std::int16_t block[64], const JpegHuffmanDecodeTable& ac, int ss, int se,
                          int al, int& eobRun);
JPEG_STATUS decodeAcRefine(JpegInputStream& in, std::int16_t block[64], const JpegHuffmanDecodeTable& ac, int ss,
                           int se, int al, int& eobRun);

// Dequantiser tables from a DQT table in zigzag order: natural order
// followed by 16 cleared entries. Method 1 keeps the values; method 0 folds
// the fast inverse DCT's scale in.
void prepareDequantTablePlain(const std::uint16_t zigzag[64], std::int32_t table[80]);
void prepareDequantTableScaled(const std::uint16_t zigzag[64], std::int32_t table[80]);
// A method-1 table's entries cut to their low 16 bits: all a product's low
// 16 bits depend on, for kernels that multiply in 16-bit lanes.
void prepareDequantFactors(const std::int32_t table[80], std::int16_t factors[64]);
void dequantizeAccurate(std::int16_t block[64], const std::int32_t table[80]);
void dequantizeFast(std::int16_t block[64], const std::int32_t table[80]);

// Inverse DCTs in place: the first N x N values of the block receive the
// samples (level-shifted back and clamped to 0..255) in row order.
void idctFast(std::int16_t block[64]);
void idctFast4x4(std::int16_t block[64]);
void idctFast2x2(std::int16_t block[64]);
void idctFast1x1(std::int16_t block[64]);
void idctAccurate(std::int16_t block[64]);
void idctAccurate4x4(std::int16_t block[64]);
void idctAccurate2x2(std::int16_t block[64]);
void idctAccurate1x1(std::int16_t block[64]);
