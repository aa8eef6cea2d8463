// Every processor class writes the same JPEG bytes whatever kernel level
// runs it: the portable, SSE2, AVX2 and AVX-512 forms of a class's kernels
// give one file. The level is decided once per process, so each level's
// files come from a run of this program under NOVEL_KERNEL_LEVEL.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/kernel_level.h"
#include "tests/jpeglib/jpeg_test_support.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/shell_command.h"

namespace {

// Processor classes 0 to 6 are each written and compared.
constexpr int kClasses = 7;

struct Case {
  const char* name;
  int channels;
  int imageColor;
  int imageSampling;
  int jpegColor;
  int jpegChannels;
  int jpegSampling;
  bool noise;  // every pixel random: dense blocks, long codes, stuffed bytes
  int restartInterval;
  std::size_t bufferSize;  // 0: generous
};

// The runs_out case caps the output buffer at 9000 bytes; 0 means a generous buffer. Written
// records the status, so every level must also agree on how the write ends.
const Case kCases[] = {
    {"bgr_420", 3, JPEG_COLOR_BGR, 0, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, false, 0, 0},
    {"bgr_420_noise", 3, JPEG_COLOR_BGR, 0, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, true, 0, 0},
    {"bgr_420_noise_restart", 3, JPEG_COLOR_BGR, 0, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, true, 3, 0},
    {"bgr_420_noise_runs_out", 3, JPEG_COLOR_BGR, 0, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, true, 0, 9000},
    {"rgb_422", 3, JPEG_COLOR_RGB, 0, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_422, false, 0, 0},
    {"rgb_444_noise", 3, JPEG_COLOR_RGB, 0, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_444, true, 0, 0},
    {"rgba_4204", 4, JPEG_COLOR_RGBA, 0, JPEG_COLOR_YCBCRA, 4, JPEG_SAMPLING_4204, true, 0, 0},
    {"packed_422", 2, JPEG_COLOR_YCBCR, JPEG_IMAGE_PACKED_422, JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_422, true, 0, 0},
    {"grey", 1, JPEG_COLOR_GRAY, 0, JPEG_COLOR_GRAY, 1, JPEG_SAMPLING_444, false, 0, 0},
};

TestPicture PictureFor(const Case& c) {
  // 83x61 is not a multiple of any MCU size, so the edge paths run.
  TestPicture picture = MakePicture(83, 61, c.channels, 5, 1);
  if (c.noise) {
    // The fixed seed gives every process the same noise, so all levels encode identical input.
    std::mt19937 random(9);
    for (std::uint8_t& byte : picture.pixels) byte = static_cast<std::uint8_t>(random());
  }
  return picture;
}

// The status and the bytes of a write, as one file's content.
std::string Written(const Case& c, int processorClass) {
  const TestPicture picture = PictureFor(c);
  EncodeRequest request;
  request.picture = &picture;
  request.imageColor = c.imageColor;
  request.imageSampling = c.imageSampling;
  request.jpegColor = c.jpegColor;
  request.jpegChannels = c.jpegChannels;
  request.jpegSampling = c.jpegSampling;
  request.restartInterval = c.restartInterval;
  request.bufferSize = c.bufferSize;
  request.processorClass = processorClass;
  const EncodeResult result = Encode(request);
  // The status goes on the first line, so a level whose write fails differently produces a
  // different file.
  return std::to_string(result.status) + "\n" + std::string(result.bytes.begin(), result.bytes.end());
}

std::string FileName(const Case& c, int processorClass) {
  return std::string(c.name) + "_class" + std::to_string(processorClass);
}

// Run by the test below, once per level, into NOVEL_TEST_LEVEL_FOLDER.
TEST(JpegKernelLevels, DISABLED_WriteEveryClass) {
  // The folder comes from the parent run; without it the test fails.
  const char* folder = std::getenv("NOVEL_TEST_LEVEL_FOLDER");
  ASSERT_NE(folder, nullptr);
  for (const Case& c : kCases) {
    for (int processorClass = 0; processorClass < kClasses; ++processorClass) {
      const std::string path = std::string(folder) + "/" + FileName(c, processorClass);
      FILE* file = std::fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr) << path;
      const std::string bytes = Written(c, processorClass);
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
  }
}

TEST(JpegKernelLevels, EveryClassWritesTheSameBytesAtEveryLevel) {
  char self[4096] = {};
  // Finds this test binary through /proc so it can rerun itself. The zeroed buffer and the size -
  // 1 cap keep the path NUL-terminated.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  ScopedTempDir scratch{"jpeglib_levels_"};
  std::vector<KernelLevel> levels;
  // Every level from 0 up to the highest the processor supports.
  for (int level = 0; level <= static_cast<int>(ProcessorKernelLevel()); ++level) {
    levels.push_back(static_cast<KernelLevel>(level));
  }
  for (const KernelLevel level : levels) {
    const std::string folder = scratch.HostPath(KernelLevelName(level));
    std::string output;
    const std::string command = "mkdir -p '" + folder + "' && NOVEL_KERNEL_LEVEL=" + KernelLevelName(level) +
                                " NOVEL_TEST_LEVEL_FOLDER='" + folder + "' '" + self +
                                "' --gtest_also_run_disabled_tests --gtest_filter=JpegKernelLevels.DISABLED_*";
    ASSERT_EQ(RunShell(command, output), 0) << output;
  }
  for (const Case& c : kCases) {
    for (int processorClass = 0; processorClass < kClasses; ++processorClass) {
      const std::string name = FileName(c, processorClass);
      // The portable run's file is the reference. A missing file reads as empty and fails.
      const std::string portable = scratch.ReadFile(std::string("portable/") + name).value_or("");
      ASSERT_FALSE(portable.empty()) << name;
      for (const KernelLevel level : levels) {
        // Every level's file must match the portable bytes exactly, status line included.
        EXPECT_TRUE(scratch.ReadFile(std::string(KernelLevelName(level)) + "/" + name).value_or("") == portable)
            << name << " at " << KernelLevelName(level);
      }
    }
  }
}

}  // namespace
