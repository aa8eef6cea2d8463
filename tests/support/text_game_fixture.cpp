#include "tests/support/text_game_fixture.h"

#include "engine/text/message_font.h"
#include "engine/text/message_window.h"

void TextGameTest::TearDown() {
  engine.messageWindow.reset();
  DeleteMessageFont();
  TextTest::TearDown();
}
