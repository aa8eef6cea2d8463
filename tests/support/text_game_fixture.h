// An engine object and a game on a fresh host with the fake glyph source, and
// a temporary folder for their archives and saves; the message window and
// its font go with each test.
#pragma once

#include "engine/shell/game_engine.h"
#include "game/game.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/text_fixture.h"

class TextGameTest : public TextTest {
 protected:
  void TearDown() override;

  ScopedTempDir dir{"novel_text_game_"};
  CGameEngine engine;
  CGame game{engine};
};
