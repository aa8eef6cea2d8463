// A pop-up menu for engine tests that need none: it never opens and has no
// items, and its setters only store what the settings routine hands them.
// Tests derive from it to observe single calls.
#pragma once

#include <cstdint>

#include "engine/shell/config_rules.h"
#include "engine/shell/shell_ports.h"

struct ClosedMenu : SystemMenuPort {
  std::uint32_t IsOpen() const override { return 0; }
  void HandleInput(HWND, InputState&) override {}
  int Open(HWND) override { return 0; }
  void BuildTree(const FontListPort&) override {}
  void SetOption(ConfigOptions& options, ConfigWord word, std::uint32_t value) override {
    options[word] = ApplySetterRule(word, value);
  }
  void SetMessageFont(ConfigOptions& options, std::uint32_t, std::uint32_t index) override {
    options[MESSAGE_FONT_INDEX] = index;
  }
};
