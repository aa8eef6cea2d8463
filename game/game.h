// The game: the one object that owns the script, the scenes and the game's
// own state, installed into the engine object by each build's entry. The
// engine calls it through GamePort once per frame and at start and exit; the
// script interpreter reaches the engine's pictures, sprites, text and sound
// through it (ScriptServices), and the screens reach the game through it
// (ScreenPort).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/archive/archive_reader.h"
#include "engine/shell/game_app.h"
#include "engine/shell/shell_ports.h"
#include "game/frames/window_frames.h"
#include "game/messages/message_hooks.h"
#include "game/messages/message_pages.h"
#include "game/saves/save_state.h"
#include "game/scene/scene_commands.h"
#include "game/screens/screen_port.h"
#include "game/script/script_interpreter.h"
#include "game/script/script_services.h"
#include "game/sound/sound_commands.h"
#include "game/stores/backlog_ring.h"
#include "game/stores/seen_stores.h"

// The first script of a new game.
inline constexpr char kFirstScript[] = "main.txt";

class CBacklogScreen;
class CCgGalleryScreen;
class CChoiceScreen;
class CExtraPicturesScreen;
class CGameMenuScreen;
class CMusicRoomScreen;
class CRecollectionScreen;
class CSaveLoadScreen;
class CSystemMenu;
class CSystemScreen;
class CTitleScreen;
struct ExtrasWords;

class CGame : public GamePort, public ScriptServices, public MessageHooks, public ScreenPort {
 public:
  static constexpr std::size_t kWorkBufferBytes = 16 * 1024;

  explicit CGame(CGameEngine& engine);
  // Finishes the queued file writes and says how they ended: their reports
  // reach into the game.
  ~CGame() override;

  // --- GamePort: what the engine asks of the game.
  // After the engine's settings: the save listings of the menu, then
  // "system.dat" from the save folder.
  void LoadConfigAndBuildMenu(CGameApp& app) override;
  void RunSceneFrame(CGameEngine& engine) override;
  // Global variables, seen-lists and read marks into "system.dat".
  void WriteSystemData(CGameEngine& engine) override;
  // A pop-up menu command (game/game_menu_commands.cpp); ids no item
  // carries do nothing.
  void DispatchMenuCommand(CGameApp& app, HWND window, std::uint32_t command, LPARAM lParam) override;

  // --- ScriptServices: what the script asks of the engine.
  bool ReadScript(const char* name, std::vector<char>& bytes) override;
  std::uint32_t* InputWords() override;
  int IsSkipping() override;
  void SetSceneState(std::uint32_t state, std::uint32_t subState) override;
  void MarkScriptSeen(const char* name) override;
  int IsMessageWindowShown() override;
  void ShowMessageWindow(int show) override;
  void TagWinFrameType(const ParsedCommand& command) override;
  void TagWinType(const ParsedCommand& command) override;
  void TagSndPlay(const ParsedCommand& command) override;
  void TagSndStop(const ParsedCommand& command) override;
  void TagMoviePlay(const ParsedCommand& command) override;
  int ShowMessageText(const char* text, std::uint32_t stepFrames) override;
  int WaitForReader(std::uint32_t tagPosition, std::uint32_t stepFrames) override;
  void ClearMessagePage() override;
  void TagWinFontSize(const ParsedCommand& command) override;
  void TagWinFontColor(const ParsedCommand& command) override;
  void TagWinRubi(const ParsedCommand& command) override;
  void TagWinFontColorEnd(const ParsedCommand& command) override;
  void TagSltDel(const ParsedCommand& command) override;
  void TagSltAdd(const ParsedCommand& command) override;
  int RunChoice(std::uint32_t stepFrames, std::string& chosenLabel) override;
  void SetBackgroundColor(std::uint32_t rgb) override;
  // The scene tags (game/game_scene_tags.cpp).
  void TagReversal(const ParsedCommand& command) override;
  void TagBgSetColor(const ParsedCommand& command) override;
  void TagBgSet(const ParsedCommand& command) override;
  void TagBgSetXY(const ParsedCommand& command) override;
  void TagChrSetXY(const ParsedCommand& command) override;
  void TagChrSet(const ParsedCommand& command) override;
  void TagChrDel(const ParsedCommand& command) override;
  void TagChrSetPry(const ParsedCommand& command) override;
  void TagChrSetARGB(const ParsedCommand& command) override;
  int TagChrMove(const ParsedCommand& command, std::uint32_t stepFrames) override;
  int TagUpDate(const ParsedCommand& command, std::uint32_t stepFrames) override;
  std::uint32_t TransitionKind() override;
  int TagEffect(const ParsedCommand& command, std::uint32_t stepFrames) override;
  // Back to the title menu, dropping the game in progress.
  void ReturnToTitle() override;

  // --- MessageHooks: what pages and choices ask of the game around them.
  const char* CurrentScriptName() override;

  // --- Saves (game/game_saves.cpp), in the save folder.
  void CaptureSaveState() override;
  // A thumbnail of the screen as it is now (the game, as the in-game menu
  // opens).
  void CaptureSaveThumbnail() override;
  void ReleaseSaveThumbnail() override { FreeSaveThumbnail(); }
  // Slots 0 to 49, the quick-save ring 500 to 502, the previous-choice
  // snapshot 600. Without a captured state nothing is written and it fails.
  int SaveGame(int slot) override;
  // The ring's next slot after the newest quick save.
  void QuickSave() override;
  // Loads the newest quick save, when there is one.
  void QuickLoad() override;
  // Reads and checks the whole file before anything is torn down.
  int LoadGame(int slot) override;

  // The pop-up menu's "previous choice" (command 40329).
  virtual void ReturnToPreviousChoice();

  void RunTitleScreen();
  // The message window's button bar, before the message takes the input.
  int HandleWindowButtons() override;

  // --- ScreenPort: what the screens ask of the game (game/screens/screen_port.h;
  // the saves, the backlog screen and ReturnToTitle are above).
  void StartNewGame() override;
  void EnterGameMenu(int argument) override;
  void EnterSaveLoadScreen(int loadMode) override;
  void EnterSystemScreen() override;
  void EnterBacklog() override;
  void SetLoadSaveEnabled(int enabled) override;
  void Quit() override;
  // The extras open on their first category and page; the gallery forgets
  // the track and the recollection its tab.
  void ClearExtrasSelection() override;
  void ResetForNewGame() override;
  void ApplyVolumes(std::uint32_t category, std::uint32_t volume) override;
  CGameEngine& Engine() override { return engine_; }
  CScriptInterpreter& Interpreter() override { return interpreter_; }
  CSoundCommands& Sound() override { return sound; }
  CWindowFrames& Frames() override { return frames; }
  CBacklogRing& Backlog() override { return backlog; }
  CSeenStores& Seen() override { return seen; }
  const SaveSlotState& Saves() override { return saves; }
  ExtrasWords& Extras() override { return *extras; }

  std::vector<std::uint8_t> workBuffers[2];
  // Whether the player may load a game now; the settings routine reads it.
  std::uint32_t loadAllowed = 1;
  // Whether the pop-up menu's Save submenu is on, as the menu last set it.
  std::uint32_t saveAllowed = 0;
  CSeenStores seen;
  CBacklogRing backlog;
  CSoundCommands sound;
  CWindowFrames frames;
  CMessagePages messages;
  // The screens are held, not included, so that a change to one screen
  // rebuilds that screen and the game object only (destroyed in game.cpp).
  std::unique_ptr<CChoiceScreen> choices;
  CSceneCommands scene;
  std::unique_ptr<CTitleScreen> title;
  std::unique_ptr<CBacklogScreen> backlogScreen;
  std::unique_ptr<CSystemScreen> systemScreen;
  std::unique_ptr<ExtrasWords> extras;
  std::unique_ptr<CExtraPicturesScreen> extraPictures;
  std::unique_ptr<CCgGalleryScreen> cgGallery;
  std::unique_ptr<CMusicRoomScreen> musicRoom;
  std::unique_ptr<CRecollectionScreen> recollectionScreen;
  std::unique_ptr<CGameMenuScreen> gameMenu;
  std::unique_ptr<CSaveLoadScreen> saveLoad;
  SaveSlotState saves;
  // The pop-up menu's slot items the listings fill after each save.
  std::unique_ptr<SaveSlotItems> saveSlotItems = std::make_unique<UnshownSaveSlotItems>();

  // The pop-up menu's Save submenu (the Load one as loading is allowed).
  void SetSaveEntryEnabled(int enabled) override;
  // A pop-up menu command item on or off (its check cleared).
  void SetMenuItemEnabled(int command, int enabled) override;
  // The engine's pop-up menu when it is the system menu, else null.
  CSystemMenu* Menu() const;

 protected:
  // The steps of the return to the title and of a new game that belong to
  // other parts of the game and the engine, in the order the resets call
  // them; virtual so that tests can record the order.
  virtual void StopMovie();
  virtual void StopAllSounds();
  virtual void FreeRuleTransition();
  virtual void FreeAllPartSlots();
  virtual void FreeAllPictureSlots();
  virtual void DestroyMessageWindow();
  virtual void ResetWindowParts();
  virtual void FreeSaveThumbnail();
  virtual void ClearSaveHeader();
  // Background and character records; character priorities back to 0..4.
  virtual void ClearSceneRecords();
  virtual void ClearSoundRecords();
  virtual void ClearChoiceRecords();
  virtual void ClearBacklog();
  // WinRubi texts, current voice name, message text and speaker.
  virtual void ClearMessageTexts();
  // Drops the previous-choice snapshot and disables its menu command (40329).
  virtual void DropPreviousChoice();
  virtual void InvalidateDesignRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  virtual void SetMessageFontColor(std::uint32_t rgb);
  virtual void SetMessageFontSize(std::int32_t size);

 private:
  // A thumbnail of the back buffer as it is now, empty when none can be made.
  std::vector<std::uint8_t> ScreenThumbnail() const;
  std::string SavePath(const char* name) const { return engine_.saveFolder + name; }
  // The listings after a save to slot, and what they found.
  void RefreshSlotListings(int slot);
  // A queued save's end: a failed one is said, and the listings, the last
  // slot saved and the previous-choice snapshot go back to what is on disk.
  void FinishSaveWrite(int slot, int written, std::int32_t lastBefore);
  // The menu's slot marks as the listings found them: the used slots
  // loadable, the newest checked.
  void MarkMenuSlots();
  // Everything of the running game a load replaces, in its order.
  void RestoreSavedGame(const SaveFile& save);
  void RestoreWindow(const SaveHeader& header);
  void RestoreScene(const SaveHeader& header);
  void RestoreSounds(const SaveHeader& header);

  CGameEngine& engine_;
  CScriptInterpreter interpreter_;
  CArchiveReader scriptReader_;
  // Set by the destructor: the writes' reports touch nothing but the log.
  bool leaving_ = false;
};

// The engine object with the game installed: what every build's entry runs.
std::unique_ptr<CGameApp> MakeGameApp();
