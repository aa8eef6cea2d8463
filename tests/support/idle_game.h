// A game for engine tests that need none: every call the engine makes of the
// game does nothing. Tests derive from it to script or observe single calls.
#pragma once

#include <cstdint>

#include "engine/shell/shell_ports.h"

struct IdleGame : GamePort {
  void LoadConfigAndBuildMenu(CGameApp&) override {}
  void RunSceneFrame(CGameEngine&) override {}
  void WriteSystemData(CGameEngine&) override {}
  void DispatchMenuCommand(CGameApp&, HWND, std::uint32_t, LPARAM) override {}
};
