// The tags the interpreter carries out itself: waits, variables, conditions,
// jumps, calls and returns, the return to the title, the choice jump, and the
// message and screen tags that end the frame's run.
#include <cstdlib>
#include <string>
#include <utility>

#include "common/sjis_string.h"
#include "engine/runtime/scene_state.h"
#include "game/script/script_conditions.h"
#include "game/script/script_interpreter.h"

namespace {
constexpr std::uint32_t kWhite = 0x00FFFFFF;
}

bool CScriptInterpreter::RunKw(std::uint32_t next) {
  return RunTimedTag(services_.WaitForReader(position_, stepFrames_), next);
}

bool CScriptInterpreter::RunWinClear(std::uint32_t next) {
  services_.ClearMessagePage();
  Advance(next);
  return false;
}

bool CScriptInterpreter::RunTw(std::uint32_t next) {
  return RunTimedTag(WaitMs(ParseArgValue(command_.args[0]), 1), next);
}

bool CScriptInterpreter::RunTw200(std::uint32_t next) { return RunTimedTag(WaitMs(200, 1), next); }

bool CScriptInterpreter::RunMov(std::uint32_t next) {
  int value = 0;
  ParseInt(command_.args[1], &value);
  SetVariable(command_.args[0], value);
  Advance(next);
  return true;
}

bool CScriptInterpreter::RunInc(std::uint32_t next) {
  // Wraps at the top of the range instead of overflowing.
  const std::uint32_t value = static_cast<std::uint32_t>(GetVariable(command_.args[0])) + 1u;
  SetVariable(command_.args[0], static_cast<std::int32_t>(value));
  Advance(next);
  return true;
}

bool CScriptInterpreter::RunWinFrame(std::uint32_t next) {
  services_.ShowMessageWindow(ParseArgValue(command_.args[0]) != 0);
  Advance(next);
  return false;
}

bool CScriptInterpreter::RunUpDate(std::uint32_t next) {
  // A finished zoom leaves its frame on screen and lets the script go on.
  if (!services_.TagUpDate(command_, stepFrames_)) return false;
  Advance(next);
  return services_.TransitionKind() == TRANSITION_ZOOM;
}

// A jump to a label the script lacks is reported by SeekLabel and the run
// goes on after the jumping tag.
bool CScriptInterpreter::RunIf(std::uint32_t next) {
  if (EvaluateConditionChain(command_, 1, variables_) && SeekLabel(command_.args[0])) return true;
  Advance(next);
  return true;
}

bool CScriptInterpreter::RunIfs(std::uint32_t next) {
  if (EvaluateConditionChain(command_, 2, variables_)) {
    JumpFromScript(command_.args[0], command_.args[1]);
    return true;
  }
  Advance(next);
  return true;
}

bool CScriptInterpreter::RunJump(std::uint32_t next) {
  if (command_.count >= 2) {
    JumpFromScript(command_.args[1], command_.args[0]);
  } else if (!SeekLabel(command_.args[0])) {
    Advance(next);
  }
  return true;
}

// One return slot: a call from inside a called script overwrites it.
bool CScriptInterpreter::RunJumpR(std::uint32_t next) {
  StrCopy(return_.name, scriptName_);
  return_.position = next;
  JumpFromScript(command_.args[1], command_.args[0]);
  return true;
}

bool CScriptInterpreter::RunReturn(std::uint32_t /*next*/) {
  if (return_.name[0] != '\0') {
    char name[kReturnNameSize];
    StrCopy(name, return_.name);
    const std::uint32_t position = return_.position;
    return_.name[0] = '\0';
    if (JumpFromScript(name, "")) position_ = position;
    return true;
  }
  if (GetVariable(kRecollectionVariable) != 0) {
    services_.ReturnToTitle();
    services_.SetSceneState(SCENE_RECOLLECTION, 0);
    services_.SetBackgroundColor(kWhite);
    return false;
  }
  ReportStall("Return without a call");
  return false;
}

bool CScriptInterpreter::RunTitleReturn(std::uint32_t /*next*/) {
  if (!StrEqualNoCase(command_.args[0], "MENU")) {
    ReportStall("TitleReturn without MENU");
    return false;
  }
  services_.ReturnToTitle();
  services_.SetBackgroundColor(kWhite);
  return false;
}

bool CScriptInterpreter::RunChoice(std::uint32_t next) {
  std::string label;
  if (!services_.RunChoice(stepFrames_, label)) return false;
  // No label: nothing was chosen, and the script goes on after the tag.
  if (label.empty() || !SeekLabel(label.c_str())) Advance(next);
  return false;
}

// Bounds given the wrong way round are swapped, so the range is never empty.
bool CScriptInterpreter::RunRnd(std::uint32_t next) {
  std::int32_t low = ParseArgValue(command_.args[1]);
  std::int32_t high = ParseArgValue(command_.args[2]);
  if (high < low) std::swap(low, high);
  const std::int64_t span = static_cast<std::int64_t>(high) - low + 1;
  SetVariable(command_.args[0], static_cast<std::int32_t>(low + std::rand() % span));
  Advance(next);
  return true;
}
