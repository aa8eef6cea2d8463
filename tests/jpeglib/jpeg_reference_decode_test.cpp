// Streams of every layout decode with an independent decoder without
// warnings, and their quality matches what that library's own encoder gets
// from the same picture with the same tables and sampling.
#include <gtest/gtest.h>

#include "tests/jpeglib/jpeg_test_support.h"

namespace {

// One stream layout: the source picture's channels and colour order, the stream's colour,
// component count and sampling, and how the reference encoder is asked for the same layout.
struct ReferenceLayout {
  const char* name;
  int channels;
  int imageColor;
  int jpegColor;
  int jpegChannels;
  int sampling;
  const char* referenceSampling;  // empty: no reference encoder comparison
  // Extra reference-encoder options, placed ahead of the -qslots option built in the test.
  const char* referenceExtra;
};

// Rows with an empty referenceSampling are checked only for a clean reference decode at the right
// size.
const ReferenceLayout kReferenceLayouts[] = {
    {"bgr_420", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, "2x2,1x1,1x1", ""},
    {"bgr_422", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_422, "2x1,1x1,1x1", ""},
    {"bgr_444", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_444, "1x1,1x1,1x1", ""},
    {"rgb_420", 3, JPEG_COLOR_RGB, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, "2x2,1x1,1x1", ""},
    {"rgb_422", 3, JPEG_COLOR_RGB, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_422, "2x1,1x1,1x1", ""},
    {"rgb_444", 3, JPEG_COLOR_RGB, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_444, "1x1,1x1,1x1", ""},
    {"grey", 1, JPEG_COLOR_GRAY, JPEG_COLOR_GRAY, 1, JPEG_SAMPLING_444, "1x1", "-grayscale"},
    {"bgr_to_grey", 3, JPEG_COLOR_BGR, JPEG_COLOR_GRAY, 1, JPEG_SAMPLING_444, "", ""},
    {"grey_to_ycbcr", 1, JPEG_COLOR_GRAY, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, "", ""},
    {"bgr_as_rgb_jpeg", 3, JPEG_COLOR_BGR, JPEG_COLOR_RGB, 3, JPEG_SAMPLING_444, "1x1,1x1,1x1", "-rgb"},
    {"rgb_as_rgb_jpeg", 3, JPEG_COLOR_RGB, JPEG_COLOR_RGB, 3, JPEG_SAMPLING_444, "1x1,1x1,1x1", "-rgb"},
    {"ycbcr_copy_420", 3, JPEG_COLOR_YCBCR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, "", ""},
    {"rgbx_to_ycbcr_420", 4, JPEG_COLOR_RGB, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, "", ""},
    {"rgba_ycck_4204", 4, JPEG_COLOR_RGBA, JPEG_COLOR_YCBCRA, 4, JPEG_SAMPLING_4204, "", ""},
    {"rgba_ycck_4224", 4, JPEG_COLOR_RGBA, JPEG_COLOR_YCBCRA, 4, JPEG_SAMPLING_4224, "", ""},
    {"rgba_ycck_444", 4, JPEG_COLOR_RGBA, JPEG_COLOR_YCBCRA, 4, JPEG_SAMPLING_444, "", ""},
    {"rgba_plain_444", 4, JPEG_COLOR_RGBA, JPEG_COLOR_RGBA, 4, JPEG_SAMPLING_444, "", ""},
};

// 1 x 1 and 17 x 9 leave partial blocks at the edges; 641 x 479 is a multiple of neither 8 nor 16.
const PictureSize kReferenceSizes[] = {{1, 1}, {17, 9}, {641, 479}};

// Lets gtest show a layout by its name field in failure output.
void PrintTo(const ReferenceLayout& layout, std::ostream* out) { *out << layout.name; }

// Parameters: layout, picture size and restart interval.
class ReferenceDecode : public ::testing::TestWithParam<std::tuple<ReferenceLayout, PictureSize, int>> {};

TEST_P(ReferenceDecode, DecodesCleanlyWithReferenceQuality) {
  const auto& [layout, size, restart] = GetParam();
  const TestPicture picture = MakePicture(size.width, size.height, layout.channels, 7, 3);
  EncodeRequest request;
  request.picture = &picture;
  request.imageColor = layout.imageColor;
  request.jpegColor = layout.jpegColor;
  request.jpegChannels = layout.jpegChannels;
  request.jpegSampling = layout.sampling;
  request.restartInterval = restart;
  const EncodeResult ours = Encode(request);
  ASSERT_EQ(ours.status, JPEG_SUCCESS);

  const Decoded decoded = DecodeWithReference(ours.bytes);
  // The reference decode must succeed and leave no message text at all, so a warning fails the
  // case just as an error would.
  ASSERT_TRUE(decoded.ok) << decoded.messages;
  EXPECT_EQ(decoded.messages, "");
  EXPECT_EQ(decoded.width, size.width);
  EXPECT_EQ(decoded.height, size.height);
  // Layouts with no reference sampling end here.
  if (layout.referenceSampling[0] == '\0') return;

  // The picture as RGB samples: the reference encoder's input and the basis of both PSNRs.
  const std::vector<std::uint8_t> source = RgbSamples(picture, layout.imageColor);
  // The reference encoder gets the quantisation tables and component table selectors read back
  // from our stream. The PSNR comparison therefore holds the quantisers fixed and compares the
  // rest of the pipeline.
  const std::vector<std::uint8_t> theirs = EncodeWithReference(
      source, size.width, size.height, layout.channels, QuantTablesOf(ours.bytes), layout.referenceSampling,
      std::string(layout.referenceExtra) + " -qslots " + QuantSelectorsOf(ours.bytes));
  ASSERT_FALSE(theirs.empty());
  const Decoded reference = DecodeWithReference(theirs);
  ASSERT_TRUE(reference.ok) << reference.messages;
  const double ourPsnr = Psnr(decoded.samples, source);
  const double theirPsnr = Psnr(reference.samples, source);
  RecordProperty("psnr_ours", std::to_string(ourPsnr));
  RecordProperty("psnr_reference", std::to_string(theirPsnr));
  // Ours may fall at most 0.3 dB below the reference: with a reference at 38.0 dB, ours passes
  // from 37.7 dB up.
  EXPECT_GE(ourPsnr, theirPsnr - 0.3) << "ours " << ourPsnr << " dB, reference " << theirPsnr << " dB";
}

// For example rgb_420_17x9_restart3, or grey_1x1 when the restart interval is 0.
std::string ReferenceCaseName(const ::testing::TestParamInfo<std::tuple<ReferenceLayout, PictureSize, int>>& info) {
  const auto& [layout, size, restart] = info.param;
  return std::string(layout.name) + "_" + std::to_string(size.width) + "x" + std::to_string(size.height) +
         (restart != 0 ? "_restart" + std::to_string(restart) : "");
}

// 17 layouts x 3 sizes x restart intervals 0 and 3 make 102 cases.
INSTANTIATE_TEST_SUITE_P(Layouts, ReferenceDecode,
                         ::testing::Combine(::testing::ValuesIn(kReferenceLayouts),
                                            ::testing::ValuesIn(kReferenceSizes), ::testing::Values(0, 3)),
                         ReferenceCaseName);

}  // namespace
