/*
 * Runs the test game one scene frame at a time after setting its input words; teardown drops the
 * message window before deleting the font it uses.
 */
#include "tests/support/text_game_fixture.h"

#include "engine/runtime/input_state.h"
#include "engine/text/message_font.h"
#include "engine/text/message_window.h"

void TextGameTest::TearDown() {
  engine.messageWindow.reset();
  DeleteMessageFont();
  TextTest::TearDown();
}

void TextGameTest::Press(std::size_t action) {
  engine.input.words[action] = 1;
  game.RunSceneFrame(engine);
}

void TextGameTest::SetStylus(std::int32_t x, std::int32_t y) {
  // Scales design units of 800 x 600 down to the 640 x 480 stylus words: a tap at (400, 300) sets
  // (320, 240).
  engine.input.words[INPUT_STYLUS_X] = static_cast<std::uint32_t>(x * 640 / 800);
  engine.input.words[INPUT_STYLUS_Y] = static_cast<std::uint32_t>(y * 480 / 600);
  engine.input.words[INPUT_TAP] = 1;
}

void TextGameTest::Tap(std::int32_t x, std::int32_t y) {
  SetStylus(x, y);
  game.RunSceneFrame(engine);
}
