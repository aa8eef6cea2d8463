/*
 * Decides which kernel forms run. The processor's reach comes from its feature tests, an
 * environment setting may lower it, and ActiveKernelLevel keeps the result for the process.
 * ChooseKernelLevel takes the variable lookup as a parameter, and ActiveKernelLevel passes
 * std::getenv.
 */
#include "common/kernel_level.h"

#if defined(__SSE2__)
#include <cpuid.h>
#endif

#include <cstdlib>
#include <iterator>

#include "common/sjis_string.h"
#include "host/base/diagnostics.h"

namespace {

// NOVEL_KERNEL_LEVEL's words, in the order of the levels.
constexpr const char* kLevelNames[] = {"portable", "sse2", "avx2", "avx512"};

#if defined(__SSE2__)
// Not every compiler's feature test knows "lzcnt": the extended leaf's ECX
// bit 5 (LZCNT, in AMD's word ABM) says it on every vendor.
bool ProcessorHasLzcnt() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid gives 0 when the processor's highest extended leaf is below 0x80000001, which
  // reads as no LZCNT.
  return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
}
#endif

}  // namespace

KernelLevel KernelLevelOf(const ProcessorFeatures& features) {
  // AVX-512 sits on top of the AVX2 level: a processor with AVX-512F and BW but without, say,
  // LZCNT still gets Sse2.
  if (!(features.avx2 && features.bmi1 && features.bmi2 && features.lzcnt)) return KernelLevel::Sse2;
  return features.avx512f && features.avx512bw ? KernelLevel::Avx512 : KernelLevel::Avx2;
}

KernelLevel ProcessorKernelLevel() {
#if defined(__SSE2__)
  // SSE2 is the build's baseline; the wider sets are asked for once.
  static const KernelLevel level = KernelLevelOf({
      .avx2 = __builtin_cpu_supports("avx2") != 0,
      .bmi1 = __builtin_cpu_supports("bmi") != 0,
      .bmi2 = __builtin_cpu_supports("bmi2") != 0,
      .lzcnt = ProcessorHasLzcnt(),
      .avx512f = __builtin_cpu_supports("avx512f") != 0,
      .avx512bw = __builtin_cpu_supports("avx512bw") != 0,
  });
  return level;
#else
  return KernelLevel::Portable;
#endif
}

// Indexes kLevelNames by the enum's value, so the array's order must follow KernelLevel's.
const char* KernelLevelName(KernelLevel level) { return kLevelNames[static_cast<int>(level)]; }

KernelLevel ChooseKernelLevel(const char* (*lookup)(const char* name), KernelLevel processor, std::string* note) {
  note->clear();
  const char* forced = lookup("NOVEL_KERNEL_LEVEL");
  if (forced == nullptr || *forced == '\0') return processor;
  for (int index = 0; index < static_cast<int>(std::size(kLevelNames)); ++index) {
    if (!StrEqualNoCase(forced, kLevelNames[index])) continue;
    const auto level = static_cast<KernelLevel>(index);
    // The enum's order is the levels' order, so <= means no higher than the processor. With
    // processor Avx2, "sse2" gives Sse2, while "AVX512" (index 3) falls through to the note below.
    if (level <= processor) return level;
    *note = std::string("NOVEL_KERNEL_LEVEL=") + forced + ": this processor runs at most " +
            KernelLevelName(processor) + "; running that";
    return processor;
  }
  *note = std::string("NOVEL_KERNEL_LEVEL=") + forced + " is not one of portable, sse2, avx2, avx512; running " +
          KernelLevelName(processor);
  return processor;
}

KernelLevel ActiveKernelLevel() {
  static const KernelLevel level = [] {
    std::string note;
    const KernelLevel chosen = ChooseKernelLevel([](const char* name) -> const char* { return std::getenv(name); },
                                                 ProcessorKernelLevel(), &note);
    if (!note.empty()) DiagnosticLine("%s", note.c_str());
    return chosen;
  }();
  return level;
}
