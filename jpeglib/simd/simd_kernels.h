// Encoder and decoder-output kernels of the SIMD processor classes (3 MMX, 4 MMX-2, 5 SSE,
// 6 SSE2). Each kernel is defined by its 16-bit lane arithmetic: the forms in
// namespace simd_portable compute it in plain C++ on any host, the kernels
// outside it run the same lanes in SSE2 registers where the host has them and
// give the same results bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jpeglib/base/jpeg_output.h"
#include "jpeglib/base/jpeg_processor.h"
#include "jpeglib/base/jpeg_tables.h"
#include "jpeglib/decode/jpeg_decode_kernels.h"

// ---- forward DCT and quantisation --------------------------------------
// Kind 1: columns then rows, 16-bit saturating column pass with tangent
// constants, 32-bit row dot products with per-row weight sets. The MMX and
// SSE members shift the samples before the first butterfly, the SSE2 member
// after it (different only where a sum saturates).
void fdctBlockMmx(std::int16_t block[64]);
void fdctBlockSse(std::int16_t block[64]);
void fdctBlockSse2(std::int16_t block[64]);
// Kind 0: scaled AAN transform in wrapping 16-bit lanes, rows then columns.
void fdctAanBlockMmx(std::int16_t block[64]);
// Kind 1: ((mulhi(c << 3, r >> 1)) + 1) >> 1 with the unsigned reciprocals.
void quantizeBlockMmx(std::int16_t block[64], const std::uint16_t reciprocals[64]);
void quantizeBlockSse(std::int16_t block[64], const std::uint16_t reciprocals[64]);
void quantizeBlockSse2(std::int16_t block[64], const std::uint16_t reciprocals[64]);
// Kind 0: clamp to -8192..8191, then ((mulhi(c << 2, r)) + 1) >> 1 with the
// signed reciprocals.
void quantizeBlockSimd(std::int16_t block[64], const std::uint16_t reciprocals[64]);
// The same kernels by AVX2, where the kernel level reaches it: transforms of
// two consecutive blocks a call (the kind-1 member of classes 3 to 5, that of
// class 6, kind 0), and the kind-1 and kind-0 quantisers.
void fdctPairMmxAvx2(std::int16_t blocks[128]);
void fdctPairSse2Avx2(std::int16_t blocks[128]);
void fdctAanPairAvx2(std::int16_t blocks[128]);
void quantizeBlockMmxAvx2(std::int16_t block[64], const std::uint16_t reciprocals[64]);
void quantizeBlockSimdAvx2(std::int16_t block[64], const std::uint16_t reciprocals[64]);
// And by AVX-512, where the kernel level reaches it: the transforms four
// consecutive blocks a call, and the quantisers.
void fdctQuadMmxAvx512(std::int16_t blocks[256]);
void fdctQuadSse2Avx512(std::int16_t blocks[256]);
void fdctAanQuadAvx512(std::int16_t blocks[256]);
void quantizeBlockMmxAvx512(std::int16_t block[64], const std::uint16_t reciprocals[64]);
void quantizeBlockSimdAvx512(std::int16_t block[64], const std::uint16_t reciprocals[64]);

// ---- Huffman block coders -----------------------------------------------
// Non-zero coefficients of a block in zigzag order (DC position holding the
// DC difference): value bits (v, or v - 1 when negative), zeros before each
// entry, category; then the count and the zeros after the last entry.
struct JpegNonZeroList {
  std::uint16_t valueBits[64];
  std::uint32_t zerosBefore[64];
  std::uint16_t category[64];
  int count;
  int trailingZeros;
};
void collectNonZeroMmx(const std::int16_t block[64], int dcDifference, JpegNonZeroList& list);
// Classes 3, 4 and 6: codes the list through the accumulator writer.
JPEG_STATUS encodeBlockHuffmanMmx(JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,
                                  std::int16_t& predictor, const std::int16_t block[64]);
// The same coder by AVX2 and by AVX-512, for classes 3, 4 and 6 where the
// kernel level reaches them.
JPEG_STATUS encodeBlockHuffmanAvx2(JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,
                                   std::int16_t& predictor, const std::int16_t block[64]);
JPEG_STATUS encodeBlockHuffmanAvx512(JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,
                                     std::int16_t& predictor, const std::int16_t block[64]);
// Class 5: walks the block with its own writer, whose accumulator stays in a
// register across the block and is stored back at every exit.
JPEG_STATUS encodeBlockSse(JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,
                           std::int16_t& predictor, const std::int16_t block[64]);
// The same walk by AVX2 and by AVX-512, for class 5 where the kernel level
// reaches them.
JPEG_STATUS encodeBlockSseAvx2(JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,
                               std::int16_t& predictor, const std::int16_t block[64]);
JPEG_STATUS encodeBlockSseAvx512(JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,
                                 std::int16_t& predictor, const std::int16_t block[64]);

// ---- colour conversion and down-sampling --------------------------------
// Level-shifted samples from whole MCUs; blocks of 64 samples, 8 per row.
#include "jpeglib/simd/colour_kernel_declarations.inc"
// Packed Y0 Cb Y1 Cr, 16 x 8 pixels: every byte - 128 into two luma blocks,
// Cb and Cr. The two class forms give identical samples.
void splitPackedYcc422Mmx(const std::uint8_t* source, std::ptrdiff_t stride, std::int16_t* luma, std::int16_t* cb,
                          std::int16_t* cr);
void splitPackedYcc422Sse(const std::uint8_t* source, std::ptrdiff_t stride, std::int16_t* luma, std::int16_t* cb,
                          std::int16_t* cr);
// One byte per pixel, 8 x 8: byte - 128.
void levelShiftGreyBlockMmx(const std::uint8_t* source, std::ptrdiff_t stride, std::int16_t* block);

// Full-MCU table entries of the SIMD classes (pixels, stride, the MCU's
// blocks in order), each handing the MCU to the kernels above.
void convertRgbBlockSimd(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
void convertBgrBlockSimd(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
void convertRgbBlock422Simd(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
void convertBgrBlock422Simd(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
void convertRgbBlock411Simd(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
void convertBgrBlock411Simd(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
// The 4:2:0 entries by AVX2, for the SIMD classes where the kernel level
// reaches AVX2.
void convertRgbBlock411Avx2(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
void convertBgrBlock411Avx2(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
// And by AVX-512, where the kernel level reaches it.
void convertRgbBlock411Avx512(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
void convertBgrBlock411Avx512(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
void convertRgbaBlockSimd(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
void convertRgbaBlock422Simd(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
void convertRgbaBlock411Simd(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
void unpackBlock422Mmx(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);
void unpackBlock422Sse(const std::uint8_t* pixels, std::ptrdiff_t stride, std::int16_t* blocks);

// ---- decoder Huffman blocks ----------------------------------------------
// The plain block decoders' results (decodeBlockHuffman, decodeBlockDcOnly),
// coefficients, predictor, status and the bits taken, computed faster.
JPEG_STATUS decodeBlockMmxCmov(JpegInputStream& in, const JpegHuffmanDecodeTable& dc, const JpegHuffmanDecodeTable& ac,
                               std::int16_t& predictor, std::int16_t block[64]);
JPEG_STATUS skipBlockMmx(JpegInputStream& in, const JpegHuffmanDecodeTable& dc, const JpegHuffmanDecodeTable& ac,
                         std::int16_t& predictor, std::int16_t block[64]);

// ---- decoder dequantisation and inverse DCT ------------------------------
// The plain accurate dequantiser's results (the low 16 bits of each product).
void dequantizeBlockSse2(std::int16_t block[64], const std::int32_t table[80]);
// Kind 1 at full size: rows by 32-bit weighted sums, columns by the
// tangent butterflies in 16-bit lanes (simd/idct_lanes.h). The class 3 and
// 4, class 5 and class 6 members give the same samples.
void idctBlockMmx(std::int16_t block[64]);
void idctBlockSse(std::int16_t block[64]);
void idctBlockSse2(std::int16_t block[64]);
// The whole kind-1 block step of classes 3 to 6: dequantise by the table's
// 16-bit factors (prepareDequantFactors; the block is left as it was),
// transform and store the 8 x 8 samples as bytes, rows `stride` apart.
void transformBlockSse2(const std::int16_t block[64], const std::int16_t factors[64], std::uint8_t* out,
                        std::ptrdiff_t stride);
// The same step by AVX2, two rows a register through the row pass, where
// the kernel level reaches it.
void transformBlockAvx2(const std::int16_t block[64], const std::int16_t factors[64], std::uint8_t* out,
                        std::ptrdiff_t stride);

// Kind 0 at full size: the scaled AAN inverse in wrapping 16-bit lanes,
// columns then rows, products the high halves of the pre-shifted values
// times these factors (1.40625, 1.84766, 1.08203 and -2.61328); each
// value v ends as (v >> 4) + 128 clamped to 0..255. Takes the coefficients
// dequantizeFast delivers.
inline constexpr std::int16_t kIdctAanSqrt2 = 23040;  // shift 2
inline constexpr std::int16_t kIdctAanZ5 = 30272;     // shift 2
inline constexpr std::int16_t kIdctAanEven = 17728;   // shift 2
inline constexpr std::int16_t kIdctAanOdd = -21408;   // shift 3
void idctAanBlockMmx(std::int16_t block[64]);

// ---- decoder output ----------------------------------------------------
// The YCbCr whole-MCU converters by the lane colour arithmetic
// (jpeg_ycc_colour.h) in SSE2 registers, for every layout and order; and in
// AVX2 registers the 1 x 1, 4:2:2 and 4:2:0 RGB and BGR ones. Each fills its
// entries over the portable forms.
void fillYccMcuWritersSse2(JpegMcuWriter writers[kJpegMcuWriterCount]);
void fillYccMcuWritersAvx2(JpegMcuWriter writers[kJpegMcuWriterCount]);

namespace simd_portable {

void fdctBlockMmx(std::int16_t block[64]);  // also the arithmetic of fdctBlockSse
void fdctBlockSse2(std::int16_t block[64]);
void fdctAanBlockMmx(std::int16_t block[64]);
void quantizeBlockMmx(std::int16_t block[64], const std::uint16_t reciprocals[64]);  // all kind-1 members
void quantizeBlockSimd(std::int16_t block[64], const std::uint16_t reciprocals[64]);

void collectNonZeroMmx(const std::int16_t block[64], int dcDifference, JpegNonZeroList& list);
JPEG_STATUS encodeBlockHuffmanMmx(JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,
                                  std::int16_t& predictor, const std::int16_t block[64]);
JPEG_STATUS encodeBlockSse(JpegOutputStream& out, const JpegHuffmanCodes& dc, const JpegHuffmanCodes& ac,
                           std::int16_t& predictor, const std::int16_t block[64]);

#include "jpeglib/simd/colour_kernel_declarations.inc"
void splitPackedYcc422Mmx(const std::uint8_t* source, std::ptrdiff_t stride, std::int16_t* luma, std::int16_t* cb,
                          std::int16_t* cr);  // also the samples of splitPackedYcc422Sse
void levelShiftGreyBlockMmx(const std::uint8_t* source, std::ptrdiff_t stride, std::int16_t* block);

void idctBlockMmx(std::int16_t block[64]);  // also the arithmetic of idctBlockSse and idctBlockSse2
void idctAanBlockMmx(std::int16_t block[64]);
void transformBlockLanes(const std::int16_t block[64], const std::int16_t factors[64], std::uint8_t* out,
                         std::ptrdiff_t stride);
// Every whole-MCU converter of the SIMD classes pixel by pixel.
void fillMcuWriters(JpegMcuWriter writers[kJpegMcuWriterCount]);

}  // namespace simd_portable
