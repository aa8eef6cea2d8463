// The decoder's colour arithmetic and its 4:2:0 output kernels: the lane
// form against the plain one over every (Y, Cb, Cr), and every class's
// kernel against the per-pixel form it stands for, at odd addresses too.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/kernel_level.h"
#include "jpeglib/base/jpeg_processor.h"
#include "jpeglib/decode/jpeg_ycc_colour.h"
#include "jpeglib/simd/simd_kernels.h"

namespace {

// At neutral chroma the fast form gives green one above grey while the in-place form keeps 128; at
// the ends red and blue clamp to 0 and 255, and (0, 0, 0) gives green 136.
TEST(JpegDecoderColour, FixedPointsOfThePlainForms) {
  const JpegRgb fast = yccToRgbFast(128, 128, 128);
  EXPECT_EQ(fast.r, 128);
  EXPECT_EQ(fast.g, 129);
  EXPECT_EQ(fast.b, 128);
  EXPECT_EQ(yccToRgbInPlace(128, 128, 128).g, 128);
  const JpegRgb low = yccToRgbFast(0, 0, 0);
  EXPECT_EQ(low.r, 0);
  EXPECT_EQ(low.b, 0);
  EXPECT_EQ(low.g, 136);
  const JpegRgb high = yccToRgbFast(255, 255, 255);
  EXPECT_EQ(high.r, 255);
  EXPECT_EQ(high.b, 255);
}

// Walks all 16,777,216 triples; lane red and blue may sit one below the plain form but never above
// it, and lane green must match it exactly.
TEST(JpegDecoderColour, LaneFormsStayWithinOneBelowThePlainFormEverywhere) {
  int redBelow = 0, blueBelow = 0;
  for (int y = 0; y < 256; ++y) {
    for (int cb = 0; cb < 256; ++cb) {
      for (int cr = 0; cr < 256; ++cr) {
        const JpegRgb plain = yccToRgbFast(y, cb, cr);
        const JpegRgb lanes = yccToRgbLanes(y, cb, cr);
        const JpegRgb wrapped = yccToRgbLanesWrapped(y, cb, cr);
        const int redGap = plain.r - lanes.r, blueGap = plain.b - lanes.b;
        ASSERT_TRUE(redGap == 0 || redGap == 1) << y << " " << cb << " " << cr;
        ASSERT_TRUE(blueGap == 0 || blueGap == 1) << y << " " << cb << " " << cr;
        redBelow += redGap;
        blueBelow += blueGap;
        ASSERT_EQ(lanes.g, plain.g) << y << " " << cb << " " << cr;
        ASSERT_EQ(wrapped.r, lanes.r);
        ASSERT_EQ(wrapped.b, lanes.b);
        // The wrapped form's green is compared only inside this band: Cb = Cr = 128 gives 11264 +
        // 23424 = 34688 and is checked, while Cb = Cr = 0 gives 0 and is not.
        const int sum = 88 * cb + 183 * cr;
        if (sum >= 2038 && sum <= 67573) {
          ASSERT_EQ(wrapped.g, plain.g) << y << " " << cb << " " << cr;
        }
      }
    }
  }
  // The offsets after truncation do show.
  EXPECT_GT(redBelow, 0);
  EXPECT_GT(blueBelow, 0);
}

// Planes holding every (Cb, Cr) pair over the runs, luma random, at an odd
// offset; the output at an odd offset with canaries around.
void ExpectKernelMatchesPixels(JpegMcuWriter kernel, JpegRgb (*colour)(int, int, int), bool bgr) {
  std::mt19937 random(29);
  // Plane rows are 37 bytes apart, wider than the 16 luma or 8 chroma samples a row uses, and each
  // plane starts one byte in, so reads begin at an odd address.
  constexpr std::ptrdiff_t kPlaneStride = 37;
  // Output rows are 53 bytes: 48 for 16 three-byte pixels and 5 of slack, whose first byte is the
  // per-row canary checked below.
  constexpr std::ptrdiff_t kStride = 16 * 3 + 5;
  std::vector<std::uint8_t> y(16 * kPlaneStride + 1), cb(8 * kPlaneStride + 1), cr(8 * kPlaneStride + 1);
  // The two spare bytes give one canary before the output, which starts at index 1, and one at the
  // very end.
  std::vector<std::uint8_t> out(16 * kStride + 2);
  // 1024 runs of 64 chroma positions cover all 65536 (Cb, Cr) pairs once.
  for (int run = 0; run < 1024; ++run) {
    for (auto& v : y) v = static_cast<std::uint8_t>(random());
    for (int i = 0; i < 64; ++i) {
      const int pair = run * 64 + i;
      // The pair's low byte goes to Cb and its high byte to Cr: run 3, i 5 gives pair 197, so Cb
      // 197 and Cr 0.
      cb[1 + (i / 8) * kPlaneStride + i % 8] = static_cast<std::uint8_t>(pair & 255);
      cr[1 + (i / 8) * kPlaneStride + i % 8] = static_cast<std::uint8_t>(pair >> 8);
    }
    std::fill(out.begin(), out.end(), 0x5A);
    const std::uint8_t* const planes[4] = {y.data() + 1, cb.data() + 1, cr.data() + 1, y.data() + 1};
    kernel(planes, kPlaneStride, out.data() + 1, kStride);
    ASSERT_EQ(out.front(), 0x5A);
    ASSERT_EQ(out.back(), 0x5A);
    for (int row = 0; row < 16; ++row) {
      for (int x = 0; x < 16; ++x) {
        // Each chroma sample covers a 2 x 2 block of luma, so pixel (row 5, x 9) takes chroma row
        // 2, column 4.
        const JpegRgb rgb = colour(y[1 + row * kPlaneStride + x], cb[1 + (row / 2) * kPlaneStride + x / 2],
                                   cr[1 + (row / 2) * kPlaneStride + x / 2]);
        const std::uint8_t* pixel = out.data() + 1 + row * kStride + x * 3;
        ASSERT_EQ(pixel[0], bgr ? rgb.b : rgb.r) << run << " " << row << " " << x;
        ASSERT_EQ(pixel[1], rgb.g);
        ASSERT_EQ(pixel[2], bgr ? rgb.r : rgb.b);
      }
      ASSERT_EQ(out[1 + row * kStride + 48], 0x5A) << "past the row";
    }
  }
}

TEST(JpegDecoderColour, Whole420KernelsOfEveryClassAndLevelMatchTheirPixelForm) {
  for (int cls = 0; cls <= 6; ++cls) {
    JpegRgb (*colour)(int, int, int) = cls >= kJpegClassMmx ? yccToRgbLanes : yccToRgbFast;
    // Levels run from 0 up to what ProcessorKernelLevel() reports, and each level fills its own
    // writer table.
    for (int level = 0; level <= static_cast<int>(ProcessorKernelLevel()); ++level) {
      JpegMcuWriter writers[kJpegMcuWriterCount];
      jpegFillMcuWriters(writers, cls, static_cast<KernelLevel>(level));
      SCOPED_TRACE("class " + std::to_string(cls) + " level " + std::to_string(level));
      ExpectKernelMatchesPixels(writers[kJpegWriteBgr420], colour, true);
      ExpectKernelMatchesPixels(writers[kJpegWriteRgb420], colour, false);
    }
  }
}

}  // namespace
