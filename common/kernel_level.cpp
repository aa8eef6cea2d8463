#include "common/kernel_level.h"

#include <strings.h>

#include <cstdlib>

#include "host/base/diagnostics.h"

namespace {

constexpr KernelLevel kLevels[] = {KernelLevel::Portable, KernelLevel::Sse2, KernelLevel::Avx2, KernelLevel::Avx512};

}  // namespace

KernelLevel ProcessorKernelLevel() {
#if defined(__SSE2__)
  // SSE2 is the build's baseline; the wider sets are asked for once.
  static const KernelLevel level = [] {
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return KernelLevel::Avx512;
    return __builtin_cpu_supports("avx2") ? KernelLevel::Avx2 : KernelLevel::Sse2;
  }();
  return level;
#else
  return KernelLevel::Portable;
#endif
}

const char* KernelLevelName(KernelLevel level) {
  switch (level) {
    case KernelLevel::Sse2:
      return "sse2";
    case KernelLevel::Avx2:
      return "avx2";
    case KernelLevel::Avx512:
      return "avx512";
    case KernelLevel::Portable:
      break;
  }
  return "portable";
}

KernelLevel ChooseKernelLevel(const char* (*lookup)(const char* name), KernelLevel processor, std::string* note) {
  note->clear();
  const char* forced = lookup("NOVEL_KERNEL_LEVEL");
  if (forced == nullptr || *forced == '\0') return processor;
  for (KernelLevel level : kLevels) {
    if (strcasecmp(forced, KernelLevelName(level)) != 0) continue;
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
