// Script tags: a command's row, and a tag split into its name and arguments.
// The rows themselves are game/script/script_command_rows.h.
#pragma once

#include <cstddef>
#include <cstdint>

class CScriptInterpreter;
class ScriptServices;
struct ParsedCommand;

// A tag name's code, OP_UNKNOWN (0) for an unknown or empty name; the codes
// come with the rows (game/script/script_command_rows.h).
enum ScriptOpcode : std::uint32_t;

// What carries a command out; at most one is set, none for a command without
// effect. A flow handler returns whether the run goes on with the next token
// in this frame and moves the read position itself.
struct CommandHandler {
  bool (CScriptInterpreter::*flow)(std::uint32_t next) = nullptr;
  void (ScriptServices::*instant)(const ParsedCommand& command) = nullptr;
  int (ScriptServices::*timed)(const ParsedCommand& command, std::uint32_t stepFrames) = nullptr;
};

struct ScriptCommand {
  const char* name;
  ScriptOpcode code;
  std::uint32_t fewestArguments;
  CommandHandler handler;
};

// The command table, one row a command (game/script/script_command_rows.h).
extern const ScriptCommand kCommandTable[];

// Scripts keep to these sizes; longer pieces are cut and extra arguments
// dropped, so a careless script can never write past the slots.
inline constexpr std::size_t kCommandNameSize = 32;
inline constexpr std::size_t kCommandArgSize = 32;
inline constexpr std::size_t kCommandArgSlots = 16;

struct ParsedCommand {
  char name[kCommandNameSize] = {};
  // Slots past count keep the text of earlier tags; handlers of commands
  // given too few arguments read those, as scripts have always seen.
  char args[kCommandArgSlots][kCommandArgSize] = {};
  std::uint32_t count = 0;
};

// Splits a tag such as "<ChrSet 0,chr_a>" into its name and arguments. The
// name ends at the first blank or closing '>'; arguments are split at ',' and
// every blank inside the tag is dropped. A '>' followed by '=' does not close
// the tag. Returns 1 when the text begins with '<', else 0 with an empty name.
int ParseCommandTag(const char* tag, ParsedCommand& out);

// The row of a command name, ASCII case ignored; null for an unknown or empty
// name.
const ScriptCommand* FindCommand(const char* name);
// The code of a command name; 0 for an unknown or empty name.
ScriptOpcode LookupCommand(const char* name);
