// The command table's rows, with their handlers.
#include "game/script/script_command_rows.h"

#include "game/script/script_interpreter.h"
#include "game/script/script_services.h"

namespace {

// Each of the three helpers fills exactly one handler slot and leaves the others null, so
// RunCommand finds at most one set.
constexpr CommandHandler Flow(bool (CScriptInterpreter::*handler)(std::uint32_t)) {
  return {handler, nullptr, nullptr};
}

constexpr CommandHandler Instant(void (ScriptServices::*handler)(const ParsedCommand&)) {
  return {nullptr, handler, nullptr};
}

constexpr CommandHandler Timed(int (ScriptServices::*handler)(const ParsedCommand&, std::uint32_t)) {
  return {nullptr, nullptr, handler};
}

// All three slots null: RunCommand only advances past the tag.
constexpr CommandHandler NoEffect() { return {}; }

}  // namespace

// Each ROW becomes one ScriptCommand in field order (name, code, fewest, handler); the number
// feeds only the enum.
#define SCRIPT_COMMAND_ROW(code, number, name, fewest, handler) {name, code, fewest, handler},
const ScriptCommand kCommandTable[kCommandCount] = {SCRIPT_COMMAND_ROWS(SCRIPT_COMMAND_ROW)};
#undef SCRIPT_COMMAND_ROW
