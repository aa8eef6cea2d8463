/*
 * Exercises the shared screen steps on a bare engine with one built window frame.
 * HideWindowForScreen returns whether the message window was showing, and that result must be
 * handed to RestoreWindowAfterScreen so that only a window that was shown comes back. The range
 * frees clear both given ends and nothing outside them. TakeSecondTap runs only when an advance
 * input meets the same target twice, and it clears the advance inputs either way.
 */
#include "game/screens/screen_steps.h"

#include <gtest/gtest.h>

#include "engine/runtime/input_state.h"
#include "engine/shell/game_engine.h"
#include "engine/text/message_window.h"
#include "game/frames/window_frames.h"
#include "game/sprites/sprite_making.h"
#include "tests/support/text_fixture.h"

namespace {

class ScreenStepsTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    frames.BuildWindowFrame(0);
  }
  void TearDown() override {
    engine.messageWindow.reset();
    TextTest::TearDown();
  }

  // Declared before frames, so it is built first and frames can take it in its initializer.
  CGameEngine engine;
  CWindowFrames frames{engine};
};

TEST_F(ScreenStepsTest, HidingRemembersAShownWindowAndRestoringBringsItBack) {
  frames.ShowMessageWindow(1);
  ASSERT_EQ(HideWindowForScreen(engine, frames), 1);
  EXPECT_EQ(frames.shown, 0u);
  EXPECT_EQ(engine.messageWindow->shown, 0u);
  EXPECT_EQ(engine.messageWindow->textHidden, 1u);

  RestoreWindowAfterScreen(engine, frames, 1);
  EXPECT_EQ(frames.shown, 1u);
  EXPECT_EQ(engine.messageWindow->shown, 1u);
  EXPECT_EQ(engine.messageWindow->textHidden, 0u);
}

// With the text already hidden, hiding reports 0, and restoring with that 0 leaves both the frame
// and the text hidden.
TEST_F(ScreenStepsTest, AWindowHiddenBeforeTheScreenStaysHidden) {
  frames.ShowMessageWindow(0);
  engine.messageWindow->textHidden = 1;  // hidden by the player before
  EXPECT_EQ(HideWindowForScreen(engine, frames), 0);
  RestoreWindowAfterScreen(engine, frames, 0);
  EXPECT_EQ(frames.shown, 0u);
  EXPECT_EQ(engine.messageWindow->textHidden, 1u);
}

TEST_F(ScreenStepsTest, RangesFreeTheirEndsAndNothingAround) {
  for (int part = 400; part <= 405; ++part) CreateColorSprite(engine, part, 0, 0, 8, 8, 0xFFFFFF, 5);
  for (int slot = 160; slot <= 165; ++slot) engine.pictureSlots.CreateBlankPictureSlot(slot, 8, 8);
  // Both ends are inclusive: 401 and 404 go, while 400 and 405 must stay.
  FreePartRange(engine, 401, 404);
  FreePictureRange(engine, 161, 164);
  for (int i = 0; i <= 5; ++i) {
    const bool kept = i == 0 || i == 5;
    EXPECT_EQ(engine.sprites[static_cast<std::size_t>(400 + i)] != nullptr, kept) << 400 + i;
    EXPECT_EQ(engine.pictureSlots.Get(160 + i) != nullptr, kept) << 160 + i;
  }
}

TEST(TwoTapRule, ASecondAdvanceOnTheSameTargetRuns) {
  constexpr int kNone = 100;
  const struct {
    std::size_t input;  // the advance input present, or INPUT_UP for none
    int before, now, runs;
  } cases[] = {
      {INPUT_TAP, 3, 3, 1},     {INPUT_C, 3, 3, 1},           {INPUT_RIGHT, 0, 0, 1}, {INPUT_TAP, 2, 3, 0},
      {INPUT_TAP, kNone, 3, 0}, {INPUT_TAP, kNone, kNone, 0}, {INPUT_UP, 3, 3, 0},
  };
  for (const auto& c : cases) {
    // Fresh words for each case, so an input left over from one case cannot count in the next.
    std::uint32_t words[32] = {};
    words[c.input] = 1;
    EXPECT_EQ(TakeSecondTap(words, c.before, c.now, kNone), c.runs) << c.input << " " << c.before << " " << c.now;
    // Advance inputs are consumed whether or not they ran anything; others stay.
    EXPECT_EQ(words[INPUT_TAP] + words[INPUT_C] + words[INPUT_RIGHT], 0u);
    EXPECT_EQ(words[INPUT_UP], c.input == INPUT_UP ? 1u : 0u);
  }
}

}  // namespace
