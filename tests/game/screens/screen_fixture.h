// A game over flat pictures for the backlog and system screens, on a
// 640 x 480 screen, with input words set directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/runtime/input_state.h"
#include "tests/engine/shell/fake_ports.h"
#include "tests/support/archive_game_fixture.h"
#include "tests/support/closed_menu.h"
#include "tests/support/flat_rbp.h"
#include "tests/support/scoped_temp_dir.h"
#include "tools/mlz_pack/mlz_writer.h"
#include "tools/rbp_make/rbp_writer.h"

class ScreenTest : public ArchiveGameTest {
 protected:
  void SetUp() override {
    ArchiveGameTest::SetUp();
    engine->systemMenu = std::make_unique<ClosedMenu>();
    engine->mixer = std::make_unique<RecordingMixer>();
    UsePictures({
        {"LOG_BASE.rbp", GreyRbp(640, 480, 800, 600), true},
        {"LOG_PARTS.rbp", GreyRbp(32, 252, 40, 314), true},
        {"sys_base.rbp", GreyRbp(640, 480, 800, 600), true},
        {"sys_parts.rbp", GreyRbp(154, 294, 192, 367), true},
    });
  }

  std::uint32_t* Words() { return engine->input.words.data(); }
  void Press(InputWord action) { Words()[action] = 1; }
  // A tap at a design point (800 x 600) on the 640 x 480 screen.
  void Tap(std::int32_t designX, std::int32_t designY) {
    engine->input[INPUT_STYLUS_X] = static_cast<std::uint32_t>(designX * 640 / 800);
    engine->input[INPUT_STYLUS_Y] = static_cast<std::uint32_t>(designY * 480 / 600);
    engine->input[INPUT_TAP] = 1;
  }
  // Two frames tapping the same point: the first highlights, the second runs.
  void DoubleTap(std::int32_t designX, std::int32_t designY) {
    for (int i = 0; i < 2; ++i) {
      Tap(designX, designY);
      Frame();
    }
  }
};
