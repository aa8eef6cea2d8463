#include "game/stores/system_data.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/last_error_text.h"
#include "common/sjis_string.h"
#include "engine/runtime/file_helpers.h"
#include "engine/runtime/file_write_queue.h"
#include "game/stores/byte_image.h"
#include "host/base/diagnostics.h"
#include "host/files/file_api.h"
#include "host/memory/memory_api.h"

namespace {

constexpr char kMagic[4] = {'S', 'T', 'S', '0'};

// A block's count and byte length, the length filled in once the body is out.
std::size_t OpenBlock(std::vector<std::uint8_t>& out, std::uint32_t count) {
  PutWord(out, count);
  PutWord(out, 0);
  return out.size();
}

void CloseBlock(std::vector<std::uint8_t>& out, std::size_t bodyStart) {
  const auto length = static_cast<std::uint32_t>(out.size() - bodyStart);
  for (int i = 0; i < 4; ++i) out[bodyStart - 4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

struct StoredSet {
  std::string name;
  std::vector<std::uint32_t> positions;
};

// The parts of the image in file order; a damaged image keeps the parts
// before the damage (and the read-mark sets that read whole).
constexpr const char* kPartNames[] = {"the global variables", "the pictures seen", "the scripts seen",
                                      "the read marks"};
constexpr int kPartCount = 4;

struct SystemImage {
  std::vector<ScriptVariable> globals;
  std::vector<std::string> seen[kSeenListCount];
  std::vector<StoredSet> sets;
  // How many of kPartNames read whole, in order; the read marks count only
  // when every set did.
  int wholeParts = 0;
  // Whether the read marks' set count was read: until then, nothing of them.
  bool setsCounted = false;
  std::uint32_t setsStored = 0;
};

bool HasMagic(const std::uint8_t* bytes, std::size_t size) {
  return size >= sizeof kMagic && std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
}

// A seen-list's names must fill exactly the byte length stored before them:
// a forged count would otherwise take a later part's bytes as names.
void CheckLength(ImageReader& in, std::size_t bodyStart, std::uint32_t length) {
  if (in.ok() && in.Position() - bodyStart != length) in.Fail();
}

// Takes the image part by part up to the first damage; true when it is
// whole and nothing follows it.
bool ParseImage(ImageReader& in, SystemImage& image) {
  in.Word();  // the magic, checked by the caller
  std::vector<ScriptVariable> globals;
  const std::uint32_t globalCount = in.Count(5);
  for (std::uint32_t i = 0; i < globalCount && in.ok(); ++i) {
    ScriptVariable& variable = globals.emplace_back();
    StrCopy(variable.name, in.Name().c_str());
    variable.value = static_cast<std::int32_t>(in.Word());
    // Only globals are stored: another name is bytes of a later part, read
    // under a forged count.
    if (!IsGlobalVariableName(variable.name)) in.Fail();
  }
  if (!in.ok()) return false;
  image.globals = std::move(globals);
  image.wholeParts = 1;
  for (auto& list : image.seen) {
    std::vector<std::string> names;
    const std::uint32_t count = in.Count(1);
    const std::uint32_t length = in.Word();
    const std::size_t body = in.Position();
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) names.push_back(in.Name());
    CheckLength(in, body, length);
    if (!in.ok()) return false;
    list = std::move(names);
    ++image.wholeParts;
  }
  // The sets are taken one by one (their byte length is not needed), so a
  // damaged one keeps those before it.
  image.setsStored = in.Count(1);
  in.Word();  // byte length
  if (!in.ok()) return false;
  image.setsCounted = true;
  for (std::uint32_t i = 0; i < image.setsStored && in.ok(); ++i) {
    StoredSet set;
    set.name = in.Name();
    const std::uint32_t count = in.Count(4);
    for (std::uint32_t p = 0; p < count && in.ok(); ++p) set.positions.push_back(in.Word());
    if (in.ok()) image.sets.push_back(std::move(set));
  }
  if (in.ok() && !in.AtEnd()) in.Fail();
  if (!in.ok()) return false;
  ++image.wholeParts;
  return true;
}

void ApplyImage(const SystemImage& image, ScriptVariables& variables, CSeenStores& stores) {
  variables.ClearGlobals();
  for (const ScriptVariable& variable : image.globals) variables.Set(variable.name, variable.value);
  stores.ClearSeenNames();
  for (int list = 0; list < kSeenListCount; ++list) {
    for (const std::string& name : image.seen[list]) stores.AddSeenName(list, name.c_str());
  }
  stores.ClearReadMarks();
  for (const StoredSet& set : image.sets) {
    stores.RestoreReadMarkSet(set.name.c_str(), set.positions.data(), static_cast<std::uint32_t>(set.positions.size()));
  }
}

std::string JoinedList(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text.empty() ? "nothing" : text;
}

// "kept ...; lost ..." for an image that read up to its damage.
std::string KeptAndLost(const SystemImage& image) {
  std::vector<std::string> kept, lost;
  for (int part = 0; part < kPartCount; ++part) {
    const bool marks = part == kPartCount - 1 && image.setsCounted;
    if (part < image.wholeParts) {
      kept.push_back(kPartNames[part]);
    } else if (marks && image.sets.size() == image.setsStored) {
      kept.push_back(kPartNames[part]);  // only bytes after the end are lost
    } else if (marks && !image.sets.empty()) {
      const std::string stored = std::to_string(image.setsStored);
      kept.push_back(std::to_string(image.sets.size()) + " of " + stored + " read-mark sets");
      lost.push_back("the other read-mark sets");
    } else {
      lost.push_back(kPartNames[part]);
    }
  }
  return "kept " + JoinedList(kept) + "; lost " + JoinedList(lost);
}

}  // namespace

std::vector<std::uint8_t> BuildSystemData(const ScriptVariables& variables, const CSeenStores& stores) {
  std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
  PutWord(out, static_cast<std::uint32_t>(variables.Globals().size()));
  for (const ScriptVariable& variable : variables.Globals()) {
    PutName(out, variable.name);
    PutWord(out, static_cast<std::uint32_t>(variable.value));
  }
  for (int list = 0; list < kSeenListCount; ++list) {
    const std::size_t body = OpenBlock(out, stores.SeenCount(list));
    for (std::uint32_t n = 0; const char* name = stores.SeenName(list, n); ++n) PutName(out, name);
    CloseBlock(out, body);
  }
  std::uint32_t sets = 0;
  while (stores.ReadMarkSetAt(sets) != nullptr) ++sets;
  const std::size_t body = OpenBlock(out, sets);
  for (std::uint32_t i = 0; i < sets; ++i) {
    const ReadMarkSet& set = *stores.ReadMarkSetAt(i);
    PutName(out, set.name);
    PutWord(out, set.count);
    for (std::uint32_t p = 0; p < set.count; ++p) PutWord(out, set.positions[p]);
  }
  CloseBlock(out, body);
  return out;
}

int ApplySystemData(const std::uint8_t* bytes, std::size_t size, ScriptVariables& variables, CSeenStores& stores) {
  if (!HasMagic(bytes, size)) return 0;
  ImageReader in(bytes, size);
  SystemImage image;
  if (!ParseImage(in, image)) return 0;
  ApplyImage(image, variables, stores);
  return 1;
}

void WriteSystemDataFile(const char* path, const ScriptVariables& variables, const CSeenStores& stores) {
  // Nothing is held back: the next write (the next save, or the exit) tries
  // the whole image again.
  FileWriteQueue().Queue(
      path, BuildSystemData(variables, stores), [shown = MessagePath(path)](int written, const char* failure) {
        if (!written) {
          DiagnosticLine("%s could not be written (%s); the previous file stays", shown.c_str(), failure);
        }
      });
}

std::string DamagedCopyPath(const char* path, int copy) {
  return std::string(path) + ".bad" + (copy > 1 ? std::to_string(copy) : "");
}

namespace {

// Where a damaged "system.dat" is kept, and what that took.
struct DamagedCopy {
  std::string path;
  std::string dropped;  // the oldest copy, given up to make room; or empty
  std::string failure;  // what failed and why; empty when it is kept
};

bool Rename(const std::string& from, const std::string& to) {
  const std::u16string wideFrom = AnsiToWideStatic(from.c_str());
  return MoveFileW(wideFrom.c_str(), AnsiToWideStatic(to.c_str())) != 0;
}

// Each damaged file gets a name of its own, the first one free, so a later
// damaged start never replaces an earlier copy, which may hold the only
// record of a player's progress. Once every name is taken the oldest copy
// goes and the others move down one, so the newest is always the last. A
// name held by what is not a file (a folder, say) is no copy: it stays
// where it is, and the copies move past it.
DamagedCopy KeepDamagedCopy(const char* path, const void* bytes, std::uint32_t size) {
  DamagedCopy copy;
  std::vector<int> copies;  // the names holding a file, in order
  int free = 0;
  for (int n = 1; n <= kDamagedCopies && free == 0; ++n) {
    switch (WhatPathHolds(DamagedCopyPath(path, n).c_str())) {
      case PathHolds::Nothing: free = n; break;
      case PathHolds::File: copies.push_back(n); break;
      case PathHolds::Other: break;
    }
  }
  if (free == 0) {
    if (copies.empty()) {
      copy.failure = "every name for a copy is taken by something that is not a file";
      return copy;
    }
    copy.dropped = DamagedCopyPath(path, copies.front());
    if (!DeleteFileW(AnsiToWideStatic(copy.dropped.c_str()))) {
      copy.failure = "removing the oldest copy, " + MessagePath(copy.dropped.c_str()) + ", failed: " + LastErrorText();
      return copy;
    }
    for (std::size_t k = 1; k < copies.size(); ++k) {
      const std::string from = DamagedCopyPath(path, copies[k]);
      if (!Rename(from, DamagedCopyPath(path, copies[k - 1]))) {
        copy.failure = "moving " + MessagePath(from.c_str()) + " down failed: " + LastErrorText();
        return copy;
      }
    }
    free = copies.back();
  }
  copy.path = DamagedCopyPath(path, free);
  ReplaceWholeFile(copy.path.c_str(), bytes, size, &copy.failure);
  return copy;
}

}  // namespace

SystemDataRead ReadSystemDataFile(const char* path, ScriptVariables& variables, CSeenStores& stores) {
  const std::string shown = MessagePath(path);
  std::uint32_t size = 0;
  void* block = ReadWholeFile(path, &size, 0);
  if (block == nullptr) {
    if (LastErrorIsMissingFile()) return SystemDataRead::Missing;
    // Bytes that were not read cannot be kept beside: the file stays as it
    // is, so that a later run that can read it finds the player's progress.
    DiagnosticLine("%s cannot be read (%s); it is left as it is, and this run's progress will not be kept",
                   shown.c_str(), LastErrorText().c_str());
    return SystemDataRead::LeftAlone;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  SystemImage image;
  ImageReader in(bytes, size);
  const bool magic = HasMagic(bytes, size);
  if (magic && ParseImage(in, image)) {
    ApplyImage(image, variables, stores);
    LocalFree(block);
    return SystemDataRead::Whole;
  }
  // What reads whole is used now; the next write replaces the file, so the
  // damaged original goes beside it first, for a player to recover.
  if (magic) ApplyImage(image, variables, stores);
  std::string damage;
  if (size == 0) {
    damage = "is empty";
  } else if (!magic) {
    damage = "is damaged: it does not begin with \"STS0\"; nothing in it is used";
  } else {
    damage = "is damaged at byte " + std::to_string(in.FailedAt()) + " of " + std::to_string(size) + ": " +
             KeptAndLost(image);
  }
  const DamagedCopy kept = KeepDamagedCopy(path, block, size);
  LocalFree(block);
  if (!kept.failure.empty()) {
    DiagnosticLine(
        "%s %s; it could not be kept beside (%s), so it is left as it is, and this run's progress will not be kept",
        shown.c_str(), damage.c_str(), kept.failure.c_str());
    return SystemDataRead::LeftAlone;
  }
  const std::string dropped = kept.dropped.empty() ? ""
                                                   : "; the oldest damaged copy, " + MessagePath(kept.dropped.c_str()) +
                                                         ", was dropped to make room";
  DiagnosticLine("%s %s; the damaged file is kept as %s%s", shown.c_str(), damage.c_str(),
                 MessagePath(kept.path.c_str()).c_str(), dropped.c_str());
  return SystemDataRead::Damaged;
}
