// The encoder's input stage: colour points, edge replication, the two chroma
// roundings, packed and generic converters and the choice of converter.
#include <gtest/gtest.h>

#include "jpeglib/base/jpeg_working_state.h"
#include "jpeglib/encode/jpeg_mcu_convert.h"
#include "jpeglib/encode/jpeg_mcu_place.h"
#include "tests/jpeglib/jpeg_test_support.h"

namespace {

using Blocks = std::vector<std::int16_t>;

// A record set up by a header-only write, with the scan's converter chosen.
struct Prepared {
  // The record, the output buffer that the header write fills, and the first failing status of the
  // setup.
  JPEG_PROPERTIES props{};
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(100000);
  JPEG_STATUS status = JPEG_SUCCESS;

  // A header-only write sets up the working state for the scan, then a converter is chosen for it.
  // Selection is skipped when the write has already failed.
  Prepared(const TestPicture& picture, int imageColor, int jpegColor, int jpegChannels, int sampling,
           int imageSampling = 0) {
    jpegInit(&props);
    props.imagePixels = const_cast<std::uint8_t*>(picture.pixels.data());
    props.imageWidth = picture.width;
    props.imageHeight = picture.height;
    props.imageRowPadding = picture.padding;
    // Packed 4:2:2 pictures hold two bytes a pixel, but the record is told three channels, the
    // components they carry.
    props.imageChannels = imageSampling == JPEG_IMAGE_PACKED_422 ? 3 : picture.channels;
    props.imageColor = imageColor;
    props.imageSampling = imageSampling;
    props.jpegBuffer = out.data();
    props.jpegBufferSize = static_cast<std::uint32_t>(out.size());
    props.jpegWidth = picture.width;
    props.jpegHeight = picture.height;
    props.jpegChannels = jpegChannels;
    props.jpegColor = jpegColor;
    props.jpegSampling = sampling;
    status = jpegWrite(&props, JPEG_WRITE_HEADER_BUFFER);
    if (status == JPEG_SUCCESS) status = jpegSelectMcuConverter(*props.work);
  }
  ~Prepared() { jpegFree(&props); }
  JpegWorkingState& work() { return *props.work; }
  // Runs the chosen converter for one MCU and copies every block slot (kJpegMaxMcuBlocks of 64
  // samples), including slots the layout leaves unused.
  Blocks Mcu(int column, int row) {
    work().table.convertMcu(work(), column, row);
    return Blocks(work().mcuBlocks, work().mcuBlocks + kJpegMaxMcuBlocks * 64);
  }
};

// channels equals the number of bytes in `pixel`, and those bytes repeat for every pixel.
TestPicture UniformPicture(int width, int height, std::initializer_list<std::uint8_t> pixel) {
  TestPicture picture;
  picture.width = width;
  picture.height = height;
  picture.channels = static_cast<int>(pixel.size());
  for (int i = 0; i < width * height; ++i) picture.pixels.insert(picture.pixels.end(), pixel);
  return picture;
}

TEST(InputStage, ColourPointsInWholeAndEdgeMcus) {
  struct Case {
    std::uint8_t b, g, r;
    int y, cb, cr;
  };
  // Each case gives BGR input and the expected level-shifted Y, Cb and Cr at the first sample of
  // luma block 0 and of chroma blocks 4 and 5. White gives 127, 0, 0; black gives -128, 0, 0; pure
  // blue gives -99, 128, -21.
  const Case cases[] = {{255, 255, 255, 127, 0, 0}, {0, 0, 0, -128, 0, 0}, {255, 0, 0, -99, 128, -21}};
  for (const Case& c : cases) {
    for (int size : {16, 17}) {  // 17 puts the second MCU column on the edge path
      const TestPicture picture = UniformPicture(size, size, {c.b, c.g, c.r});
      Prepared prepared(picture, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420);
      ASSERT_EQ(prepared.status, JPEG_SUCCESS);
      EXPECT_EQ(prepared.work().converterKind, 4);
      // At size 16 there is one whole MCU. At size 17, column 1 holds only pixel column 16,
      // replicated by the edge path.
      const Blocks blocks = prepared.Mcu(size == 16 ? 0 : 1, 0);
      EXPECT_EQ(blocks[0], c.y);
      EXPECT_EQ(blocks[4 * 64], c.cb);
      EXPECT_EQ(blocks[5 * 64], c.cr);
    }
  }
}

TEST(InputStage, EdgeMcuRepeatsTheLastColumnAndRow) {
  TestPicture picture = MakePicture(17, 17, 3, 3, 0);
  // Only column 16's green varies, by row (0, 9, ... 144), so each row of the right MCU may differ
  // from the next but must be flat along x.
  for (int y = 0; y < 17; ++y) picture.at(16, y)[1] = static_cast<std::uint8_t>(y * 9);
  Prepared prepared(picture, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420);
  // A 17x17 picture in 16-pixel MCUs gives 2x2 = 4 MCUs.
  ASSERT_EQ(prepared.work().frame.mcuCount, 4);
  const Blocks topRight = prepared.Mcu(1, 0);
  for (int y = 0; y < 16; ++y) {
    const int first = topRight[jpegBlockSample(0, y, 2)];
    for (int x = 1; x < 16; ++x) ASSERT_EQ(topRight[jpegBlockSample(x, y, 2)], first) << x << "," << y;
  }
  // The bottom-right MCU holds only pixel (16, 16), so all 256 luma samples equal that one value.
  const Blocks bottomRight = prepared.Mcu(1, 1);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(bottomRight[jpegBlockSample(x, y, 2)], bottomRight[0]);
  }
}

TEST(InputStage, EdgeChromaAveragesPerPixelValues) {
  // One textured 2x2 group (R, G, B): from sums it gives Cb -48, from the
  // average of per-pixel values -47.
  const std::uint8_t group[4][3] = {{199, 221, 1}, {228, 136, 117}, {52, 162, 15}, {11, 13, 4}};
  TestPicture picture;
  // At 24 wide there is one whole MCU and an edge MCU with 8 real columns. Both repeat the same
  // 2x2 group, so their Cb can differ only by the rounding path each takes.
  picture.width = 24;
  picture.height = 16;
  picture.channels = 3;
  picture.pixels.resize(24 * 16 * 3);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) {
      const std::uint8_t* rgb = group[(y & 1) * 2 + (x & 1)];
      picture.at(x, y)[0] = rgb[0];
      picture.at(x, y)[1] = rgb[1];
      picture.at(x, y)[2] = rgb[2];
    }
  }
  Prepared prepared(picture, JPEG_COLOR_RGB, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420);
  EXPECT_EQ(prepared.work().converterKind, 3);
  EXPECT_EQ(prepared.Mcu(0, 0)[4 * 64], -48);
  EXPECT_EQ(prepared.Mcu(1, 0)[4 * 64], -47);
}

TEST(InputStage, SubsamplingWithoutConversionAveragesTheExtendedPicture) {
  const TestPicture picture = MakePicture(17, 9, 3, 5, 1);
  Prepared prepared(picture, JPEG_COLOR_YCBCR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420);
  EXPECT_EQ(prepared.work().converterKind, 16);
  // Clamps coordinates to the last column (16) and last row (8), which gives the replication that
  // the edge MCUs must show.
  auto extended = [&](int x, int y, int k) { return picture.at(std::min(x, 16), std::min(y, 8))[k]; };
  for (int column = 0; column < 2; ++column) {
    const Blocks blocks = prepared.Mcu(column, 0);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        ASSERT_EQ(blocks[jpegBlockSample(x, y, 2)], extended(column * 16 + x, y, 0) - 128);
      }
    }
    for (int k = 1; k <= 2; ++k) {
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const int gx = column * 16 + 2 * x;
          const int sum = extended(gx, 2 * y, k) + extended(gx + 1, 2 * y, k) + extended(gx, 2 * y + 1, k) +
                          extended(gx + 1, 2 * y + 1, k);
          // Chroma is the 2x2 sum rounded to nearest, then level-shifted. A sum of 10 gives (12 >>
          // 2) - 128 = -125; a sum of 1021 gives 255 - 128 = 127.
          ASSERT_EQ(blocks[(3 + k) * 64 + y * 8 + x], ((sum + 2) >> 2) - 128) << "component " << k;
        }
      }
    }
  }
}

// Packed Y0 Cb Y1 Cr rows with no padding, exactly as long as the picture.
TestPicture Packed(int width, int height) {
  TestPicture picture;
  picture.width = width;
  picture.height = height;
  picture.channels = 2;
  picture.pixels.resize(static_cast<std::size_t>(width) * 2 * height);
  // i*7+3 truncated to a byte makes neighbouring bytes differ, so each expected lookup names one
  // source byte.
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return picture;
}

TEST(InputStage, PackedOddWidthTakesCrFromThePairBefore) {
  // At width 5, pixels 0-1 and 2-3 form pairs. Pixel 4 stands alone at bytes 8 (Y) and 9 (Cb) with
  // no Cr of its own, and the nearest Cr is byte 7 in the pair before it.
  const TestPicture picture = Packed(5, 8);
  Prepared prepared(picture, JPEG_COLOR_YCBCR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, JPEG_IMAGE_PACKED_422);
  ASSERT_EQ(prepared.status, JPEG_SUCCESS);
  EXPECT_EQ(prepared.work().converterKind, 18);
  const Blocks blocks = prepared.Mcu(0, 0);
  const std::uint8_t* row = picture.pixels.data();
  EXPECT_EQ(blocks[4], row[8] - 128);           // lone last pixel's Y
  EXPECT_EQ(blocks[5], row[8] - 128);           // repeated to the right
  EXPECT_EQ(blocks[2 * 64 + 2], row[9] - 128);  // its own Cb
  EXPECT_EQ(blocks[3 * 64 + 2], row[7] - 128);  // Cr of the pair before
  EXPECT_EQ(blocks[3 * 64 + 7], row[7] - 128);
}

TEST(InputStage, PackedSinglePixelWidthGetsNeutralCr) {
  // At width 1 there is no pair to borrow Cr from, so Cr is neutral: 0 after the level shift.
  const TestPicture picture = Packed(1, 3);
  Prepared prepared(picture, JPEG_COLOR_YCBCR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, JPEG_IMAGE_PACKED_422);
  ASSERT_EQ(prepared.status, JPEG_SUCCESS);
  const Blocks blocks = prepared.Mcu(0, 0);
  EXPECT_EQ(blocks[2 * 64], picture.pixels[1] - 128);
  EXPECT_EQ(blocks[3 * 64], 0);
}

TEST(InputStage, GreyCodedAsYCbCrHasNeutralChroma) {
  const TestPicture picture = MakePicture(10, 10, 1, 2, 0);
  // A grey picture coded as three components goes to the generic converter.
  Prepared prepared(picture, JPEG_COLOR_GRAY, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420);
  ASSERT_EQ(prepared.status, JPEG_SUCCESS);
  EXPECT_EQ(prepared.work().converterKind, kJpegKindGeneric);
  const Blocks blocks = prepared.Mcu(0, 0);
  EXPECT_EQ(blocks[0], picture.at(0, 0)[0] - 128);
  // Both chroma blocks are zero throughout, which is neutral chroma after the level shift.
  for (int i = 4 * 64; i < 6 * 64; ++i) ASSERT_EQ(blocks[i], 0);
}

TEST(InputStage, GenericColourAveragesRgbBeforeConverting) {
  const TestPicture picture = MakePicture(16, 16, 4, 6, 0);
  Prepared prepared(picture, JPEG_COLOR_RGB, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420);
  ASSERT_EQ(prepared.status, JPEG_SUCCESS);
  const Blocks blocks = prepared.Mcu(0, 0);
  int sum[3] = {};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      for (int k = 0; k < 3; ++k) sum[k] += picture.at(x, y)[k];
    }
  }
  // The first 2x2 group's RGB is averaged with rounding and converted once. Converting each pixel
  // first and averaging after would round differently, as EdgeChromaAveragesPerPixelValues shows.
  const int r = (sum[0] + 2) / 4, g = (sum[1] + 2) / 4, b = (sum[2] + 2) / 4;
  EXPECT_EQ(blocks[4 * 64], jpegCb(r, g, b));
  EXPECT_EQ(blocks[5 * 64], jpegCr(r, g, b));
}

TEST(InputStage, ConverterChoiceForEveryAcceptedLayout) {
  struct Case {
    // The layout fields are the record's raw numbers: image colour, image channels, JPEG colour,
    // JPEG channels, sampling and image sampling. Kind 0 goes with the generic converters and
    // convertMcuToGrey.
    int imageColor, channels, jpegColor, jpegChannels, sampling, imageSampling;
    JpegMcuConverter converter;
    int kind;
  };
  const Case cases[] = {
      {1, 3, 3, 3, 1, 0, convertRgbMcu411, 3},
      {2, 3, 3, 3, 1, 0, convertBgrMcu411, 4},
      {1, 3, 3, 3, 2, 0, convertRgbMcu422, 5},
      {2, 3, 3, 3, 2, 0, convertBgrMcu422, 6},
      {1, 3, 3, 3, 0, 0, convertRgbMcu, 1},
      {2, 3, 3, 3, 0, 0, convertBgrMcu, 2},
      {5, 4, 6, 4, 0, 0, convertRgbaMcu, 10},
      {5, 4, 6, 4, 3, 0, convertRgbaMcu411, 11},
      {5, 4, 6, 4, 4, 0, convertRgbaMcu422, 12},
      {5, 4, 5, 4, 0, 0, convertCopyMcu4, 14},
      {5, 4, 5, 4, 3, 0, convertMcuGenericSample, 0},
      {3, 3, 3, 3, 0, 0, convertCopyMcu3, 15},
      {1, 3, 1, 3, 0, 0, convertCopyMcu3, 15},
      {3, 3, 3, 3, 1, 0, convertSubsampleMcu411, 16},
      {3, 3, 3, 3, 2, 0, convertSubsampleMcu422, 17},
      {3, 3, 3, 3, 1, 2, convertPackedMcu422, 18},
      {4, 1, 4, 1, 0, 0, convertGreyMcu, 20},
      {1, 3, 4, 1, 0, 0, convertMcuToGrey, 0},
      {2, 3, 4, 1, 0, 0, convertMcuToGrey, 0},
      {1, 4, 3, 3, 1, 0, convertMcuGenericColour, 0},
      {1, 4, 3, 3, 0, 0, convertMcuGenericColour, 0},
      {2, 3, 1, 3, 0, 0, convertMcuGenericSample, 0},
      {2, 3, 1, 3, 1, 0, convertMcuGenericSample, 0},
      {4, 1, 3, 3, 0, 0, convertMcuGenericSample, 0},
      {4, 1, 3, 3, 1, 0, convertMcuGenericSample, 0},
      {255, 3, 255, 3, 1, 0, convertSubsampleMcu411, 16},
      {255, 5, 255, 2, 0, 0, convertMcuGenericSample, 0},
  };
  for (const Case& c : cases) {
    // Cases with image sampling 2 get two-byte pixels, since Prepared reports three channels for a
    // packed picture.
    const TestPicture picture = MakePicture(8, 8, c.imageSampling == 2 ? 2 : c.channels, 1, 0);
    Prepared prepared(picture, c.imageColor, c.jpegColor, c.jpegChannels, c.sampling, c.imageSampling);
    const std::string label = std::to_string(c.imageColor) + "/" + std::to_string(c.channels) + " -> " +
                              std::to_string(c.jpegColor) + "/" + std::to_string(c.jpegChannels) + " sampling " +
                              std::to_string(c.sampling);
    ASSERT_EQ(prepared.status, JPEG_SUCCESS) << label;
    EXPECT_EQ(prepared.work().table.convertMcu, c.converter) << label;
    EXPECT_EQ(prepared.work().converterKind, c.kind) << label;
  }
}

TEST(InputStage, LayoutsWithoutAConverterAreRefused) {
  // Only a state set up by hand reaches these; a write never codes them.
  JpegWorkingState work;
  // The checks share one state, each changing only the fields it names. Converting colour from a
  // YCbCrA source of three channels has no converter, and none is left installed.
  work.frame.componentCount = 3;
  work.frame.convertColour = true;
  work.source.channels = 3;
  work.source.color = JPEG_COLOR_YCBCRA;
  EXPECT_EQ(jpegSelectMcuConverter(work), JPEG_NOT_SUPPORTED);
  EXPECT_EQ(work.table.convertMcu, nullptr);

  work.frame.convertColour = false;
  work.source.color = JPEG_COLOR_OTHER;
  work.fields.jpegColor = JPEG_COLOR_OTHER;
  work.source.channels = 2;  // fewer bytes a pixel than components
  EXPECT_EQ(jpegSelectMcuConverter(work), JPEG_NOT_SUPPORTED);

  work.frame.componentCount = 5;
  // Five components give JPEG_ERROR_COMP, a different status from the unsupported layouts above.
  EXPECT_EQ(jpegSelectMcuConverter(work), JPEG_ERROR_COMP);
}

}  // namespace
