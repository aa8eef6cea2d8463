/*
 * Checks how the kernel level is chosen. ChooseKernelLevel reads NOVEL_KERNEL_LEVEL through the
 * lookup function it is given and accepts the four level names in any case. It caps the choice at
 * the processor's level and leaves a note when it caps or cannot read the name. KernelLevelOf
 * derives the processor's level from its feature flags.
 */
#include "common/kernel_level.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The value the lookup answers for NOVEL_KERNEL_LEVEL; any other name reads
// as unset, so a lookup of the wrong name shows as the processor's level.
const char* forcedValue = nullptr;

const char* LookUp(const char* name) { return std::string(name) == "NOVEL_KERNEL_LEVEL" ? forcedValue : nullptr; }

struct LevelCase {
  const char* forced;
  KernelLevel processor;
  KernelLevel expected;
  const char* noteSays;  // null: no note
};

TEST(KernelLevel, TheOverrideIsHonouredAndCappedByTheProcessor) {
  // An empty value counts as unset. A name above the processor's level runs the processor's level
  // instead, and an unknown name runs it too while listing the accepted names.
  const LevelCase cases[] = {
      {nullptr, KernelLevel::Avx2, KernelLevel::Avx2, nullptr},
      {"", KernelLevel::Avx512, KernelLevel::Avx512, nullptr},
      {"portable", KernelLevel::Avx512, KernelLevel::Portable, nullptr},
      {"sse2", KernelLevel::Avx2, KernelLevel::Sse2, nullptr},
      {"SSE2", KernelLevel::Avx2, KernelLevel::Sse2, nullptr},
      {"avx2", KernelLevel::Avx512, KernelLevel::Avx2, nullptr},
      {"avx512", KernelLevel::Avx512, KernelLevel::Avx512, nullptr},
      {"avx2", KernelLevel::Avx2, KernelLevel::Avx2, nullptr},
      {"avx512", KernelLevel::Avx2, KernelLevel::Avx2,
       "NOVEL_KERNEL_LEVEL=avx512: this processor runs at most avx2; running that"},
      {"sse2", KernelLevel::Portable, KernelLevel::Portable,
       "NOVEL_KERNEL_LEVEL=sse2: this processor runs at most portable; running that"},
      {"avx", KernelLevel::Avx2, KernelLevel::Avx2,
       "NOVEL_KERNEL_LEVEL=avx is not one of portable, sse2, avx2, avx512; running avx2"},
      {"fastest", KernelLevel::Sse2, KernelLevel::Sse2,
       "NOVEL_KERNEL_LEVEL=fastest is not one of portable, sse2, avx2, avx512; running sse2"},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(std::string(c.forced ? c.forced : "(unset)") + " on " + KernelLevelName(c.processor));
    forcedValue = c.forced;
    // Seeded with text so each case shows the note is replaced, and emptied when there is nothing
    // to report.
    std::string note = "left from before";
    EXPECT_EQ(ChooseKernelLevel(LookUp, c.processor, &note), c.expected);
    EXPECT_EQ(note, c.noteSays ? c.noteSays : "");
  }
}

// A set missing from the level's needs keeps the processor one level down.
TEST(KernelLevel, EachLevelNeedsEveryOneOfItsSets) {
  const ProcessorFeatures all{true, true, true, true, true, true};
  EXPECT_EQ(KernelLevelOf(all), KernelLevel::Avx512);
  struct Missing {
    const char* name;
    bool ProcessorFeatures::*set;
    KernelLevel expected;
  };
  const Missing cases[] = {
      {"avx2", &ProcessorFeatures::avx2, KernelLevel::Sse2},
      {"bmi1", &ProcessorFeatures::bmi1, KernelLevel::Sse2},
      {"bmi2", &ProcessorFeatures::bmi2, KernelLevel::Sse2},
      {"lzcnt", &ProcessorFeatures::lzcnt, KernelLevel::Sse2},
      {"avx512f", &ProcessorFeatures::avx512f, KernelLevel::Avx2},
      {"avx512bw", &ProcessorFeatures::avx512bw, KernelLevel::Avx2},
  };
  // Clearing avx2, bmi1, bmi2 or lzcnt drops to sse2, so all four are needed for avx2; clearing
  // either avx512 flag drops only to avx2.
  for (const Missing& c : cases) {
    ProcessorFeatures features = all;
    features.*c.set = false;
    EXPECT_EQ(KernelLevelOf(features), c.expected) << "without " << c.name;
  }
}

}  // namespace
