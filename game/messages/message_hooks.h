// What message pages and the choice screen ask of game parts that stand
// beside them: the current script's name, the save capture and the saves,
// the message-window button bar, the backlog screen and the pop-up menu.
#pragma once

#include "game/messages/saves_and_backlog.h"

// The pop-up menu command that returns to the previous choice.
inline constexpr int kPreviousChoiceCommand = 40329;
// The save slot the previous-choice snapshot is written to.
inline constexpr int kPreviousChoiceSlot = 600;

class MessageHooks : public virtual SavesAndBacklog {
 public:
  virtual const char* CurrentScriptName() = 0;
  // Keeps the state a save would write now (every page start is a save point).
  virtual void CaptureSaveState() = 0;
  // The number of the window button run in this frame, or -1.
  virtual int HandleWindowButtons() = 0;
  virtual void SetMenuItemEnabled(int command, int enabled) = 0;
};
