// Script tags: the command table, and a tag split into its name and
// arguments.
#pragma once

#include <cstddef>
#include <cstdint>

class CScriptInterpreter;
class ScriptServices;
struct ParsedCommand;

// The command table, one row a command; a new command is a row here and its
// handler. Each row gives:
// - the code's enumerator and the code, as the engine has always numbered
//   them (16-44 flow and text control, 48-61 message window, 80-82
//   background, 96-101 characters, 112 and 116 screen updates, 130-144 sound
//   and movie, 160-162 choices);
// - the name as scripts write it, matched whole without regard to ASCII case;
// - the fewest arguments it acts on: a tag with fewer is passed over, and the
//   script goes on after it. With 0 the handler reads whatever the slots hold
//   (see ParsedCommand), as scripts have always seen;
// - what carries it out (see CommandHandler): Flow, the interpreter itself;
//   Instant, the engine through ScriptServices, at once; Timed, the engine
//   through ScriptServices, frame after frame until it returns 1; NoEffect;
// - what its arguments are, as a comment.
// clang-format off
#define SCRIPT_COMMAND_ROWS(ROW) \
  ROW(OP_CR,                 16, "CR",            0, NoEffect()) \
  ROW(OP_KW,                 17, "KW",            0, Flow(&CScriptInterpreter::RunKw)) \
  ROW(OP_WIN_CLEAR,          18, "WinClear",      0, Flow(&CScriptInterpreter::RunWinClear)) \
  ROW(OP_TW,                 19, "TW",            0, Flow(&CScriptInterpreter::RunTw))                 /* ms */ \
  ROW(OP_RND,                22, "Rnd",           0, Flow(&CScriptInterpreter::RunRnd))                /* variable, low, high */ \
  ROW(OP_REVERSAL,           24, "Reversal",      0, Instant(&ScriptServices::TagReversal))            /* flag */ \
  ROW(OP_TITLE_RETURN,       26, "TitleReturn",   0, Flow(&CScriptInterpreter::RunTitleReturn))        /* "MENU" */ \
  ROW(OP_TW200,              31, "TW200",         0, Flow(&CScriptInterpreter::RunTw200)) \
  ROW(OP_IF,                 32, "IF",            2, Flow(&CScriptInterpreter::RunIf))                 /* label, condition, ... */ \
  ROW(OP_MOV,                33, "Mov",           0, Flow(&CScriptInterpreter::RunMov))                /* variable, value */ \
  ROW(OP_JUMP,               35, "Jump",          0, Flow(&CScriptInterpreter::RunJump))               /* label[, script] */ \
  ROW(OP_JUMP_R,             36, "JumpR",         0, Flow(&CScriptInterpreter::RunJumpR))              /* label, script */ \
  ROW(OP_RETURN,             37, "Return",        0, Flow(&CScriptInterpreter::RunReturn)) \
  ROW(OP_INC,                40, "Inc",           0, Flow(&CScriptInterpreter::RunInc))                /* variable */ \
  ROW(OP_IFS,                44, "Ifs",           3, Flow(&CScriptInterpreter::RunIfs))                /* script, label, condition, ... */ \
  ROW(OP_WIN_FRAME,          48, "WinFrame",      0, Flow(&CScriptInterpreter::RunWinFrame))           /* shown */ \
  ROW(OP_WIN_FRAME_TYPE,     49, "WinFrameType",  0, Instant(&ScriptServices::TagWinFrameType))        /* type */ \
  ROW(OP_WAIT_ICON,          53, "WaitIcon",      0, NoEffect()) \
  ROW(OP_WIN_FONT_SIZE,      54, "WinFontSize",   0, Instant(&ScriptServices::TagWinFontSize))         /* size offset */ \
  ROW(OP_WIN_TYPE,           55, "WinType",       0, Instant(&ScriptServices::TagWinType))             /* "NOVEL" or "WINDOW" */ \
  ROW(OP_SYSTEM_ICON,        56, "SystemIcon",    0, NoEffect()) \
  ROW(OP_WIN_DISPLAY,        57, "WinDisplay",    0, NoEffect()) \
  ROW(OP_WIN_FONT_COLOR,     58, "WinFontColor",  0, Instant(&ScriptServices::TagWinFontColor))        /* red, green, blue */ \
  ROW(OP_MESSAGE_SPEED,      59, "MessageSpeed",  0, NoEffect()) \
  ROW(OP_WIN_RUBI,           60, "WinRubi",       0, Instant(&ScriptServices::TagWinRubi))             /* text, second (unused; with exactly two) */ \
  ROW(OP_WIN_FONT_COLOR_END, 61, "/WinFontColor", 0, Instant(&ScriptServices::TagWinFontColorEnd)) \
  ROW(OP_BG_SET_COLOR,       80, "BgSetColor",    0, Instant(&ScriptServices::TagBgSetColor))          /* red, green, blue */ \
  ROW(OP_BG_SET,             81, "BgSet",         0, Instant(&ScriptServices::TagBgSet))               /* picture */ \
  ROW(OP_BG_SET_XY,          82, "BgSetXY",       0, Instant(&ScriptServices::TagBgSetXY))             /* x, y */ \
  ROW(OP_CHR_SET_XY,         96, "ChrSetXY",      0, Instant(&ScriptServices::TagChrSetXY))            /* slot, x, y */ \
  ROW(OP_CHR_SET,            97, "ChrSet",        0, Instant(&ScriptServices::TagChrSet))              /* slot, picture */ \
  ROW(OP_CHR_MOVE,           98, "ChrMove",       0, Timed(&ScriptServices::TagChrMove))               /* slot, ms, from x, from y, to x, to y, x easing, y easing */ \
  ROW(OP_CHR_DEL,            99, "ChrDel",        0, Instant(&ScriptServices::TagChrDel))              /* slot or "ALL" */ \
  ROW(OP_CHR_SET_PRY,       100, "ChrSetPry",     0, Instant(&ScriptServices::TagChrSetPry))           /* priority of slot 0, of slot 1, ... */ \
  ROW(OP_CHR_SET_ARGB,      101, "ChrSetARGB",    0, Instant(&ScriptServices::TagChrSetARGB))          /* slot, four colour bytes, lowest first */ \
  ROW(OP_UPDATE,            112, "UpDate",        0, Flow(&CScriptInterpreter::RunUpDate))             /* kind, ... */ \
  ROW(OP_EFFECT,            116, "Effect",        0, Timed(&ScriptServices::TagEffect))                /* kind, ... */ \
  ROW(OP_SND_PLAY,          130, "SndPlay",       0, Instant(&ScriptServices::TagSndPlay))             /* channel, file, option */ \
  ROW(OP_SND_STOP,          131, "SndStop",       0, Instant(&ScriptServices::TagSndStop))             /* channel, option, ms */ \
  ROW(OP_MOVIE_PLAY,        144, "MoviePlay",     0, Instant(&ScriptServices::TagMoviePlay))           /* movie */ \
  ROW(OP_SLT_DEL,           160, "SltDel",        0, Instant(&ScriptServices::TagSltDel)) \
  ROW(OP_SLT_ADD,           161, "SltAdd",        0, Instant(&ScriptServices::TagSltAdd))              /* entry, label, text or entry, text */ \
  ROW(OP_SLT_RUN,           162, "SltRun",        0, Flow(&CScriptInterpreter::RunChoice))
// clang-format on

// A tag name's code; 0 for an unknown or empty name.
enum ScriptOpcode : std::uint32_t {
  OP_UNKNOWN = 0,
#define SCRIPT_COMMAND_CODE(code, number, name, fewest, handler) code = number,
  SCRIPT_COMMAND_ROWS(SCRIPT_COMMAND_CODE)
#undef SCRIPT_COMMAND_CODE
};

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

#define SCRIPT_COMMAND_ONE(code, number, name, fewest, handler) +1
inline constexpr std::size_t kCommandCount = 0 SCRIPT_COMMAND_ROWS(SCRIPT_COMMAND_ONE);
#undef SCRIPT_COMMAND_ONE
extern const ScriptCommand kCommandTable[kCommandCount];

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
