// The engine's decoder against the converter's writer and a floating-point
// reference: coefficients, inverse DCTs, colours and raster geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "common/jbp1_format.h"
#include "engine/pictures/picture_decoder.h"
#include "engine/pictures/picture_decoder_idct.h"
#include "host/memory/memory_api.h"
#include "tests/jbp1/independent_jpeg_decode.h"
#include "tests/jbp1/jbp1_fixtures.h"

namespace {

// Still runs InitForImage and DecodeImage; Movie runs InitForMovie and DecodeMovieFrame. The tests
// that compare both paths decode one record with a fresh decoder for each.
enum class Path { Still, Movie };

// Decodes a record into a raster of exactly the aligned size.
bool Decode(const std::vector<std::uint8_t>& record, Path path, std::vector<std::uint16_t>& raster,
            CPictureDecoder& decoder) {
  // The steps run in the order the other tests use: init, input, header, Reset, output, decode.
  // The raster is sized only after ParseHeader has reported the aligned size.
  if (path == Path::Still) {
    decoder.InitForImage();
  } else {
    decoder.InitForMovie();
  }
  decoder.SetInput(record.data(), record.size());
  // Any header result other than 1 returns false before the raster is touched, so the caller's
  // vector keeps its old contents.
  if (decoder.ParseHeader() != 1) return false;
  decoder.Reset();
  // One 16-bit 5/6/5 pixel per entry over the aligned size; for example 100x60 aligns to 112x64,
  // giving 7168 entries.
  raster.assign(std::size_t{decoder.AlignedWidth()} * decoder.AlignedHeight(), 0);
  // SetOutput takes a byte count, so the entry count is doubled: 7168 pixels give 14336 bytes,
  // exactly what the decoder needs. OutputTooSmallIsRefusedUntouched shows that two bytes fewer is
  // refused.
  decoder.SetOutput(raster.data(), raster.size() * 2);
  return (path == Path::Still ? decoder.DecodeImage() : decoder.DecodeMovieFrame()) == 1;
}

struct ErrorStats {
  double mean = 0;  // mean absolute error of the 5/6/5-bit channel levels
  // Largest absolute difference of any single channel of any pixel, in 5- or 6-bit levels.
  int worst = 0;
};

// Compares each channel level of the raster with the reference truncated the
// same way (8-bit value, top 5 or 6 bits).
ErrorStats CompareWithReference(const std::vector<std::uint16_t>& raster, const std::vector<Rgb>& reference) {
  ErrorStats stats;
  double total = 0;
  for (std::size_t i = 0; i < raster.size(); ++i) {
    // Each row pairs the decoder's level with the reference's level. Red is the top 5 bits (>>
    // 11), green the middle 6 ((>> 5) & 63) and blue the low 5. The reference double is cast to
    // int, which truncates, then shifted the same way: a red of 200.7 becomes 200, then level 25.
    const int levels[3][2] = {{raster[i] >> 11, static_cast<int>(reference[i].r) >> 3},
                              {(raster[i] >> 5) & 63, static_cast<int>(reference[i].g) >> 2},
                              {raster[i] & 31, static_cast<int>(reference[i].b) >> 3}};
    for (const auto& level : levels) {
      const int error = std::abs(level[0] - level[1]);
      total += error;
      stats.worst = std::max(stats.worst, error);
    }
  }
  // The mean is taken over three channels per pixel. Entry i of the reference must describe the
  // same pixel as entry i of the raster.
  stats.mean = total / (3.0 * raster.size());
  return stats;
}

// Random coefficients written by the converter must decode back to the identical blocks, with no
// transform involved.
TEST(Jbp1RoundTrip, CoefficientsComeBackUnchanged) {
  struct Case {
    int width, height;
    std::uint32_t seed;
  };
  // The sizes cover one macroblock, a size unaligned both ways, a single-macroblock-wide column
  // and a single 256-macroblock row. Each case has its own seed.
  for (const Case c : {Case{16, 16, 1}, Case{100, 60, 2}, Case{640, 480, 3}, Case{8, 200, 4}, Case{4096, 16, 5}}) {
    const QuantisedPicture picture = MakeRandomBlocks(c.width, c.height, c.seed);
    const std::vector<std::uint8_t> record = WriteRecord(picture);
    ASSERT_FALSE(record.empty());
    CPictureDecoder decoder;
    decoder.InitForImage();
    decoder.SetInput(record.data(), record.size());
    ASSERT_EQ(decoder.ParseHeader(), 1);
    std::vector<std::int16_t> blocks;
    ASSERT_EQ(decoder.DecodeCoefficients(blocks), 1) << c.width << "x" << c.height;
    // Comparing whole vectors checks both the block count and every value, in stream order.
    EXPECT_EQ(blocks, picture.blocks) << c.width << "x" << c.height;
  }
}

// Reads the header fields at their fixed offsets and checks that the sections after the header add
// up to the record's size.
TEST(Jbp1RoundTrip, RecordLayoutIsAsWritten) {
  const QuantisedPicture picture = QuantisePicture(MakeScenePicture(100, 60, 7), 75);
  const std::vector<std::uint8_t> record = WriteRecord(picture);
  // 0xEC is the least size at which the header reads and the two 64-byte tables that follow can
  // exist.
  ASSERT_GE(record.size(), 0xECu);
  EXPECT_EQ(std::memcmp(record.data(), "JBP1", 4), 0);
  EXPECT_EQ(ReadLe32(&record[0x04]), 44u);
  EXPECT_EQ(ReadLe32(&record[0x08]), 0x08000001u);
  EXPECT_EQ(ReadLe32(&record[0x0C]), 75u);
  // Width in the low 16 bits, height in the high 16: 100 | 60 << 16.
  EXPECT_EQ(ReadLe32(&record[0x10]), 100u | 60u << 16);
  EXPECT_EQ(ReadLe32(&record[0x14]), 24u);
  EXPECT_EQ(ReadLe32(&record[0x18]), 0u);
  EXPECT_EQ(ReadLe32(&record[0x24]), 0u);
  EXPECT_EQ(ReadLe32(&record[0x28]), 0u);
  const std::uint32_t dcBytes = ReadLe32(&record[0x1C]);
  const std::uint32_t acBytes = ReadLe32(&record[0x20]);
  // The DC and AC section lengths are both whole 32-bit words.
  EXPECT_EQ(dcBytes % 4, 0u);
  EXPECT_EQ(acBytes % 4, 0u);
  std::uint32_t dcTotal = 0;
  // Sixteen 32-bit counts from 0x2C up to 0x6C. 100x60 aligns to 7x4 macroblocks of 6 blocks, so
  // they must total 168, one per block.
  for (int c = 0; c < 16; ++c) dcTotal += ReadLe32(&record[0x2C + 4 * c]);
  EXPECT_EQ(dcTotal, 7u * 4 * 6) << "one DC difference per block";
  std::uint32_t acCounts[256];
  // The packed AC counts start at 0x6C. The return value is the number of bytes consumed, and zero
  // means unpacking failed.
  const std::size_t packed = UnpackAcCounts(&record[0x6C], record.size() - 0x6C, acCounts);
  ASSERT_GT(packed, 0u);
  // The packed counts are padded to a word boundary. Then come 64 luma bytes, then 64 chroma
  // bytes, stored in the same order as the picture's tables.
  const std::size_t quantisers = 0x6C + RoundUpToWord(packed);
  EXPECT_EQ(std::memcmp(&record[quantisers], picture.luma, 64), 0);
  EXPECT_EQ(std::memcmp(&record[quantisers + 64], picture.chroma, 64), 0);
  // Nothing may follow the AC data: the sections fill the record exactly.
  EXPECT_EQ(record.size(), quantisers + 128 + dcBytes + acBytes);
  for (std::size_t i = 0x6C + packed; i < quantisers; ++i) EXPECT_EQ(record[i], 0) << "padding is zero";
}

// With only a DC coefficient, every sample of a block must be equal. Both transforms must agree on
// its value.
TEST(Jbp1InverseDct, DcOnlyBlockGivesEqualSamplesOnBothPaths) {
  std::uint16_t quantiser[64];
  // quantiser[0] is 3, so the still path's dequantised DC equals dc * 3. The movie path is
  // therefore handed dc * 3 already multiplied.
  for (int i = 0; i < 64; ++i) quantiser[i] = static_cast<std::uint16_t>(3 + i);
  for (const int dc : {-1024, -77, 0, 5, 1016}) {
    std::int16_t still[64] = {static_cast<std::int16_t>(dc)};
    InverseDctStill(still, quantiser);
    std::int16_t movie[64] = {static_cast<std::int16_t>(dc * 3)};
    InverseDctMovie(movie);
    for (int i = 0; i < 64; ++i) {
      EXPECT_EQ(still[i], still[0]) << dc;
      EXPECT_EQ(movie[i], movie[0]) << dc;
    }
    // The sample is the dequantised DC over 8, shifted arithmetically. For -77: -231 >> 3 = -29,
    // the floor of -28.875. For 1016: 3048 >> 3 = 381.
    EXPECT_EQ(still[0], (dc * 3) >> 3) << dc;
    EXPECT_EQ(movie[0], (dc * 3) >> 3) << dc;
  }
}

// Both transforms against the floating-point one over the luma blocks of a
// coded scene (the movie path's shift-add constants are up to 2 % off).
TEST(Jbp1InverseDct, BlocksMatchTheFloatingPointTransform) {
  // 128x96 aligns to 8x6, giving 48 macroblocks.
  const QuantisedPicture picture = QuantisePicture(MakeScenePicture(128, 96, 31), 90);
  double stillWorst = 0;
  double movieWorst = 0;
  double stillTotal = 0;
  double movieTotal = 0;
  int samples = 0;
  // b steps by 6, so only the first luma block of each macroblock is checked: at most 48 x 64 =
  // 3072 samples.
  for (std::size_t b = 0; b < picture.blocks.size() / 64; b += 6) {
    // A single-macroblock picture holding just that block. Its chroma blocks are zero, so the
    // chroma table set below has no effect.
    QuantisedPicture one;
    one.width = one.height = 16;
    one.blocks.assign(6 * 64, 0);
    std::memcpy(one.blocks.data(), &picture.blocks[64 * b], 64 * sizeof(std::int16_t));
    std::uint16_t quantiser[64];
    std::int16_t still[64];
    std::int16_t movie[64];
    for (int i = 0; i < 64; ++i) {
      one.luma[i] = one.chroma[i] = picture.luma[i];
      quantiser[i] = picture.luma[i];
      still[i] = one.blocks[i];
      // The movie transform takes coefficients already multiplied by their quantiser, as in the
      // DC-only test.
      movie[i] = static_cast<std::int16_t>(one.blocks[i] * quantiser[i]);
    }
    const std::vector<Rgb> reference = ReferenceDecode(one);  // neutral chroma: red is the luma sample
    InverseDctStill(still, quantiser);
    InverseDctMovie(movie);
    for (int i = 0; i < 64; ++i) {
      // The reference is 16 pixels wide, and sample i sits in its top-left quadrant. For i = 10
      // that is row 1, column 2, index 18. Subtracting 128 undoes the level shift.
      const double expected = reference[16 * (i / 8) + i % 8].r - 128;
      // The reference clamps to 0..255, so an expected value of -128 or 127 may be a clamped one
      // rather than the transform's result.
      if (std::abs(expected) >= 127) continue;  // clamped in the reference
      stillWorst = std::max(stillWorst, std::abs(still[i] - expected));
      movieWorst = std::max(movieWorst, std::abs(movie[i] - expected));
      stillTotal += std::abs(still[i] - expected);
      movieTotal += std::abs(movie[i] - expected);
      ++samples;
    }
  }
  // Ensures enough unclamped samples remain for the averages to mean something.
  ASSERT_GT(samples, 1000);
  EXPECT_LE(stillWorst, 5.0);
  EXPECT_LE(stillTotal / samples, 1.0);
  EXPECT_LE(movieWorst, 7.0);
  EXPECT_LE(movieTotal / samples, 1.25);
}

// Channel levels (5, 6 and 5 bits) against the reference truncated alike:
// within 2 levels (3 on the movie path) and a quarter level on average.
TEST(Jbp1Picture, DecodesCloseToTheFloatingPointReference) {
  struct Case {
    int width, height;
  };
  // All three sizes use seed 21 and quality 75. 100x60 exercises the unaligned edge macroblocks.
  for (const Case c : {Case{16, 16}, Case{100, 60}, Case{640, 480}}) {
    const QuantisedPicture picture = QuantisePicture(MakeScenePicture(c.width, c.height, 21), 75);
    const std::vector<std::uint8_t> record = WriteRecord(picture);
    const std::vector<Rgb> reference = ReferenceDecode(picture);
    for (const Path path : {Path::Still, Path::Movie}) {
      CPictureDecoder decoder;
      std::vector<std::uint16_t> raster;
      ASSERT_TRUE(Decode(record, path, raster, decoder));
      const ErrorStats stats = CompareWithReference(raster, reference);
      const char* name = path == Path::Still ? "still" : "movie";
      // Movie bounds are looser by one level on the worst case and 0.05 on the mean.
      EXPECT_LE(stats.worst, path == Path::Still ? 2 : 3) << c.width << "x" << c.height << " " << name;
      EXPECT_LE(stats.mean, path == Path::Still ? 0.25 : 0.3) << c.width << "x" << c.height << " " << name;
    }
  }
}

TEST(Jbp1Picture, FlatColoursComeBackRight) {
  struct Case {
    const char* name;
    Rgb colour;
  };
  const Case cases[] = {{"red", {255, 0, 0}},      {"green", {0, 255, 0}},    {"blue", {0, 0, 255}},
                        {"grey", {128, 128, 128}}, {"skin", {234, 192, 160}}, {"black", {0, 0, 0}},
                        {"white", {255, 255, 255}}};
  for (const Case& c : cases) {
    // 48x32 is already aligned (3x2 macroblocks). Each record is decoded on both paths.
    const std::vector<std::uint8_t> record = WriteRecord(QuantisePicture(MakeFlatPicture(48, 32, c.colour), 85));
    for (const Path path : {Path::Still, Path::Movie}) {
      CPictureDecoder decoder;
      std::vector<std::uint16_t> raster;
      ASSERT_TRUE(Decode(record, path, raster, decoder)) << c.name;
      for (const std::uint16_t pixel : raster) {
        // Expand565 widens each level back to 8 bits. The tolerance of 8 for the 5-bit channels
        // and 4 for green is about one level step each.
        const Rgb decoded = Expand565(pixel);
        ASSERT_NEAR(decoded.r, c.colour.r, 8) << c.name;
        ASSERT_NEAR(decoded.g, c.colour.g, 4) << c.name;
        ASSERT_NEAR(decoded.b, c.colour.b, 8) << c.name;
      }
    }
  }
}

// With every chroma block zero, red, green and blue all come from luma alone.
TEST(Jbp1Picture, NeutralChromaGivesGrey) {
  QuantisedPicture picture = MakeRandomBlocks(32, 32, 41);
  for (std::size_t b = 0; b < picture.blocks.size() / 64; ++b) {
    // Blocks 4 and 5 of each macroblock are Cb and Cr.
    if (b % 6 >= 4) std::fill_n(&picture.blocks[64 * b], 64, 0);
    // Only AC coefficients are reduced, and integer division truncates toward zero: 31 / 16 = 1
    // and -31 / 16 = -1.
    for (int i = 1; i < 64; ++i) picture.blocks[64 * b + i] /= 16;
  }
  for (const Path path : {Path::Still, Path::Movie}) {
    CPictureDecoder decoder;
    std::vector<std::uint16_t> raster;
    ASSERT_TRUE(Decode(WriteRecord(picture), path, raster, decoder));
    for (const std::uint16_t pixel : raster) {
      const Rgb decoded = Expand565(pixel);
      ASSERT_NEAR(decoded.r, decoded.g, 4);
      ASSERT_NEAR(decoded.b, decoded.g, 4);
    }
  }
}

// 100x60 rounds up to 112x64, the next multiples of 16.
TEST(Jbp1Picture, UnalignedPictureDecodesAtTheAlignedSize) {
  const std::vector<std::uint8_t> record = WriteRecord(QuantisePicture(MakeScenePicture(100, 60, 51), 75));
  CPictureDecoder decoder;
  decoder.InitForImage();
  decoder.SetInput(record.data(), record.size());
  ASSERT_EQ(decoder.ParseHeader(), 1);
  EXPECT_EQ(decoder.Width(), 100u);
  EXPECT_EQ(decoder.Height(), 60u);
  EXPECT_EQ(decoder.AlignedWidth(), 112u);
  EXPECT_EQ(decoder.AlignedHeight(), 64u);
  EXPECT_FALSE(decoder.IsAligned());
  // Before decoding, the stride is 112 x 3 = 336 bytes.
  EXPECT_EQ(decoder.OutputStride(), 112u * 3) << "24 bits per pixel until decoded";
  EXPECT_EQ(decoder.Quality(), 75u);
  decoder.Reset();
  EXPECT_TRUE(decoder.IsReady());

  // No output given: the decoder allocates one, which the caller frees.
  ASSERT_EQ(decoder.DecodeImage(), 1);
  ASSERT_NE(decoder.Output(), nullptr);
  // After decoding, pixels are 16-bit: the stride is 112 x 2 = 224, and the whole output is 14336
  // bytes.
  EXPECT_EQ(decoder.OutputStride(), 224u);
  EXPECT_EQ(decoder.OutputSize(), 112u * 64 * 2);
  EXPECT_EQ(decoder.BitsPerPixel(), 16u);
  // The buffer came from the decoder's own allocation, so it is released with the host's
  // LocalFree.
  LocalFree(decoder.Output());
}

TEST(Jbp1Picture, OutputTooSmallIsRefusedUntouched) {
  const std::vector<std::uint8_t> record = WriteRecord(QuantisePicture(MakeScenePicture(100, 60, 61), 75));
  for (const Path path : {Path::Still, Path::Movie}) {
    CPictureDecoder decoder;
    if (path == Path::Still) {
      decoder.InitForImage();
    } else {
      decoder.InitForMovie();
    }
    decoder.SetInput(record.data(), record.size());
    ASSERT_EQ(decoder.ParseHeader(), 1);
    // Eight spare entries beyond the aligned size also hold the 0x1234 sentinel. The declared size
    // is one pixel short of 14336 bytes, so a refusal must leave every entry, in range or not,
    // unchanged.
    std::vector<std::uint16_t> raster(112 * 64 + 8, 0x1234);
    decoder.SetOutput(raster.data(), 112 * 64 * 2 - 2);
    EXPECT_EQ(path == Path::Still ? decoder.DecodeImage() : decoder.DecodeMovieFrame(), 0);
    for (const std::uint16_t pixel : raster) ASSERT_EQ(pixel, 0x1234);
  }
}

// 640x480 is 40x30 and 480x640 is 30x40, both exactly 1200 macroblocks. 656x480 (41x30 = 1230) and
// 320x976 (20x61 = 1220) are over the limit. The still path must decode all four.
TEST(Jbp1Picture, MovieFramesAreLimitedTo1200Macroblocks) {
  for (const auto& [width, height, fits] : {std::tuple{640, 480, true}, std::tuple{480, 640, true},
                                            std::tuple{656, 480, false}, std::tuple{320, 976, false}}) {
    const std::vector<std::uint8_t> record = WriteRecord(MakeRandomBlocks(width, height, 71));
    CPictureDecoder movie;
    // One raster serves all four cases; Decode reassigns it on every success.
    std::vector<std::uint16_t> raster;
    EXPECT_EQ(Decode(record, Path::Movie, raster, movie), fits) << width << "x" << height;
    CPictureDecoder still;
    EXPECT_TRUE(Decode(record, Path::Still, raster, still)) << width << "x" << height;
  }
}

// A movie frame without quantisation tables reuses the previous frame's; a
// decoder that never saw tables refuses it.
TEST(Jbp1Picture, MovieFrameWithoutTablesKeepsThePreviousOnes) {
  const std::vector<std::uint8_t> record = WriteRecord(QuantisePicture(MakeScenePicture(64, 48, 81), 60));
  std::uint32_t counts[256];
  // The quantiser tables are found the same way the layout test finds them.
  const std::size_t quantisers = 0x6C + RoundUpToWord(UnpackAcCounts(&record[0x6C], record.size() - 0x6C, counts));
  std::vector<std::uint8_t> bare = record;
  // Removes the 64 luma and 64 chroma table bytes.
  bare.erase(bare.begin() + static_cast<std::ptrdiff_t>(quantisers),
             bare.begin() + static_cast<std::ptrdiff_t>(quantisers + 128));
  // The word at 0x08, which the writer sets to 0x08000001, is rewritten to 1 for the record
  // without tables.
  WriteLe32(&bare[0x08], 1);

  CPictureDecoder decoder;
  std::vector<std::uint16_t> first;
  // The first frame, decoded with its tables, leaves the decoder holding them.
  ASSERT_TRUE(Decode(record, Path::Movie, first, decoder));
  std::vector<std::uint16_t> second(first.size(), 0);
  // The same decoder is reused without Init or Reset. The coefficients are unchanged, so the
  // raster must match the first frame's.
  decoder.SetInput(bare.data(), bare.size());
  ASSERT_EQ(decoder.ParseHeader(), 1);
  decoder.SetOutput(second.data(), second.size() * 2);
  ASSERT_EQ(decoder.DecodeMovieFrame(), 1);
  EXPECT_EQ(second, first);

  CPictureDecoder fresh;
  // After the movie refusal, Decode re-initialises the same decoder for a still, which has no
  // earlier tables either.
  EXPECT_FALSE(Decode(bare, Path::Movie, second, fresh));
  EXPECT_FALSE(Decode(bare, Path::Still, second, fresh));
}

// 64-bit FNV-1a: each byte is XORed into the hash, which is then multiplied by the prime.
std::uint64_t Fnv1a(const void* data, std::size_t bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < bytes; ++i) hash = (hash ^ static_cast<const std::uint8_t*>(data)[i]) * 0x100000001B3ull;
  return hash;
}

// The same coefficients through an independent JPEG decoder: channel levels
// within the rounding the floating-point comparison allows, wherever the
// independent decoder did not limit a sample before its colour conversion.
TEST(Jbp1Picture, DecodesAsAnIndependentJpegDecoderDoes) {
  struct Case {
    int width, height, quality;
  };
  // Covers an unaligned size, a low quality with coarse tables, and a large picture at high
  // quality.
  for (const Case c : {Case{100, 60, 75}, Case{48, 32, 30}, Case{640, 480, 90}}) {
    const QuantisedPicture picture = QuantisePicture(MakeScenePicture(c.width, c.height, 91), c.quality);
    const IndependentDecode independent = DecodeWithLibjpeg(picture);
    // An empty result means libjpeg refused the stream or the encode failed.
    ASSERT_FALSE(independent.rgb.empty());
    std::vector<std::size_t> compared;
    std::vector<Rgb> reference;
    // compared keeps the raster indices of the pixels used. reference holds libjpeg's RGB for
    // those pixels, in the same order.
    for (std::size_t i = 0; i < independent.rgb.size() / 3; ++i) {
      const std::uint8_t* ycc = &independent.ycc[3 * i];
      if (std::any_of(ycc, ycc + 3, [](std::uint8_t v) { return v == 0 || v == 255; })) continue;
      compared.push_back(i);
      const std::uint8_t* rgb = &independent.rgb[3 * i];
      reference.push_back({double(rgb[0]), double(rgb[1]), double(rgb[2])});
    }
    // At least 90 % of the pixels must remain. For 640x480 that means more than 276480 of 307200.
    ASSERT_GT(compared.size(), independent.rgb.size() / 3 * 9 / 10);
    const std::vector<std::uint8_t> record = WriteRecord(picture);
    for (const Path path : {Path::Still, Path::Movie}) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.quality
                                      << (path == Path::Still ? " still" : " movie"));
      CPictureDecoder decoder;
      std::vector<std::uint16_t> raster;
      ASSERT_TRUE(Decode(record, path, raster, decoder));
      // libjpeg was handed the aligned size too, so index i names the same pixel in both outputs.
      ASSERT_EQ(raster.size(), independent.rgb.size() / 3);
      std::vector<std::uint16_t> comparedPixels;
      // The decoder's pixels are gathered at the same indices, so CompareWithReference pairs them
      // by position.
      for (std::size_t i : compared) comparedPixels.push_back(raster[i]);
      const ErrorStats stats = CompareWithReference(comparedPixels, reference);
      EXPECT_LE(stats.worst, path == Path::Still ? 2 : 3);
      EXPECT_LE(stats.mean, path == Path::Still ? 0.25 : 0.3);
    }
  }
}

// A change detector beside the check above: the record and both rasters of
// one fixed picture, as they were when that check passed.
TEST(Jbp1Picture, GoldenChecksums) {
  // The same picture as the first case of the libjpeg comparison: 100x60, seed 91, quality 75.
  const std::vector<std::uint8_t> record = WriteRecord(QuantisePicture(MakeScenePicture(100, 60, 91), 75));
  CPictureDecoder still;
  CPictureDecoder movie;
  std::vector<std::uint16_t> stillRaster;
  std::vector<std::uint16_t> movieRaster;
  ASSERT_TRUE(Decode(record, Path::Still, stillRaster, still));
  ASSERT_TRUE(Decode(record, Path::Movie, movieRaster, movie));
  // Any change to the writer's output changes the size or the first hash. A change to either
  // decoder changes its raster's hash.
  EXPECT_EQ(record.size(), 2280u);
  EXPECT_EQ(Fnv1a(record.data(), record.size()), 0xfec7268b09bd0eafull);
  EXPECT_EQ(Fnv1a(stillRaster.data(), stillRaster.size() * 2), 0xc356d213acabed0aull);
  EXPECT_EQ(Fnv1a(movieRaster.data(), movieRaster.size() * 2), 0x291ef32d2e9909c6ull);
}

}  // namespace
