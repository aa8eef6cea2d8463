// What tells the three engine builds apart: the screen size they set, the
// clock they run on, whether they raise the timer resolution, and how they
// reach display memory. Everything else is shared.
//
// Display access is the raw frame buffer (engine/display/raw_display_access.h)
// or the Game API's record and begin/end pair
// (engine/display/game_api_display.h). The shared start-up (RunEngine)
// installs the variant from each build's WinMain; the core installs no clock
// or display access itself, so a build links only the host calls it makes: no
// multimedia timer in novel_ce4, neither timer nor raw escape in novel_ce3
// (CTest novel_<build>_host_calls checks with nm). Test and benchmark programs
// over the engine core start every test as the CE 5 build would
// (tests/support/build_defaults/, bench/support/).
#pragma once

#include "engine/display/display_access.h"
#include "engine/runtime/engine_clock.h"
#include "host/base/win_types.h"

struct BuildVariant {
  const char* name;
  // The CE 5 and CE 4.2 builds compose for 640 x 480; the CE 3 build keeps
  // the initial 320 x 240.
  bool setsScreenSize;
  ClockSource clock;
  // Raises the timer resolution and returns the period to end at exit; null
  // in builds without the multimedia timer.
  UINT (*beginTimerPeriod)();
  void (*endTimerPeriod)(UINT period);
  DisplayAccess display;
};
