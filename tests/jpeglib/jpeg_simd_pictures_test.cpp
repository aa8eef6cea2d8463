// Whole pictures through every processor class, forced by the registry
// override: every layout the SIMD kernels serve decodes cleanly with an
// independent decoder, keeps the plain class's quality, and the classes
// that share arithmetic write identical bytes (0 to 2, and 3 to 6); and every
// class writes the same bytes at every kernel level (each level's forms of
// its kernels give one file).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "common/kernel_level.h"
#include "tests/jpeglib/jpeg_test_support.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/shell_command.h"

namespace {

// Each entry ties an ffmpeg pixel format and its bytes per pixel to the colour and sampling that
// RequestFor copies into the request; `channels` must be that format's bytes per pixel, because
// the crop steps through the raw frame in rows of 642 × channels bytes.
struct SimdLayout {
  const char* name;
  const char* ffmpegFormat;  // pixel format of the natural-looking frame
  int channels;              // bytes a pixel
  int imageColor;
  int imageSampling;
  int jpegColor;
  int jpegChannels;
  int jpegSampling;
  bool comparableToSource;  // the decoder's RGB/grey output can be set against the source
};

// Every layout except packed_422 passes 0 as image sampling; packed_422 stores two bytes a pixel
// and is coded as three-component 4:2:2.
const SimdLayout kSimdLayouts[] = {
    {"bgr_420", "bgr24", 3, JPEG_COLOR_BGR, 0, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, true},
    {"bgr_422", "bgr24", 3, JPEG_COLOR_BGR, 0, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_422, true},
    {"bgr_444", "bgr24", 3, JPEG_COLOR_BGR, 0, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_444, true},
    {"rgb_420", "rgb24", 3, JPEG_COLOR_RGB, 0, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, true},
    {"rgb_422", "rgb24", 3, JPEG_COLOR_RGB, 0, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_422, true},
    {"rgb_444", "rgb24", 3, JPEG_COLOR_RGB, 0, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_444, true},
    {"rgba_4204", "rgba", 4, JPEG_COLOR_RGBA, 0, JPEG_COLOR_YCBCRA, 4, JPEG_SAMPLING_4204, false},
    {"rgba_4224", "rgba", 4, JPEG_COLOR_RGBA, 0, JPEG_COLOR_YCBCRA, 4, JPEG_SAMPLING_4224, false},
    {"rgba_444", "rgba", 4, JPEG_COLOR_RGBA, 0, JPEG_COLOR_YCBCRA, 4, JPEG_SAMPLING_444, false},
    {"packed_422", "yuyv422", 2, JPEG_COLOR_YCBCR, JPEG_IMAGE_PACKED_422, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_422,
     false},
    {"grey", "gray", 1, JPEG_COLOR_GRAY, 0, JPEG_COLOR_GRAY, 1, JPEG_SAMPLING_444, true},
};

// Sizes from one pixel, through 17 × 9 (one past 16 and 8), to 640 × 480 and the odd 641 × 479;
// the room suite uses only the first two.
const PictureSize kSimdSizes[] = {{1, 1}, {17, 9}, {640, 480}, {641, 479}};

// One frame of ffmpeg's test source in `format`, large enough to crop every
// size from (test data only).
const std::vector<std::uint8_t>& SourceFrame(const std::string& format) {
  // Cache keyed by format, so ffmpeg runs once per format per process; a format whose command
  // produced no bytes is cached empty as well.
  static std::map<std::string, std::vector<std::uint8_t>> frames;
  auto found = frames.find(format);
  if (found != frames.end()) return found->second;
  // A 642 × 480 frame covers the largest crop, 641 × 479; stderr is discarded, so only the raw
  // frame reaches the pipe.
  const std::string command =
      "ffmpeg -v error -f lavfi -i testsrc2=size=642x480:rate=1 -frames:v 1 -f rawvideo "
      "-pix_fmt " +
      format + " - 2>/dev/null";
  std::vector<std::uint8_t> bytes;
  // Reads stdout in 64 KiB chunks until fread returns 0; the exit status from pclose is not
  // checked.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
      bytes.insert(bytes.end(), chunk, chunk + n);
    pclose(pipe);
  }
  // The returned reference stays valid after later insertions, because std::map does not move its
  // elements.
  return frames[format] = std::move(bytes);
}

// The top-left width x height of the frame, rows padded by 3 bytes.
TestPicture CroppedSourceFrame(const SimdLayout& layout, const PictureSize& size) {
  const std::vector<std::uint8_t>& frame = SourceFrame(layout.ffmpegFormat);
  TestPicture picture;
  picture.width = size.width;
  picture.height = size.height;
  picture.channels = layout.channels;
  picture.padding = 3;
  // Zero fill leaves the 3 padding bytes of each row at 0, since only width × channels bytes are
  // copied into each row.
  picture.pixels.assign(static_cast<std::size_t>(picture.stride()) * size.height, 0);
  // The raw frame has no row padding; for bgr24, row y starts at y × 1926.
  const std::size_t frameStride = 642u * layout.channels;
  for (int y = 0; y < size.height; ++y) {
    std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(y * frameStride), size.width * layout.channels,
                picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.stride());
  }
  return picture;
}

// The request keeps a pointer to `picture`, so the picture must outlive every encode made from it;
// restart interval, buffer size and class are not set here.
EncodeRequest RequestFor(const SimdLayout& layout, const TestPicture& picture) {
  EncodeRequest request;
  request.picture = &picture;
  request.imageColor = layout.imageColor;
  request.imageSampling = layout.imageSampling;
  request.jpegColor = layout.jpegColor;
  request.jpegChannels = layout.jpegChannels;
  request.jpegSampling = layout.jpegSampling;
  return request;
}

// Points the codec's registry file at a scratch file for each test; EncodeAsClass rewrites that
// file before every encode, so the USECPU value in effect is the one for the class just asked for.
class SimdPictures : public ::testing::TestWithParam<std::tuple<SimdLayout, PictureSize>> {
 protected:
  ScopedTempDir scratch{"jpeglib_classes_"};
  // The variable is removed in TearDown so that later tests do not read this fixture's file.
  void SetUp() override { setenv("NOVEL_REGISTRY_FILE", scratch.HostPath("registry.reg").c_str(), 1); }
  void TearDown() override { unsetenv("NOVEL_REGISTRY_FILE"); }

  EncodeResult EncodeAsClass(int processorClass, const EncodeRequest& request) {
    // The single digit after seven zeros makes the eight-digit dword; classes 0 to 6 are the only
    // ones used.
    scratch.WriteFile("registry.reg", "[HKEY_LOCAL_MACHINE\\Software\\Reelpack\\JpegCodec]\n\"USECPU\"=dword:0000000" +
                                          std::to_string(processorClass) + "\n");
    return Encode(request);
  }
};

TEST_P(SimdPictures, EveryClassDecodesCleanlyWithTheSameQuality) {
  const auto& [layout, size] = GetParam();
  const TestPicture picture = CroppedSourceFrame(layout, size);
  ASSERT_FALSE(picture.pixels.empty());
  EncodeRequest request = RequestFor(layout, picture);

  std::vector<std::uint8_t> streams[7];
  // All seven classes must succeed before any comparison; their streams are kept by class number.
  for (int processorClass = 0; processorClass <= 6; ++processorClass) {
    const EncodeResult result = EncodeAsClass(processorClass, request);
    ASSERT_EQ(result.status, JPEG_SUCCESS) << "class " << processorClass;
    streams[processorClass] = result.bytes;
  }
  // Classes 1 and 2 must reproduce class 0's bytes, and 4 to 6 must reproduce class 3's, so only
  // streams 0 and 3 need decoding.
  for (int processorClass : {1, 2}) EXPECT_EQ(streams[processorClass], streams[0]) << "class " << processorClass;
  for (int processorClass : {4, 5, 6}) EXPECT_EQ(streams[processorClass], streams[3]) << "class " << processorClass;

  const Decoded plain = DecodeWithReference(streams[0]);
  const Decoded simd = DecodeWithReference(streams[3]);
  ASSERT_TRUE(plain.ok) << plain.messages;
  ASSERT_TRUE(simd.ok) << simd.messages;
  // The SIMD stream must decode without any message, while the plain stream only has to decode.
  EXPECT_EQ(simd.messages, "");
  EXPECT_EQ(simd.width, size.width);
  EXPECT_EQ(simd.height, size.height);
  if (!layout.comparableToSource) {
    // Four-channel and packed sources: the decoders' outputs stay close.
    EXPECT_GE(Psnr(simd.samples, plain.samples), 40.0);
    return;
  }
  // Each decode is measured against the source converted to the decoder's samples; the SIMD PSNR
  // must lie within 0.1 dB of the plain one, and both values go into the test report.
  const std::vector<std::uint8_t> source = RgbSamples(picture, layout.imageColor);
  const double plainPsnr = Psnr(plain.samples, source), simdPsnr = Psnr(simd.samples, source);
  RecordProperty("psnr_plain", std::to_string(plainPsnr));
  RecordProperty("psnr_simd", std::to_string(simdPsnr));
  EXPECT_NEAR(simdPsnr, plainPsnr, 0.1) << "plain " << plainPsnr << " dB, SIMD " << simdPsnr << " dB";
}

// The output-room rule on small pictures (every class fails at the same size).
class SimdPictureRoom : public SimdPictures {};

TEST_P(SimdPictureRoom, EveryClassNeedsTheSameOutputRoom) {
  const auto& [layout, size] = GetParam();
  const TestPicture picture = CroppedSourceFrame(layout, size);
  EncodeRequest request = RequestFor(layout, picture);
  // For each class, one encode gives the stream length; a buffer one byte longer must succeed and
  // a buffer of exactly that length must fail.
  for (int processorClass : {0, 3, 5, 6}) {
    const std::size_t length = EncodeAsClass(processorClass, request).bytes.size();
    // The stream must leave the last byte of the buffer free.
    request.bufferSize = length + 1;
    EXPECT_EQ(EncodeAsClass(processorClass, request).status, JPEG_SUCCESS) << "class " << processorClass;
    request.bufferSize = length;
    EXPECT_EQ(EncodeAsClass(processorClass, request).status, JPEG_OUTPUT_TOO_SMALL) << "class " << processorClass;
    // Reset so that the next class measures its length without this class's limit.
    request.bufferSize = 0;
  }
}

// Every layout at 83 x 61, as cropped and as random bytes (dense blocks, long
// codes, stuffed bytes), plainly, with restart markers and into a buffer that
// runs out: each class's status and bytes, one file each in `folder`.
void WriteEveryClass(const std::string& folder) {
  // `noise` overwrites every pixel byte, padding included; a bufferSize of 9000 is meant to run
  // out, and 0 is used in the other variants.
  struct Variant {
    const char* name;
    bool noise;
    int restartInterval;
    std::size_t bufferSize;
  };
  const Variant variants[] = {
      {"plain", false, 0, 0}, {"noise", true, 0, 0}, {"noise_restart", true, 3, 0}, {"noise_runs_out", true, 0, 9000}};
  // A fixed seed and a fixed order of draws give every child process the same noise, which the
  // cross-level comparison needs; each byte keeps the low 8 bits of a draw.
  std::mt19937 random(9);
  for (const SimdLayout& layout : kSimdLayouts) {
    for (const Variant& variant : variants) {
      TestPicture picture = CroppedSourceFrame(layout, {83, 61});
      if (variant.noise) {
        for (std::uint8_t& byte : picture.pixels) byte = static_cast<std::uint8_t>(random());
      }
      EncodeRequest request = RequestFor(layout, picture);
      request.restartInterval = variant.restartInterval;
      request.bufferSize = variant.bufferSize;
      // Here the class is set on the request rather than through the registry file.
      for (int processorClass = 0; processorClass <= 6; ++processorClass) {
        request.processorClass = processorClass;
        const EncodeResult result = Encode(request);
        // Writes one file per layout, variant and class: the status as text on its own line, then
        // the stream bytes.
        std::ofstream file(folder + "/" + layout.name + "_" + variant.name + "_class" + std::to_string(processorClass),
                           std::ios::binary);
        file << result.status << "\n";
        file.write(reinterpret_cast<const char*>(result.bytes.data()),
                   static_cast<std::streamsize>(result.bytes.size()));
      }
    }
  }
}

// Run by the test below, once per kernel level.
TEST(SimdPictureLevels, DISABLED_WriteEveryClass) {
  // Disabled so it runs only when the test below calls it with the filter and a folder.
  const char* folder = std::getenv("NOVEL_TEST_LEVEL_FOLDER");
  ASSERT_NE(folder, nullptr);
  WriteEveryClass(folder);
}

// Re-runs this executable once for each level from 0 up to the processor's level, with that
// level's name in NOVEL_KERNEL_LEVEL and its own folder; each child writes every class's files.
TEST(SimdPictureLevels, EveryClassWritesTheSameBytesAtEveryLevel) {
  char self[4096] = {};
  // The buffer is zeroed and readlink is allowed at most size − 1 bytes, so the path stays
  // NUL-terminated.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  ScopedTempDir scratch{"jpeglib_levels_"};
  std::vector<std::string> levels;
  for (int level = 0; level <= static_cast<int>(ProcessorKernelLevel()); ++level) {
    levels.push_back(KernelLevelName(static_cast<KernelLevel>(level)));
    const std::string folder = scratch.HostPath(levels.back());
    std::string output;
    ASSERT_EQ(RunShell("mkdir -p '" + folder + "' && NOVEL_KERNEL_LEVEL=" + levels.back() +
                           " NOVEL_TEST_LEVEL_FOLDER='" + folder + "' '" + self +
                           "' --gtest_also_run_disabled_tests --gtest_filter=SimdPictureLevels.DISABLED_*",
                       output),
              0)
        << output;
  }
  // The portable folder's files are the reference; every level's file of the same name must match
  // byte for byte, and a file that is missing reads as empty.
  const std::filesystem::path portable = scratch.HostPath("portable");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(portable)) {
    const std::string name = entry.path().filename().string();
    const std::string expected = scratch.ReadFile("portable/" + name).value_or("");
    ++files;
    for (const std::string& level : levels) {
      EXPECT_TRUE(scratch.ReadFile(level + "/" + name).value_or("") == expected) << name << " at " << level;
    }
  }
  // Guards against a short or empty reference folder: 11 layouts × 4 variants × 7 classes = 308
  // files.
  EXPECT_EQ(files, static_cast<int>(std::size(kSimdLayouts)) * 4 * 7);
}

// gtest uses this to print a SimdLayout parameter as its name.
void PrintTo(const SimdLayout& layout, std::ostream* out) { *out << layout.name; }

// Gives names such as "bgr_420_17x9".
std::string SimdCaseName(const ::testing::TestParamInfo<std::tuple<SimdLayout, PictureSize>>& info) {
  const auto& [layout, size] = info.param;
  return std::string(layout.name) + "_" + std::to_string(size.width) + "x" + std::to_string(size.height);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SimdPictures,
                         ::testing::Combine(::testing::ValuesIn(kSimdLayouts), ::testing::ValuesIn(kSimdSizes)),
                         SimdCaseName);
// The room suite runs only the two smallest sizes, giving 22 cases against the full suite's 44.
INSTANTIATE_TEST_SUITE_P(Layouts, SimdPictureRoom,
                         ::testing::Combine(::testing::ValuesIn(kSimdLayouts),
                                            ::testing::Values(kSimdSizes[0], kSimdSizes[1])),
                         SimdCaseName);

}  // namespace
