// What the full screens ask of the game: the parts they share with it and
// the ways from one screen to another. The game object (game/game.h)
// implements it, as it implements ScriptServices and MessageHooks, so that a
// screen never includes the game object's header and a change to that header
// rebuilds no screen.
#pragma once

#include <cstdint>
#include <vector>

#include "game/messages/saves_and_backlog.h"

class CBacklogRing;
class CGameEngine;
class CScriptInterpreter;
class CSeenStores;
class CSoundCommands;
class CWindowFrames;
struct ExtrasWords;
struct SaveSlotState;

class ScreenPort : public virtual SavesAndBacklog {
 public:
  // --- The parts the screens share with the game.
  virtual CGameEngine& Engine() = 0;
  virtual CScriptInterpreter& Interpreter() = 0;
  virtual CSoundCommands& Sound() = 0;
  virtual CWindowFrames& Frames() = 0;
  virtual CBacklogRing& Backlog() = 0;
  virtual CSeenStores& Seen() = 0;
  virtual const SaveSlotState& Saves() = 0;
  // Where each extras screen was left, kept between them.
  virtual ExtrasWords& Extras() = 0;

  // --- The scene.
  // The scene state and its sub-state, which selects the screen's step.
  virtual void SetSceneState(std::uint32_t state, std::uint32_t subState) = 0;
  virtual void SetBackgroundColor(std::uint32_t rgb) = 0;
  virtual void ShowMessageWindow(int show) = 0;
  // The whole entry of that name from the script archive; false when it
  // cannot be read.
  virtual bool ReadScript(const char* name, std::vector<char>& bytes) = 0;

  // --- From one screen to another.
  // The state of a fresh game, then its first script from the start.
  virtual void StartNewGame() = 0;
  // The state of a fresh game; the caller then loads the script it runs.
  virtual void ResetForNewGame() = 0;
  // Back to the title menu, dropping the game in progress.
  virtual void ReturnToTitle() = 0;
  // Stops the movie and every sound channel and closes the engine window.
  virtual void Quit() = 0;
  // The in-game menu over the frozen game (argument kept, not read).
  virtual void EnterGameMenu(int argument) = 0;
  // loadMode 0 saves, 1 loads; back to the scene it came from.
  virtual void EnterSaveLoadScreen(int loadMode) = 0;
  // The system screen, from the title or the in-game menu.
  virtual void EnterSystemScreen() = 0;
  // The title's way into the extras (after it set the scene state).
  virtual void ClearExtrasSelection() = 0;

  // --- Saves (and the backlog: SavesAndBacklog).
  // The thumbnail of the game as the in-game menu opens, kept for the saves
  // made until it is released.
  virtual void CaptureSaveThumbnail() = 0;
  virtual void ReleaseSaveThumbnail() = 0;

  // --- The pop-up menu and the volumes.
  // Whether the pop-up menu offers loading and saving (off while a screen is
  // shown).
  virtual void SetLoadSaveEnabled(int enabled) = 0;
  // The pop-up menu's Save submenu (the Load one as loading is allowed).
  virtual void SetSaveEntryEnabled(int enabled) = 0;
  // Re-applies the channel volumes after a volume setting (category 0
  // master, 1 music, 2 voice, 3 sound effects, 4 movie) changed to volume.
  virtual void ApplyVolumes(std::uint32_t category, std::uint32_t volume) = 0;
};
