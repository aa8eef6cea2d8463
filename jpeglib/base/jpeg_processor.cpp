/*
 * Works out which kernel class to use. CPUID leaves 0 and 1 fill a JPEG_CPU_INFO once per process,
 * and family and feature bits map it to a class from 0 to 6. A registry value, read through the
 * table's system entries, can force the class instead. jpegSelectProcessorTable loads those
 * entries before classifying and then fills the table for the class. jpegReleaseSystemEntries
 * clears them, after which the override reader gives -1.
 */
#include "jpeglib/base/jpeg_processor.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

void identifyProcessor(JPEG_CPU_INFO& info) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(0, eax, ebx, ecx, edx);
  const unsigned maxLeaf = eax;
  // Leaf 0 returns the vendor text in EBX, EDX, ECX order, so the registers are copied in that
  // order into the 12 bytes before the terminator.
  std::memcpy(info.vendor, &ebx, 4);
  std::memcpy(info.vendor + 4, &edx, 4);
  std::memcpy(info.vendor + 8, &ecx, 4);
  info.vendor[12] = '\0';
  // A highest leaf of 0 means leaf 1 is absent, so the remaining fields keep whatever the caller
  // preset.
  if (maxLeaf == 0) return;
  __cpuid(1, eax, ebx, ecx, edx);
  // EAX holds stepping in bits 0-3, model in 4-7, family in 8-11 and type in 12-13. The extended
  // model and family fields are not read.
  info.stepping = eax & 0xF;
  info.model = (eax >> 4) & 0xF;
  info.family = (eax >> 8) & 0xF;
  info.processorType = (eax >> 12) & 0x3;
  info.brandIndex = ebx & 0xFF;
  info.featureFlags = edx;
#else
  (void)info;
#endif
}

int jpegClassFromCpuInfo(const JPEG_CPU_INFO& info) {
  const bool mmx = (info.featureFlags & kCpuFeatureMmx) != 0;
  const bool sse = (info.featureFlags & kCpuFeatureSse) != 0;
  const bool sse2 = (info.featureFlags & kCpuFeatureSse2) != 0;
  switch (info.family) {
    // Family 5 gives 3 with MMX and 1 without it. Family 6 gives 2 without MMX, 4 with MMX but no
    // SSE, and 5 with SSE. Family 15 gives 6 with SSE2. Any other family gives 0.
    case 5: return mmx ? kJpegClassMmx : 1;
    case 6:
      if (!mmx) return 2;
      return sse ? kJpegClassSse : kJpegClassMmx2;
    case 15: return sse2 ? kJpegClassSse2 : kJpegClassPlain;
    default: return kJpegClassPlain;
  }
}

int jpegReadClassOverride(const JPEG_PROCESSOR_TABLE& table) {
  // With any of the three entries cleared, there is no override.
  if (!table.regOpenKey || !table.regQueryValue || !table.regCloseKey) return -1;
  HKEY key = nullptr;
  std::int32_t value = -1;
  if (table.regOpenKey(HKEY_LOCAL_MACHINE, "Software\\Reelpack\\JpegCodec", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0;
    DWORD size = sizeof value;
    // A failed query, or one that returns other than four bytes, drops the value. A value of the
    // wrong width is therefore ignored. If the key cannot be opened, the value stays -1.
    if (table.regQueryValue(key, "USECPU", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        size != sizeof value) {
      value = -1;
    }
    table.regCloseKey(key);
  }
  // Only 0 to 6 force a class. Anything else leaves the choice to the processor.
  return value >= 0 && value <= 6 ? value : -1;
}

int jpegClassifyProcessor(const JPEG_PROCESSOR_TABLE& table) {
  // The processor does not change while the process runs, and asking it
  // is slow where a hypervisor answers: once per process.
  static const JPEG_CPU_INFO info = [] {
    JPEG_CPU_INFO identified{};
    // Spaces make the vendor read as twelve blanks where CPUID is not available.
    std::memset(identified.vendor, ' ', 12);
    identifyProcessor(identified);
    return identified;
  }();
  // Unlike the processor record, the override is read on every call.
  const int forced = jpegReadClassOverride(table);
  return forced >= 0 ? forced : jpegClassFromCpuInfo(info);
}

int jpegSelectProcessorTable(JPEG_PROCESSOR_TABLE& table) {
  // The system entries must be set before classifying, because the override is read through them.
  table.regOpenKey = RegOpenKeyExA;
  table.regQueryValue = RegQueryValueExA;
  table.regCloseKey = RegCloseKey;
  const int processorClass = jpegClassifyProcessor(table);
  jpegFillProcessorTable(table, processorClass);
  return processorClass;
}

void jpegReleaseSystemEntries(JPEG_PROCESSOR_TABLE& table) {
  table.regOpenKey = nullptr;
  table.regQueryValue = nullptr;
  table.regCloseKey = nullptr;
}
