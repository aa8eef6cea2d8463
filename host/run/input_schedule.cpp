/*
 * Parses input scripts and screenshot requests into ScheduledAction records and replays them
 * against the host clock. ParseInputScript splits text into entries on ';' or new lines, and
 * ParseEntry turns each into one action, or for tap and press an action plus its release.
 * InputSchedule sorts the actions by time; each TakeDue call hands out every action whose time has
 * passed since construction, converting input kinds to WindowInput and writing screenshots itself.
 * next_ only advances, so each action is handed out at most once.
 */
#include "host/run/input_schedule.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "host/base/diagnostics.h"
#include "host/run/screenshot.h"
#include "host/time/frame_costs.h"
#include "host/time/host_clock.h"
#include "host/time/time_api.h"

namespace {

constexpr DWORD kReleaseDelayMs = 50;

// Named keys are matched case-sensitively; a single letter or digit becomes its upper-case
// character, which equals its virtual-key code, so "a" gives 65 and "7" gives 55, never code 7;
// longer digit strings are decimal codes, so "13" gives 13.
bool ParseKey(const std::string& name, unsigned* key) {
  static const struct {
    const char* name;
    WPARAM code;
  } named[] = {{"up", VK_UP},        {"down", VK_DOWN},     {"left", VK_LEFT},     {"right", VK_RIGHT},
               {"enter", VK_RETURN}, {"return", VK_RETURN}, {"escape", VK_ESCAPE}, {"space", VK_SPACE},
               {"tab", VK_TAB},      {"back", VK_BACK}};
  for (const auto& entry : named) {
    if (name == entry.name) {
      *key = static_cast<unsigned>(entry.code);
      return true;
    }
  }
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    *key = static_cast<unsigned>(std::toupper(static_cast<unsigned char>(name[0])));
    return true;
  }
  if (!name.empty() &&
      std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    *key = static_cast<unsigned>(std::stoul(name));
    // *key is written even when the code of 256 or more is rejected.
    return *key < 256;
  }
  return false;
}

bool ParseEntry(const std::string& entry, std::vector<ScheduledAction>* actions) {
  std::istringstream in(entry);
  long long time = -1;
  std::string verb;
  // The time must fit a DWORD; a negative or non-numeric time rejects the entry.
  if (!(in >> time >> verb) || time < 0 || time > 0xFFFFFFFFLL) return false;
  ScheduledAction action;
  action.time = static_cast<DWORD>(time);
  using Kind = ScheduledAction::Kind;
  if (verb == "down" || verb == "up" || verb == "move" || verb == "tap") {
    if (!(in >> action.x >> action.y)) return false;
    // tap starts as Down; its Up is added below.
    action.kind = verb == "down" ? Kind::Down : verb == "up" ? Kind::Up : verb == "move" ? Kind::Move : Kind::Down;
  } else if (verb == "keydown" || verb == "keyup" || verb == "press") {
    std::string key;
    if (!(in >> key) || !ParseKey(key, &action.key)) return false;
    // press starts as KeyDown; its KeyUp is added below.
    action.kind = verb == "keyup" ? Kind::KeyUp : Kind::KeyDown;
  } else if (verb == "blur" || verb == "focus" || verb == "close") {
    action.kind = verb == "blur" ? Kind::Blur : verb == "focus" ? Kind::Focus : Kind::Close;
  } else {
    return false;
  }
  std::string rest;
  // Any extra token after the arguments rejects the entry.
  if (in >> rest) return false;
  actions->push_back(action);
  if (verb == "tap" || verb == "press") {
    ScheduledAction release = action;
    release.time = action.time + kReleaseDelayMs;
    release.kind = verb == "tap" ? Kind::Up : Kind::KeyUp;
    actions->push_back(release);
  }
  return true;
}

}  // namespace

bool ParseInputScript(const std::string& text, std::vector<ScheduledAction>* actions, std::string* error) {
  std::string entry;
  auto finish = [&]() {
    // Empty or whitespace-only entries are accepted, so a trailing ';' or blank lines are
    // harmless.
    const bool blank =
        std::all_of(entry.begin(), entry.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    const bool ok = blank || ParseEntry(entry, actions);
    // error may be null; actions of earlier entries stay appended.
    if (!ok && error) *error = "bad input script entry: \"" + entry + "\"";
    entry.clear();
    return ok;
  };
  for (char c : text) {
    if (c == ';' || c == '\n') {
      if (!finish()) return false;
    } else {
      entry += c;
    }
  }
  // The last entry needs no terminator.
  return finish();
}

bool ParseScreenshotRequest(const std::string& text, ScheduledAction* action) {
  const std::size_t colon = text.find(':');
  // The first colon splits, so a path may contain colons; time and path must both be non-empty.
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  const std::string time = text.substr(0, colon);
  // At most 9 digits, so stoul cannot overflow and the time is at most 999999999.
  if (!std::all_of(time.begin(), time.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
      time.size() > 9) {
    return false;
  }
  action->kind = ScheduledAction::Kind::Screenshot;
  action->time = static_cast<DWORD>(std::stoul(time));
  action->path = text.substr(colon + 1);
  return true;
}

InputSchedule::InputSchedule(std::vector<ScheduledAction> actions)
    : actions_(std::move(actions)), start_(HostClockMs()) {
  // Stable, so equal times keep script order: "0 keydown a; 0 keyup a" stays down before up.
  std::stable_sort(actions_.begin(), actions_.end(),
                   [](const ScheduledAction& a, const ScheduledAction& b) { return a.time < b.time; });
}

std::vector<WindowInput> InputSchedule::TakeDue() {
  // Unsigned subtraction stays correct when the millisecond clock wraps.
  const DWORD elapsed = HostClockMs() - start_;
  using Kind = ScheduledAction::Kind;
  std::vector<WindowInput> due;
  // Several actions can fall due in one call; screenshots run inline in that order.
  while (next_ < actions_.size() && actions_[next_].time <= elapsed) {
    const ScheduledAction& action = actions_[next_++];
    const auto input = [&](WindowInput::Kind kind) {
      due.push_back(WindowInput{kind, action.x, action.y, action.key});
    };
    switch (action.kind) {
      case Kind::Down: input(WindowInput::Kind::Down); break;
      case Kind::Up: input(WindowInput::Kind::Up); break;
      case Kind::Move: input(WindowInput::Kind::Move); break;
      case Kind::KeyDown: input(WindowInput::Kind::KeyDown); break;
      case Kind::KeyUp: input(WindowInput::Kind::KeyUp); break;
      case Kind::Blur: input(WindowInput::Kind::Blur); break;
      case Kind::Focus: input(WindowInput::Kind::Focus); break;
      case Kind::Close: input(WindowInput::Kind::Close); break;
      case Kind::Screenshot: {
        // The screenshot write is bracketed by the frame-cost calls so it is marked as host work;
        // a failed write is only reported and the schedule goes on.
        HostFrameCostsBeginHostWork();
        const bool written = HostWriteScreenshot(action.path);
        HostFrameCostsEndHostWork();
        if (!written) DiagnosticLine("screenshot: cannot write %s", action.path.c_str());
        break;
      }
    }
  }
  return due;
}
