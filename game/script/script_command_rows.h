// The script commands, one row a command: the one list a new command joins,
// beside its handler. The command table (script_command_table.cpp), the codes
// and the demo script converter (tools/demo_script/) all read it; the rest of
// the game knows a command by its table row (script_command.h), so editing a
// row rebuilds only what reads this list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/script/script_command.h"

// Each row gives:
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

enum ScriptOpcode : std::uint32_t {
  OP_UNKNOWN = 0,
#define SCRIPT_COMMAND_CODE(code, number, name, fewest, handler) code = number,
  SCRIPT_COMMAND_ROWS(SCRIPT_COMMAND_CODE)
#undef SCRIPT_COMMAND_CODE
};

// The number of rows, and the table of them.
#define SCRIPT_COMMAND_ONE(code, number, name, fewest, handler) +1
inline constexpr std::size_t kCommandCount = 0 SCRIPT_COMMAND_ROWS(SCRIPT_COMMAND_ONE);
#undef SCRIPT_COMMAND_ONE
extern const ScriptCommand kCommandTable[kCommandCount];
