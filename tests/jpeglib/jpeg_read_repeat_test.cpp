// Every read of one record gives the same picture, whatever read came before
// it: sizes whose frame header holds a 0xFF byte, baseline, progressive and
// restart streams, each read sequence a caller uses, both transforms, all
// against libjpeg-turbo; and a damaged stream read again stays in its store.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/jpeglib/jpeg_image_reader.h"
#include "tests/jpeglib/jpeg_reference_library.h"
#include "tests/jpeglib/jpeg_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each read of a sequence on one record; every image read is judged.
struct Sequence {
  const char* name;
  std::vector<int> modes;
};

const Sequence kSequences[] = {
    {"3", {JPEG_READ_IMAGE_BUFFER}},
    {"1->3", {JPEG_READ_INFO_BUFFER, JPEG_READ_IMAGE_BUFFER}},
    {"0->2", {JPEG_READ_INFO_FILE, JPEG_READ_IMAGE_FILE}},
    {"3,3", {JPEG_READ_IMAGE_BUFFER, JPEG_READ_IMAGE_BUFFER}},
    {"2,2", {JPEG_READ_IMAGE_FILE, JPEG_READ_IMAGE_FILE}},
};

struct StreamKind {
  const char* name;
  const char* sampling;
  const char* extra;
};

const StreamKind kKinds[] = {
    {"baseline", "2x2,1x1,1x1", ""},
    {"progressive", "2x2,1x1,1x1", "-progressive"},
    {"progressive444", "1x1,1x1,1x1", "-progressive"},
    {"restart", "2x1,1x1,1x1", "-restart 1"},
};

// A decoder at one level of the reference's integer transform gives about
// 50 dB; a frame misread gives 10-20.
constexpr double kLeastPsnr = 40.0;

// Runs `sequence` on a fresh record; the worst PSNR of its image reads
// against `expected`, and the first status that is not 0 (else 0).
struct Outcome {
  double psnr = 99.0;
  JPEG_STATUS status = JPEG_SUCCESS;
};

Outcome RunSequence(Bytes stream, const std::string& path, const Sequence& sequence, int dctMethod, int width,
                    int height, const Bytes& expected) {
  ImageReader reader;
  reader.props.jpegFileName = path.c_str();
  reader.props.work->dctMethod = dctMethod;
  Outcome outcome;
  for (const int mode : sequence.modes) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    const JPEG_STATUS status = reader.Read(stream, mode, picture, JPEG_COLOR_RGB, 3);
    if (status != JPEG_SUCCESS && outcome.status == JPEG_SUCCESS) outcome.status = status;
    if (mode != JPEG_READ_IMAGE_BUFFER && mode != JPEG_READ_IMAGE_FILE) continue;
    outcome.psnr = std::min(outcome.psnr, Psnr(picture.pixels, expected));
  }
  return outcome;
}

TEST(JpegReadRepeat, EveryReadSequenceGivesTheReferencePictureAtEverySize) {
  ASSERT_TRUE(ReferenceLibraryLoaded());
  const struct { int width, height; } sizes[] = {{1, 1}, {17, 9}, {255, 16}, {640, 255}, {1023, 7}, {641, 479}};
  ScopedTempDir dir("jpeg_read_repeat");
  for (const auto& size : sizes) {
    const TestPicture source = MakePicture(size.width, size.height, 3, 5);
    const Bytes rgb = RgbSamples(source, JPEG_COLOR_BGR);
    for (const StreamKind& kind : kKinds) {
      const Bytes stream = EncodeWithReference(rgb, size.width, size.height, 3, {}, kind.sampling, kind.extra);
      const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) + " " + kind.name;
      ASSERT_FALSE(stream.empty()) << what;
      const ReferenceRead reference = DecodePlainWithReference(stream, false, 1);
      ASSERT_TRUE(reference.ok) << what << ": " << reference.messages;
      const std::string path = dir.WriteFile("picture.jpg", stream);
      for (const int dctMethod : {0, 1}) {
        std::string line = what + " dct " + std::to_string(dctMethod) + ":";
        for (const Sequence& sequence : kSequences) {
          const Outcome outcome =
              RunSequence(stream, path, sequence, dctMethod, size.width, size.height, reference.samples);
          const std::string label = what + " dct " + std::to_string(dctMethod) + " reads " + sequence.name;
          EXPECT_EQ(outcome.status, JPEG_SUCCESS) << label;
          EXPECT_GE(outcome.psnr, kLeastPsnr) << label;
          char cell[64];
          std::snprintf(cell, sizeof cell, "  %s %.1f/%d", sequence.name, outcome.psnr, outcome.status);
          line += cell;
        }
        std::printf("%s\n", line.c_str());
      }
    }
  }
}

// A baseline frame header of `width` x `height` with the components'
// (id, factors, table) triples.
Bytes FrameHeader(int width, int height, const std::vector<std::array<int, 3>>& components) {
  const int length = 8 + 3 * static_cast<int>(components.size());
  Bytes header{0xFF,
               0xC0,
               static_cast<std::uint8_t>(length >> 8),
               static_cast<std::uint8_t>(length),
               8,
               static_cast<std::uint8_t>(height >> 8),
               static_cast<std::uint8_t>(height),
               static_cast<std::uint8_t>(width >> 8),
               static_cast<std::uint8_t>(width),
               static_cast<std::uint8_t>(components.size())};
  for (const auto& c : components) header.insert(header.end(), c.begin(), c.end());
  return header;
}

// A progressive 48 x 40 4:2:0 stream with `frame` put before its last scan
// of all three components, so that it comes after scans were decoded.
Bytes WithLateFrame(const Bytes& frame) {
  const TestPicture source = MakePicture(48, 40, 3, 5);
  Bytes stream = EncodeWithReference(RgbSamples(source, JPEG_COLOR_BGR), 48, 40, 3, {}, "2x2,1x1,1x1", "-progressive");
  std::size_t at = 0;
  for (const Segment& s : StreamSegments(stream)) {
    if (s.marker == 0xDA && stream[s.offset + 4] == 3) at = s.offset;
  }
  EXPECT_GT(at, 0u) << "no later scan of all components";
  stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(at), frame.begin(), frame.end());
  return stream;
}

// A frame header met once scans of the frame before were decoded is a
// second frame on every read, also where the frame before was remembered
// from an earlier read (its header then passed over, or not read at all by
// an image read of a file after its parameter read): decoded with the new
// frame's layout, the scans went past the coefficient store that the first
// scans had sized.
TEST(JpegReadRepeat, AFrameAfterTheFirstScansIsRefusedOnEveryRead) {
  const struct {
    const char* what;
    Bytes frame;
    int upsampling;
  } cases[] = {
      {"a fourth component", FrameHeader(64, 64, {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}, {4, 0x11, 0}}), 0},
      {"a larger frame, smoothed", FrameHeader(64, 64, {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}}), 1},
  };
  ScopedTempDir dir("jpeg_late_frame");
  for (const auto& c : cases) {
    Bytes stream = WithLateFrame(c.frame);
    const std::string path = dir.WriteFile("late_frame.jpg", stream);
    for (const Sequence& sequence : kSequences) {
      const std::string label = std::string(c.what) + " reads " + sequence.name;
      ImageReader reader;
      reader.props.jpegFileName = path.c_str();
      reader.props.work->upsamplingMode = c.upsampling;
      for (const int mode : sequence.modes) {
        Picture picture;
        picture.width = 48;
        picture.height = 40;
        const bool image = mode == JPEG_READ_IMAGE_BUFFER || mode == JPEG_READ_IMAGE_FILE;
        EXPECT_EQ(reader.Read(stream, mode, picture, JPEG_COLOR_RGB, 3), image ? JPEG_MULTIPLE_FRAMES : JPEG_SUCCESS)
            << label << " mode " << mode;
      }
    }
  }
}

// A write on the record sets up a frame of its own; an image read
// interrupted before it starts again rather than going on with the write's
// layout (which indexed its coefficient store past the end).
TEST(JpegReadRepeat, AWriteOnTheRecordEndsAnInterruptedRead) {
  const TestPicture source = MakePicture(48, 40, 3, 5);
  Bytes stream = EncodeWithReference(RgbSamples(source, JPEG_COLOR_BGR), 48, 40, 3, {}, "2x2,1x1,1x1", "-progressive");
  Picture expected;
  expected.width = 48;
  expected.height = 40;
  ASSERT_EQ(ImageReader().Read(stream, JPEG_READ_IMAGE_BUFFER, expected, JPEG_COLOR_RGB, 3), JPEG_SUCCESS);
  ImageReader reader;
  Picture picture = expected;
  reader.props.work->interruptRequest = 1;
  ASSERT_EQ(reader.Read(stream, JPEG_READ_IMAGE_BUFFER, picture, JPEG_COLOR_RGB, 3), JPEG_INTERRUPT_SUCCESS);
  const TestPicture larger = MakePicture(320, 200, 3, 9);
  Bytes written(1 << 20);
  JPEG_PROPERTIES& p = reader.props;
  p.imagePixels = const_cast<std::uint8_t*>(larger.pixels.data());
  p.imageWidth = larger.width;
  p.imageHeight = larger.height;
  p.imageColor = JPEG_COLOR_BGR;
  p.jpegBuffer = written.data();
  p.jpegBufferSize = static_cast<std::uint32_t>(written.size());
  p.jpegWidth = larger.width;
  p.jpegHeight = larger.height;
  p.jpegSampling = JPEG_SAMPLING_444;
  ASSERT_EQ(jpegWrite(&p, JPEG_WRITE_IMAGE_BUFFER), JPEG_SUCCESS);
  EXPECT_EQ(reader.Read(stream, JPEG_READ_IMAGE_BUFFER, picture, JPEG_COLOR_RGB, 3), JPEG_SUCCESS);
  EXPECT_EQ(picture.pixels, expected.pixels);
}

}  // namespace
