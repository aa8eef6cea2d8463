// The saves and the way into the backlog screen, which message pages and the
// full screens both ask of the game: MessageHooks and ScreenPort share this
// one declaration (virtually, so the game object implements each once).
#pragma once

class SavesAndBacklog {
 public:
  virtual ~SavesAndBacklog() = default;

  // 1 when the save file and "system.dat" were handed to the file writer; 0
  // when there is nothing to save or nowhere to save it. A write that fails
  // is said when it ends (a frame or so later), and a previous-choice
  // snapshot that failed is dropped then.
  virtual int SaveGame(int slot) = 0;
  // 1 when the slot's save was whole and the game now runs from it; else
  // nothing changed.
  virtual int LoadGame(int slot) = 0;
  virtual void QuickSave() = 0;
  // Loads the newest quick slot when one exists.
  virtual void QuickLoad() = 0;
  // Sets up the backlog screen and enters its scene; the scene's sub-state
  // stays the game's, which the screen goes back to.
  virtual void EnterBacklog() = 0;
};
