// The scene dispatcher: one call of the current screen's frame handler, and
// the game's ways into its screens.
#include "engine/runtime/file_write_queue.h"
#include "engine/runtime/scene_state.h"
#include "game/game.h"
#include "game/screens/backlog/backlog_screen.h"
#include "game/screens/extras/cg_gallery_screen.h"
#include "game/screens/extras/extra_pictures_screen.h"
#include "game/screens/extras/extras_words.h"
#include "game/screens/extras/music_room_screen.h"
#include "game/screens/extras/recollection_screen.h"
#include "game/screens/game_menu/game_menu_screen.h"
#include "game/screens/save_load/save_load_screen.h"
#include "game/screens/system/system_screen.h"
#include "game/screens/title/title_screen.h"

// Runs once per frame. Finished queued writes are delivered first, so a save's write outcome
// reaches FinishSaveWrite before any screen runs. Then exactly one handler runs, picked by
// engine_.sceneState. A state matching none of the listed scenes runs nothing this frame. The
// engine parameter is ignored and the member engine_ is read instead.
void CGame::RunSceneFrame(CGameEngine& /*engine*/) {
  // Saves written since the last frame: a failure is said now.
  FileWriteQueue().DeliverFinished();
  const std::uint32_t state = engine_.sceneState;
  if (state == SCENE_TITLE) {
    RunTitleScreen();
    return;
  }
  if (state == SCENE_EXTRA_PICTURES) {
    extraPictures->RunFrame();
    return;
  }
  if (state == SCENE_CG_GALLERY) {
    cgGallery->RunFrame();
    return;
  }
  if (state == SCENE_MUSIC_ROOM) {
    musicRoom->RunFrame();
    return;
  }
  if (state == SCENE_RECOLLECTION) {
    recollectionScreen->RunFrame();
    return;
  }
  // The game scene has no screen object. Its frame is the script interpreter's frame.
  if (state == SCENE_GAME) {
    interpreter_.RunScriptFrame();
    return;
  }
  if (state == SCENE_BACKLOG) {
    backlogScreen->RunFrame();
    return;
  }
  if (state == SCENE_SYSTEM) {
    systemScreen->RunFrame();
    return;
  }
  if (state == SCENE_GAME_MENU) {
    gameMenu->RunFrame();
    return;
  }
  if (state == SCENE_SAVE_LOAD) {
    saveLoad->RunFrame();
    return;
  }
}

void CGame::RunTitleScreen() { title->RunFrame(); }

void CGame::EnterGameMenu(int argument) { gameMenu->Enter(argument); }

int CGame::HandleWindowButtons() { return gameMenu->HandleWindowButtons(); }

void CGame::EnterSaveLoadScreen(int loadMode) { saveLoad->Enter(loadMode); }

void CGame::EnterSystemScreen() { systemScreen->Enter(); }

void CGame::EnterBacklog() { backlogScreen->Enter(); }

// Category and page are always reset. The music track and recollection tab are reset only while
// the current scene is the CG gallery; from any other scene they keep their values.
void CGame::ClearExtrasSelection() {
  extras->category = 0;
  extras->page = 0;
  if (engine_.sceneState != SCENE_CG_GALLERY) return;
  extras->musicTrack = 0;
  extras->recollectionTab = 0;
}
