/*
 * Builds the game object and the engine object that holds it, and implements the simpler GamePort
 * and ScriptServices calls by forwarding to the engine's fields. Startup reads the save listings
 * and system data. The destructor drains queued file writes, and Quit tears down media before
 * closing the window.
 */
#include "game/game.h"

#include "engine/runtime/file_write_queue.h"
#include "engine/runtime/scene_state.h"
#include "game/menu/font_list.h"
#include "game/menu/menu_save_slot_items.h"
#include "game/menu/system_menu.h"
#include "game/screens/backlog/backlog_screen.h"
#include "game/screens/choices/choice_screen.h"
#include "game/screens/extras/cg_gallery_screen.h"
#include "game/screens/extras/extra_pictures_screen.h"
#include "game/screens/extras/extras_words.h"
#include "game/screens/extras/music_room_screen.h"
#include "game/screens/extras/recollection_screen.h"
#include "game/screens/game_menu/game_menu_screen.h"
#include "game/screens/save_load/save_load_screen.h"
#include "game/screens/system/system_screen.h"
#include "game/screens/title/title_screen.h"
#include "game/script/script_archive.h"
#include "game/stores/system_data.h"

// Members are built in their declared order, not this list's order. engine_ and interpreter_ are
// declared last, so every part here takes the engine from the parameter, never from engine_. seen
// and backlog are declared before messages and scene, so passing them is valid.
CGame::CGame(CGameEngine& engine)
    : workBuffers{std::vector<std::uint8_t>(kWorkBufferBytes), std::vector<std::uint8_t>(kWorkBufferBytes)},
      backlog(engine.options[BACKLOG_SIZE_MODE]),
      sound(engine, std::make_unique<MixerSoundOutput>(engine)),
      frames(engine),
      messages(engine, frames, backlog, seen, sound, *this),
      choices(std::make_unique<CChoiceScreen>(engine, *this)),
      scene(engine, seen),
      title(std::make_unique<CTitleScreen>(*this)),
      backlogScreen(std::make_unique<CBacklogScreen>(*this)),
      systemScreen(std::make_unique<CSystemScreen>(*this)),
      extras(std::make_unique<ExtrasWords>()),
      extraPictures(std::make_unique<CExtraPicturesScreen>(*this)),
      cgGallery(std::make_unique<CCgGalleryScreen>(*this)),
      musicRoom(std::make_unique<CMusicRoomScreen>(*this)),
      recollectionScreen(std::make_unique<CRecollectionScreen>(*this)),
      gameMenu(std::make_unique<CGameMenuScreen>(*this)),
      saveLoad(std::make_unique<CSaveLoadScreen>(*this)),
      engine_(engine),
      interpreter_(*this) {}

CGame::~CGame() {
  // The writes' reports must not outlive the game; the engine around it is
  // going, so a failure is only said.
  leaving_ = true;
  // leaving_ is set before the queue is drained, so a report that arrives during Finish only logs.
  FileWriteQueue().Finish();
}

void CGame::LoadConfigAndBuildMenu(CGameApp& /*app*/) {
  const char* folder = engine_.saveFolder.c_str();
  // The listings fill saves.slotUsed and newestSlot before MarkMenuSlots reads them.
  FillSaveSlotItems(*saveSlotItems, kLoadItemBase, kSaveItemBase, folder, 1, saves.slotUsed, saves.newestSlot);
  FillQuickSaveItems(*saveSlotItems, kQuickLoadItemBase, folder, saves.quickUsed, saves.newestQuick);
  FindNewestSave(folder, saves.lastSavedSlot);
  MarkMenuSlots();
  SetSaveEntryEnabled(0);
  SetMenuItemEnabled(kPreviousChoiceCommand, 0);
  // With no save folder, the system data is neither read nor marked as left alone.
  if (engine_.saveFolder.empty()) return;
  saves.systemDataLeftAlone = ReadSystemDataFile(SavePath(kSystemDataFile).c_str(), interpreter_.Variables(), seen) ==
                              SystemDataRead::LeftAlone;
}

void CGame::WriteSystemData(CGameEngine& /*engine*/) {
  // A system file the reader left alone is never overwritten, and nothing is written without a
  // folder.
  if (engine_.saveFolder.empty() || saves.systemDataLeftAlone) return;
  WriteSystemDataFile((engine_.saveFolder + kSystemDataFile).c_str(), interpreter_.Variables(), seen);
}

bool CGame::ReadScript(const char* name, std::vector<char>& bytes) {
  return ReadScriptFromArchive(scriptReader_, engine_.scriptArchive.c_str(), name, bytes);
}

std::uint32_t* CGame::InputWords() { return engine_.input.words.data(); }

// Any nonzero SKIP_RUNNING counts as 1.
int CGame::IsSkipping() { return engine_.options[SKIP_RUNNING] != 0; }

void CGame::SetSceneState(std::uint32_t state, std::uint32_t subState) {
  engine_.sceneState = state;
  engine_.subState = subState;
}

void CGame::Quit() {
  StopMovie();
  StopAllSounds();
  // PostMessageW only queues WM_CLOSE. The scene state is set to quit right after, so the frame
  // loop stops before the close is handled.
  PostMessageW(engine_.GetWindow(), WM_CLOSE, 0, 0);
  SetSceneState(SCENE_QUIT, SCENE_QUIT);
}

void CGame::SetBackgroundColor(std::uint32_t rgb) { engine_.backgroundColor = rgb; }

std::unique_ptr<CGameApp> MakeGameApp() {
  auto app = std::make_unique<CGameApp>();
  auto menu = std::make_unique<CSystemMenu>();
  app->fontList = std::make_unique<CFontList>();
  auto game = std::make_unique<CGame>(*app);
  // The slot items keep a reference to the menu. Moving the unique_ptr into app leaves the menu
  // object where it is, so the reference stays valid.
  game->saveSlotItems = std::make_unique<MenuSaveSlotItems>(*menu);
  app->systemMenu = std::move(menu);
  app->game = std::move(game);
  return app;
}
