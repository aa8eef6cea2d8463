// The pop-up menu's commands carried out by the game. The menu has hidden
// itself before it posted the command, so each runs on the game's own
// picture and scene state.
#include "game/game.h"
#include "game/menu/menu_commands.h"

namespace {

// Queues one dirty rectangle covering the whole back buffer, measured in back-buffer pixels rather
// than design units. Does nothing when either the dirty list or the back buffer is absent.
void RedrawWholeScreen(CGameEngine& engine) {
  if (!engine.dirtyList || !engine.backBuffer) return;
  RECT whole{0, 0, static_cast<LONG>(engine.backBuffer->GetWidth()), static_cast<LONG>(engine.backBuffer->GetHeight())};
  engine.dirtyList->Add(&whole, 1);
}

}  // namespace

// FindMenuCommand maps the id to a group that covers a run of consecutive ids, and k is the offset
// inside that run. For example, a group whose first id is 300 receives command 303 as k = 3. An id
// in no group returns without effect.
void CGame::DispatchMenuCommand(CGameApp& app, HWND window, std::uint32_t command, LPARAM /*lParam*/) {
  const MenuCommandGroup* group = FindMenuCommand(command);
  if (group == nullptr) return;
  const std::uint32_t k = command - group->first;
  ConfigOptions& options = app.options;
  SystemMenuPort& menu = *app.systemMenu;
  // Every option change goes through the system menu's SetOption, using the group's option word.
  auto set = [&](std::uint32_t value) { menu.SetOption(options, group->word, value); };
  switch (group->action) {
    case MenuAction::Exit:
      // The movie is stopped only if one is playing. WM_CLOSE is posted rather than sent, so the
      // close is handled after this call returns.
      if (app.backBuffer && app.backBuffer->IsMoviePlaying()) StopMovie();
      StopAllSounds();
      PostMessageW(window, WM_CLOSE, 0, 0);
      break;
    case MenuAction::ReturnToTitle: ReturnToTitle(); break;
    // The slot is the group's argument plus the offset: argument 10 and k = 2 load slot 12. Saving
    // uses the same sum.
    case MenuAction::LoadSlot: LoadGame(static_cast<int>(group->argument + k)); break;
    case MenuAction::SaveSlot: SaveGame(static_cast<int>(group->argument + k)); break;
    case MenuAction::Toggle:
    case MenuAction::ToggleRedraw:
      set(options[group->word] == 0 ? 1 : 0);
      // Any nonzero value counts as on and becomes 0; only 0 becomes 1. Only the ToggleRedraw
      // group repaints the screen afterwards.
      if (group->action == MenuAction::ToggleRedraw) RedrawWholeScreen(app);
      break;
    case MenuAction::Volume:
      set(100 - 10 * k);
      ApplyVolumes(group->argument, 100 - 10 * k);
      break;
    case MenuAction::AntiAlias:
      // Anti-aliasing repaints the whole screen even when the chosen value is already set.
      if (options[group->word] != k) set(k);
      RedrawWholeScreen(app);
      break;
    case MenuAction::CursorMode:
      if (options[group->word] != k) set(k);
      // Every input latch from first to last inclusive is zeroed, even when the cursor mode did
      // not change.
      for (int latch = INPUT_LATCH_FIRST; latch <= INPUT_LATCH_LAST; ++latch)
        app.input[static_cast<InputWord>(latch)] = 0;
      break;
    case MenuAction::RadioIfChanged:
      if (options[group->word] != k) set(k);
      break;
    case MenuAction::Radio: set(k); break;
    case MenuAction::MessageFont: {
      // Only listed fonts have items.
      if (!app.fontList || k >= app.fontList->Count()) break;
      menu.SetMessageFont(options, app.fontList->Count(), k);
      const char* name = app.fontList->Name(k);
      // An empty name leaves the font face as it was, though the menu has already recorded the
      // choice.
      if (name[0] != '\0') app.services->SetMessageFontFace(name);
      break;
    }
    case MenuAction::OggFirst:
      // The mixer is switched before the option is stored.
      app.mixer->SetOggFirst(k);
      set(k);
      break;
    case MenuAction::Suspend: app.Deactivate(); break;
    case MenuAction::PreviousChoice: ReturnToPreviousChoice(); break;
  }
}
