// "system.dat": what outlives every game (global variables, seen-lists, read
// marks), kept in the save folder. Little-endian 4-byte numbers, unaligned;
// names Shift-JIS and NUL-terminated:
//   "STS0"
//   globals:    count; per variable: name, value
//   seen-list 0 (pictures), then 1 (scripts): count, byte length of the
//               names, the names in list order
//   read marks: set count, byte length of the sets; per set: script name,
//               position count, the positions
// The file is replaced as a whole, so a failed write leaves the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/script/script_variables.h"
#include "game/stores/seen_stores.h"

inline constexpr char kSystemDataFile[] = "system.dat";

std::vector<std::uint8_t> BuildSystemData(const ScriptVariables& variables, const CSeenStores& stores);
// Replaces the global variables, seen-lists and read marks with the image's.
// 1 when the image was whole; a short or inconsistent image changes nothing
// and gives 0.
int ApplySystemData(const std::uint8_t* bytes, std::size_t size, ScriptVariables& variables, CSeenStores& stores);

// Hands the image to the file writer (engine/runtime/file_write_queue.h); a
// failed write is reported when it ends, leaves the previous file and keeps
// nothing back for later.
void WriteSystemDataFile(const char* path, const ScriptVariables& variables, const CSeenStores& stores);
// A damaged "system.dat" is kept beside as path + ".bad", then ".bad2" and
// on to ".bad9" (copy 1 to 9); past that the oldest copy gives way.
inline constexpr int kDamagedCopies = 9;
std::string DamagedCopyPath(const char* path, int copy);

enum class SystemDataRead {
  Whole,
  // No file: a first start, nothing said.
  Missing,
  // Said; what read whole before the damage is taken, the damaged file is
  // copied to the first free copy name (DamagedCopyPath; which one is said)
  // and may be written over.
  Damaged,
  // The file is there but could not be read (or a damaged one could not be
  // copied aside): said, and it must not be written over in this run.
  LeftAlone,
};
SystemDataRead ReadSystemDataFile(const char* path, ScriptVariables& variables, CSeenStores& stores);
