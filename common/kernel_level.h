// The processor forms of the hot kernels. Each kernel family has a portable
// form, which defines its results, and some have SSE2, AVX2 or AVX-512 forms
// that give the same bits; one level, decided once per process, says which
// forms run. A family without a form at the level runs its next lower one.
// The tests that compare each form with the portable one run every form the
// processor has, whatever the level.
#pragma once

#include <string>

enum class KernelLevel { Portable, Sse2, Avx2, Avx512 };

// What a processor reports of the instruction sets the wider forms use.
struct ProcessorFeatures {
  bool avx2, bmi1, bmi2, lzcnt, avx512f, avx512bw;
};

// The highest level those sets reach: the AVX2 forms also count bits and
// walk masks by the bit-manipulation sets (BMI1, BMI2, LZCNT), and the
// 512-bit forms use 16-bit lanes, so AVX-512 needs the byte-and-word set
// beside the foundation, on top of the AVX2 level.
KernelLevel KernelLevelOf(const ProcessorFeatures& features);

// The highest level this build and processor run.
KernelLevel ProcessorKernelLevel();

// The level NOVEL_KERNEL_LEVEL (portable, sse2, avx2 or avx512), as read by
// `lookup`, asks for, capped at `processor`; unset or empty: `processor`. An
// unknown or capped value puts a line for whoever runs the program in *note
// (else it is left empty).
KernelLevel ChooseKernelLevel(const char* (*lookup)(const char* name), KernelLevel processor, std::string* note);

// The level the kernels run at: the processor's, lowered by the environment's
// NOVEL_KERNEL_LEVEL. Decided at the first call, which says any note on
// standard error.
KernelLevel ActiveKernelLevel();

// The name NOVEL_KERNEL_LEVEL gives the level.
const char* KernelLevelName(KernelLevel level);
