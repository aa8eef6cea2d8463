// The return to the title and the start of a new game: what each clears.
#include "engine/runtime/runtime_globals.h"
#include "engine/runtime/scene_state.h"
#include "game/game.h"
#include "game/screens/choices/choice_screen.h"

namespace {
constexpr std::uint32_t kWhite = 0x00FFFFFF;
}

// Disables the save entry first, then stops movie and sound. It frees transition, part and picture
// slots, the message window and the kept thumbnail, and clears locals and every per-play record.
// The whole design screen is invalidated so the title repaints it all, the font colour returns to
// white, and the scene becomes the title with kTitleMenuSubState.
void CGame::ReturnToTitle() {
  SetSaveEntryEnabled(0);
  StopMovie();
  StopAllSounds();
  FreeRuleTransition();
  FreeAllPartSlots();
  FreeAllPictureSlots();
  DestroyMessageWindow();
  FreeSaveThumbnail();
  interpreter_.Variables().ClearLocals();
  ClearSceneRecords();
  ClearSoundRecords();
  ClearChoiceRecords();
  ClearBacklog();
  ClearMessageTexts();
  interpreter_.ClearScriptState();
  DropPreviousChoice();
  InvalidateDesignRect(0, 0, GetDesignWidth(), GetDesignHeight());
  SetMessageFontColor(kWhite);
  SetSceneState(SCENE_TITLE, kTitleMenuSubState);
}

void CGame::ResetForNewGame() {
  // Unlike ReturnToTitle, this stops no movie or sound and frees no picture or part slots. It also
  // clears the captured save header, resets font size and background colour, rebuilds the window
  // parts, enables the save entry and enters SCENE_GAME with sub-state 0.
  interpreter_.ClearScriptState();
  FreeSaveThumbnail();
  interpreter_.Variables().ClearLocals();
  ClearMessageTexts();
  ClearBacklog();
  ClearSceneRecords();
  ClearSoundRecords();
  ClearChoiceRecords();
  ClearSaveHeader();
  SetMessageFontColor(kWhite);
  SetMessageFontSize(0);
  SetBackgroundColor(0);
  DropPreviousChoice();
  ResetWindowParts();
  SetSaveEntryEnabled(1);
  SetSceneState(SCENE_GAME, 0);
}

void CGame::StartNewGame() {
  // The reset runs first because it clears the interpreter's script state. The jump to
  // kFirstScript, with an empty label, then sets that state up.
  ResetForNewGame();
  interpreter_.JumpToScript(kFirstScript, "");
}

void CGame::FreeRuleTransition() { engine_.ruleTransition.reset(); }

void CGame::FreeAllPictureSlots() { engine_.pictureSlots.FreeAllPictureSlots(); }

void CGame::ClearSoundRecords() { sound.ClearRecords(); }

void CGame::ClearBacklog() { backlog.Clear(); }

void CGame::DestroyMessageWindow() { frames.DestroyMessageWindow(); }

void CGame::ResetWindowParts() { frames.ResetWindowParts(); }

void CGame::DropPreviousChoice() { choices->DropSnapshot(); }

void CGame::InvalidateDesignRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  // Coordinates are in design units and go to the engine unchanged.
  engine_.InvalidateDesignRect(x, y, width, height);
}
