// The SSE2 and AVX2 kernel sets give the portable kernels' bytes on random
// and extreme inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "converter/mpeg/mpeg_video_kernels.h"

namespace reelpack {
namespace {

// Names a kernel set for test output and holds its getter. A getter that returns null means the
// set is unavailable on this machine.
struct KernelSet {
  const char* name;
  const MPEG_VIDEO_KERNELS* (*kernels)();
};
void PrintTo(const KernelSet& set, std::ostream* out) { *out << set.name; }

class FastKernels : public ::testing::TestWithParam<KernelSet> {
 protected:
  void SetUp() override {
    if (GetParam().kernels() == nullptr) GTEST_SKIP() << "no " << GetParam().name << " here";
    // Skipping before the copy keeps a null set from being dereferenced.
    fast = *GetParam().kernels();
  }
  const MPEG_VIDEO_KERNELS& portable = portableVideoKernels();
  MPEG_VIDEO_KERNELS fast{};
  // A fixed seed makes every run draw the same inputs, so a reported round number reproduces.
  std::mt19937 random{3};
  std::vector<std::uint8_t> bytes(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(random());
    return v;
  }
};

TEST_P(FastKernels, InverseDct) {
  for (int round = 0; round < 20000; ++round) {
    // Both copies start identical, and the arrays are 16-byte aligned, so only aligned blocks are
    // exercised.
    alignas(16) std::int16_t a[64], b[64];
    // Four input shapes rotate: kind 0 spans the full dequantiser range, and kind 3 keeps to
    // -300..300.
    const int kind = round % 4;
    for (int i = 0; i < 64; ++i) {
      int v = static_cast<int>(random() % 4096) - 2048;  // the dequantiser's range
      if (kind == 1) v = (random() % 8 == 0) ? v : 0;    // sparse, as coded blocks are
      if (kind == 2) v = (random() & 1) ? 2047 : -2048;  // extremes that saturate
      if (kind == 3) v = static_cast<int>(random() % 601) - 300;
      a[i] = b[i] = static_cast<std::int16_t>(v);
    }
    portable.inverseDct(a);
    fast.inverseDct(b);
    ASSERT_TRUE(std::equal(a, a + 64, b)) << "round " << round;
  }
}

TEST_P(FastKernels, PredictionAndPlacement) {
  const int stride = 40;
  // Covers all 16 prediction kernels, with the row count alternating between 8 and 16.
  for (int k = 0; k < 16; ++k) {
    for (int round = 0; round < 50; ++round) {
      const std::vector<std::uint8_t> source = bytes(stride * 20);
      std::vector<std::uint8_t> a = bytes(stride * 17), b = a;
      const int rows = round % 2 ? 16 : 8;
      // The +3 and +5 offsets move source and destination off the vectors' starts. Whole buffers
      // are compared, so a stray write outside the block by either version shows as a mismatch.
      portable.prediction->predict[k](source.data() + 3, a.data() + 5, stride, stride, rows);
      fast.prediction->predict[k](source.data() + 3, b.data() + 5, stride, stride, rows);
      ASSERT_EQ(a, b) << "kernel " << k;
    }
  }
  for (int round = 0; round < 500; ++round) {
    std::int16_t block[64];
    // Coefficients span the full int16 range shifted right by 0 to 7 bits, so rounds run from
    // ±32768 down to ±256.
    for (auto& v : block) v = static_cast<std::int16_t>((static_cast<int>(random() % 65536) - 32768) >> (round % 8));
    std::vector<std::uint8_t> a = bytes(stride * 8), b = a, c = a, d = a;
    portable.prediction->addBlock(block, a.data() + 1, stride);
    fast.prediction->addBlock(block, b.data() + 1, stride);
    portable.prediction->storeBlock(block, c.data() + 1, stride);
    fast.prediction->storeBlock(block, d.data() + 1, stride);
    ASSERT_EQ(a, b);
    ASSERT_EQ(c, d);
  }
}

TEST_P(FastKernels, UpsamplingAndConversion) {
  for (const auto& [width, height, codedWidth] :
       {std::tuple{16, 16, 16}, {50, 30, 64}, {97, 65, 112}, {640, 48, 640}, {8, 16, 16}, {200, 16, 208}}) {
    // Coded height rounds up to whole 16-row macroblocks: 30 becomes 32 and 65 becomes 80.
    const int codedHeight = (height + 15) / 16 * 16;
    const std::size_t plane = static_cast<std::size_t>(codedWidth) * codedHeight;
    // Holds three coded planes plus 16 spare bytes; other is an identical copy for the fast
    // kernels.
    std::vector<std::uint8_t> planes = bytes(plane * 3 + 16), other = planes;
    // Only planes 1 and 2, the chroma planes, are upsampled, each in place.
    for (int p = 1; p < 3; ++p) {
      portable.upsampleChroma(planes.data() + p * plane, codedWidth, codedHeight);
      fast.upsampleChroma(other.data() + p * plane, codedWidth, codedHeight);
    }
    ASSERT_EQ(planes, other) << width;
    MPEG_COLOUR_PARAMS params;
    colourParamsForPicture(width, height, codedWidth, params);
    // Each row holds three bytes per pixel plus 5 bytes of padding, prefilled with 0x77. The final
    // loop checks that the fast conversion left the padding alone.
    params.outStride = 3 * width + 5;
    std::vector<std::uint8_t> a(static_cast<std::size_t>(params.outStride) * height, 0x77), b = a;
    // Both conversions read the portable upsampled planes, which the previous assertion proved
    // equal to the fast ones.
    portable.convert(planes.data(), planes.data() + plane, planes.data() + 2 * plane, a.data(), params);
    fast.convert(planes.data(), planes.data() + plane, planes.data() + 2 * plane, b.data(), params);
    ASSERT_EQ(a, b) << width;
    for (int r = 0; r < height; ++r)
      for (int x = 3 * width; x < params.outStride; ++x) ASSERT_EQ(b[r * params.outStride + x], 0x77);
  }
}

// The lambda names each instance after its set, as in Sets/FastKernels.InverseDct/SSE2.
INSTANTIATE_TEST_SUITE_P(Sets, FastKernels,
                         ::testing::Values(KernelSet{"SSE2", sse2VideoKernels}, KernelSet{"AVX2", avx2VideoKernels}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reelpack
