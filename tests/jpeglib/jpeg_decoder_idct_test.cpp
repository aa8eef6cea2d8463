// The SIMD classes' inverse DCTs: each vector form equals its portable form
// bit for bit (extreme values and sparse blocks included, at an odd
// address); the accurate lane form rounds where its passes say and stays
// within one level of a double-precision inverse, the kind-0 form close to
// the plain fast one; the SIMD classes' tables install both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>

#include "jpeglib/base/jpeg_processor.h"
#include "jpeglib/decode/jpeg_decode_kernels.h"
#include "jpeglib/simd/simd_kernels.h"

namespace {

void DoubleInverse(const std::int16_t in[64], double out[64]) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      double sum = 0;
      for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
          const double cu = u == 0 ? M_SQRT1_2 : 1.0, cv = v == 0 ? M_SQRT1_2 : 1.0;
          sum += cu * cv / 4.0 * in[v * 8 + u] * std::cos((2 * x + 1) * u * M_PI / 16.0) *
                 std::cos((2 * y + 1) * v * M_PI / 16.0);
        }
      }
      out[y * 8 + x] = std::fmin(255.0, std::fmax(0.0, sum + 128.0));
    }
  }
}

// Coefficients as dequantised pictures carry them: large low frequencies,
// small high ones, many zeros.
void PictureLikeBlock(std::mt19937& random, std::int16_t block[64]) {
  for (int i = 0; i < 64; ++i) {
    const int range = i == 0 ? 1024 : 512 / (1 + (i % 8) + (i / 8));
    block[i] = random() % 3 == 0 ? 0 : static_cast<std::int16_t>(static_cast<int>(random() % (2 * range + 1)) - range);
  }
}

TEST(JpegDecoderIdct, VectorFormsEqualTheirPortableFormsEvenOnExtremeBlocks) {
  const struct {
    const char* name;
    JpegBlockTransform vector;
    JpegBlockTransform portable;
  } kernels[] = {
      {"accurate, classes 3 and 4", idctBlockMmx, simd_portable::idctBlockMmx},
      {"accurate, class 5", idctBlockSse, simd_portable::idctBlockMmx},
      {"accurate, class 6", idctBlockSse2, simd_portable::idctBlockMmx},
      {"kind 0", idctAanBlockMmx, simd_portable::idctAanBlockMmx},
  };
  for (const auto& kernel : kernels) {
    SCOPED_TRACE(kernel.name);
    std::mt19937 random(62);
    alignas(16) std::int16_t storage[65];
    std::int16_t* odd = storage + 1;
    // Sparse shapes keep only the top-left rows x columns of values: a DC
    // term alone, and the zero rows and columns the fast form leaves out.
    const int shapes[][2] = {{8, 8}, {1, 1}, {2, 8}, {4, 8}, {8, 2}, {8, 4}, {2, 2}, {4, 4}, {3, 5}, {1, 8}, {8, 1}};
    for (int round = 0; round < 40000; ++round) {
      std::int16_t block[64];
      const int kind = round % 3;
      const int* shape = shapes[(round / 3) % std::size(shapes)];
      for (int i = 0; i < 64; ++i) {
        const int r = static_cast<int>(random());
        block[i] = static_cast<std::int16_t>(kind == 0 ? r : kind == 1 ? (r % 2048) - 1024 : (r & 1 ? -32768 : 32767));
        if (i / 8 >= shape[0] || i % 8 >= shape[1]) block[i] = 0;
      }
      std::int16_t expected[64];
      std::memcpy(expected, block, sizeof block);
      kernel.portable(expected);
      std::memcpy(odd, block, sizeof block);
      kernel.vector(odd);
      ASSERT_EQ(std::memcmp(odd, expected, sizeof expected), 0) << round;
    }
  }
}

// Picture-like coefficients dequantised by an all-ones table come out near
// the exact inverse: the accurate lanes within one level, the kind-0 lanes
// (which take what dequantizeFast delivers) a little below it on average,
// as their products and their last shift truncate.
TEST(JpegDecoderIdct, LaneFormsStayCloseToDoublePrecision) {
  std::uint16_t ones[64];
  std::fill(std::begin(ones), std::end(ones), std::uint16_t{1});
  std::int32_t plainTable[80], scaledTable[80];
  prepareDequantTablePlain(ones, plainTable);
  prepareDequantTableScaled(ones, scaledTable);
  const struct {
    const char* name;
    JpegDequantizer dequantize;
    const std::int32_t* table;
    JpegBlockTransform transform;
    double worstBound;
    double biasBound;
  } kernels[] = {
      {"accurate", dequantizeAccurate, plainTable, simd_portable::idctBlockMmx, 1.0, 0.1},
      {"kind 0", dequantizeFast, scaledTable, simd_portable::idctAanBlockMmx, 4.0, 0.6},
  };
  for (const auto& kernel : kernels) {
    std::mt19937 random(3);
    double worst = 0, bias = 0;
    int samples = 0;
    for (int round = 0; round < 20000; ++round) {
      std::int16_t block[64];
      PictureLikeBlock(random, block);
      double reference[64];
      DoubleInverse(block, reference);
      kernel.dequantize(block, kernel.table);
      kernel.transform(block);
      for (int i = 0; i < 64; ++i) {
        worst = std::fmax(worst, std::fabs(block[i] - reference[i]));
        if (reference[i] <= 0.0 || reference[i] >= 255.0) continue;
        bias += block[i] - reference[i];
        ++samples;
      }
    }
    bias /= samples;
    std::printf("%s: largest difference from double precision %.3f, mean %.3f\n", kernel.name, worst, bias);
    EXPECT_LE(worst, kernel.worstBound) << kernel.name;
    EXPECT_LT(std::fabs(bias), kernel.biasBound) << kernel.name;
  }
}

// The accurate lanes by hand. A DC value of 4 leaves 16 after the rows; the
// columns' roundings (16 for output rows 0, 1, 6, 7, 15 for the others) and
// the OR-with-1 of the two middle odd terms split it into 129 and 128. 100
// at vertical frequency 1 leaves 555 in row 1 (22725 x 100, rounded at
// 2^12); the column butterflies give the exact inverse's 17.3, 14.7, 9.8
// and 3.5 around 128, rounded.
TEST(JpegDecoderIdct, AccurateLanesRoundWhereTheirPassesSay) {
  const struct {
    int position;
    std::int16_t value;
    std::int16_t rows[8];  // every column alike
  } cases[] = {
      {0, 0, {128, 128, 128, 128, 128, 128, 128, 128}},
      {0, 4, {129, 129, 129, 128, 128, 128, 128, 129}},
      {8, 100, {145, 143, 138, 131, 125, 118, 113, 111}},
  };
  const JpegBlockTransform forms[] = {simd_portable::idctBlockMmx, idctBlockMmx, idctBlockSse, idctBlockSse2};
  for (const auto& c : cases) {
    for (const JpegBlockTransform form : forms) {
      std::int16_t block[64] = {};
      block[c.position] = c.value;
      form(block);
      for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], c.rows[i / 8]) << "value " << c.value << " sample " << i;
    }
  }
}

TEST(JpegDecoderIdct, SimdClassesRunTheirLaneTransforms) {
  JPEG_PROCESSOR_TABLE table{};
  for (int processorClass = kJpegClassMmx; processorClass <= kJpegClassSse2; ++processorClass) {
    jpegFillProcessorTable(table, processorClass);
    EXPECT_TRUE(table.idctFast[0] == idctAanBlockMmx || table.idctFast[0] == simd_portable::idctAanBlockMmx)
        << processorClass;
    EXPECT_EQ(table.idctFast[1], idctFast4x4) << processorClass;
    EXPECT_TRUE(table.idctAccurate[0] != idctAccurate) << processorClass;
  }
  jpegFillProcessorTable(table, kJpegClassPlain);
  EXPECT_EQ(table.idctFast[0], idctFast);
  EXPECT_EQ(table.idctAccurate[0], idctAccurate);
}

}  // namespace
