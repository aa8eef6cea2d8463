// What the script interpreter asks of the game and the engine around it: its
// script archive, input and scene state, the handlers of the scene, sound,
// message, window and choice tags, and the return to the title. The game
// object (game/game.h) implements it.
//
// Tag handlers get the tag already split into its name and arguments, and the
// interpreter's step-frame count (0 on a token's first frame). Handlers that
// take time return 1 when their token is done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/script/script_command.h"

// The kinds of UpDate's transition; after a Zoom the script goes on in the
// same frame.
enum SceneTransition : std::uint32_t {
  TRANSITION_NORMAL = 0,
  TRANSITION_CROSS = 1,
  TRANSITION_IMAGE_CROSS = 2,
  TRANSITION_ZOOM = 3,
  TRANSITION_SCROLL = 4,
};

class ScriptServices {
 public:
  virtual ~ScriptServices() = default;

  // --- Engine state the interpreter cannot run without.
  // The whole entry of that name from the script archive; false when it
  // cannot be read.
  virtual bool ReadScript(const char* name, std::vector<char>& bytes) = 0;
  // The engine's input-state words (see engine/runtime/input_state.h).
  virtual std::uint32_t* InputWords() = 0;
  // 1 while the skip option is running.
  virtual int IsSkipping() = 0;
  virtual void SetSceneState(std::uint32_t state, std::uint32_t subState) = 0;

  // --- Seen-list of scripts.
  virtual void MarkScriptSeen(const char* name) = 0;

  // --- Message text and window (KW, WinClear, WinFrame and text tokens).
  virtual int ShowMessageText(const char* text, std::uint32_t stepFrames) = 0;
  virtual int WaitForReader(std::uint32_t tagPosition, std::uint32_t stepFrames) = 0;
  virtual void ClearMessagePage() = 0;
  virtual int IsMessageWindowShown() = 0;
  virtual void ShowMessageWindow(int show) = 0;

  // --- Tags that always finish at once.
  virtual void TagReversal(const ParsedCommand&) = 0;
  virtual void TagWinFrameType(const ParsedCommand&) = 0;
  virtual void TagWinFontSize(const ParsedCommand&) = 0;
  virtual void TagWinType(const ParsedCommand&) = 0;
  virtual void TagWinFontColor(const ParsedCommand&) = 0;
  virtual void TagWinRubi(const ParsedCommand&) = 0;
  virtual void TagWinFontColorEnd(const ParsedCommand&) = 0;
  virtual void TagBgSetColor(const ParsedCommand&) = 0;
  virtual void TagBgSet(const ParsedCommand&) = 0;
  virtual void TagBgSetXY(const ParsedCommand&) = 0;
  virtual void TagChrSetXY(const ParsedCommand&) = 0;
  virtual void TagChrSet(const ParsedCommand&) = 0;
  virtual void TagChrDel(const ParsedCommand&) = 0;
  virtual void TagChrSetPry(const ParsedCommand&) = 0;
  virtual void TagChrSetARGB(const ParsedCommand&) = 0;
  virtual void TagSndPlay(const ParsedCommand&) = 0;
  virtual void TagSndStop(const ParsedCommand&) = 0;
  virtual void TagMoviePlay(const ParsedCommand&) = 0;
  virtual void TagSltDel(const ParsedCommand&) = 0;
  virtual void TagSltAdd(const ParsedCommand&) = 0;

  // --- Tags that take frames.
  virtual int TagChrMove(const ParsedCommand&, std::uint32_t stepFrames) = 0;
  virtual int TagUpDate(const ParsedCommand&, std::uint32_t stepFrames) = 0;
  // Kind of the transition UpDate ran last (a SceneTransition).
  virtual std::uint32_t TransitionKind() = 0;
  virtual int TagEffect(const ParsedCommand&, std::uint32_t stepFrames) = 0;
  // The choice screen of SltRun; once a choice is confirmed, returns 1 with
  // the chosen entry's label.
  virtual int RunChoice(std::uint32_t stepFrames, std::string& chosenLabel) = 0;

  // --- The game around the script.
  // Back to the title menu, dropping the game in progress (TitleReturn, and
  // the end of a recollection scene).
  virtual void ReturnToTitle() = 0;
  virtual void SetBackgroundColor(std::uint32_t rgb) = 0;
};
