/*
 * Runs the in-game menu and the message window's button bar. Enter takes a save thumbnail, records
 * the scene and sub-state to return to, hides the message window and draws the panel. Each
 * RunFrame moves a highlight over the panel's eight buttons by keys or stylus and runs the one
 * confirmed, and Leave undoes Enter. HandleWindowButtons serves the bar's six buttons, one of
 * which reopens this menu through the port, and returns -1 when the input belongs to the message.
 * Every exit releases the thumbnail except save and load, which keep it for their screen.
 */
#include "game/screens/game_menu/game_menu_screen.h"

#include "engine/runtime/input_state.h"
#include "engine/runtime/scene_state.h"
#include "engine/shell/game_engine.h"
#include "engine/shell/picture_part_slots.h"
#include "engine/text/message_window.h"
#include "game/frames/window_frames.h"
#include "game/screens/screen_port.h"
#include "game/screens/screen_steps.h"
#include "game/sound/sound_commands.h"
#include "game/sprites/sprite_making.h"

namespace {

// The panel and highlight parts are adjacent, so Leave frees both as one range.
constexpr int kPanelPart = 470;
constexpr int kHighlightPart = 471;
// Buttons 4, 6 and 7 have no case in RunButton, so confirming them does nothing.
enum MenuButton : std::int32_t { kSave = 0, kLoad = 1, kBacklog = 2, kSystem = 3, kClose = 5 };

// The bar's hit rectangles (each inside its highlight cell).
constexpr std::int32_t kBarX[kWindowButtons] = {124, 214, 308, 412, 504, 598};
constexpr std::int32_t kBarY = 580, kBarWidth = 80, kBarHeight = 20;
enum BarButton : int { kReplayVoice = 0, kQuickSave = 1, kOpenMenu = 2, kAutoMode = 3, kSkipMode = 4, kHideWindow = 5 };

// A tap, C or right counts as the press that runs a selected bar button.
bool AdvancePresent(const std::uint32_t* words) {
  return words[INPUT_TAP] != 0 || words[INPUT_C] != 0 || words[INPUT_RIGHT] != 0;
}

}  // namespace

void CGameMenuScreen::Enter(int argument) {
  CGameEngine& engine = game_.Engine();
  game_.CaptureSaveThumbnail();
  state.returnState = engine.sceneState;
  state.returnSubState = engine.subState;
  state.argument = argument;
  // The sub-state stays the scene's the menu goes back to; the menu reads none.
  game_.SetSceneState(SCENE_GAME_MENU, engine.subState);
  state.highlight = kMenuNoButton;
  // Whether the window was shown is kept, so Leave brings it back only if it was.
  state.windowWasShown = static_cast<std::uint32_t>(HideWindowForScreen(engine, game_.Frames()));
  ShowPanel();
}

void CGameMenuScreen::ShowPanel() {
  CreateImageSprite(game_.Engine(), kPanelPart, kWindowPartsSlot, kMenuPanelSourceX, 0, kMenuPanelWidth,
                    kMenuPanelHeight, kMenuPanelX, kMenuPanelY, 0, 0, 12);
}

std::int32_t CGameMenuScreen::ButtonUnderStylus() const {
  const CGameEngine& engine = game_.Engine();
  // A tap outside the panel reports kMenuTapOutside, which RunButton treats as Close. Button b
  // spans y 34 + 47 x b for 47 points, so button 2 covers 128 to 175. A point inside the panel but
  // between buttons gives kMenuNoButton.
  if (!IsStylusInDesignRect(engine, kMenuPanelX, kMenuPanelY, kMenuPanelWidth, kMenuPanelHeight))
    return kMenuTapOutside;
  for (std::int32_t b = 0; b < kMenuButtons; ++b) {
    if (IsStylusInDesignRect(engine, kMenuButtonX, kMenuButtonTop + kMenuButtonHeight * b, kMenuButtonWidth,
                             kMenuButtonHeight))
      return b;
  }
  return kMenuNoButton;
}

void CGameMenuScreen::ShowHighlight(std::int32_t button) {
  // Only a real button has a highlight sprite; kMenuTapOutside (8) and kMenuNoButton (100) have
  // nothing to free.
  if (state.highlight < kMenuButtons) FreePartSlot(game_.Engine(), kHighlightPart, 1);
  if (button >= 0 && button < kMenuButtons) {
    CreateImageSprite(game_.Engine(), kHighlightPart, kWindowPartsSlot, kMenuHighlightSourceX,
                      kMenuButtonHeight * button, kMenuButtonWidth, kMenuButtonHeight, kMenuButtonX,
                      kMenuHighlightTop + kMenuButtonHeight * button, 0, 0, 11);
  }
  state.highlight = button;
}

void CGameMenuScreen::RunFrame() {
  CGameEngine& engine = game_.Engine();
  std::uint32_t* words = engine.input.words.data();
  const std::int32_t before = state.highlight;
  if (words[INPUT_A] != 0) {
    // Right is cleared with A, since right is also an advance input for the message window's bar.
    words[INPUT_A] = 0;
    words[INPUT_RIGHT] = 0;
    game_.ReleaseSaveThumbnail();
    Leave(1);
    return;
  }
  std::int32_t next = before;
  if (words[INPUT_UP] != 0) {
    words[INPUT_UP] = 0;
    // Up from the first button, or from no button, wraps to the last one, 7.
    next = (before == 0 || before == kMenuTapOutside || before == kMenuNoButton) ? kMenuButtons - 1 : before - 1;
  }
  if (words[INPUT_DOWN] != 0) {
    words[INPUT_DOWN] = 0;
    // Down works on the result of Up, so both in one frame cancel out for a real button. From no
    // button it starts at 0, and 7 wraps to 0.
    next = (next == kMenuTapOutside || next == kMenuNoButton) ? 0 : (next + 1) % kMenuButtons;
  }
  // A tap replaces any key movement with whatever lies under the stylus, kMenuTapOutside included.
  if (words[INPUT_TAP] != 0) next = ButtonUnderStylus();
  if (next != state.highlight) ShowHighlight(next);
  // TakeSecondTap compares the highlight held before this frame with the current one. A tap
  // outside the panel can thus end in RunButton(kMenuTapOutside) and close the menu.
  if (TakeSecondTap(words, before, state.highlight, kMenuNoButton)) RunButton(state.highlight);
}

void CGameMenuScreen::Leave(int restoreWindow) {
  CGameEngine& engine = game_.Engine();
  FreePartRange(engine, kPanelPart, kHighlightPart);
  if (restoreWindow) RestoreWindowAfterScreen(engine, game_.Frames(), static_cast<int>(state.windowWasShown));
  game_.SetSceneState(state.returnState, state.returnSubState);
}

void CGameMenuScreen::RunButton(std::int32_t button) {
  switch (button) {
    case kSave:
    case kLoad:
      // The thumbnail taken as the menu opened stays for the save screen:
      // the back buffer shows that screen by the time a save is made.
      Leave(1);
      // Leave runs first, so the game's scene state is back in place before the save/load screen
      // is entered.
      game_.EnterSaveLoadScreen(button == kLoad ? 1 : 0);
      return;
    case kBacklog:
      game_.ReleaseSaveThumbnail();
      // Leave(0) keeps the message window hidden while the backlog is shown.
      Leave(0);
      // With the game's sub-state, back from Leave.
      game_.EnterBacklog();
      return;
    case kSystem:
      game_.ReleaseSaveThumbnail();
      Leave(1);
      game_.EnterSystemScreen();
      return;
    case kClose:
    case kMenuTapOutside:
      game_.ReleaseSaveThumbnail();
      Leave(1);
      return;
    default: return;
  }
}

int CGameMenuScreen::HandleWindowButtons() {
  CGameEngine& engine = game_.Engine();
  CWindowFrames& frames = game_.Frames();
  // Invisible buttons never take a tap meant for the message.
  if (!frames.shown || (engine.messageWindow && engine.messageWindow->textHidden)) return -1;
  std::uint32_t* words = engine.input.words.data();
  int bar = frames.selectedButton;
  if (words[INPUT_DOWN] != 0) {
    words[INPUT_DOWN] = 0;
    // Down steps through 0..5, then to -1 (nothing selected), then to 0 again.
    bar = bar + 1 < kWindowButtons ? bar + 1 : -1;
  }
  if (words[INPUT_TAP] != 0) {
    int tapped = -1;
    // The first rectangle hit wins: a stylus at (220, 590) lies in button 1, whose x runs from 214
    // to 293.
    for (int b = 0; b < kWindowButtons && tapped < 0; ++b) {
      if (IsStylusInDesignRect(engine, kBarX[b], kBarY, kBarWidth, kBarHeight)) tapped = b;
    }
    if (tapped >= 0 && tapped != bar) words[INPUT_TAP] = 0;  // a first tap only highlights
    // A tap on the selected button keeps its tap and runs below. A tap off the bar clears the
    // selection and leaves the tap for the message.
    bar = tapped;
  }
  if (bar != frames.selectedButton) frames.SelectWindowButton(bar);
  // Without an advance input and a selected button, nothing runs and the input goes on to the
  // message.
  if (!AdvancePresent(words) || bar < 0) return -1;
  // The inputs are cleared before the button runs, so the message does not advance on the same
  // press; the selection is dropped afterwards.
  ClearAdvanceInputs(words);
  RunBarButton(bar);
  frames.SelectWindowButton(-1);
  return bar;
}

void CGameMenuScreen::RunBarButton(int button) {
  CGameEngine& engine = game_.Engine();
  switch (button) {
    case kReplayVoice:
      // The voice is replayed only when a voice name has been recorded.
      if (game_.Sound().voice.name[0] != '\0')
        game_.Sound().PlayVoice(static_cast<int>(game_.Sound().voice.speaker), game_.Sound().voice.name, 1);
      return;
    case kQuickSave: game_.QuickSave(); return;
    case kOpenMenu: game_.EnterGameMenu(0); return;
    case kAutoMode:
      // Auto mode changes through the system menu's SetOption, while skip mode flips its option
      // word directly.
      engine.systemMenu->SetOption(engine.options, MESSAGE_AUTO, engine.options[MESSAGE_AUTO] != 0 ? 0 : 1);
      return;
    case kSkipMode: engine.options[SKIP_RUNNING] = engine.options[SKIP_RUNNING] != 0 ? 0 : 1; return;
    case kHideWindow:
      game_.ShowMessageWindow(0);
      // Once textHidden is set, HandleWindowButtons returns -1 at its first check.
      if (engine.messageWindow) engine.messageWindow->textHidden = 1;
      return;
    default: return;
  }
}
