// The in-game menu and the message window's button bar, driven by input
// words as the frames would set them.
#include <gtest/gtest.h>

#include "engine/runtime/input_state.h"
#include "engine/runtime/scene_state.h"
#include "engine/text/message_window.h"
#include "game/game.h"
#include "game/screens/game_menu/game_menu_screen.h"
#include "tests/game/screens/game_sub_state.h"
#include "tests/support/closed_menu.h"
#include "tests/support/text_game_fixture.h"

namespace {

// Parts the menu builds: the button column's panel and the highlight over one button.
constexpr int kPanelPart = 470;
constexpr int kHighlightPart = 471;

class GameMenuTest : public TextGameTest {
 protected:
  // The fixture starts in the game's own sub-state with the message window built and shown, so the
  // menu has a game and a window to hide and restore. Window parts come from a blank picture.
  void SetUp() override {
    TextGameTest::SetUp();
    engine.systemMenu = std::make_unique<ClosedMenu>();
    engine.pictureSlots.CreateBlankPictureSlot(kWindowPartsSlot, 905, 423);
    game.frames.BuildWindowFrame(0);
    game.frames.ShowMessageWindow(1);
    engine.sceneState = SCENE_GAME;
    engine.subState = kGameSubState;
  }

  // Menu buttons sit 47 design pixels apart, starting at 40.
  void TapButton(int button) { Tap(720, 40 + 47 * button); }
  CSpritePart* Part(int index) { return engine.sprites[static_cast<std::size_t>(index)].get(); }
  // Closed means back in the game at its sub-state with both menu parts removed.
  bool MenuClosed() {
    return engine.sceneState == SCENE_GAME && engine.subState == kGameSubState && Part(kPanelPart) == nullptr &&
           Part(kHighlightPart) == nullptr;
  }
};

// Entering keeps a thumbnail of the game for the save screen, hides the window and its text, and
// places the panel at design (660, 10), in thousandths, with no highlight yet.
TEST_F(GameMenuTest, OpeningKeepsTheGameAndHidesTheWindow) {
  game.EnterGameMenu(0);
  EXPECT_EQ(engine.sceneState, SCENE_GAME_MENU);
  EXPECT_FALSE(game.saves.keptThumbnail.empty());
  EXPECT_EQ(game.frames.shown, 0u);
  EXPECT_EQ(engine.messageWindow->textHidden, 1u);
  ASSERT_NE(Part(kPanelPart), nullptr);
  EXPECT_EQ(Part(kPanelPart)->designX1000, 660000);
  EXPECT_EQ(Part(kPanelPart)->designY1000, 10000);
  EXPECT_EQ(Part(kPanelPart)->priority, 12);
  EXPECT_EQ(Part(kHighlightPart), nullptr);
}

// The column has eight buttons and wraps: Up from no highlight gives 7, Down gives 0. The
// highlight's y is 32 + 47 * h, so h = 6 is at 314000. A cancels after each case.
TEST_F(GameMenuTest, KeysMoveTheHighlightAroundTheColumn) {
  const struct {
    std::vector<std::size_t> keys;
    std::int32_t highlight;
  } cases[] = {{{INPUT_UP}, 7},           {{INPUT_DOWN}, 0},           {{INPUT_DOWN, INPUT_UP}, 7},
               {{INPUT_UP, INPUT_UP}, 6}, {{INPUT_UP, INPUT_DOWN}, 0}, {{INPUT_DOWN, INPUT_DOWN}, 1}};
  for (const auto& c : cases) {
    game.EnterGameMenu(0);
    for (std::size_t key : c.keys) Press(key);
    EXPECT_EQ(game.gameMenu->state.highlight, c.highlight);
    ASSERT_NE(Part(kHighlightPart), nullptr);
    EXPECT_EQ(Part(kHighlightPart)->designY1000, (32 + 47 * c.highlight) * 1000);
    Press(INPUT_A);
    ASSERT_TRUE(MenuClosed());
  }
}

TEST_F(GameMenuTest, AFirstTapHighlightsAndASecondCloses) {
  game.EnterGameMenu(0);
  TapButton(5);
  EXPECT_EQ(game.gameMenu->state.highlight, 5);
  EXPECT_EQ(engine.sceneState, SCENE_GAME_MENU);
  TapButton(5);
  EXPECT_TRUE(MenuClosed());
  // Closing drops the kept thumbnail and shows the window again.
  EXPECT_TRUE(game.saves.keptThumbnail.empty());
  EXPECT_EQ(game.frames.shown, 1u);
  EXPECT_EQ(engine.messageWindow->textHidden, 0u);
}

// A tap outside the column removes the highlight and sets the tap-outside mark; a second tap
// outside closes the menu.
TEST_F(GameMenuTest, OneTapOutsideClearsTheHighlightTwoClose) {
  game.EnterGameMenu(0);
  Press(INPUT_DOWN);
  Tap(100, 100);
  EXPECT_EQ(game.gameMenu->state.highlight, kMenuTapOutside);
  EXPECT_EQ(Part(kHighlightPart), nullptr);
  EXPECT_EQ(engine.sceneState, SCENE_GAME_MENU);
  Tap(100, 100);
  EXPECT_TRUE(MenuClosed());
}

// Buttons 4, 6 and 7 do nothing on the second tap; A closes the menu before the next button.
TEST_F(GameMenuTest, EmptyButtonsHighlightButDoNothing) {
  for (int button : {4, 6, 7}) {
    game.EnterGameMenu(0);
    TapButton(button);
    TapButton(button);
    EXPECT_EQ(engine.sceneState, SCENE_GAME_MENU) << button;
    EXPECT_EQ(game.gameMenu->state.highlight, button);
    Press(INPUT_A);
  }
}

// Cancel shows the window again only if it was shown before the menu opened.
TEST_F(GameMenuTest, CancelRestoresOnlyAWindowThatWasShown) {
  for (std::uint32_t shown : {1u, 0u}) {
    game.frames.ShowMessageWindow(static_cast<int>(shown));
    game.EnterGameMenu(0);
    Press(INPUT_DOWN);
    Press(INPUT_A);
    EXPECT_TRUE(MenuClosed());
    EXPECT_EQ(game.frames.shown, shown);
    EXPECT_TRUE(game.saves.keptThumbnail.empty());
  }
}

// Save and load leave the thumbnail as it was taken and remove the panel; the loop releases it and
// returns to the game by hand.
TEST_F(GameMenuTest, SaveAndLoadKeepTheGameThumbnailForTheSaveScreen) {
  for (int button : {0, 1}) {
    game.EnterGameMenu(0);
    const std::vector<std::uint8_t> taken = game.saves.keptThumbnail;
    TapButton(button);
    TapButton(button);
    EXPECT_EQ(engine.sceneState, SCENE_SAVE_LOAD) << button;
    EXPECT_EQ(game.saves.keptThumbnail, taken) << button;
    EXPECT_EQ(Part(kPanelPart), nullptr);
    game.ReleaseSaveThumbnail();
    engine.sceneState = SCENE_GAME;
  }
}

// The backlog drops the thumbnail and keeps the window hidden.
TEST_F(GameMenuTest, BacklogLeavesTheWindowHidden) {
  game.EnterGameMenu(0);
  TapButton(2);
  TapButton(2);
  EXPECT_EQ(engine.sceneState, SCENE_BACKLOG);
  EXPECT_EQ(game.frames.shown, 0u);
  EXPECT_TRUE(game.saves.keptThumbnail.empty());
}

// The bar: design y 580, hit x 124, 214, 308, 412, 504, 598 (80 x 20).
class WindowBarTest : public GameMenuTest {
 protected:
  void TapBar(int button) {
    static constexpr std::int32_t kLeft[] = {124, 214, 308, 412, 504, 598};
    // Inside the button's 80 x 20 hit box, 10 right of its left edge and 10 below its top.
    SetStylus(kLeft[button] + 10, 590);
  }
  int Run() { return game.HandleWindowButtons(); }
};

// Each Down moves through buttons 0 to 5, then to none (-1), then back to 0. The button sprite
// exists only while a button is selected, and nothing runs.
TEST_F(WindowBarTest, DownCyclesTheButtonsThenNone) {
  for (int expected : {0, 1, 2, 3, 4, 5, -1, 0}) {
    engine.input.words[INPUT_DOWN] = 1;
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(game.frames.selectedButton, expected);
    EXPECT_EQ(Part(kButtonSprite) != nullptr, expected >= 0);
  }
}

// A first tap on the bar selects the button and clears the tap word. A tap outside clears the
// selection and leaves the tap for the message.
TEST_F(WindowBarTest, AFirstTapIsConsumedAndATapOutsideGoesToTheMessage) {
  TapBar(1);
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(game.frames.selectedButton, 1);
  EXPECT_EQ(engine.input.words[INPUT_TAP], 0u);
  SetStylus(400, 300);
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(game.frames.selectedButton, -1);
  EXPECT_EQ(engine.input.words[INPUT_TAP], 1u);
}

// The second tap returns the button and uses up the tap. Button 3 turns on auto mode, 4 turns on
// skip, 5 hides the window, and 2 opens the game menu. The selection and its sprite are cleared
// after each.
TEST_F(WindowBarTest, TheSecondTapRunsTheButton) {
  const struct {
    int button;
    std::uint32_t autoMode, skip, shown, state;
  } cases[] = {
      {3, 1, 0, 1, SCENE_GAME}, {4, 0, 1, 1, SCENE_GAME}, {5, 0, 0, 0, SCENE_GAME}, {2, 0, 0, 0, SCENE_GAME_MENU}};
  for (const auto& c : cases) {
    engine.options[MESSAGE_AUTO] = 0;
    engine.options[SKIP_RUNNING] = 0;
    TapBar(c.button);
    Run();
    TapBar(c.button);
    EXPECT_EQ(Run(), c.button);
    EXPECT_EQ(engine.input.words[INPUT_TAP], 0u);
    EXPECT_EQ(engine.options[MESSAGE_AUTO], c.autoMode) << c.button;
    EXPECT_EQ(engine.options[SKIP_RUNNING], c.skip) << c.button;
    EXPECT_EQ(game.frames.shown, c.shown) << c.button;
    EXPECT_EQ(engine.sceneState, c.state) << c.button;
    EXPECT_EQ(game.frames.selectedButton, -1);
    EXPECT_EQ(Part(kButtonSprite), nullptr);
    // Back to a shown window in the game for the next case.
    if (engine.sceneState == SCENE_GAME_MENU) Press(INPUT_A);
    game.frames.ShowMessageWindow(1);
  }
}

// With the window not shown, whatever textHidden says, the bar takes no tap and leaves it for the
// message.
TEST_F(WindowBarTest, AHiddenOrUnshownWindowHasNoBar) {
  for (int hiddenByUser : {1, 0}) {
    game.frames.ShowMessageWindow(0);
    engine.messageWindow->textHidden = static_cast<std::uint32_t>(hiddenByUser);
    TapBar(2);
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(game.frames.selectedButton, -1);
    EXPECT_EQ(engine.input.words[INPUT_TAP], 1u);
  }
}

}  // namespace
