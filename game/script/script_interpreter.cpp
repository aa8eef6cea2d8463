#include "game/script/script_interpreter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/sjis_string.h"
#include "engine/runtime/engine_clock.h"
#include "engine/runtime/input_state.h"
#include "host/base/diagnostics.h"

namespace {

// A script that jumps in a circle without waiting would otherwise never give
// the frame back; past this many tokens the run resumes next frame.
constexpr std::int64_t kTokensPerFrame = 4096;
// A script read costs a pass over its bytes (and one more to index its
// labels), so it is charged against the same budget: a token for this many
// bytes, at most half the budget. A circle of calls between scripts thus
// reads about 1 MiB a frame at most, while one jump into a script of any size
// still leaves the frame the tokens to run the tags after it.
constexpr std::size_t kScriptBytesPerToken = 256;
constexpr std::int64_t kMostTokensPerRead = kTokensPerFrame / 2;
// Frames in a row that use up the tokens without waiting before the run is
// said to loop: a long count ends well within them.
constexpr std::uint32_t kRunawayFrames = 60;

}  // namespace

int CScriptInterpreter::RunScriptFrame() {
  char token[kTextTokenCapacity];
  tokenBudget_ = kTokensPerFrame;
  for (; tokenBudget_ > 0 && hasScript_; --tokenBudget_) {
    const std::uint32_t start = position_;
    jumped_ = false;
    bool goOn = false;
    if (const ScriptTagCache::Entry* tag = tags_.Find(start)) {
      CopyParsedCommand(tag->command, command_);
      goOn = RunCommand(tag->row, tag->next);
    } else if (const std::uint32_t next = ReadNextToken(Script(), start, token, sizeof token); token[0] == '<') {
      ParseCommandTag(token, command_);
      const ScriptCommand* row = FindCommand(command_.name);
      tags_.Store(start, next, row, command_);
      goOn = RunCommand(row, next);
    } else if (token[0] == '[') {
      lastLabel_.assign(token + 1, std::strcspn(token + 1, "]"));
      Advance(next);
      goOn = true;
    } else if (token[0] == '\0' && next >= text_.size()) {
      ReportStall("the script ends here");
    } else {
      goOn = RunText(token, next);
    }
    if (jumped_ || position_ != start) {
      stepFrames_ = 0;
    } else {
      ++stepFrames_;
    }
    if (!goOn) break;
  }
  NoteRunaway();
  return 1;
}

void CScriptInterpreter::NoteRunaway() {
  // A frame that ran out of tokens did not wait; one that stopped early did.
  if (tokenBudget_ > 0 || !hasScript_) {
    framesWithoutWait_ = 0;
    return;
  }
  if (++framesWithoutWait_ < kRunawayFrames || runawaySaid_) return;
  runawaySaid_ = true;
  DiagnosticLine(
      "script: \"%s\" loops without waiting from %s%s%s on; nothing is shown while it does, and the game "
      "still takes input",
      scriptName_, lastLabel_.empty() ? "its start" : "label [", lastLabel_.c_str(), lastLabel_.empty() ? "" : "]");
}

bool CScriptInterpreter::RunText(const char* text, std::uint32_t next) {
  if (!services_.IsMessageWindowShown()) services_.ShowMessageWindow(1);
  if (services_.ShowMessageText(text, stepFrames_)) Advance(next);
  return false;
}

bool CScriptInterpreter::RunCommand(const ScriptCommand* row, std::uint32_t next) {
  if (row == nullptr) {
    ReportStall("unknown tag");
    return false;
  }
  if (command_.count < row->fewestArguments) {
    Advance(next);
    return true;
  }
  const CommandHandler& handler = row->handler;
  if (handler.flow != nullptr) return (this->*handler.flow)(next);
  if (handler.timed != nullptr) return RunTimedTag((services_.*handler.timed)(command_, stepFrames_), next);
  if (handler.instant != nullptr) (services_.*handler.instant)(command_);
  Advance(next);
  return true;
}

bool CScriptInterpreter::RunTimedTag(int done, std::uint32_t next) {
  if (done) Advance(next);
  return false;
}

int CScriptInterpreter::WaitMs(std::int32_t ms, int skippable) {
  const std::uint32_t now = GetClockMs();
  if (stepFrames_ == 0) {
    waitStart_ = now;
  } else if (std::llabs(static_cast<long long>(ms)) <= static_cast<long long>(now - waitStart_)) {
    return 1;
  }
  if (!skippable) return 0;
  const std::uint32_t* input = services_.InputWords();
  if (input[INPUT_TAP] == 1 || input[INPUT_C] == 1 || input[INPUT_RIGHT] == 1 || services_.IsSkipping()) {
    return 1;
  }
  return input[INPUT_LEFT] != 0;
}

int CScriptInterpreter::JumpToScript(const char* name, const char* label) {
  // A load from outside the script's own flow starts afresh.
  kept_ = KeptScript();
  return EnterScript(name, label, nullptr);
}

int CScriptInterpreter::EnterScript(const char* name, const char* label, KeptScript* ready) {
  jumped_ = true;
  if (StrLength(name) >= kScriptNameSize) {
    DiagnosticLine("script: the name \"%s\" is longer than %zu bytes; the script stops", name, kScriptNameSize - 1);
    DropScript();
    return 0;
  }
  char wanted[kScriptNameSize];
  StrCopy(wanted, name);  // name may point into the return slot or the arguments
  DropScript();
  StrCopy(scriptName_, wanted);
  services_.MarkScriptSeen(scriptName_);
  if (ready != nullptr) {
    text_ = std::move(ready->text);
    labels_ = std::move(ready->labels);
  } else if (!services_.ReadScript(scriptName_, text_)) {
    DiagnosticLine("script: \"%s\" cannot be read from the script archive; the script stops", scriptName_);
    text_.clear();
    return 0;
  } else {
    tokenBudget_ -= std::min(static_cast<std::int64_t>(text_.size() / kScriptBytesPerToken), kMostTokensPerRead);
  }
  hasScript_ = true;
  if (label[0] != '\0') SeekLabel(label);
  return 1;
}

void CScriptInterpreter::RestoreReadPosition(std::uint32_t position) {
  position_ = std::min(position, static_cast<std::uint32_t>(text_.size()));
  stepFrames_ = 0;
  jumped_ = true;
}

int CScriptInterpreter::JumpFromScript(const char* name, const char* label) {
  if (!hasScript_ || std::strcmp(name, scriptName_) != 0) {
    // The script left is kept, and the one kept is taken back unread: a
    // call and its return between two large scripts read neither again.
    KeptScript left;
    if (hasScript_) {
      StrCopy(left.name, scriptName_);
      left.text = std::move(text_);
      left.labels = std::move(labels_);
    }
    KeptScript taken;
    const bool wasKept = kept_.name[0] != '\0' && std::strcmp(kept_.name, name) == 0;
    if (wasKept) taken = std::move(kept_);
    kept_ = std::move(left);
    return EnterScript(name, label, wasKept ? &taken : nullptr);
  }
  // The script already loaded is restarted, not read again: a loop through
  // it would otherwise read the whole script at every pass.
  position_ = 0;
  stepFrames_ = 0;
  jumped_ = true;
  services_.MarkScriptSeen(scriptName_);
  if (label[0] != '\0') SeekLabel(label);
  return 1;
}

int CScriptInterpreter::SeekLabel(const char* label) {
  if (!labels_) labels_.emplace(Script());
  const std::optional<std::uint32_t> found = labels_->Find(label);
  if (!found) {
    // Once per label and load: a loop that keeps missing it would otherwise
    // write a line at every pass, thousands a frame.
    if (missingLabelsReported_.emplace(label).second) {
      DiagnosticLine("script: \"%s\" has no label [%s]", scriptName_, label);
    }
    return 0;
  }
  position_ = *found;
  jumped_ = true;
  lastLabel_ = label;
  return 1;
}

void CScriptInterpreter::ReportStall(const char* why) const {
  // Reported on the first frame only; the run stays on the token.
  if (stepFrames_ != 0) return;
  DiagnosticLine("script: %s at byte %u of \"%s\"; the script waits there", why, position_, scriptName_);
}

void CScriptInterpreter::DropScript() {
  std::vector<char>().swap(text_);
  labels_.reset();
  missingLabelsReported_.clear();
  tags_.Clear();
  hasScript_ = false;
  position_ = 0;
  stepFrames_ = 0;
  jumped_ = true;
}

void CScriptInterpreter::ClearScriptState() {
  DropScript();
  scriptName_[0] = '\0';
  return_ = CallReturn();
  kept_ = KeptScript();
  framesWithoutWait_ = 0;
  runawaySaid_ = false;
  lastLabel_.clear();
}
