#include "host/run/program_entry.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/audio_backend.h"
#include "host/base/diagnostics.h"
#include "host/base/instance_registry.h"
#include "host/files/file_api.h"
#include "host/run/host_options.h"
#include "host/time/frame_costs.h"
#include "host/window/window_backend.h"

namespace {

constexpr long long kHeadlessDefaultRunMs = 10000;

bool DesktopAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// The schedule of one back end: the clock mode set (the schedule counts from
// the clock's present reading) and the time limit added as a close.
std::unique_ptr<InputSchedule> ScheduleFor(const HostOptions& options, bool headless) {
  HostClockSetMode(options.clockGiven ? options.clock : headless ? HostClockMode::Virtual : HostClockMode::Real);
  std::vector<ScheduledAction> actions = options.actions;
  const long long limit = options.quitAfterMs >= 0 ? options.quitAfterMs : headless ? kHeadlessDefaultRunMs : -1;
  if (limit >= 0) {
    ScheduledAction close;
    close.kind = ScheduledAction::Kind::Close;
    close.time = static_cast<DWORD>(limit);
    actions.push_back(close);
  }
  return std::make_unique<InputSchedule>(std::move(actions));
}

// A run that fell back to headless by itself tells the player what happened
// and how to see the game: without it the program ends silently.
void SayHeadlessFallback(const HostOptions& options, const char* why) {
  const long long limit = options.quitAfterMs >= 0 ? options.quitAfterMs : kHeadlessDefaultRunMs;
  DiagnosticLine("%s: running headless, without a window, for up to %g s of game time", why,
                 static_cast<double>(limit) / 1000);
  DiagnosticLine("window: for a window, start it on a desktop; for pictures, add --screenshot=MS:PATH.png (--help)");
}

std::unique_ptr<WindowBackend> MakeBackend(const HostOptions& options, bool* headless) {
  const HostPanel& panel = options.panel;
  const int viewWidth = panel.width <= panel.height ? panel.height : panel.width;
  const int scale = options.scale ? options.scale : (viewWidth < 640 ? 2 : 1);
  const bool automatic = options.backend == HostOptions::Backend::Auto;
  const bool desktop = DesktopAvailable();
  const bool wantSdl = options.backend == HostOptions::Backend::Sdl || (automatic && desktop);
  *headless = false;
  if (wantSdl) {
    if (auto sdl = MakeSdlBackend(ScheduleFor(options, false), scale)) return sdl;
    if (options.backend == HostOptions::Backend::Sdl) return nullptr;
    SayHeadlessFallback(options, "window: the display could not be opened");
  } else if (automatic) {
    SayHeadlessFallback(options, "window: no display found (DISPLAY and WAYLAND_DISPLAY are unset)");
  }
  *headless = true;
  return MakeHeadlessBackend(ScheduleFor(options, true));
}

}  // namespace

int HostRunProgram(int argc, char** argv, WinMainFunction winMain, const HostPanel& defaultPanel) {
  // A log whose reader has gone (standard error piped to a pager that quit)
  // must not end the game: its lines are then lost instead.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  HostOptions options;
  options.panel = defaultPanel;
  std::string error;
  if (!ParseHostOptions(
          &args, [](const char* name) { return std::getenv(name); }, &options, &error)) {
    DiagnosticLine("%s\n%s", error.c_str(), HostOptionsHelp());
    return 2;
  }
  if (options.help) {
    std::printf("%s", HostOptionsHelp());
    return 0;
  }
  // The game draws its whole screen into the panel: a smaller one would show
  // only a corner of it.
  const auto shortSide = [](const HostPanel& p) { return std::min(p.width, p.height); };
  const auto longSide = [](const HostPanel& p) { return std::max(p.width, p.height); };
  if (shortSide(options.panel) < shortSide(defaultPanel) || longSide(options.panel) < longSide(defaultPanel)) {
    DiagnosticLine("--panel=%dx%d: the panel is smaller than this program's %dx%d screen; give one at least as large",
                   options.panel.width, options.panel.height, longSide(defaultPanel), shortSide(defaultPanel));
    return 2;
  }
  HostDisplaySetPanel(options.panel);
  bool headless = false;
  auto backend = MakeBackend(options, &headless);
  if (!backend) return 2;
  HostInstanceScopeSet(options.scopeGiven ? options.instanceScope
                       : headless         ? std::string()
                                          : "user-" + std::to_string(getuid()));
  HostSetWindowBackend(std::move(backend));
  // A window plays sound through SDL; a headless run plays by its clock.
  HostAudioSetDevice(headless ? HostAudioDevice::Manual : HostAudioDevice::Sdl);
  HostAudioSetCapture(options.audioCapture);

  std::string commandLine;
  for (const std::string& arg : args) commandLine += (commandLine.empty() ? "" : " ") + arg;
  std::u16string wideCommandLine = HostWideFromUtf8(commandLine);
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x10000});
  HostFrameCostsStart(options.frameCosts);
  const int result = winMain(instance, nullptr, wideCommandLine.data(), SW_SHOWNORMAL);
  HostFrameCostsFinish();
  HostSetWindowBackend(nullptr);
  return result;
}
