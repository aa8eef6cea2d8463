#include "game/script/script_command.h"

#include "common/sjis_string.h"
#include "game/script/script_command_rows.h"

namespace {

char FoldAsciiLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only ">=" may stand inside a tag; every other '>' closes it.
bool ClosesTag(const char* p) { return p[0] == '>' && p[1] != '='; }

const char* SkipBlanks(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// Copies one argument (blanks dropped, double-byte characters kept whole) into
// slot, or just steps over it when slot is null; what does not fit is dropped
// from the first character that does not fit. Returns where it stopped: at
// the ',' or '>' that ends it, or at the NUL.
const char* CopyArgument(const char* p, char* slot) {
  std::size_t length = 0;
  bool full = slot == nullptr;
  while (*p != '\0' && *p != ',' && !ClosesTag(p)) {
    std::size_t width = (IsSjisLeadByte(static_cast<unsigned char>(*p)) && p[1] != '\0') ? 2 : 1;
    if (*p != ' ' && !full) {
      if (length + width < kCommandArgSize) {
        for (std::size_t i = 0; i < width; ++i) slot[length++] = p[i];
      } else {
        full = true;
      }
    }
    p += width;
  }
  if (slot != nullptr) slot[length] = '\0';
  return p;
}

}  // namespace

int ParseCommandTag(const char* tag, ParsedCommand& out) {
  out.count = 0;
  out.name[0] = '\0';
  if (tag[0] != '<') return 0;

  const char* p = tag + 1;
  std::size_t length = 0;
  while (*p != '\0' && *p != ' ' && !ClosesTag(p)) {
    if (length + 1 < kCommandNameSize) out.name[length++] = *p;
    ++p;
  }
  out.name[length] = '\0';

  p = SkipBlanks(p);
  while (*p != '\0' && !ClosesTag(p)) {
    char* slot = nullptr;
    if (out.count < kCommandArgSlots) slot = out.args[out.count++];
    p = CopyArgument(p, slot);
    if (*p == ',') ++p;
    p = SkipBlanks(p);
  }
  return 1;
}

const ScriptCommand* FindCommand(const char* name) {
  if (name[0] == '\0') return nullptr;
  // Every token of a frame is looked up: names whose first letter differs are
  // passed over before the full comparison.
  const char first = FoldAsciiLetter(name[0]);
  for (const ScriptCommand& row : kCommandTable) {
    if (FoldAsciiLetter(row.name[0]) == first && StrEqualNoCase(name, row.name)) return &row;
  }
  return nullptr;
}

ScriptOpcode LookupCommand(const char* name) {
  const ScriptCommand* row = FindCommand(name);
  return row != nullptr ? row->code : OP_UNKNOWN;
}
