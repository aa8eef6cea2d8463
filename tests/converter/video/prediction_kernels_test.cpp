/*
 * Checks the portable MPEG motion-prediction kernels against plain integer arithmetic. The first
 * test covers each of the sixteen predict entries, chosen by PredictionKernelIndex from block
 * width, the horizontal and vertical half-pel flags, and put or average. The second covers
 * addBlock and storeBlock, which write an 8x8 coefficient block into pixels with saturation. Both
 * tests check the written bytes and also check that columns beyond the block keep their old
 * values.
 */
#include "converter/mpeg/mpeg_prediction_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace reelpack {
namespace {

// Every prediction kernel against the plain half-pel formulas on random
// bytes, with the destination starting from random bytes so averaging shows.
TEST(PredictionKernels, EveryKernelMatchesThePlainFormula) {
  const MPEG_PREDICTION_KERNELS& kernels = portablePredictionKernels();
  std::mt19937 random(7);
  constexpr int kStride = 40, kDestinationStride = 24, kRows = 16;
  // One row more than is predicted, and a stride wider than 16 + 1, so the half-pel taps at r + 1
  // and x + 1 stay inside the buffer.
  std::vector<std::uint8_t> source(kStride * (kRows + 1));
  for (auto& b : source) b = static_cast<std::uint8_t>(random());
  for (int wide = 0; wide < 2; ++wide)
    for (int hx = 0; hx < 2; ++hx)
      for (int hy = 0; hy < 2; ++hy)
        for (int put = 0; put < 2; ++put) {
          const int width = wide ? 16 : 8;
          // A destination stride of 24 leaves columns past the block (8..23 when narrow, 16..23
          // when wide) that must keep their random bytes.
          std::vector<std::uint8_t> destination(kDestinationStride * kRows);
          for (auto& b : destination) b = static_cast<std::uint8_t>(random());
          const std::vector<std::uint8_t> before = destination;
          kernels.predict[PredictionKernelIndex(wide, hx, hy, put)](source.data(), destination.data(), kStride,
                                                                    kDestinationStride, kRows);
          for (int r = 0; r < kRows; ++r)
            for (int x = 0; x < kDestinationStride; ++x) {
              const int at = r * kDestinationStride + x;
              if (x >= width) {
                ASSERT_EQ(destination[at], before[at]) << "wrote past the block";
                continue;
              }
              const int a = source[r * kStride + x], b = source[r * kStride + x + 1];
              const int c = source[(r + 1) * kStride + x], d = source[(r + 1) * kStride + x + 1];
              int v = a;
              // Rounding goes upward: a=1, b=2, c=2, d=2 gives (7 + 2) >> 2 = 2, and a=3, b=4
              // gives (3 + 4 + 1) >> 1 = 4.
              if (hx && hy)
                v = (a + b + c + d + 2) >> 2;
              else if (hx)
                v = (a + b + 1) >> 1;
              else if (hy)
                v = (a + c + 1) >> 1;
              // Averaging modes round the old pixel and the prediction up the same way, so 10 and
              // 13 give (10 + 13 + 1) >> 1 = 12.
              const int want = put ? v : (before[at] + v + 1) >> 1;
              ASSERT_EQ(destination[at], want) << "wide " << wide << " hx " << hx << " hy " << hy << " put " << put;
            }
        }
}

TEST(PredictionKernels, BlockAddAndStoreSaturate) {
  const MPEG_PREDICTION_KERNELS& kernels = portablePredictionKernels();
  struct Case {
    int pixel, value, added, stored;
  } cases[] = {{200, 100, 255, 100}, {10, -50, 0, 0}, {0, 300, 255, 255}, {128, 0, 128, 0}, {255, -255, 0, 0}};
  for (const Case& c : cases) {
    std::int16_t block[64];
    std::fill(std::begin(block), std::end(block), static_cast<std::int16_t>(c.value));
    // Eight rows at stride 9 leave column 8 of each row outside the 8-wide block, and the loop
    // below checks that this column is untouched.
    std::uint8_t added[8 * 9], stored[8 * 9];
    std::fill(std::begin(added), std::end(added), static_cast<std::uint8_t>(c.pixel));
    std::fill(std::begin(stored), std::end(stored), static_cast<std::uint8_t>(c.pixel));
    kernels.addBlock(block, added, 9);
    kernels.storeBlock(block, stored, 9);
    for (int r = 0; r < 8; ++r) {
      EXPECT_EQ(added[r * 9], c.added);
      EXPECT_EQ(stored[r * 9 + 7], c.stored);
      EXPECT_EQ(added[r * 9 + 8], c.pixel) << "column past the block";
    }
  }
}

}  // namespace
}  // namespace reelpack
