// Colour conversion and down-sampling kernels of the SIMD classes: each
// table entry equals the plain converter, each vector kernel its portable
// form (and the AVX2 4:2:0 entries the plain converters), over random MCUs at
// both stride signs and several alignments; spot
// values and the quadrant layout of the 2x2 kernels.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/kernel_level.h"
#include "jpeglib/encode/jpeg_mcu_convert.h"
#include "jpeglib/simd/simd_kernels.h"

namespace {

using Kernel = void (*)(const std::uint8_t*, std::ptrdiff_t, std::int16_t*);

// One kernel under test and the kernel its output must equal, with the MCU shape: a width x height
// pixel area of bytesPerPixel each, turned into 64-sample blocks of 16-bit values. For example,
// rgb 2x2 reads 16 x 16 x 3 bytes and writes 6 blocks.
struct KernelPair {
  const char* name;
  Kernel reference;
  Kernel tested;
  int width;  // MCU size in pixels
  int height;
  int bytesPerPixel;
  // Blocks compared; samples neither kernel writes keep their fill value on both sides.
  int blocks;
};

// Portable forms behind the same MCU layout as the table entries.
void PortableRgb(const std::uint8_t* p, std::ptrdiff_t s, std::int16_t* b) {
  simd_portable::convertRgbBlock444Mmx(p, s, b, b + 64, b + 128);
}
void PortableBgr(const std::uint8_t* p, std::ptrdiff_t s, std::int16_t* b) {
  simd_portable::convertBgrBlock444Mmx(p, s, b, b + 64, b + 128);
}
// For 2x1 MCUs the two luma blocks fill samples 0 to 127, so the next outputs start at 128 and
// 192.
void PortableRgb422(const std::uint8_t* p, std::ptrdiff_t s, std::int16_t* b) {
  simd_portable::convertRgbBlock422Mmx(p, s, b, b + 128, b + 192);
}
void PortableBgr422(const std::uint8_t* p, std::ptrdiff_t s, std::int16_t* b) {
  simd_portable::convertBgrBlock422Mmx(p, s, b, b + 128, b + 192);
}
// A quadrant kernel converts one 8 x 8 pixel area into a block at 0 and a second output at 64; its
// rows below compare 3 blocks.
void PortableRgbQuadrant(const std::uint8_t* p, std::ptrdiff_t s, std::int16_t* b) {
  simd_portable::convertRgbQuadrant411Mmx(p, s, b, b + 64);
}
void PortableBgrQuadrant(const std::uint8_t* p, std::ptrdiff_t s, std::int16_t* b) {
  simd_portable::convertBgrQuadrant411Mmx(p, s, b, b + 64);
}
// Thin wrappers that give the exported vector quadrant kernels the same signature as the portable
// forms.
void VectorRgbQuadrant(const std::uint8_t* p, std::ptrdiff_t s, std::int16_t* b) {
  convertRgbQuadrant411Mmx(p, s, b, b + 64);
}
void VectorBgrQuadrant(const std::uint8_t* p, std::ptrdiff_t s, std::int16_t* b) {
  convertBgrQuadrant411Mmx(p, s, b, b + 64);
}
void PortableRgba(const std::uint8_t* p, std::ptrdiff_t s, std::int16_t* b) {
  simd_portable::convertRgbaBlock444Mmx(p, s, b, b + 64, b + 128);
}
void PortableRgba422(const std::uint8_t* p, std::ptrdiff_t s, std::int16_t* b) {
  simd_portable::convertRgbaBlock422Mmx(p, s, b, b + 128, b + 192, b + 256);
}
void PortableRgbaHalf(const std::uint8_t* p, std::ptrdiff_t s, std::int16_t* b) {
  simd_portable::convertRgbaHalf411Mmx(p, s, b, b + 128, b + 192, b + 256);
}
void VectorRgbaHalf(const std::uint8_t* p, std::ptrdiff_t s, std::int16_t* b) {
  convertRgbaHalf411Mmx(p, s, b, b + 128, b + 192, b + 256);
}
void PortablePacked(const std::uint8_t* p, std::ptrdiff_t s, std::int16_t* b) {
  simd_portable::splitPackedYcc422Mmx(p, s, b, b + 128, b + 192);
}

// Each table entry must equal the plain converter sample for sample; the packed and grey rows
// compare vector kernels directly with the plain code.
const KernelPair kEntriesAgainstPlain[] = {
    {"rgb 1x1", convertRgbBlock, convertRgbBlockSimd, 8, 8, 3, 3},
    {"bgr 1x1", convertBgrBlock, convertBgrBlockSimd, 8, 8, 3, 3},
    {"rgb 2x1", convertRgbBlock422, convertRgbBlock422Simd, 16, 8, 3, 4},
    {"bgr 2x1", convertBgrBlock422, convertBgrBlock422Simd, 16, 8, 3, 4},
    {"rgb 2x2", convertRgbBlock411, convertRgbBlock411Simd, 16, 16, 3, 6},
    {"bgr 2x2", convertBgrBlock411, convertBgrBlock411Simd, 16, 16, 3, 6},
    {"rgba 1x1", convertRgbaBlock, convertRgbaBlockSimd, 8, 8, 4, 4},
    {"rgba 2x1", convertRgbaBlock422, convertRgbaBlock422Simd, 16, 8, 4, 6},
    {"rgba 2x2", convertRgbaBlock411, convertRgbaBlock411Simd, 16, 16, 4, 10},
    {"packed mmx", unpackBlock422, unpackBlock422Mmx, 16, 8, 2, 4},
    {"packed sse", unpackBlock422, unpackBlock422Sse, 16, 8, 2, 4},
    {"grey", copyBlockGrey, levelShiftGreyBlockMmx, 8, 8, 1, 1},
};

// Each row's name gives the portable form it checks; both packed kernels are held to one portable
// form.
const KernelPair kVectorAgainstPortable[] = {
    {"convertRgbBlock444Mmx", PortableRgb, convertRgbBlockSimd, 8, 8, 3, 3},
    {"convertBgrBlock444Mmx", PortableBgr, convertBgrBlockSimd, 8, 8, 3, 3},
    {"convertRgbBlock422Mmx", PortableRgb422, convertRgbBlock422Simd, 16, 8, 3, 4},
    {"convertBgrBlock422Mmx", PortableBgr422, convertBgrBlock422Simd, 16, 8, 3, 4},
    {"convertRgbQuadrant411Mmx", PortableRgbQuadrant, VectorRgbQuadrant, 8, 8, 3, 3},
    {"convertBgrQuadrant411Mmx", PortableBgrQuadrant, VectorBgrQuadrant, 8, 8, 3, 3},
    {"convertRgbaBlock444Mmx", PortableRgba, convertRgbaBlockSimd, 8, 8, 4, 4},
    {"convertRgbaBlock422Mmx", PortableRgba422, convertRgbaBlock422Simd, 16, 8, 4, 6},
    {"convertRgbaHalf411Mmx", PortableRgbaHalf, VectorRgbaHalf, 16, 8, 4, 6},
    {"splitPackedYcc422Mmx", PortablePacked, unpackBlock422Mmx, 16, 8, 2, 4},
    {"splitPackedYcc422Sse", PortablePacked, unpackBlock422Sse, 16, 8, 2, 4},
    {"levelShiftGreyBlockMmx", simd_portable::levelShiftGreyBlockMmx, levelShiftGreyBlockMmx, 8, 8, 1, 1},
};

// Random pixels, often at the extremes 0 and 255; each row padded by 5.
std::vector<std::uint8_t> RandomRows(std::mt19937& random, const KernelPair& pair, int offset,
                                     std::ptrdiff_t& rowBytes) {
  // Each byte is 0 with chance 1/4, 255 with chance 1/4 and uniform otherwise. The 5 padding bytes
  // keep rows off alignment: rgb 2x2 gives 16 x 3 + 5 = 53-byte rows, with 32 spare bytes after
  // the last row.
  rowBytes = pair.width * pair.bytesPerPixel + 5;
  std::vector<std::uint8_t> pixels(offset + rowBytes * pair.height + 32);
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 3);
  for (std::uint8_t& value : pixels) {
    const int k = kind(random);
    value = static_cast<std::uint8_t>(k == 0 ? 0 : k == 1 ? 255 : byte(random));
  }
  return pixels;
}

// 400 trials, each at offsets 0, 2 and 8 and at both stride signs. Both output buffers start
// filled with 0x5A5A, so a sample written by only one kernel also shows up as a difference.
void ExpectSameSamples(const KernelPair& pair, unsigned seed) {
  std::mt19937 random(seed);
  for (int trial = 0; trial < 400; ++trial) {
    for (int offset : {0, 2, 8}) {
      std::ptrdiff_t rowBytes;
      // 16-byte aligned storage so the offsets are offsets from a boundary.
      const std::vector<std::uint8_t> random_rows = RandomRows(random, pair, offset, rowBytes);
      // Static and shared by all trials, 1,344 bytes; the largest case, rgba 2x2 at offset 8,
      // needs 8 + 69 x 16 + 32 = 1,144.
      alignas(16) static std::uint8_t storage[16 * 80 + 64];
      std::memcpy(storage, random_rows.data(), std::min(random_rows.size(), sizeof storage));
      for (bool bottomUp : {false, true}) {
        // Bottom-up starts at the last row and steps back by rowBytes, so both directions read the
        // same rows. For rgb 1x1 the rows are 29 bytes, and the last starts 203 bytes past the
        // offset.
        const std::uint8_t* first = storage + offset + (bottomUp ? rowBytes * (pair.height - 1) : 0);
        const std::ptrdiff_t stride = bottomUp ? -rowBytes : rowBytes;
        std::vector<std::int16_t> expected(pair.blocks * 64, 0x5A5A), actual(pair.blocks * 64, 0x5A5A);
        pair.reference(first, stride, expected.data());
        pair.tested(first, stride, actual.data());
        // ASSERT returns only from this helper, so after a failure the calling test goes on to the
        // next pair.
        ASSERT_EQ(actual, expected) << pair.name << " trial " << trial << " offset " << offset
                                    << (bottomUp ? " bottom-up" : "");
      }
    }
  }
}

TEST(SimdColour, TableEntriesEqualThePlainConverters) {
  for (const KernelPair& pair : kEntriesAgainstPlain) ExpectSameSamples(pair, 31);
}

// Skipped below AVX2; the AVX-512 rows run only where the processor reaches that level too.
TEST(SimdColour, WideEntriesEqualThePlainConverters) {
  if (ProcessorKernelLevel() < KernelLevel::Avx2) GTEST_SKIP() << "no AVX2 here";
  struct Form {
    KernelLevel level;
    KernelPair pair;
  };
  const Form forms[] = {
      {KernelLevel::Avx2, {"rgb 2x2 avx2", convertRgbBlock411, convertRgbBlock411Avx2, 16, 16, 3, 6}},
      {KernelLevel::Avx2, {"bgr 2x2 avx2", convertBgrBlock411, convertBgrBlock411Avx2, 16, 16, 3, 6}},
      {KernelLevel::Avx512, {"rgb 2x2 avx512", convertRgbBlock411, convertRgbBlock411Avx512, 16, 16, 3, 6}},
      {KernelLevel::Avx512, {"bgr 2x2 avx512", convertBgrBlock411, convertBgrBlock411Avx512, 16, 16, 3, 6}},
  };
  for (const Form& form : forms) {
    if (ProcessorKernelLevel() >= form.level) ExpectSameSamples(form.pair, 33);
  }
}

TEST(SimdColour, VectorKernelsMatchTheirPortableForms) {
  for (const KernelPair& pair : kVectorAgainstPortable) ExpectSameSamples(pair, 32);
}

// A whole MCU of one pixel value.
std::vector<std::uint8_t> UniformPixels(int width, int height, std::initializer_list<std::uint8_t> pixel) {
  // Repeats the pixel's bytes width x height times, with no row padding.
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), pixel);
  return pixels;
}

// Each case checks all 64 samples of one output block for a uniform MCU. Going by the case names,
// 2x1 output is two luma blocks, then Cb and Cr, and 2x2 output is four luma blocks, then Cb and
// Cr; white Y 127 and black Y -128 are the samples level-shifted by 128.
TEST(SimdColour, SpotValues) {
  struct Case {
    const char* name;
    Kernel kernel;
    int width, height, bytesPerPixel;
    std::initializer_list<std::uint8_t> pixel;
    int block;
    int expected;  // every sample of that block
  };
  const Case cases[] = {
      {"white Y", convertBgrBlockSimd, 8, 8, 3, {255, 255, 255}, 0, 127},
      {"white Cb", convertBgrBlockSimd, 8, 8, 3, {255, 255, 255}, 1, 0},
      {"white Cr", convertBgrBlockSimd, 8, 8, 3, {255, 255, 255}, 2, 0},
      {"black Y", convertRgbBlockSimd, 8, 8, 3, {0, 0, 0}, 0, -128},
      {"black Cb", convertRgbBlockSimd, 8, 8, 3, {0, 0, 0}, 1, 0},
      {"black Cr 2x1", convertRgbBlock422Simd, 16, 8, 3, {0, 0, 0}, 3, 0},
      {"blue 2x2 Cb", convertBgrBlock411Simd, 16, 16, 3, {255, 0, 0}, 4, 128},
      {"blue 2x2 Cr", convertBgrBlock411Simd, 16, 16, 3, {255, 0, 0}, 5, -21},
      {"alpha 255", convertRgbaBlockSimd, 8, 8, 4, {10, 200, 30, 255}, 3, 127},
      {"alpha 255 2x2", convertRgbaBlock411Simd, 16, 16, 4, {0, 0, 0, 255}, 9, 127},
      {"complemented white is black", convertRgbaBlockSimd, 8, 8, 4, {255, 255, 255, 0}, 0, -128},
      {"packed 0x80 Y", unpackBlock422Sse, 16, 8, 2, {0x80, 0x80}, 1, 0},
      {"packed 0x80 Cr", unpackBlock422Mmx, 16, 8, 2, {0x80, 0x80}, 3, 0},
      {"grey 0x80", levelShiftGreyBlockMmx, 8, 8, 1, {0x80}, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> pixels = UniformPixels(c.width, c.height, c.pixel);
    // 10 blocks cover the largest output, rgba 2x2.
    std::vector<std::int16_t> blocks(10 * 64, 0x5A5A);
    // The stride is the unpadded row width, e.g. 16 x 3 = 48 for a 2x2 RGB MCU.
    c.kernel(pixels.data(), c.width * c.bytesPerPixel, blocks.data());
    for (int i = 0; i < 64; ++i) ASSERT_EQ(blocks[c.block * 64 + i], c.expected) << c.name << " sample " << i;
  }
}

// With one colour per 8 x 8 quadrant, luma block q must hold that quadrant's uniform luma, and
// each quadrant must fill one 4 x 4 corner of the Cb and Cr blocks.
TEST(SimdColour, QuadrantsFillTheirChromaCorners) {
  // A 16 x 16 BGR MCU with one colour per quadrant.
  const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {40, 90, 200}};
  std::vector<std::uint8_t> pixels(16 * 16 * 3);
  for (int y = 0; y < 16; ++y) {
    // Quadrant index (y / 8) x 2 + x / 8: 0 is top left, 1 top right, 2 bottom left, 3 bottom
    // right.
    for (int x = 0; x < 16; ++x) std::memcpy(&pixels[(y * 16 + x) * 3], colours[(y / 8) * 2 + x / 8], 3);
  }
  std::vector<std::int16_t> blocks(6 * 64, 0x5A5A);
  convertBgrBlock411Simd(pixels.data(), 48, blocks.data());
  // Start of each corner within an 8 x 8 chroma block: row 0 or 4, column 0 or 4.
  const int corners[4] = {0, 4, 32, 36};
  for (int q = 0; q < 4; ++q) {
    // The bytes are in BGR order, so the first one is blue.
    const int b = colours[q][0], g = colours[q][1], r = colours[q][2];
    for (int i = 0; i < 64; ++i) ASSERT_EQ(blocks[q * 64 + i], jpegLuma(r, g, b)) << "luma block " << q;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        // For example, q 3, y 1, x 2 gives 256 + 36 + 8 + 2 = 302 in the Cb block and 366 in the
        // Cr block.
        const int at = 4 * 64 + corners[q] + y * 8 + x;
        EXPECT_EQ(blocks[at], jpegCb(r, g, b)) << "quadrant " << q;
        EXPECT_EQ(blocks[at + 64], jpegCr(r, g, b)) << "quadrant " << q;
      }
    }
  }
}

}  // namespace
