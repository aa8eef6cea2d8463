// An engine object and a game on a fresh host with the fake glyph source, and
// a temporary folder for their archives and saves; the message window and
// its font go with each test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/shell/game_engine.h"
#include "game/game.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/text_fixture.h"

class TextGameTest : public TextTest {
 protected:
  void TearDown() override;

  // One scene frame with the action's input word set.
  void Press(std::size_t action);
  // The stylus words of a tap at a design point on the 640 x 480 screen.
  void SetStylus(std::int32_t x, std::int32_t y);
  // One scene frame with that tap.
  void Tap(std::int32_t x, std::int32_t y);

  ScopedTempDir dir{"novel_text_game_"};
  CGameEngine engine;
  CGame game{engine};
};
