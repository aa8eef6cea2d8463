// The fast forms of the Layer II filter bank against the portable one, bit
// for bit: seeded random frames of every channel count and sblimit, values
// across the whole requantised range, and the committed fixtures end to end.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "converter/audio/layer2_decoder.h"
#include "converter/audio/layer2_synthesis.h"
#include "tests/converter/audio/layer2_test_support.h"

using reelpack::FrameSamples;
using reelpack::kLayer2FramePcmBytes;
using reelpack::SynthesisState;
using reelpack::SynthesizeFrameForm;

namespace {

// A filter-bank form under test; SetUp finds what it needs of the processor by comparing the
// function itself.
struct SynthesisForm {
  const char* name;
  SynthesizeFrameForm synthesize;
};

// Prints a parameter as its name in gtest's messages and test names.
void PrintTo(const SynthesisForm& form, std::ostream* out) { *out << form.name; }

// The SIMD forms exist only when __SSE2__ is defined; "Selected" checks whatever
// reelpack::SynthesizeFrame dispatches to.
const SynthesisForm kSynthesisForms[] = {
#if defined(__SSE2__)
    {"Sse2", reelpack::SynthesizeFrameSse2},
    {"Avx2", reelpack::SynthesizeFrameAvx2},
    {"Avx512", reelpack::SynthesizeFrameAvx512},
#endif
    {"Selected", reelpack::SynthesizeFrame},
};

// The kind of values RandomValue draws for a case.
enum class Values { FullRange, Quiet, Sparse, Extremes, PowersOfTwo, SameSign, FullScale };

// One seeded run: a label for SCOPED_TRACE, the channel count, the sblimit and the kind of values.
struct RandomCase {
  const char* what;
  int channels;
  int sblimit;
  Values values;
};

// sblimit 8 and 12 come from the low bit rates, 27 and 30 from the others.
const RandomCase kRandomCases[] = {
    {"stereo 30 full range", 2, 30, Values::FullRange},
    {"stereo 27 quiet", 2, 27, Values::Quiet},
    {"stereo 12 sparse", 2, 12, Values::Sparse},
    {"stereo 8 extremes", 2, 8, Values::Extremes},
    {"stereo 30 extremes", 2, 30, Values::Extremes},
    {"stereo 30 powers of two", 2, 30, Values::PowersOfTwo},
    {"stereo 30 one sign (clips)", 2, 30, Values::SameSign},
    {"stereo 32 full scale (clips both ways)", 2, 32, Values::FullScale},
    {"mono 30 full range", 1, 30, Values::FullRange},
    {"mono 27 extremes", 1, 27, Values::Extremes},
    {"mono 12 powers of two", 1, 12, Values::PowersOfTwo},
    {"mono 8 sparse", 1, 8, Values::Sparse},
    {"every subband full range", 2, 32, Values::FullRange},
};

// Requantised values lie in [-65534, 65536].
std::int32_t RandomValue(Values values, std::mt19937& random) {
  // The ends of the range and the values on either side of 0 and of plus and minus 32768.
  static constexpr std::array<std::int32_t, 13> kExtremes = {65536, 65535, 65534,  32769,  32768,  32767, 1,
                                                             0,     -1,    -32767, -32768, -65533, -65534};
  switch (values) {
    // Uniform over the whole requantised range, both ends included.
    case Values::FullRange: return std::uniform_int_distribution<std::int32_t>(-65534, 65536)(random);
    case Values::Quiet: return std::uniform_int_distribution<std::int32_t>(-300, 300)(random);
    case Values::Sparse:
      // One subband value in eight is drawn from the full range; the rest are zero.
      return random() % 8 == 0 ? std::uniform_int_distribution<std::int32_t>(-65534, 65536)(random) : 0;
    case Values::Extremes: return kExtremes[random() % kExtremes.size()];
    case Values::PowersOfTwo: {
      // 1 << 0 to 1 << 16, that is 1 to 65536.
      const std::int32_t power = 1 << (random() % 17);
      // Positive powers go up to 65536; negative ones stop at -32768, since -65536 would fall
      // below the range's -65534.
      return random() % 2 ? power : -std::min(power, 32768);
    }
    // All positive and large, so the summed output runs past the positive rail and clips.
    case Values::SameSign: return std::uniform_int_distribution<std::int32_t>(40000, 65536)(random);
    // Only the two ends of the range, so the output clips in both directions.
    case Values::FullScale: return random() % 2 ? 65536 : -65534;
  }
  // Reached only for a value outside the enumerators; keeps every path returning.
  return 0;
}

// Both channels and all 32 subbands are filled whatever the case's channel count.
std::unique_ptr<FrameSamples> RandomFrame(const RandomCase& c, std::mt19937& random) {
  auto frame = std::make_unique<FrameSamples>();
  for (auto& channel : frame->s) {
    for (auto& slot : channel) {
      for (int band = 0; band < 32; ++band) {
        // Subbands at and above sblimit hold values no form may read.
        slot[band] = band < c.sblimit ? RandomValue(c.values, random) : 0x7FFFFFFF;
      }
    }
  }
  return frame;
}

// Runs each test once per entry of kSynthesisForms.
class SynthesisFormTest : public ::testing::TestWithParam<SynthesisForm> {
 protected:
  void SetUp() override {
#if defined(__SSE2__)
    // Recognises a form by its function's address; the SSE2 form gets no check, since it is built
    // only where __SSE2__ is defined.
    if (GetParam().synthesize == reelpack::SynthesizeFrameAvx2 && ProcessorKernelLevel() < KernelLevel::Avx2) {
      GTEST_SKIP() << "the processor has no AVX2";
    }
    if (GetParam().synthesize == reelpack::SynthesizeFrameAvx512 && ProcessorKernelLevel() < KernelLevel::Avx512) {
      GTEST_SKIP() << "the processor has no AVX-512";
    }
#endif
  }
};

TEST_P(SynthesisFormTest, RandomFramesMatchThePortableForm) {
  for (const RandomCase& c : kRandomCases) {
    SCOPED_TRACE(c.what);
    // Seeded from the case: stereo 30 full range gives 30 * 16 + 2 + 0 = 482 and stereo 30
    // extremes 482 + 3000 = 3482, so cases draw different frames and a rerun draws the same ones.
    std::mt19937 random(c.sblimit * 16 + c.channels + static_cast<int>(c.values) * 1000);
    // Each form keeps its own state, cleared alike, so a difference in what a form leaves in its
    // state shows in a later frame's bytes.
    auto portable = std::make_unique<SynthesisState>();
    auto fast = std::make_unique<SynthesisState>();
    reelpack::ClearSynthesisState(portable.get());
    reelpack::ClearSynthesisState(fast.get());
    // Several frames, so that the ring carries values from frame to frame
    // and wraps around.
    for (int frame = 0; frame < 5; ++frame) {
      const auto samples = RandomFrame(c, random);
      std::vector<std::uint8_t> expected(kLayer2FramePcmBytes);
      // Filled with 0xCD, so a byte the fast form never writes differs from the portable output
      // unless that byte is 0xCD there too.
      std::vector<std::uint8_t> actual(kLayer2FramePcmBytes, 0xCD);
      reelpack::SynthesizeFramePortable(portable.get(), *samples, c.channels, c.sblimit, expected.data());
      // The same frame goes through both; the two states advance in step across the five frames.
      GetParam().synthesize(fast.get(), *samples, c.channels, c.sblimit, actual.data());
      // Compares every byte of the frame's PCM, both channels together.
      ASSERT_EQ(actual, expected) << "frame " << frame;
    }
  }
}

TEST_P(SynthesisFormTest, FixturesDecodeToThePortableFormsBytes) {
  // Nine committed fixtures, mono, CRC, silent, clipping and noise among them.
  for (const char* name : {"sine_stereo_44k", "sine_joint_44k", "sine_stereo_48k", "sine_joint_32k", "sine_mono_44k",
                           "sine_crc_44k", "silence_44k", "loud_44k", "pink_48k"}) {
    SCOPED_TRACE(name);
    const auto file = ReadFileBytes(layer2_test::FixturePath(std::string(name) + ".mp2"));
    // The reference is the whole file decoded with the portable forms only.
    const auto expected = layer2_test::DecodeElementaryStream(file, reelpack::kPortableLayer2Forms);
    ASSERT_FALSE(expected.empty());
    // Requantisation stays portable, so any mismatch with the reference comes from the synthesis
    // form alone.
    const reelpack::Layer2Forms forms{reelpack::RequantizeFramePortable, GetParam().synthesize};
    EXPECT_EQ(layer2_test::DecodeElementaryStream(file, forms), expected);
  }
}

// Names each instance after its form.
INSTANTIATE_TEST_SUITE_P(Forms, SynthesisFormTest, ::testing::ValuesIn(kSynthesisForms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
