// The decoder's whole-MCU output converters: for every pairing of layout and
// picture they serve, in every processor class and at every kernel level this
// processor runs, a decode gives the bytes of the per-pixel output stage,
// over pictures whose width ends inside an MCU and whose height is odd, and
// through a region whose left edge is odd; and each vector form gives its
// class's pixel-by-pixel form over every chroma pair.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/kernel_level.h"
#include "jpeglib/base/jpeg_processor.h"
#include "tests/jpeglib/jpeg_image_reader.h"
#include "tests/jpeglib/jpeg_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Pairing {
  const char* name;
  int sourceChannels;  // the coded picture's
  int sourceColor;
  int jpegColor;
  int jpegChannels;
  int sampling;
  bool progressive;
  int readColor;  // the picture read into
  int readChannels;
  int converter;  // the whole-MCU converter it takes
};

// Each entry is one decode case: a picture of sourceChannels is encoded as jpegColor with the
// given sampling, then read back as readColor with readChannels, and the decoder is expected to
// reach exactly `converter`; the 4:2:0 RGB converter appears twice, baseline and progressive.
const Pairing kPairings[] = {
    {"grey", 1, JPEG_COLOR_GRAY, JPEG_COLOR_GRAY, 1, JPEG_SAMPLING_444, false, JPEG_COLOR_GRAY, 1, kJpegWriteGrey},
    {"ycc_rgb", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_444, false, JPEG_COLOR_RGB, 3, kJpegWriteRgb},
    {"ycc422_rgb", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_422, false, JPEG_COLOR_RGB, 3,
     kJpegWriteRgb422},
    {"ycc420_rgb", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, false, JPEG_COLOR_RGB, 3,
     kJpegWriteRgb420},
    {"ycc420_rgb_progressive", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, true, JPEG_COLOR_RGB, 3,
     kJpegWriteRgb420},
    {"ycc_bgr", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_444, false, JPEG_COLOR_BGR, 3, kJpegWriteBgr},
    {"ycc422_bgr", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_422, false, JPEG_COLOR_BGR, 3,
     kJpegWriteBgr422},
    {"ycc420_bgr", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, false, JPEG_COLOR_BGR, 3,
     kJpegWriteBgr420},
    {"ycc_rgba", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_444, false, JPEG_COLOR_RGBA, 4, kJpegWriteRgba},
    {"ycc422_rgba", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_422, false, JPEG_COLOR_RGBA, 4,
     kJpegWriteRgba422},
    {"ycc420_rgba", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, false, JPEG_COLOR_RGBA, 4,
     kJpegWriteRgba420},
    {"rgb_copy", 3, JPEG_COLOR_BGR, JPEG_COLOR_RGB, 3, JPEG_SAMPLING_444, false, JPEG_COLOR_RGB, 3, kJpegWriteCopy3},
    {"rgb422_copy", 3, JPEG_COLOR_BGR, JPEG_COLOR_RGB, 3, JPEG_SAMPLING_422, false, JPEG_COLOR_RGB, 3,
     kJpegWriteCopy3By422},
    {"rgb420_copy", 3, JPEG_COLOR_BGR, JPEG_COLOR_RGB, 3, JPEG_SAMPLING_420, false, JPEG_COLOR_RGB, 3,
     kJpegWriteCopy3By420},
    {"rgb_opaque", 3, JPEG_COLOR_BGR, JPEG_COLOR_RGB, 3, JPEG_SAMPLING_444, false, JPEG_COLOR_RGBA, 4,
     kJpegWriteCopy3To4},
    {"ycc422_packed", 3, JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_422, false, JPEG_COLOR_YCBCR, 2,
     kJpegWritePacked422},
    {"ycck_rgba", 4, JPEG_COLOR_RGBA, JPEG_COLOR_YCBCRA, 4, JPEG_SAMPLING_444, false, JPEG_COLOR_RGBA, 4,
     kJpegWriteYcck},
    {"ycck4224_rgba", 4, JPEG_COLOR_RGBA, JPEG_COLOR_YCBCRA, 4, JPEG_SAMPLING_4224, false, JPEG_COLOR_RGBA, 4,
     kJpegWriteYcck422},
    {"ycck4204_rgba", 4, JPEG_COLOR_RGBA, JPEG_COLOR_YCBCRA, 4, JPEG_SAMPLING_4204, false, JPEG_COLOR_RGBA, 4,
     kJpegWriteYcck420},
    {"rgba_copy", 4, JPEG_COLOR_RGBA, JPEG_COLOR_RGBA, 4, JPEG_SAMPLING_444, false, JPEG_COLOR_RGBA, 4,
     kJpegWriteCopy4},
};

// Width ends inside every MCU size, odd height.
constexpr int kWidth = 45;
// 27 rows is odd, so the last row of a 4:2:0 MCU pair has no partner row.
constexpr int kHeight = 27;

// Encodes the pairing's made picture at quality 90; on failure the status is reported but the
// bytes are still returned, and the later ASSERT on the decode status stops the case.
Bytes StreamOf(const Pairing& p) {
  const TestPicture picture = MakePicture(kWidth, kHeight, p.sourceChannels, 17, 0);
  EncodeRequest request;
  request.picture = &picture;
  request.imageColor = p.sourceColor;
  request.jpegColor = p.jpegColor;
  request.jpegChannels = p.jpegChannels;
  request.jpegSampling = p.sampling;
  request.progressive = p.progressive;
  request.quality = 90;
  const EncodeResult result = Encode(request);
  EXPECT_EQ(result.status, JPEG_SUCCESS) << p.name;
  return result.bytes;
}

// Which converters a decode called.
unsigned g_reached = 0;
// Stands in for converter Kind: it writes no pixels and only sets bit Kind of g_reached, so a
// decode through a table of these shows which entries were called.
template <int Kind>
void Recorder(const std::uint8_t* const[4], std::ptrdiff_t, std::uint8_t*, std::ptrdiff_t) {
  g_reached |= 1u << Kind;
}
// The fold expression sets writers[k] to Recorder<k> for each k in the sequence, giving one
// distinct recorder per table slot.
template <int... Kinds>
void FillRecorders(JpegMcuWriter writers[], std::integer_sequence<int, Kinds...>) {
  ((writers[Kinds] = Recorder<Kinds>), ...);
}

// Status and pixels of one decode; pixels stay empty when Parameters fails.
struct Read {
  JPEG_STATUS status = 0;
  Picture picture;
};

// The pairing's picture read with `writers` in the class's table, whole or
// through the region (left, top, right, bottom).
Read Decode(Bytes stream, const Pairing& p, int processorClass, const JpegMcuWriter writers[], const int region[4]) {
  ImageReader reader(processorClass);
  Read read;
  read.status = reader.Parameters(stream);
  if (read.status != JPEG_SUCCESS) return read;
  // The class's table and the region are overwritten between Parameters and Read, so Read runs
  // with the given writers and region.
  std::copy_n(writers, kJpegMcuWriterCount, reader.props.work->table.mcuWriters);
  std::copy_n(region, 4, reader.props.work->regionOfInterest);
  // A right edge of 0 marks a whole-picture read, as in {0, 0, 0, 0}; otherwise the output is the
  // region's size, for example {3, 5, 44, 26} gives 41 by 21.
  const bool whole = region[2] == 0;
  read.picture.width = whole ? kWidth : region[2] - region[0];
  read.picture.height = whole ? kHeight : region[3] - region[1];
  read.status = reader.Read(stream, JPEG_READ_IMAGE_BUFFER, read.picture, p.readColor, p.readChannels);
  return read;
}

TEST(JpegMcuWriters, EveryConverterGivesThePerPixelBytesInEveryClassAndLevel) {
  // The second region starts at the odd column 3 and row 5, and ends one column and one row short
  // of the picture.
  const int regions[2][4] = {{0, 0, 0, 0}, {3, 5, 44, 26}};
  const KernelLevel top = ProcessorKernelLevel();
  for (const Pairing& p : kPairings) {
    SCOPED_TRACE(p.name);
    const Bytes stream = StreamOf(p);
    // Classes run from 0 up to and including kJpegClassSse2.
    for (int processorClass = 0; processorClass <= kJpegClassSse2; ++processorClass) {
      // An all-null table; its decode gives the reference bytes that every class and level must
      // match.
      const JpegMcuWriter perPixel[kJpegMcuWriterCount] = {};
      // The pairing reaches its converter, and only it.
      JpegMcuWriter recorders[kJpegMcuWriterCount];
      // make_integer_sequence<int, N> expands to 0 to N-1, one recorder for each slot.
      FillRecorders(recorders, std::make_integer_sequence<int, kJpegMcuWriterCount>());
      g_reached = 0;
      ASSERT_EQ(Decode(stream, p, processorClass, recorders, regions[0]).status, JPEG_SUCCESS);
      // Only the converter's own bit may be set: for converter 3 the mask is 0b1000, and any other
      // bit means a second entry was called.
      EXPECT_EQ(g_reached, 1u << p.converter);
      for (const auto& region : regions) {
        const Read expected = Decode(stream, p, processorClass, perPixel, region);
        ASSERT_EQ(expected.status, JPEG_SUCCESS);
        // Levels run from 0 to the processor's top level inclusive, so the portable level is
        // compared too.
        for (int level = 0; level <= static_cast<int>(top); ++level) {
          JpegMcuWriter writers[kJpegMcuWriterCount];
          jpegFillMcuWriters(writers, processorClass, static_cast<KernelLevel>(level));
          const Read got = Decode(stream, p, processorClass, writers, region);
          ASSERT_EQ(got.status, JPEG_SUCCESS);
          EXPECT_EQ(got.picture.pixels, expected.picture.pixels)
              << "class " << processorClass << " level " << KernelLevelName(static_cast<KernelLevel>(level))
              << " region left " << region[0];
        }
      }
    }
  }
}

// The bytes a pixel of what a converter writes: its pairings' read channels.
int PixelBytesOf(int converter) {
  // The first pairing that names the converter gives its output width, for example 4 for
  // kJpegWriteRgba; the value is only printed in failure messages.
  for (const Pairing& p : kPairings) {
    if (p.converter == converter) return p.readChannels;
  }
  // A converter that no pairing uses counts as a failure and gives 0.
  ADD_FAILURE() << "no pairing takes converter " << converter;
  return 0;
}

// Random planes holding every (Cb, Cr) pair over the runs, at an odd offset
// and stride; the output at an odd offset with canaries around.
void ExpectSameAsPixelForm(JpegMcuWriter form, JpegMcuWriter pixels, int pixelBytes) {
  // A fixed seed makes every run repeat the same luma and fourth-plane bytes.
  std::mt19937 random(31);
  constexpr std::ptrdiff_t kPlaneStride = 37;
  // 69 bytes leaves room for 16 pixels of 4 bytes plus 5 spare bytes, and it is odd, like the
  // 37-byte plane stride.
  constexpr std::ptrdiff_t kStride = 16 * 4 + 5;
  Bytes planes[4];
  for (Bytes& plane : planes) plane.assign(16 * kPlaneStride + 1, 0);
  // Two more bytes than 16 strides, one on each side of the output that starts at offset 1, so
  // both stray writes before and after land in compared canaries.
  Bytes got(16 * kStride + 2), expected(got.size());
  const std::uint8_t* const starts[4] = {planes[0].data() + 1, planes[1].data() + 1, planes[2].data() + 1,
                                         planes[3].data() + 1};
  // 1024 runs of 64 pairs give 65,536 (Cb, Cr) pairs, which is every pair of two bytes.
  for (int run = 0; run < 1024; ++run) {
    // Planes 0 and 3 are refilled on each run; planes 1 and 2 get new values only in the 8 by 8
    // corner below.
    for (int c : {0, 3}) {
      for (auto& v : planes[c]) v = static_cast<std::uint8_t>(random());
    }
    for (int i = 0; i < 64; ++i) {
      const int pair = run * 64 + i;
      // The pair number is split, with Cb taking the low byte and Cr the high one; run 5 at i 3 is
      // pair 323, giving Cb 67 and Cr 1.
      planes[1][1 + (i / 8) * kPlaneStride + i % 8] = static_cast<std::uint8_t>(pair & 255);
      planes[2][1 + (i / 8) * kPlaneStride + i % 8] = static_cast<std::uint8_t>(pair >> 8);
    }
    // Both buffers start with the same 0x5A canary, so any byte one form writes and the other
    // leaves, even outside the rows, makes them differ.
    std::fill(got.begin(), got.end(), 0x5A);
    std::fill(expected.begin(), expected.end(), 0x5A);
    form(starts, kPlaneStride, got.data() + 1, kStride);
    pixels(starts, kPlaneStride, expected.data() + 1, kStride);
    // ASSERT stops at the first differing run, so a fault is not reported 1024 times.
    ASSERT_EQ(got, expected) << "run " << run << ", " << pixelBytes << " bytes a pixel";
  }
}

TEST(JpegMcuWriters, VectorFormsGiveTheirClassPixelFormOverEveryChromaPair) {
  // For each class, the portable level is taken as the pixel form, and each level from 1 up to the
  // processor's top level is checked against it.
  for (int processorClass : {0, kJpegClassMmx, kJpegClassSse2}) {
    JpegMcuWriter pixels[kJpegMcuWriterCount];
    jpegFillMcuWriters(pixels, processorClass, KernelLevel::Portable);
    for (int level = 1; level <= static_cast<int>(ProcessorKernelLevel()); ++level) {
      JpegMcuWriter forms[kJpegMcuWriterCount];
      jpegFillMcuWriters(forms, processorClass, static_cast<KernelLevel>(level));
      // Every table slot is compared, whichever pairing reaches it.
      for (int kind = 0; kind < kJpegMcuWriterCount; ++kind) {
        SCOPED_TRACE("class " + std::to_string(processorClass) + " level " + std::to_string(level) + " kind " +
                     std::to_string(kind));
        ExpectSameAsPixelForm(forms[kind], pixels[kind], PixelBytesOf(kind));
      }
    }
  }
}

}  // namespace
