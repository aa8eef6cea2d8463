#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "host/console/console_api.h"

namespace {

constexpr int kUnknownWidthColumns = 80;

}  // namespace

int HostStandardErrorColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  // A terminal that does not say its size (a serial line, some emulators).
  const char* columns = std::getenv("COLUMNS");
  if (columns != nullptr) {
    char* end = nullptr;
    const long value = std::strtol(columns, &end, 10);
    if (end != columns && *end == '\0' && value > 0 && value <= 10000) return static_cast<int>(value);
  }
  return kUnknownWidthColumns;
}
