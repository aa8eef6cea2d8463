// The battery figure a desktop reports: a battery's capacity where the
// kernel lists one, else what the device reports on its charger.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/device/system_status_api.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

// Each machine is a fresh folder of power-supply entries. Capacities such as "full", 150 or -3 are
// skipped, the first usable battery gives the figure, and with none the figure is 100.
TEST(BatteryFigure, ABatteryIsReadAndMainsAloneReadsFull) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* machine;
    Files files;
    int percent;
  } kMachines[] = {
      {"no power-supply class", {}, 100},
      {"mains adapter only", {{"AC/online", "1\n"}}, 100},
      {"a battery", {{"AC/online", "1\n"}, {"BAT0/capacity", "42\n"}}, 42},
      {"unreadable figures before a battery",
       {{"BAT0/capacity", "full\n"}, {"BAT1/capacity", "150\n"}, {"BAT2/capacity", "7\n"}},
       7},
      {"only unreadable figures", {{"BAT0/capacity", "-3\n"}}, 100},
  };
  for (const auto& machine : kMachines) {
    SCOPED_TRACE(machine.machine);
    ScopedTempDir folder("power_supply_");
    for (const auto& [path, text] : machine.files) folder.WriteFile(path, text);
    // With no files, a path that does not exist is passed, so the first case covers a missing
    // class folder, not an empty one.
    const std::string listed = machine.files.empty() ? folder.HostPath("absent") : folder.Path();
    EXPECT_EQ(HostBatteryPercent(listed.c_str()), machine.percent);
  }
}

}  // namespace
