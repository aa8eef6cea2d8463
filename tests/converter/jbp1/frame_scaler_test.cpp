// Scaling and turning frames: exact box means for integer ratios, the
// footprint weights of uneven ratios, and the bound against an exact area
// average on smooth pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "common/byte_order.h"
#include "common/kernel_level.h"
#include "converter/jbp1/frame_scaler.h"
#include "converter/jbp1/frame_turn.h"
#include "tests/converter/jbp1/frame_test_support.h"

namespace {

using reelpack::BmpRowBytes;
using reelpack::RotateBmpImage;
using reelpack::ScaleFrame;

// Picture row y of a bottom-up source is stored row height - 1 - y.
int PictureAt(const BmpImage& image, int height, int x, int y, int c) { return PixelAt(image, x, height - 1 - y, c); }

// Every source frame at 640x480 is halved both ways, so each output value must be the integer mean
// of exactly four picture pixels: channel values 10, 11, 12 and 14 sum to 47 and give 11, the
// fraction dropped.
TEST(ScaleFrame, HalvingGivesTruncatedMeansOfTwoByTwoBlocks) {
  for (const char* source : kFrameSources) {
    // SourceFrame hands back a reference; an empty frame means the source could not be produced,
    // and the test stops rather than scaling nothing.
    const BmpImage& frame = SourceFrame(source, 640, 480);
    ASSERT_FALSE(frame.empty()) << source;
    const auto scaled = ScaleFrame(frame, 320, 240);
    ASSERT_TRUE(scaled);
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        for (int c = 0; c < 3; ++c) {
          // PictureAt reads the source top row first while PixelAt reads the output by stored row,
          // so passing means output stored row y holds picture row y.
          const int sum = PictureAt(frame, 480, 2 * x, 2 * y, c) + PictureAt(frame, 480, 2 * x + 1, 2 * y, c) +
                          PictureAt(frame, 480, 2 * x, 2 * y + 1, c) + PictureAt(frame, 480, 2 * x + 1, 2 * y + 1, c);
          // ASSERT ends the test at the first wrong value instead of reporting up to 230,400
          // mismatches (320 x 240 x 3) for each source.
          ASSERT_EQ(PixelAt(*scaled, x, y, c), sum / 4) << source << " " << x << "," << y;
        }
      }
    }
  }
}

// Each case divides evenly both ways, giving a box of kx by ky pixels: 352x288 to 176x96 sums 2 x
// 3 = 6 values per output value, and 100x100 to 20x50 sums 5 x 2 = 10.
TEST(ScaleFrame, IntegerRatiosGiveExactTruncatedBoxMeans) {
  struct Case {
    int width, height, outWidth, outHeight;
  };
  const Case cases[] = {{640, 480, 160, 120}, {352, 288, 176, 96}, {100, 100, 20, 50}, {640, 448, 320, 224}};
  for (const Case& c : cases) {
    const BmpImage& frame = SourceFrame("mandelbrot", c.width, c.height);
    const auto scaled = ScaleFrame(frame, c.outWidth, c.outHeight);
    ASSERT_TRUE(scaled);
    // Integer division is exact here because every case's sizes are whole multiples; an uneven
    // case would make kx or ky round down and the expected means wrong.
    const int kx = c.width / c.outWidth, ky = c.height / c.outHeight;
    for (int y = 0; y < c.outHeight; ++y) {
      for (int x = 0; x < c.outWidth; ++x) {
        for (int channel = 0; channel < 3; ++channel) {
          int sum = 0;
          for (int j = 0; j < ky; ++j) {
            for (int i = 0; i < kx; ++i) sum += PictureAt(frame, c.height, kx * x + i, ky * y + j, channel);
          }
          ASSERT_EQ(PixelAt(*scaled, x, y, channel), sum / (kx * ky))
              << c.width << "x" << c.height << " " << x << "," << y;
        }
      }
    }
  }
}

// Every row the same: output columns show the horizontal weights alone.
BmpImage ColumnPattern(int width, int height) {
  // Channel values depend on x alone, and taking them modulo 256 keeps them bytes for any width.
  return MakeImage(width, height, [](int x, int) {
    return std::tuple{(x * 37) % 256, (x * 91 + 5) % 256, 255 - x % 256};
  });
}

// Steps are in 1/1024ths of a source pixel, truncated: 352 x 1024 / 320 = 1126.4 gives 1126, and
// 240 x 1024 / 218 = 1127.3 gives 1127.
TEST(ScaleFrame, UnevenStepWeighsEachColumnByItsCover) {
  // 352 to 320: a step of 1126/1024; output column 1 starts 102/1024 into
  // source column 1, so takes 922 of it and 204 of column 2.
  const BmpImage source = ColumnPattern(352, 240);
  // With every row alike, vertical weighting cannot change a value, so output column 1 shows the
  // horizontal weights alone.
  const auto scaled = ScaleFrame(source, 320, 218);
  ASSERT_TRUE(scaled);
  for (int c = 0; c < 3; ++c) {
    // 922 + 204 is the full step of 1126, so this is a weighted mean truncated toward zero.
    const int expected = (922 * PixelAt(source, 1, 0, c) + 204 * PixelAt(source, 2, 0, c)) / 1126;
    EXPECT_EQ(PixelAt(*scaled, 1, 0, c), expected) << c;
  }
  // Vertically the step is 1127: output row 1 takes 921 of picture row 1 and
  // 206 of row 2.
  const BmpImage rows = MakeImage(352, 240, [](int, int y) { return std::tuple{y, 2 * y % 256, 239 - y}; });
  const auto tall = ScaleFrame(rows, 320, 218);
  ASSERT_TRUE(tall);
  for (int c = 0; c < 3; ++c) {
    const int expected = (921 * PictureAt(rows, 240, 0, 1, c) + 206 * PictureAt(rows, 240, 0, 2, c)) / 1127;
    EXPECT_EQ(PixelAt(*tall, 0, 1, c), expected) << c;
  }
}

TEST(ScaleFrame, FootprintOverThreeColumnsCountsTwo) {
  // 7 to 4: a step of 1792; output column 1 starts 768/1024 into column 1,
  // covers 256 of it, all of column 2 and 512 of column 3, but counts only
  // two columns and divides by their weight.
  const BmpImage source = ColumnPattern(7, 2);
  const auto scaled = ScaleFrame(source, 4, 2);
  ASSERT_TRUE(scaled);
  for (int c = 0; c < 3; ++c) {
    // The divisor is 256 + 1024 = 1280, the weight of the two counted columns, not the full step
    // of 1792; the 512 of column 3 is left out of both sum and divisor.
    const int expected = (256 * PixelAt(source, 1, 0, c) + 1024 * PixelAt(source, 2, 0, c)) / 1280;
    EXPECT_EQ(PixelAt(*scaled, 1, 0, c), expected) << c;
  }
}

// The steps 100 x 1024 / 320 = 320 and 100 x 1024 / 240 = 426 (426.7 truncated) are below 1024, so
// each output pixel copies one source pixel with no averaging: output column 9 takes source column
// 9 x 320 / 1024 = 2.
TEST(ScaleFrame, EnlargingPicksThePixelUnderTheStart) {
  const BmpImage& frame = SourceFrame("testsrc2", 100, 100);
  const auto scaled = ScaleFrame(frame, 320, 240);
  ASSERT_TRUE(scaled);
  const int stepX = 100 * 1024 / 320, stepY = 100 * 1024 / 240;
  for (int y = 0; y < 240; y += 7) {
    for (int x = 0; x < 320; x += 3) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(PixelAt(*scaled, x, y, c), PictureAt(frame, 100, x * stepX / 1024, y * stepY / 1024, c));
      }
    }
  }
}

// At equal size the pixels are copied, but output stored row y is source stored row 5 - y, and all
// 54 header bytes stay as they were.
TEST(ScaleFrame, SameSizeReversesTheRowsAndKeepsTheHeaders) {
  BmpImage source = ColumnPattern(10, 6);
  // ColumnPattern rows are all alike, so writing the row number into each row's first byte is what
  // makes a reversal of rows visible.
  for (int y = 0; y < 6; ++y) reelpack::BmpRow(source, y, BmpRowBytes(10))[0] = static_cast<std::uint8_t>(y);
  // Offset 38 is the horizontal resolution field of the 40-byte info header.
  WriteLe32(source.data() + 38, 2835);  // a resolution the copy must keep
  const auto scaled = ScaleFrame(source, 10, 6);
  ASSERT_TRUE(scaled);
  ASSERT_EQ(scaled->size(), source.size());
  EXPECT_TRUE(std::equal(source.begin(), source.begin() + 54, scaled->begin()));
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 10; ++x) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(PixelAt(*scaled, x, y, c), PixelAt(source, x, 5 - y, c));
    }
  }
}

// A scaled result gets a new 14-byte file header and 40-byte info header: 320 pixels take 960
// bytes a row, already a multiple of 4, so the file is 54 + 960 x 261 = 250,614 bytes.
TEST(ScaleFrame, ResultHasFreshHeaders) {
  const auto scaled = ScaleFrame(SourceFrame("smptebars", 352, 288), 320, 261);
  ASSERT_TRUE(scaled);
  const std::size_t rowBytes = BmpRowBytes(320);
  ASSERT_EQ(scaled->size(), 54 + rowBytes * 261);
  const std::uint8_t* header = scaled->data();
  // 0x4D42 read little-endian is the bytes 'B' then 'M'.
  EXPECT_EQ(ReadLe16(header), 0x4D42);
  EXPECT_EQ(ReadLe32(header + 2), scaled->size());
  EXPECT_EQ(ReadLe32(header + 10), 54u);
  EXPECT_EQ(ReadLe32(header + 14), 40u);
  EXPECT_EQ(ReadLe32(header + 18), 320u);
  EXPECT_EQ(ReadLe32(header + 22), 261u);
  EXPECT_EQ(ReadLe16(header + 26), 1);
  EXPECT_EQ(ReadLe16(header + 28), 24);
  // Offset 34 holds the size of the pixel rows alone, headers excluded.
  EXPECT_EQ(ReadLe32(header + 34), rowBytes * 261);
}

// Each case breaks one thing in an otherwise sound 8x8 picture, or asks for an empty output, and
// every one must be refused.
TEST(ScaleFrame, RefusesUnsoundSourcesAndEmptyOutputs) {
  const BmpImage good = ColumnPattern(8, 8);
  // Patches one header field of a copy, 32 bits wide or 16; offset 28 is the bit count, 22 the
  // height, 18 the width and 0 the signature.
  const auto withField = [&](std::size_t offset, std::uint32_t value, bool wide) {
    BmpImage image = good;
    if (wide) {
      WriteLe32(image.data() + offset, value);
    } else {
      WriteLe16(image.data() + offset, static_cast<std::uint16_t>(value));
    }
    return image;
  };
  BmpImage cut = good;
  cut.resize(cut.size() - 1);
  const struct {
    const char* name;
    BmpImage image;
    int outWidth, outHeight;
  } cases[] = {
      {"8 bits", withField(28, 8, false), 4, 4},
      {"32 bits", withField(28, 32, false), 4, 4},
      {"negative height", withField(22, static_cast<std::uint32_t>(-8), true), 4, 4},
      {"zero height", withField(22, 0, true), 4, 4},
      {"zero width", withField(18, 0, true), 4, 4},
      {"not BM", withField(0, 0x4142, false), 4, 4},
      {"rows cut short", cut, 4, 4},
      {"no headers", BmpImage(20, 0), 4, 4},
      {"output width 0", good, 0, 4},
      {"output height 0", good, 4, 0},
      {"output height negative", good, 4, -4},
  };
  for (const auto& c : cases) EXPECT_FALSE(ScaleFrame(c.image, c.outWidth, c.outHeight)) << c.name;
  // The unaltered picture must pass, so each refusal above comes from its one change.
  EXPECT_TRUE(ScaleFrame(good, 4, 4));
}

// Gradients that rise at most one level per source pixel.
BmpImage SmoothPicture(int width, int height) {
  // sx and sy hold the rise to at most one level a pixel and 190 levels in all, so channels stay
  // between 30 and 220; at width 640, sx = 190 / 640 = 0.297.
  const double sx = std::min(1.0, 190.0 / width), sy = std::min(1.0, 190.0 / height);
  return MakeImage(width, height, [=](int x, int storedY) {
    // MakeImage passes the stored row; turning it into the picture row makes the gradients follow
    // picture order, the order PictureAt reads.
    const int y = height - 1 - storedY;
    return std::tuple{static_cast<int>(std::lround(30 + x * sx)), static_cast<int>(std::lround(30 + y * sy)),
                      static_cast<int>(std::lround(30 + (x * sx + y * sy) / 2))};
  });
}

// The source pixels each output pixel's interval overlaps, with the share
// of the interval each covers.
struct AreaTap {
  int source;
  // Share of the output pixel's interval this source pixel covers; the shares of one output pixel
  // add to 1.
  double weight;
};
std::vector<std::vector<AreaTap>> AreaWeights(int source, int output) {
  std::vector<std::vector<AreaTap>> taps(static_cast<std::size_t>(output));
  const double step = static_cast<double>(source) / output;
  for (int o = 0; o < output; ++o) {
    const double from = o * step, to = (o + 1) * step;
    // Starts at the pixel holding the interval's start; s < source keeps rounding of (o + 1) *
    // step from reaching past the last pixel.
    for (int s = static_cast<int>(from); s < source && s < to; ++s) {
      taps[o].push_back({s, (std::min<double>(s + 1, to) - std::max<double>(s, from)) / step});
    }
  }
  return taps;
}

// For each input size and each output size, enlargements and a portrait shape included, the scaled
// picture is compared with an exact separable area average, and the largest difference over all
// pixels and channels must be at most 2 levels.
TEST(ScaleFrame, SmoothPicturesStayWithinTwoLevelsOfTheAreaAverage) {
  const FrameSize outputs[] = {{320, 240}, {320, 218}, {320, 261}, {320, 224}, {640, 480}, {640, 448}, {240, 320}};
  for (const FrameSize& in : kFrameSizes) {
    const BmpImage source = SmoothPicture(in.width, in.height);
    for (const FrameSize& out : outputs) {
      const auto scaled = ScaleFrame(source, out.width, out.height);
      ASSERT_TRUE(scaled);
      const auto wx = AreaWeights(in.width, out.width);
      const auto wy = AreaWeights(in.height, out.height);
      double worst = 0;
      for (int c = 0; c < 3; ++c) {
        // Horizontal area means per picture row, then vertical.
        std::vector<double> rows(static_cast<std::size_t>(in.height) * out.width);
        for (int y = 0; y < in.height; ++y) {
          for (int x = 0; x < out.width; ++x) {
            double sum = 0;
            for (const AreaTap& tap : wx[x]) sum += tap.weight * PictureAt(source, in.height, tap.source, y, c);
            rows[static_cast<std::size_t>(y) * out.width + x] = sum;
          }
        }
        for (int y = 0; y < out.height; ++y) {
          for (int x = 0; x < out.width; ++x) {
            double exact = 0;
            for (const AreaTap& tap : wy[y])
              exact += tap.weight * rows[static_cast<std::size_t>(tap.source) * out.width + x];
            worst = std::max(worst, std::abs(PixelAt(*scaled, x, y, c) - exact));
          }
        }
      }
      EXPECT_LE(worst, 2.0) << in.width << "x" << in.height << " to " << out.width << "x" << out.height;
      // The worst difference of each size pair is saved as a test property named after the sizes,
      // so it reaches gtest's XML report even when the bound holds.
      RecordProperty(std::to_string(in.width) + "x" + std::to_string(in.height) + "_to_" + std::to_string(out.width) +
                         "x" + std::to_string(out.height),
                     std::to_string(worst));
    }
  }
}

// Each vector level the processor offers must give the portable result byte for byte; levels
// comparing greater than ProcessorKernelLevel() are skipped.
TEST(ScaleFrame, EveryKernelLevelGivesThePortableBytes) {
  struct Case {
    int width, height, outWidth, outHeight;
  };
  // Halving, uneven steps both ways, footprints past the edge, enlarging,
  // rows that are not whole vector steps, many taps, a step beyond the wide
  // forms' exact range (left to the portable form), one pixel; halvings with
  // and without rows left over from the wide form's steps.
  const Case cases[] = {{640, 480, 320, 240}, {352, 288, 320, 218}, {352, 240, 320, 261}, {7, 2, 4, 2},
                        {100, 100, 320, 240}, {17, 13, 5, 3},       {21, 9, 20, 8},       {640, 480, 1, 1},
                        {1000, 700, 3, 7},    {5, 3, 16, 11},       {1, 8300, 1, 1},      {1, 1, 3, 2},
                        {34, 18, 17, 9},      {2, 2, 1, 1},         {32, 4, 16, 2},       {50, 30, 25, 15}};
  for (const KernelLevel level : {KernelLevel::Sse2, KernelLevel::Avx2, KernelLevel::Avx512}) {
    if (level > ProcessorKernelLevel()) continue;
    // One workspace and result for every case, as a conversion keeps them.
    reelpack::FrameScaleWorkspace work;
    // The result starts as 7 bytes of 0xAB and, like work, carries over from case to case, so
    // leftover size, bytes or workspace state from an earlier case would show as a difference.
    BmpImage result(7, 0xAB);
    for (const Case& c : cases) {
      for (const bool extremes : {false, true}) {
        const BmpImage source = MakeNoiseImage(c.width, c.height, 11, extremes);
        // The portable side gets a fresh workspace and image each time, serving as the reference
        // free of reuse.
        reelpack::FrameScaleWorkspace portableWork;
        BmpImage portable;
        ASSERT_TRUE(
            reelpack::ScaleFrameIntoAt(KernelLevel::Portable, source, c.outWidth, c.outHeight, portable, portableWork));
        ASSERT_TRUE(reelpack::ScaleFrameIntoAt(level, source, c.outWidth, c.outHeight, result, work));
        EXPECT_EQ(result, portable) << KernelLevelName(level) << " " << c.width << "x" << c.height << " to "
                                    << c.outWidth << "x" << c.outHeight << (extremes ? " extremes" : "");
      }
    }
  }
}

// MakeImage's y is the stored row, so the checks read: turned stored row i, pixel j, is source
// stored row j, column 2 - i; for i = 0, j = 1 the first channel is 10 + 2 = 12.
TEST(RotateBmpImage, StoredRowsArePictureColumnsFromTheRight) {
  // 3 x 2 with one byte of row padding: every pixel distinct.
  BmpImage source = MakeImage(3, 2, [](int x, int y) { return std::tuple{10 * y + x, 100 + 10 * y + x, 200 + x}; });
  const auto turned = RotateBmpImage(std::move(source));
  ASSERT_TRUE(turned);
  const auto info = reelpack::ReadBmpInfo(*turned);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 2);
  EXPECT_EQ(info->height, 3);
  // The source's 9-byte rows are padded to 12 and the turned 6-byte rows to 8, so 54 + 3 x 8 = 78
  // bytes.
  EXPECT_EQ(turned->size(), 54u + 8 * 3);  // rows of 6 bytes filled to 8
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(PixelAt(*turned, j, i, 0), 10 * j + (2 - i));
      EXPECT_EQ(PixelAt(*turned, j, i, 1), 100 + 10 * j + (2 - i));
      EXPECT_EQ(PixelAt(*turned, j, i, 2), 200 + (2 - i));
    }
  }
}

// Widths and heights around 8 and 16 make the rotation meet whole and partial blocks; the first
// two channels hold x and y, so each value names where it came from.
TEST(RotateBmpImage, EveryPixelLandsForWidthsAroundItsBands) {
  for (const int width : {1, 7, 8, 9, 13, 16, 17}) {
    for (const int height : {1, 5, 8, 19}) {
      const BmpImage source = MakeImage(width, height, [](int x, int y) {
        return std::tuple{x, y, (7 * x + 3 * y) % 256};
      });
      // A copy goes in because RotateBmpImage takes the image it turns, and source is still needed
      // to check against.
      const auto turned = RotateBmpImage(BmpImage(source));
      ASSERT_TRUE(turned);
      for (int i = 0; i < width; ++i) {
        for (int j = 0; j < height; ++j) {
          for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(PixelAt(*turned, j, i, c), PixelAt(source, width - 1 - i, j, c))
                << width << "x" << height << " at " << i << "," << j;
          }
        }
      }
    }
  }
}

TEST(RotateBmpImage, ReusedImageKeepsNothingOfItsPast) {
  // Turned rows of 5 pixels carry a byte of padding; the reused image held
  // other bytes everywhere, and a larger picture before.
  const BmpImage source = MakeNoiseImage(9, 5, 4);
  const auto fresh = RotateBmpImage(BmpImage(source));
  ASSERT_TRUE(fresh);
  BmpImage reused(4096, 0xAB);
  ASSERT_TRUE(reelpack::RotateBmpImageInto(source, reused));
  // Equality of the whole vectors means the reused image must shrink from 4096 bytes to the turned
  // size and its padding bytes must match the fresh ones.
  EXPECT_EQ(reused, *fresh);
}

// Rotating with BmpRowOrder::Reversed must equal rotating a copy whose stored rows were first put
// in opposite order.
TEST(RotateBmpImage, ReversedOrderTurnsTheRowsAsIfFlipped) {
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{9, 5}, std::pair{16, 2}, std::pair{17, 7}}) {
    const BmpImage source = MakeNoiseImage(width, height, 11);
    BmpImage flipped = source;
    const std::size_t rowBytes = reelpack::BmpRowBytes(width);
    for (int row = 0; row < height; ++row) {
      // Whole padded rows are copied, so padding moves with its row.
      std::copy_n(reelpack::BmpRow(std::span<const std::uint8_t>(source), height - 1 - row, rowBytes), rowBytes,
                  reelpack::BmpRow(flipped, row, rowBytes));
    }
    BmpImage turned;
    ASSERT_TRUE(reelpack::RotateBmpImageInto(source, turned, reelpack::BmpRowOrder::Reversed));
    EXPECT_EQ(turned, *RotateBmpImage(std::move(flipped))) << width << "x" << height;
  }
}

// A 320x240 scaled frame turns into 240x320: 240 pixels are 720 bytes a row, a multiple of 4 with
// no padding, and 720 x 320 = 230,400 bytes of pixels.
TEST(RotateBmpImage, ScaledFrameTurnsToPortrait) {
  auto scaled = ScaleFrame(SourceFrame("testsrc2", 640, 480), 320, 240);
  ASSERT_TRUE(scaled);
  // The copy is taken first because the scaled image is moved into RotateBmpImage.
  const BmpImage copy = *scaled;
  const auto turned = RotateBmpImage(std::move(*scaled));
  ASSERT_TRUE(turned);
  EXPECT_EQ(ReadLe32(turned->data() + 18), 240u);
  EXPECT_EQ(ReadLe32(turned->data() + 22), 320u);
  EXPECT_EQ(ReadLe32(turned->data() + 34), 230400u);
  EXPECT_EQ(BmpRowBytes(240), 720u);
  ASSERT_EQ(turned->size(), 54u + 230400);
  // Stored row i is picture column 319 - i from the top down.
  for (int i = 0; i < 320; i += 13) {
    for (int j = 0; j < 240; j += 11) EXPECT_EQ(PixelAt(*turned, j, i, 1), PixelAt(copy, 319 - i, j, 1));
  }
}

// As with scaling, each rotation level must match the portable bytes, with turned reused from its
// 7-byte 0xAB start across every size and both row orders.
TEST(RotateBmpImage, EveryKernelLevelGivesThePortableBytes) {
  // Whole blocks of eight by eight, bands and rows left over, one row or
  // column, a movie frame; both row orders, into an image reused across sizes.
  const std::pair<int, int> sizes[] = {{8, 8}, {16, 24}, {17, 19}, {9, 7}, {7, 9}, {33, 1}, {1, 33}, {640, 480}};
  for (const KernelLevel level : {KernelLevel::Sse2, KernelLevel::Avx2, KernelLevel::Avx512}) {
    if (level > ProcessorKernelLevel()) continue;
    BmpImage turned(7, 0xAB);
    for (const auto& [width, height] : sizes) {
      for (const auto order : {reelpack::BmpRowOrder::AsStored, reelpack::BmpRowOrder::Reversed}) {
        const BmpImage source = MakeNoiseImage(width, height, 5, true);
        BmpImage portable;
        ASSERT_TRUE(reelpack::RotateBmpImageIntoAt(KernelLevel::Portable, source, portable, order));
        ASSERT_TRUE(reelpack::RotateBmpImageIntoAt(level, source, turned, order));
        EXPECT_EQ(turned, portable) << KernelLevelName(level) << " " << width << "x" << height
                                    << (order == reelpack::BmpRowOrder::Reversed ? " reversed" : "");
      }
    }
  }
}

TEST(RotateBmpImage, RefusesOtherDepths) {
  BmpImage image = ColumnPattern(4, 4);
  // The bit count at offset 28 goes from 24 to 16, which must make RotateBmpImage return no image.
  WriteLe16(image.data() + 28, 16);
  EXPECT_FALSE(RotateBmpImage(std::move(image)));
}

}  // namespace
