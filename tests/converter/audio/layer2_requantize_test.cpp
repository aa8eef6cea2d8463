// The fast forms of the Layer II requantisation against the portable one:
// every value of every class under every scale factor, and random frames of
// mixed allocations.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "converter/audio/layer2_requantize.h"
#include "converter/audio/layer2_tables.h"

using reelpack::FrameAllocation;
using reelpack::FrameSamples;
using reelpack::RequantizeFrameForm;
namespace layer2 = reelpack::layer2;

namespace {

// A form under test with the lowest processor level it needs; SetUp skips it on a processor below
// that level, so the "Selected" entry, which needs only Portable, runs everywhere.
struct RequantizeForm {
  const char* name;
  RequantizeFrameForm requantize;
  KernelLevel needs;
};

// Lets gtest print a parameter by its name in failure messages and test names instead of as raw
// bytes.
void PrintTo(const RequantizeForm& form, std::ostream* out) { *out << form.name; }

// The AVX2 and AVX-512 forms are compiled in only when __SSE2__ is defined;
// reelpack::RequantizeFrame is listed as well, so whatever form it picks is also checked against
// the portable one.
const RequantizeForm kRequantizeForms[] = {
#if defined(__SSE2__)
    {"Avx2", reelpack::RequantizeFrameAvx2, KernelLevel::Avx2},
    {"Avx512", reelpack::RequantizeFrameAvx512, KernelLevel::Avx512},
#endif
    {"Selected", reelpack::RequantizeFrame, KernelLevel::Portable},
};

// The largest value a class's codes give: all ones when ungrouped, the
// last of three values of the all-ones grouped code otherwise.
std::uint32_t LargestValue(const layer2::QuantClass& q) {
  // The all-ones code of the class's width, e.g. 15 for 4 bits.
  const std::uint32_t ones = (1u << q.bits) - 1;
  // A grouped code packs three values as base-steps digits, so ones / (steps * steps) is its top
  // digit; e.g. 3 steps in 5 bits gives 31 / 9 = 3, and max(2, 3) makes the test reach 3, one past
  // steps - 1.
  return q.grouped ? std::max<std::uint32_t>(q.steps - 1, ones / (q.steps * q.steps)) : ones;
}

// Runs each test once per entry of kRequantizeForms.
class RequantizeFormTest : public ::testing::TestWithParam<RequantizeForm> {
 protected:
  void SetUp() override {
    // Compares levels by their order in KernelLevel, so a processor with AVX-512 also runs the
    // AVX2 form.
    if (ProcessorKernelLevel() < GetParam().needs) {
      GTEST_SKIP() << "the processor has no " << KernelLevelName(GetParam().needs);
    }
  }

  // Both forms over copies of `frame`.
  void ExpectSameValues(const FrameSamples& frame, const FrameAllocation& alloc, int channels, int sblimit) {
    // Each form rewrites its frame in place, so each gets its own copy of the same input.
    auto expected = std::make_unique<FrameSamples>(frame);
    auto actual = std::make_unique<FrameSamples>(frame);
    reelpack::RequantizeFramePortable(expected.get(), alloc, channels, sblimit);
    GetParam().requantize(actual.get(), alloc, channels, sblimit);
    for (int ch = 0; ch < channels; ++ch) {
      for (int slot = 0; slot < reelpack::kSlotsPerFrame; ++slot) {
        for (int band = 0; band < sblimit; ++band) {
          // The message quotes the input value from the untouched frame, since both copies hold
          // results by now.
          ASSERT_EQ(actual->s[ch][slot][band], expected->s[ch][slot][band])
              << "channel " << ch << " slot " << slot << " band " << band << " class "
              << int{alloc.quantClass[ch][band]} << " value " << frame.s[ch][slot][band];
        }
      }
    }
  }
};

TEST_P(RequantizeFormTest, EveryValueOfEveryClassUnderEveryScaleFactor) {
  auto frame = std::make_unique<FrameSamples>();
  // Class 0 is the uncoded subband, covered by the last test; 1 to 17 are every coded class.
  for (int quantClass = 1; quantClass <= 17; ++quantClass) {
    const std::uint32_t largest = LargestValue(layer2::kQuantClasses[quantClass]);
    for (int scaleIndex = 0; scaleIndex < 64; ++scaleIndex) {
      SCOPED_TRACE("class " + std::to_string(quantClass) + " scale factor " + std::to_string(scaleIndex));
      FrameAllocation alloc{};
      // Each entry of these arrays is one byte, so memset puts the class, and below the scale
      // index, in every subband of both channels.
      std::memset(alloc.quantClass, quantClass, sizeof(alloc.quantClass));
      std::memset(alloc.scaleIndex, scaleIndex, sizeof(alloc.scaleIndex));
      // 2 x 36 x 32 values per frame, consecutive, until every value is met.
      for (std::uint32_t first = 0; first <= largest; first += 2 * 36 * 32) {
        // 2 x 36 x 32 = 2304 values per frame: a class whose largest value is 65534 takes 29
        // frames per scale factor.
        std::uint32_t v = first;
        for (auto& channel : frame->s) {
          for (auto& slot : channel) {
            // Values past largest are clamped to it, so the last frame repeats the largest value
            // rather than going beyond what the class's codes give.
            for (std::int32_t& value : slot) value = static_cast<std::int32_t>(std::min(v++, largest));
          }
        }
        ExpectSameValues(*frame, alloc, 2, 32);
        // Stops at the first mismatch instead of running every remaining class and scale factor
        // after an ASSERT has failed.
        if (HasFatalFailure()) return;
      }
    }
  }
}

struct MixedCase {
  int channels;
  int sblimit;
};

TEST_P(RequantizeFormTest, MixedAllocationsMatchThePortableForm) {
  // A fixed seed, so every run draws the same allocations and values.
  std::mt19937 random(11);
  auto frame = std::make_unique<FrameSamples>();
  // Both channel counts at sblimit 30, 27, 12 and 8.
  for (const MixedCase c :
       {MixedCase{2, 30}, MixedCase{2, 27}, MixedCase{2, 12}, MixedCase{2, 8}, MixedCase{1, 30}, MixedCase{1, 8}}) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, sblimit " + std::to_string(c.sblimit));
    for (int round = 0; round < 20; ++round) {
      FrameAllocation alloc{};
      for (int ch = 0; ch < c.channels; ++ch) {
        for (int band = 0; band < c.sblimit; ++band) {
          // A third of the subbands without bits.
          alloc.quantClass[ch][band] = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : 1 + random() % 17);
          // Each scale index of the subband is drawn on its own, so one subband can mix scale
          // factors across the frame.
          for (auto& index : alloc.scaleIndex[ch][band]) index = static_cast<std::uint8_t>(random() % 64);
        }
      }
      for (int ch = 0; ch < c.channels; ++ch) {
        for (auto& slot : frame->s[ch]) {
          for (int band = 0; band < 32; ++band) {
            const std::uint32_t largest = LargestValue(layer2::kQuantClasses[alloc.quantClass[ch][band]]);
            // random() % (largest + 1) keeps each value within its class's codes, 0 to largest
            // inclusive.
            slot[band] = static_cast<std::int32_t>(random() % (largest + 1));
          }
        }
      }
      // Only the first c.channels channels and c.sblimit subbands are compared; the rest of the
      // frame is left as drawn.
      ExpectSameValues(*frame, alloc, c.channels, c.sblimit);
      if (HasFatalFailure()) return;
    }
  }
}

// Only a coded subband's scale factor indexes come from the bit stream; an
// uncoded one's may hold anything and must not be looked up.
TEST_P(RequantizeFormTest, UncodedSubbandsIgnoreTheirScaleFactorIndexes) {
  auto frame = std::make_unique<FrameSamples>();
  FrameAllocation alloc{};
  // 0xFF is outside the 64 scale factors, so every subband left at it has no valid scale factor to
  // look up.
  std::memset(alloc.scaleIndex, 0xFF, sizeof(alloc.scaleIndex));
  for (int ch = 0; ch < 2; ++ch) {
    // Every third subband, 0, 3, ..., 30, is coded; the others keep class 0 from alloc{}.
    for (int band = 0; band < 32; band += 3) {
      // Cycles through the classes: band 0 gets 1, band 3 gets 4, band 18 gets 2 and band 30 gets
      // 14.
      alloc.quantClass[ch][band] = static_cast<std::uint8_t>(1 + band % 17);
      for (auto& index : alloc.scaleIndex[ch][band]) index = static_cast<std::uint8_t>(band);
    }
  }
  for (auto& channel : frame->s) {
    for (auto& slot : channel) {
      // Coded subbands hold 1, within every class's range; uncoded ones hold a large nonzero
      // value.
      for (int band = 0; band < 32; ++band) slot[band] = band % 3 == 0 ? 1 : 0x7FFF;
    }
  }
  // sblimit 30 leaves band 30, coded above, out of the comparison.
  ExpectSameValues(*frame, alloc, 2, 30);
}

// Names each instance after its form, e.g.
// Forms/RequantizeFormTest.MixedAllocationsMatchThePortableForm/Avx2.
INSTANTIATE_TEST_SUITE_P(Forms, RequantizeFormTest, ::testing::ValuesIn(kRequantizeForms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
