// Forward DCT and quantisation kernels of the SIMD classes: each vector
// kernel against its portable form bit for bit at several alignments, the
// transforms against a double-precision DCT, the rounding cases, and where
// the SIMD classes may differ from the plain one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "common/kernel_level.h"
#include "jpeglib/base/jpeg_tables.h"
#include "jpeglib/encode/jpeg_block_kernels.h"
#include "jpeglib/simd/simd_kernels.h"
#include "tests/jpeglib/jpeg_test_support.h"

namespace {

using Transform = void (*)(std::int16_t*);
using Quantizer = void (*)(std::int16_t*, const std::uint16_t*);

// Block generators: 8-bit samples, ±128 checkerboards, any 16-bit value and
// the extremes, so saturation and wrap-around paths are reached.
void FillBlock(std::mt19937& random, int kind, std::int16_t block[64]) {
  std::uniform_int_distribution<int> sample(-128, 127), any(-32768, 32767), pick(0, 5);
  const std::int16_t extremes[] = {-32768, -32767, -1, 0, 1, 32767};
  for (int i = 0; i < 64; ++i) {
    switch (kind % 4) {
      case 0: block[i] = static_cast<std::int16_t>(sample(random)); break;
      case 1: block[i] = static_cast<std::int16_t>(((i >> 3) + i) & 1 ? 127 : -128); break;
      case 2: block[i] = static_cast<std::int16_t>(any(random)); break;
      default: block[i] = extremes[pick(random)]; break;
    }
  }
}

// `Values` 16-bit values placed `offset` bytes past a 16-byte boundary.
template <int Values>
struct Placed {
  // The 32 spare bytes let at() move the start 2 or 8 bytes off the boundary and still hold all
  // Values entries.
  alignas(16) unsigned char storage[Values * 2 + 32];
  std::int16_t* at(int offset) { return reinterpret_cast<std::int16_t*>(storage + offset); }
};
using PlacedBlock = Placed<64>;

// Pairs each vector transform with the portable form it must equal bit for bit; the SSE transform
// is held to the MMX portable form.
struct TransformPair {
  const char* name;
  Transform vector;
  Transform portable;
};
const TransformPair kTransforms[] = {
    {"fdctBlockMmx", fdctBlockMmx, simd_portable::fdctBlockMmx},
    {"fdctBlockSse", fdctBlockSse, simd_portable::fdctBlockMmx},
    {"fdctBlockSse2", fdctBlockSse2, simd_portable::fdctBlockSse2},
    {"fdctAanBlockMmx", fdctAanBlockMmx, simd_portable::fdctAanBlockMmx},
};

// The transforms work in place, so each trial computes the portable result once and each offset
// gets a fresh copy of the source. The 10,000 trials cycle through all four generator kinds.
TEST(SimdDct, VectorTransformsMatchTheirPortableForms) {
  for (const TransformPair& pair : kTransforms) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 10000; ++trial) {
      std::int16_t source[64];
      FillBlock(random, trial, source);
      std::int16_t expected[64];
      std::memcpy(expected, source, sizeof expected);
      pair.portable(expected);
      for (int offset : {0, 2, 8}) {
        PlacedBlock placed;
        std::memcpy(placed.at(offset), source, sizeof source);
        pair.vector(placed.at(offset));
        ASSERT_EQ(std::memcmp(placed.at(offset), expected, sizeof expected), 0)
            << pair.name << " trial " << trial << " offset " << offset;
      }
    }
  }
}

// The forms of several blocks a call against the portable form of each
// block, with neighbouring blocks of different kinds so a part taking
// another's lanes shows.
struct MultiBlockTransform {
  const char* name;
  KernelLevel level;
  int blocks;
  Transform vector;
  Transform portable;
};
const MultiBlockTransform kMultiBlockTransforms[] = {
    {"fdctPairMmxAvx2", KernelLevel::Avx2, 2, fdctPairMmxAvx2, simd_portable::fdctBlockMmx},
    {"fdctPairSse2Avx2", KernelLevel::Avx2, 2, fdctPairSse2Avx2, simd_portable::fdctBlockSse2},
    {"fdctAanPairAvx2", KernelLevel::Avx2, 2, fdctAanPairAvx2, simd_portable::fdctAanBlockMmx},
    {"fdctQuadMmxAvx512", KernelLevel::Avx512, 4, fdctQuadMmxAvx512, simd_portable::fdctBlockMmx},
    {"fdctQuadSse2Avx512", KernelLevel::Avx512, 4, fdctQuadSse2Avx512, simd_portable::fdctBlockSse2},
    {"fdctAanQuadAvx512", KernelLevel::Avx512, 4, fdctAanQuadAvx512, simd_portable::fdctAanBlockMmx},
};

TEST(SimdDct, MultiBlockTransformsMatchTheirPortableForms) {
  // Skipped below AVX2; the AVX-512 rows are passed over unless the processor reaches that level.
  if (ProcessorKernelLevel() < KernelLevel::Avx2) GTEST_SKIP() << "no AVX2 here";
  for (const MultiBlockTransform& form : kMultiBlockTransforms) {
    if (ProcessorKernelLevel() < form.level) continue;
    std::mt19937 random(13);
    for (int trial = 0; trial < 10000; ++trial) {
      // Zeroed and sized for four blocks; a two-block form copies and compares only its first 128
      // values.
      std::int16_t source[256] = {};
      // Block 0 takes the trial's kind and block b takes kind trial / 4 + b, so its neighbours
      // mostly differ from it: trial 5 gives kinds 1, 2, 3 and 0 (mod 4).
      for (int b = 0; b < form.blocks; ++b) FillBlock(random, b == 0 ? trial : trial / 4 + b, source + b * 64);
      std::int16_t expected[256];
      std::memcpy(expected, source, sizeof expected);
      for (int b = 0; b < form.blocks; ++b) form.portable(expected + b * 64);
      const std::size_t bytes = static_cast<std::size_t>(form.blocks) * 64 * sizeof(std::int16_t);
      for (int offset : {0, 2, 8}) {
        Placed<256> placed;
        std::memcpy(placed.at(offset), source, bytes);
        form.vector(placed.at(offset));
        ASSERT_EQ(std::memcmp(placed.at(offset), expected, bytes), 0)
            << form.name << " trial " << trial << " offset " << offset;
      }
    }
  }
}

struct QuantizerPair {
  const char* name;
  Quantizer vector;
  Quantizer portable;
};
// The forms this processor runs.
std::vector<QuantizerPair> Quantizers() {
  std::vector<QuantizerPair> all = {
      {"quantizeBlockMmx", quantizeBlockMmx, simd_portable::quantizeBlockMmx},
      {"quantizeBlockSse", quantizeBlockSse, simd_portable::quantizeBlockMmx},
      {"quantizeBlockSse2", quantizeBlockSse2, simd_portable::quantizeBlockMmx},
      {"quantizeBlockSimd", quantizeBlockSimd, simd_portable::quantizeBlockSimd},
  };
  if (ProcessorKernelLevel() >= KernelLevel::Avx2) {
    all.push_back({"quantizeBlockMmxAvx2", quantizeBlockMmxAvx2, simd_portable::quantizeBlockMmx});
    all.push_back({"quantizeBlockSimdAvx2", quantizeBlockSimdAvx2, simd_portable::quantizeBlockSimd});
  }
  if (ProcessorKernelLevel() >= KernelLevel::Avx512) {
    all.push_back({"quantizeBlockMmxAvx512", quantizeBlockMmxAvx512, simd_portable::quantizeBlockMmx});
    all.push_back({"quantizeBlockSimdAvx512", quantizeBlockSimdAvx512, simd_portable::quantizeBlockSimd});
  }
  return all;
}

TEST(SimdDct, VectorQuantizersMatchTheirPortableForms) {
  for (const QuantizerPair& pair : Quantizers()) {
    std::mt19937 random(12);
    // Reciprocals span the full 16-bit range, 0 included.
    std::uniform_int_distribution<int> reciprocal(0, 65535);
    for (int trial = 0; trial < 10000; ++trial) {
      std::int16_t source[64];
      FillBlock(random, trial, source);
      std::uint16_t reciprocals[64];
      for (std::uint16_t& r : reciprocals) r = static_cast<std::uint16_t>(reciprocal(random));
      std::int16_t expected[64];
      std::memcpy(expected, source, sizeof expected);
      pair.portable(expected, reciprocals);
      // The block and the table are placed off alignment independently: 3 x 2 = 6 placements per
      // trial.
      for (int blockOffset : {0, 2, 8}) {
        for (int tableOffset : {0, 8}) {
          PlacedBlock placed, table;
          std::memcpy(placed.at(blockOffset), source, sizeof source);
          auto* tableAt = reinterpret_cast<std::uint16_t*>(table.at(tableOffset));
          std::memcpy(tableAt, reciprocals, sizeof reciprocals);
          pair.vector(placed.at(blockOffset), tableAt);
          ASSERT_EQ(std::memcmp(placed.at(blockOffset), expected, sizeof expected), 0)
              << pair.name << " trial " << trial << " offsets " << blockOffset << "/" << tableOffset;
        }
      }
    }
  }
}

// Every kind-1 member, vector and portable.
const Transform kTangentMembers[] = {fdctBlockMmx, fdctBlockSse, fdctBlockSse2, simd_portable::fdctBlockMmx,
                                     simd_portable::fdctBlockSse2};

// A flat block of value v gives only a DC term: 8v from each kind-1 member and 64v from the AAN
// pair. So -77 gives -616 and -4928, and every AC coefficient must be exactly 0.
TEST(SimdDct, FlatBlocksGiveOnlyADcTerm) {
  for (int value : {-128, -77, -1, 0, 1, 64, 127}) {
    for (Transform member : kTangentMembers) {
      std::int16_t block[64];
      std::fill_n(block, 64, static_cast<std::int16_t>(value));
      member(block);
      EXPECT_EQ(block[0], 8 * value) << "value " << value;
      for (int i = 1; i < 64; ++i) ASSERT_EQ(block[i], 0) << "value " << value << " position " << i;
    }
    for (Transform member : {fdctAanBlockMmx, simd_portable::fdctAanBlockMmx}) {
      std::int16_t block[64];
      std::fill_n(block, 64, static_cast<std::int16_t>(value));
      member(block);
      EXPECT_EQ(block[0], 64 * value) << "value " << value;
      for (int i = 1; i < 64; ++i) ASSERT_EQ(block[i], 0) << "value " << value << " position " << i;
    }
  }
}

// Only generator kinds 0 and 1 are used, so the inputs stay within 8 bits. The worst absolute
// difference from the double-precision DCT over both members is recorded, printed and held to at
// most 1.
TEST(SimdDct, TangentTransformsStayWithinOneUnitOfTheExactDct) {
  std::mt19937 random(5);
  double worst = 0.0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::int16_t source[64];
    FillBlock(random, trial % 2, source);  // 8-bit samples and checkerboards
    double exact[64];
    ReferenceDct(source, exact);
    for (Transform member : {fdctBlockMmx, fdctBlockSse2}) {
      std::int16_t block[64];
      std::memcpy(block, source, sizeof block);
      member(block);
      for (int i = 0; i < 64; ++i) worst = std::max(worst, std::fabs(block[i] - exact[i]));
    }
  }
  RecordProperty("max_error", std::to_string(worst));
  std::printf("kind-1 SIMD DCT: largest difference from the exact DCT %.3f\n", worst);
  EXPECT_LE(worst, 1.0);
}

TEST(SimdDct, SimdClassesAgreeOnEightBitSamples) {
  // Shifting before or after the first butterfly matters only under
  // saturation, which 8-bit samples never reach.
  std::mt19937 random(6);
  for (int trial = 0; trial < 5000; ++trial) {
    std::int16_t first[64], second[64];
    FillBlock(random, trial % 2, first);
    std::memcpy(second, first, sizeof first);
    fdctBlockMmx(first);
    fdctBlockSse2(second);
    ASSERT_EQ(std::memcmp(first, second, sizeof first), 0) << "trial " << trial;
  }
  // With 16-bit inputs the two orders do part.
  std::int16_t first[64], second[64];
  std::fill_n(first, 64, static_cast<std::int16_t>(0));
  // Positions 0 and 56 are the top and bottom of column 0, so a butterfly pairing them forms a
  // difference of 60,000, past the 16-bit range.
  first[0] = 30000;
  first[56] = -30000;
  std::memcpy(second, first, sizeof first);
  fdctBlockMmx(first);
  fdctBlockSse2(second);
  EXPECT_NE(std::memcmp(first, second, sizeof first), 0);
}

TEST(SimdDct, PlainAndSimdTangentPipelinesMayDifferByOne) {
  // Documented class dependence: the SIMD kind-1 transform and quantiser
  // are different integer algorithms from the plain ones, each within
  // rounding of the exact values, so some coefficients differ by one.
  std::mt19937 random(7);
  std::uint16_t reciprocals[64];
  std::uint16_t scaled[64];
  // Scales the standard luminance table to quality 75 and builds the reciprocals both quantisers
  // share, so only the algorithms differ.
  jpegScaleQuantTable(75, kJpegLuminanceQuant, scaled);
  prepareQuantAccurate(scaled, reciprocals);
  int differing = 0, worst = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    std::int16_t plain[64], simd[64];
    FillBlock(random, 0, plain);
    std::memcpy(simd, plain, sizeof plain);
    fdctAccurate(plain);
    quantizeAccurate(plain, reciprocals);
    fdctBlockSse2(simd);
    quantizeBlockSse2(simd, reciprocals);
    for (int i = 0; i < 64; ++i) {
      differing += plain[i] != simd[i];
      worst = std::max(worst, std::abs(plain[i] - simd[i]));
    }
  }
  // At least one coefficient must differ across the 2,000 blocks, and none by more than 1.
  EXPECT_GT(differing, 0);
  EXPECT_LE(worst, 1);
}

// Reciprocals are 32768 / q in integer division. The table has halves rounding toward positive
// infinity: 3 / 2 gives 2 but -3 / 2 gives -1, and 8 / 16 gives 1 but -8 / 16 gives 0. 1020 / 255
// uses reciprocal 128 and gives 4.
TEST(SimdDct, QuantiserRoundingCases) {
  struct Case {
    int coefficient;
    int q;
    int expected;
  };
  const Case cases[] = {
      {3, 2, 2},     {-3, 2, -1},  {1, 2, 1},      {-1, 2, 0}, {4095, 1, 4095}, {-4096, 1, -4096},
      {-77, 1, -77}, {100, 16, 6}, {-100, 16, -6}, {8, 16, 1}, {-8, 16, 0},     {1020, 255, 4},
  };
  for (const Case& c : cases) {
    for (Quantizer quantizer :
         {quantizeBlockMmx, quantizeBlockSse, quantizeBlockSse2, simd_portable::quantizeBlockMmx}) {
      std::int16_t block[64] = {};
      std::uint16_t reciprocals[64];
      std::fill_n(reciprocals, 64, static_cast<std::uint16_t>(32768 / c.q));
      // The coefficient sits at position 9, away from the DC term; every other position is 0.
      block[9] = static_cast<std::int16_t>(c.coefficient);
      quantizer(block, reciprocals);
      EXPECT_EQ(block[9], c.expected) << c.coefficient << " / " << c.q;
    }
  }
}

// Kind-0 reciprocals at Q = 1 for every position.
void AanReciprocals(std::uint16_t reciprocals[64], int q) {
  // The scaled table holds q at every position, and prepareQuantFast turns it into the kind-0
  // reciprocals; the callers pass 4 and 1.
  std::uint16_t scaled[64];
  std::fill_n(scaled, 64, static_cast<std::uint16_t>(q));
  prepareQuantFast(scaled, reciprocals);
}

// A flat -128 block gives DC -8192, exactly the clamp's lower bound. There the SIMD quantisers
// must still match quantizeFast across the whole block.
TEST(SimdDct, AanClampReachesItsBoundExactlyAtMinus128) {
  std::uint16_t reciprocals[64];
  AanReciprocals(reciprocals, 4);
  for (Quantizer quantizer : {quantizeBlockSimd, simd_portable::quantizeBlockSimd}) {
    std::int16_t block[64];
    std::fill_n(block, 64, static_cast<std::int16_t>(-128));
    fdctAanBlockMmx(block);
    ASSERT_EQ(block[0], -8192);
    std::int16_t plain[64];
    std::memcpy(plain, block, sizeof plain);
    quantizer(block, reciprocals);
    quantizeFast(plain, reciprocals);
    EXPECT_EQ(block[0], -256);  // 8 x -128 / 4
    EXPECT_EQ(std::memcmp(block, plain, sizeof plain), 0);
  }
}

TEST(SimdDct, AanClampChangesCoefficientsPastItsBound) {
  // The kind-0 SIMD quantiser clamps to -8192..8191 before it scales; a
  // ±128 pattern matched to a basis function drives the transform past that
  // bound, and there it quantises differently from the plain class.
  std::int16_t block[64];
  // The sign of the (1, 1) basis function picks 127 or -128 at each pixel, so the energy gathers
  // in coefficient 9, at row 1, column 1.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const double basis = std::cos((2 * x + 1) * M_PI / 16) * std::cos((2 * y + 1) * M_PI / 16);
      block[y * 8 + x] = static_cast<std::int16_t>(basis >= 0 ? 127 : -128);
    }
  }
  fdctAanBlockMmx(block);
  // Past 8192 in magnitude the clamp takes effect. With q 1 at every position, the SIMD result
  // must then be smaller in magnitude than the plain one.
  EXPECT_GT(std::abs(block[9]), 8192);
  std::uint16_t reciprocals[64];
  AanReciprocals(reciprocals, 1);
  std::int16_t plain[64], simd[64];
  std::memcpy(plain, block, sizeof plain);
  std::memcpy(simd, block, sizeof simd);
  quantizeFast(plain, reciprocals);
  quantizeBlockSimd(simd, reciprocals);
  EXPECT_NE(plain[9], simd[9]);
  EXPECT_LT(std::abs(simd[9]), std::abs(plain[9]));
}

}  // namespace
