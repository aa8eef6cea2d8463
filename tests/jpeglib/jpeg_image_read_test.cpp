// Image reads through jpegRead: pixels against libjpeg-turbo (its integer
// transform with repeated chroma, YCbCr converted here by the library's
// colour formulas), every layout, scale and processor class; regions,
// interruption, file against memory, and refusals that leave the picture
// untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/jpeglib/jpeg_image_reader.h"
#include "tests/jpeglib/jpeg_reference_library.h"
#include "tests/jpeglib/jpeg_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Limits a converted value to 0..255, since the shifted sums below can leave the byte range for
// saturated chroma.
int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The conversion of the library's per-MCU converters, written out here.
void PlainRgb(int y, int cb, int cr, std::uint8_t* rgb) {
  // Neutral chroma shows the rounding. With y 100 and Cb, Cr 128, red is 100 + (139 >> 8) = 100.
  // Green is 100 - ((11264 + 23424 - 34806) >> 8) = 100 - (-118 >> 8) = 101, because the shift
  // floors. Blue is 100 + (175 >> 8) = 100.
  rgb[0] = static_cast<std::uint8_t>(Clamp(y + ((359 * cr - 45813) >> 8)));
  rgb[1] = static_cast<std::uint8_t>(Clamp(y - ((88 * cb + 183 * cr - 34806) >> 8)));
  rgb[2] = static_cast<std::uint8_t>(Clamp(y + ((454 * cb - 57937) >> 8)));
}

// libjpeg-turbo's samples with our conversion formulas applied.
Bytes ReferenceRgb(const Bytes& stream, int scale) {
  const ReferenceRead ref = DecodePlainWithReference(stream, true, scale);
  // ASSERT cannot be used in a function that returns a value, so a failed reference read is only
  // recorded here and the test carries on.
  EXPECT_TRUE(ref.ok) << ref.messages;
  Bytes rgb = ref.samples;
  // Three-component output is converted triple by triple, reading from the untouched ref.samples.
  // Grey samples are returned as read.
  if (ref.outputComponents == 3) {
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
      PlainRgb(ref.samples[i], ref.samples[i + 1], ref.samples[i + 2], &rgb[i]);
  }
  return rgb;
}

struct Difference {
  int maximum = 0;
  double mean = 0;
};

Difference Compare(const Bytes& a, const Bytes& b) {
  Difference d;
  // Mismatched sizes or an empty read give 999 in both fields, above every tolerance used here, so
  // a wrongly sized or missing read cannot pass as zero difference.
  if (a.size() != b.size() || a.empty()) return {999, 999};
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The bytes promote to int before subtracting, so the difference is signed and abs gives
    // 0..255.
    const int e = std::abs(a[i] - b[i]);
    d.maximum = std::max(d.maximum, e);
    sum += e;
  }
  // The mean is taken over every byte of every channel, not per pixel.
  d.mean = sum / static_cast<double>(a.size());
  return d;
}

struct Fixture {
  std::string name;
  Bytes stream;
};

// Our encoder's streams and libjpeg-turbo's, in every layout.
std::vector<Fixture> Fixtures() {
  std::vector<Fixture> fixtures;
  // The sizes are one pixel, a size that is not a multiple of 8 or 16, and a large odd picture.
  // Each size gets six of our layouts, then six reference encodings, 36 streams in all. Ours come
  // first, so index 0 is ours 420 1x1 and index 2 is ours 444 1x1, which later tests pick by
  // position.
  const struct { int width, height; } sizes[] = {{1, 1}, {17, 9}, {641, 479}};
  for (const auto& size : sizes) {
    const TestPicture picture = MakePicture(size.width, size.height, 3, 7);
    const std::string tag = std::to_string(size.width) + "x" + std::to_string(size.height);
    const struct {
      const char* name;
      int sampling;
      int channels;
      int color;
      bool progressive;
      int restart;
    } layouts[] = {
        {"420", JPEG_SAMPLING_420, 3, JPEG_COLOR_YCBCR, false, 0},
        {"422", JPEG_SAMPLING_422, 3, JPEG_COLOR_YCBCR, false, 3},
        {"444", JPEG_SAMPLING_444, 3, JPEG_COLOR_YCBCR, false, 0},
        {"grey", JPEG_SAMPLING_444, 1, JPEG_COLOR_GRAY, false, 0},
        {"420p", JPEG_SAMPLING_420, 3, JPEG_COLOR_YCBCR, true, 0},
        {"444p", JPEG_SAMPLING_444, 3, JPEG_COLOR_YCBCR, true, 0},
    };
    for (const auto& layout : layouts) {
      EncodeRequest request;
      request.picture = &picture;
      request.jpegSampling = layout.sampling;
      request.jpegChannels = layout.channels;
      request.jpegColor = layout.color;
      request.progressive = layout.progressive;
      request.restartInterval = layout.restart;
      request.quality = 90;
      const EncodeResult result = Encode(request);
      // A failed encode is reported, but its fixture is still added under its name.
      EXPECT_EQ(result.status, JPEG_SUCCESS) << layout.name;
      fixtures.push_back({std::string("ours ") + layout.name + " " + tag, result.bytes});
    }
    const Bytes rgb = RgbSamples(picture, JPEG_COLOR_BGR);
    const std::vector<std::vector<int>> tables;
    const struct {
      const char* name;
      const char* sampling;
      const char* extra;
    } peers[] = {
        {"420", "2x2,1x1,1x1", ""}, {"422", "2x1,1x1,1x1", "-optimize"},     {"440", "1x2,1x1,1x1", ""},
        {"411", "4x1,1x1,1x1", ""}, {"420p", "2x2,1x1,1x1", "-progressive"}, {"444r", "1x1,1x1,1x1", "-restart 1B"}};
    // The reference encodings add layouts that our list lacks (4:4:0 and 4:1:1), optimised Huffman
    // tables, progressive coding, and a restart marker after every MCU, as the sampling strings
    // and extra options give them.
    for (const auto& peer : peers) {
      fixtures.push_back(
          {std::string("cjpeg ") + peer.name + " " + tag,
           EncodeWithReference(rgb, picture.width, picture.height, 3, tables, peer.sampling, peer.extra)});
    }
  }
  return fixtures;
}

const std::vector<Fixture>& SharedFixtures() {
  // Built on first use and kept for the process, so the 36 encodes are paid for once however many
  // tests read them.
  static const std::vector<Fixture> fixtures = Fixtures();
  return fixtures;
}

// One processor class a test: each reads every layout at every scale, which
// takes a while under the sanitizers.
class JpegImageReadInClass : public ::testing::TestWithParam<int> {};

// For one processor class, every stream is read at all four scales and compared with the reference
// samples converted by PlainRgb.
TEST_P(JpegImageReadInClass, PixelsMatchTheReferenceInEveryLayoutAndScale) {
  ASSERT_TRUE(ReferenceLibraryLoaded());
  const int cls = GetParam();
  std::map<int, Difference> worst;
  for (const Fixture& fixture : SharedFixtures()) {
    ASSERT_FALSE(fixture.stream.empty()) << fixture.name;
    for (const int mode :
         {JPEG_READ_IMAGE_BUFFER, JPEG_READ_HALF_BUFFER, JPEG_READ_QUARTER_BUFFER, JPEG_READ_EIGHTH_BUFFER}) {
      // The reference decodes at the same divisor that our mode implies.
      const Bytes expected = ReferenceRgb(fixture.stream, ScaleOf(mode));
      JPEG_STATUS status = 0;
      const Picture ours = ReadOurs(fixture.stream, mode, cls, status);
      ASSERT_EQ(status, JPEG_SUCCESS) << fixture.name << " mode " << mode;
      const Difference d = Compare(ours.pixels, expected);
      // The reference's integer transform is one level off the exact
      // inverse in about 1.5 % of the samples; where luma and chroma are
      // both off, the chroma gain makes that 3. The lane forms of classes
      // 3-6 may put red and blue one lower still, also at half scale,
      // where 4:2:0 chroma takes the full-size transform.
      const bool full = mode == JPEG_READ_IMAGE_BUFFER;
      const bool half = mode == JPEG_READ_HALF_BUFFER;
      // Full-size reads allow 3 for class 0 and 4 for the others. Half-size reads allow 3 for
      // classes other than 0, and every other case allows 2. So class 3 at full size may be off by
      // 4, class 0 at half size by 2, and class 6 at quarter size by 2.
      EXPECT_LE(d.maximum, full ? (cls == 0 ? 3 : 4) : half && cls != 0 ? 3 : 2) << fixture.name << " mode " << mode;
      EXPECT_LE(d.mean, 0.5) << fixture.name << " mode " << mode;
      // For each mode, the largest maximum and the largest mean are kept over all streams, and
      // each may come from a different stream.
      Difference& w = worst[mode];
      w.maximum = std::max(w.maximum, d.maximum);
      w.mean = std::max(w.mean, d.mean);
    }
  }
  for (const auto& [mode, w] : worst) {
    // Printed for information only; the expectations above decide the outcome.
    std::printf("mode %d class %d: worst maximum %d, worst mean %.3f\n", mode, cls, w.maximum, w.mean);
  }
}

// Classes 0, 3 and 6 run as separate tests named class0, class3 and class6.
INSTANTIATE_TEST_SUITE_P(Classes, JpegImageReadInClass, ::testing::Values(0, 3, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "class" + std::to_string(info.param);
                         });

// Luma and chroma as decoded, before any colour conversion: the packed
// Y0 Cb Y1 Cr layout of 4:2:2 streams against libjpeg-turbo's YCbCr with
// chroma repeated. The transforms differ by one level at most, and
// rarely; the larger pixel differences above come from the colour
// conversion's chroma gain (up to 1.77) on such a level.
TEST(JpegImageRead, FullSizeSamplesAreWithinOneLevelOfTheReference) {
  ASSERT_TRUE(ReferenceLibraryLoaded());
  for (const int cls : {0, 6}) {
    // Counts are kept per component (0 Y, 1 Cb, 2 Cr). Any difference above one stops the test, so
    // summing e counts exactly the samples that are one level off.
    long long samples[3] = {}, offByOne[3] = {};
    for (const Fixture& fixture : SharedFixtures()) {
      // The packed layout takes Y 2x1 with Cb and Cr 1x1 only.
      if (fixture.name.find("422") == std::string::npos) continue;
      const ReferenceRead ref = DecodePlainWithReference(fixture.stream, true, 1);
      ASSERT_TRUE(ref.ok) << ref.messages;
      ImageReader reader(cls);
      Bytes stream = fixture.stream;
      ASSERT_EQ(reader.Parameters(stream), JPEG_SUCCESS);
      Picture packed;
      packed.width = reader.props.jpegWidth;
      packed.height = reader.props.jpegHeight;
      // Asking for YCbCr in two channels gives the packed layout: two bytes a pixel, Y and then Cb
      // at even x or Cr at odd x.
      ASSERT_EQ(reader.Read(stream, JPEG_READ_IMAGE_BUFFER, packed, JPEG_COLOR_YCBCR, 2), JPEG_SUCCESS);
      for (int y = 0; y < packed.height; ++y) {
        for (int x = 0; x < packed.width; ++x) {
          const std::uint8_t* ours = packed.pixels.data() + (static_cast<std::size_t>(y) * packed.width + x) * 2;
          const std::uint8_t* theirs = ref.samples.data() + (static_cast<std::size_t>(y) * packed.width + x) * 3;
          // For example, x 4 compares Cb and x 5 compares Cr, so each chroma component is counted
          // on about half the pixels.
          const int component = x % 2 == 0 ? 1 : 2;
          for (const auto& [k, a, b] :
               {std::tuple{0, ours[0], theirs[0]}, std::tuple{component, ours[1], theirs[component]}}) {
            const int e = std::abs(a - b);
            ASSERT_LE(e, 1) << fixture.name << " class " << cls << " at " << x << "," << y << " component " << k;
            ++samples[k];
            offByOne[k] += e;
          }
        }
      }
    }
    std::printf("class %d samples one level off: Y %.3f %%, Cb %.3f %%, Cr %.3f %%\n", cls,
                100.0 * offByOne[0] / samples[0], 100.0 * offByOne[1] / samples[1], 100.0 * offByOne[2] / samples[2]);
  }
}

// The in-place form, which the interpolating path converts with.
void InPlaceRgb(int y, int cb, int cr, std::uint8_t* rgb) {
  rgb[0] = static_cast<std::uint8_t>(Clamp(y + ((359 * cr - 45813) >> 8)));
  // Differs from PlainRgb only in green, where the offset sits inside the shift. With y 100 and
  // Cb, Cr 128, green becomes 100 + (118 >> 8) = 100, where PlainRgb gives 101.
  rgb[1] = static_cast<std::uint8_t>(Clamp(y + ((34806 - 88 * cb - 183 * cr) >> 8)));
  rgb[2] = static_cast<std::uint8_t>(Clamp(y + ((454 * cb - 57937) >> 8)));
}

TEST(JpegImageRead, SmoothUpsamplingMatchesTheReferenceInterpolation) {
  ASSERT_TRUE(ReferenceLibraryLoaded());
  std::map<int, std::map<int, Difference>> worst;
  for (const Fixture& fixture : SharedFixtures()) {
    // The filter serves chroma at half the luma's width (and height).
    if (fixture.name.find("420") == std::string::npos && fixture.name.find("422") == std::string::npos) continue;
    for (const int mode : {JPEG_READ_IMAGE_BUFFER, JPEG_READ_HALF_BUFFER}) {
      const ReferenceRead ref = DecodePlainWithReference(fixture.stream, true, ScaleOf(mode), true);
      ASSERT_TRUE(ref.ok) << ref.messages;
      // The expected pixels are the reference's samples converted with InPlaceRgb, the form our
      // interpolating path uses. Grey samples stay as read.
      Bytes expected = ref.samples;
      if (ref.outputComponents == 3) {
        for (std::size_t i = 0; i + 2 < expected.size(); i += 3) {
          InPlaceRgb(ref.samples[i], ref.samples[i + 1], ref.samples[i + 2], &expected[i]);
        }
      }
      for (const int cls : {0, 6}) {
        ImageReader reader(cls);
        Bytes stream = fixture.stream;
        ASSERT_EQ(reader.Parameters(stream), JPEG_SUCCESS);
        // Selects the interpolating upsampler on the working state, between the parameter read and
        // the image read.
        reader.props.work->upsamplingMode = 1;
        const int scale = ScaleOf(mode);
        Picture picture;
        // Rounded up: at half scale, 641 wide gives 321 and 479 high gives 240.
        picture.width = (reader.props.jpegWidth + scale - 1) / scale;
        picture.height = (reader.props.jpegHeight + scale - 1) / scale;
        const bool grey = reader.props.jpegChannels == 1;
        ASSERT_EQ(reader.Read(stream, mode, picture, grey ? JPEG_COLOR_GRAY : JPEG_COLOR_RGB, grey ? 1 : 3),
                  JPEG_SUCCESS)
            << fixture.name;
        // Off by the transforms' rounding only: the same filter and colour form.
        const Difference d = Compare(picture.pixels, expected);
        // One tolerance serves both classes and both scales.
        EXPECT_LE(d.maximum, 3) << fixture.name << " mode " << mode << " class " << cls;
        EXPECT_LE(d.mean, 0.5) << fixture.name << " mode " << mode << " class " << cls;
        Difference& w = worst[mode][cls];
        w.maximum = std::max(w.maximum, d.maximum);
        w.mean = std::max(w.mean, d.mean);
      }
    }
  }
  for (const auto& [mode, classes] : worst) {
    for (const auto& [cls, w] : classes) {
      std::printf("smooth mode %d class %d: worst maximum %d, worst mean %.3f\n", mode, cls, w.maximum, w.mean);
    }
  }
}

TEST(JpegImageRead, UpsamplingModesBeyondSmoothAreRefused) {
  // Fixture 0 is our one-pixel 4:2:0 stream, so a 1x1 picture fits it.
  Bytes stream = SharedFixtures()[0].stream;
  ImageReader reader;
  ASSERT_EQ(reader.Parameters(stream), JPEG_SUCCESS);
  reader.props.work->upsamplingMode = 2;
  Picture picture;
  picture.width = picture.height = 1;
  EXPECT_EQ(reader.Read(stream, JPEG_READ_IMAGE_BUFFER, picture, JPEG_COLOR_RGB, 3), JPEG_NOT_SUPPORTED);
  // The refusal comes before any pixel is written: the three bytes keep the 0xA5 fill that Read
  // put there.
  EXPECT_EQ(picture.pixels, Bytes(3, 0xA5));
}

// Planes for a raw-coefficient read of the stream the reference read.
struct RawPlanes {
  // Handed to the reader through work->rawCoefficients. For each component it holds a plane
  // pointer and a capacity in values, plus a flag.
  RAW_COEFFICIENT_OUTPUT record;
  std::vector<std::vector<std::int16_t>> planes;
  std::vector<int> blocksWide;

  // Each plane is sized to whole MCUs. For a 17x9 4:2:0 stream, hMax and vMax are 2, so there are
  // (17+15)/16 = 2 MCUs across and (9+15)/16 = 1 down. Luma then gets 4x2 blocks (512 values) and
  // each chroma component 2x1 blocks (128 values).
  explicit RawPlanes(const ReferenceRead& ref) {
    int hMax = 1, vMax = 1;
    for (const ReferenceComponent& c : ref.components) {
      hMax = std::max(hMax, c.h);
      vMax = std::max(vMax, c.v);
    }
    const int mcusWide = (ref.width + 8 * hMax - 1) / (8 * hMax);
    const int mcusHigh = (ref.height + 8 * vMax - 1) / (8 * vMax);
    for (std::size_t k = 0; k < ref.components.size(); ++k) {
      const ReferenceComponent& c = ref.components[k];
      // Kept as the row stride, in blocks, for reading the plane back.
      blocksWide.push_back(mcusWide * c.h);
      // Filled with 0x5A5A so values the reader leaves unwritten are easy to tell apart.
      planes.emplace_back(static_cast<std::size_t>(mcusWide * c.h) * mcusHigh * c.v * 64, std::int16_t{0x5A5A});
      // The record holds raw pointers into these vectors, so the RawPlanes object must outlive the
      // read.
      record.planes[k] = planes.back().data();
      record.capacity[k] = planes.back().size();
    }
  }
};

TEST(JpegImageRead, RawCoefficientsEqualTheReferenceBlockForBlock) {
  ASSERT_TRUE(ReferenceLibraryLoaded());
  for (const Fixture& fixture : SharedFixtures()) {
    const ReferenceRead ref = ReadCoefficientsWithReference(fixture.stream);
    ASSERT_TRUE(ref.ok) << fixture.name << ": " << ref.messages;
    for (const int cls : {0, 6}) {
      // Fresh planes for each class, so one class's output cannot satisfy the next class's check.
      RawPlanes raw(ref);
      ImageReader reader(cls);
      Bytes stream = fixture.stream;
      ASSERT_EQ(reader.Parameters(stream), JPEG_SUCCESS);
      reader.props.work->rawCoefficients = &raw.record;
      Picture picture;
      picture.width = ref.width;
      picture.height = ref.height;
      const bool grey = ref.components.size() == 1;
      ASSERT_EQ(
          reader.Read(stream, JPEG_READ_IMAGE_BUFFER, picture, grey ? JPEG_COLOR_GRAY : JPEG_COLOR_RGB, grey ? 1 : 3),
          JPEG_SUCCESS)
          << fixture.name;
      // With the record's flag left as constructed, the read fills only the planes and the picture
      // keeps its 0xA5 fill.
      EXPECT_TRUE(std::all_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint8_t b) { return b == 0xA5; }))
          << fixture.name << ": no pixels are written";
      for (std::size_t k = 0; k < ref.components.size(); ++k) {
        const ReferenceComponent& c = ref.components[k];
        // Our planes store the image row by row, so block (bx, by) row r starts at (by*8 +
        // r)*rowValues + bx*8. The reference keeps 64 values a block, contiguously.
        const std::size_t rowValues = static_cast<std::size_t>(raw.blocksWide[k]) * 8;
        // Only the blocks the reference reports for the component are compared; the padding blocks
        // that complete each MCU are not checked.
        for (int by = 0; by < c.heightInBlocks; ++by) {
          for (int bx = 0; bx < c.widthInBlocks; ++bx) {
            const std::int16_t* theirs =
                c.coefficients.data() + (static_cast<std::size_t>(by) * c.widthInBlocks + bx) * 64;
            const std::int16_t* ours = raw.planes[k].data() + by * 8 * rowValues + bx * 8;
            for (int r = 0; r < 8; ++r) {
              ASSERT_TRUE(std::equal(theirs + r * 8, theirs + r * 8 + 8, ours + r * rowValues))
                  << fixture.name << " class " << cls << " component " << k << " block " << bx << "," << by;
            }
          }
        }
      }
    }
  }
}

TEST(JpegImageRead, RawCoefficientPlanesTooSmallAreRefusedAndAFlagAsksForPixels) {
  const Fixture& fixture = SharedFixtures()[2];  // our 4:4:4 at 1 x 1 needs one block a plane
  const ReferenceRead ref = ReadCoefficientsWithReference(fixture.stream);
  ASSERT_TRUE(ref.ok) << ref.messages;
  JPEG_STATUS status = 0;
  // Class -1 keeps the table set up by jpegInit; this is the plain pixel read that a flagged raw
  // read must reproduce.
  const Picture expected = ReadOurs(fixture.stream, JPEG_READ_IMAGE_BUFFER, -1, status);
  ASSERT_EQ(status, JPEG_SUCCESS);
  // cut 0 leaves the planes whole. cut 1 makes the third plane one value short of its 64-value
  // block. cut 2 removes the second plane.
  for (const int cut : {0, 1, 2}) {
    for (const bool pixels : {false, true}) {
      RawPlanes raw(ref);
      if (cut == 1) raw.record.capacity[2] = 63;
      if (cut == 2) raw.record.planes[1] = nullptr;
      raw.record.flag = pixels ? 1 : 0;
      ImageReader reader;
      Bytes stream = fixture.stream;
      ASSERT_EQ(reader.Parameters(stream), JPEG_SUCCESS);
      reader.props.work->rawCoefficients = &raw.record;
      Picture picture;
      picture.width = picture.height = 1;
      const JPEG_STATUS result = reader.Read(stream, JPEG_READ_IMAGE_BUFFER, picture, JPEG_COLOR_RGB, 3);
      // With the flag set, every cut succeeds and gives the plain read's pixels. Without it, whole
      // planes succeed and a short or missing plane gives JPEG_INVALID_PROPERTIES; either way the
      // picture stays at 0xA5.
      EXPECT_EQ(result, pixels || cut == 0 ? JPEG_SUCCESS : JPEG_INVALID_PROPERTIES) << cut << " " << pixels;
      EXPECT_EQ(picture.pixels, pixels ? expected.pixels : Bytes(3, 0xA5)) << cut << " " << pixels;
    }
  }
}

}  // namespace
