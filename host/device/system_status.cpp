/*
 * Fills the platform's battery, memory and store records from Linux: the power-supply folder,
 * sysinfo, and statvfs on the program's folder. Figures a test sets, or the HostSystemFigures
 * defaults while the clock runs virtual, take the place of the live ones. FixedFigures chooses
 * among them under the lock the setter and clearer also take. 64-bit byte counts saturate into the
 * 32-bit fields.
 */
#include "host/device/system_status_api.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "host/files/file_api.h"
#include "host/module/module_api.h"
#include "host/time/time_api.h"

namespace {

std::mutex gFiguresLock;
std::optional<HostSystemFigures> gFigures;

// Clamps rather than wraps: 5 GiB reports 0xFFFFFFFF, not the 1 GiB a plain cast would give.
DWORD Saturate(std::uint64_t value) { return static_cast<DWORD>(std::min<std::uint64_t>(value, 0xFFFFFFFFu)); }

// The test figures, the fixed ones of virtual time, else none.
std::optional<HostSystemFigures> FixedFigures() {
  std::lock_guard lock(gFiguresLock);
  if (gFigures) return gFigures;
  // Virtual time with no test figures gets the struct's default figures.
  if (HostClockGetMode() == HostClockMode::Virtual) return HostSystemFigures{};
  return std::nullopt;
}

}  // namespace

std::uint8_t HostBatteryPercent(const char* powerSupplyFolder) {
  std::error_code error;
  // With the error code a missing or unreadable folder throws nothing; the loop just does not run.
  for (const auto& entry : std::filesystem::directory_iterator(powerSupplyFolder, error)) {
    FILE* file = std::fopen((entry.path() / "capacity").c_str(), "r");
    // Entries with no capacity file, such as mains adapters, are skipped.
    if (file == nullptr) continue;
    int percent = -1;
    const int read = std::fscanf(file, "%d", &percent);
    std::fclose(file);
    // The first entry in listing order whose capacity reads 0-100 wins.
    if (read == 1 && percent >= 0 && percent <= 100) return static_cast<std::uint8_t>(percent);
  }
  // No battery: a desktop on mains, reported as the device reports itself on
  // its charger, full, rather than as "unknown" (255), which the menu's status
  // line would show as it stands.
  return 100;
}

void HostSetSystemFigures(const HostSystemFigures& figures) {
  std::lock_guard lock(gFiguresLock);
  gFigures = figures;
}

void HostClearSystemFigures() {
  std::lock_guard lock(gFiguresLock);
  gFigures.reset();
}

DWORD GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* status, DWORD length, BOOL /*update*/) {
  // Returns 0 when the caller's record is too small, else the bytes filled.
  if (status == nullptr || length < sizeof *status) return 0;
  std::memset(status, 0, sizeof *status);
  const auto fixed = FixedFigures();
  status->BatteryLifePercent = fixed ? fixed->batteryPercent : HostBatteryPercent("/sys/class/power_supply");
  // Mains power and all-ones lifetimes are reported whatever the battery figure.
  status->ACLineStatus = 1;
  status->BatteryLifeTime = 0xFFFFFFFFu;
  status->BatteryFullLifeTime = 0xFFFFFFFFu;
  return sizeof *status;
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (status == nullptr) return;
  std::memset(status, 0, sizeof *status);
  status->dwLength = sizeof *status;
  std::uint64_t total = 0;
  std::uint64_t available = 0;
  if (const auto fixed = FixedFigures()) {
    total = fixed->totalMemory;
    available = fixed->availableMemory;
  } else {
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
      total = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
      // Buffer memory counts as available along with free memory.
      available = static_cast<std::uint64_t>(info.freeram + info.bufferram) * info.mem_unit;
    }
  }
  // Capping available at total keeps the load from going below zero: 32 MB available of 16 MB
  // total gives load 0.
  available = std::min(available, total);
  status->dwTotalPhys = Saturate(total);
  status->dwAvailPhys = Saturate(available);
  // The used share in whole percent, rounded down: 64 MB total with 32 MB available gives 50; a
  // zero total gives 0 instead of dividing by zero.
  status->dwMemoryLoad = total != 0 ? static_cast<DWORD>((total - available) * 100 / total) : 0;
  // No paging file is reported; virtual figures copy the physical ones.
  status->dwTotalVirtual = status->dwTotalPhys;
  status->dwAvailVirtual = status->dwAvailPhys;
}

BOOL GetStoreInformation(STORE_INFORMATION* information) {
  if (information == nullptr) return 0;
  if (const auto fixed = FixedFigures()) {
    information->dwStoreSize = Saturate(fixed->storeSize);
    information->dwFreeSize = Saturate(fixed->storeFree);
    return 1;
  }
  WCHAR program[4096];
  const DWORD length = GetModuleFileNameW(nullptr, program, 4096);
  if (length == 0) return 0;
  const std::filesystem::path folder = std::filesystem::path(HostPathFromWide(program)).parent_path();
  struct statvfs store {};
  if (statvfs(folder.c_str(), &store) != 0) return 0;
  // f_bavail counts the free blocks open to an unprivileged user.
  information->dwStoreSize = Saturate(static_cast<std::uint64_t>(store.f_blocks) * store.f_frsize);
  information->dwFreeSize = Saturate(static_cast<std::uint64_t>(store.f_bavail) * store.f_frsize);
  return 1;
}
