/*
 * Keeps one owned CImage per slot, filled from two picture archives, a save file or a blank fill.
 * Lookups try one archive, then the other, through the paths set by SetArchivePaths and the reader
 * of each. A slot load first copies from cache_ and otherwise reads the file, storing what loaded
 * in the cache; DecodeAhead queues names that DecodeAheadStep loads into the cache one per call,
 * so later slot loads find them there. Failed loads and blank requests in a bad slot set bits in
 * statusWord_ and write a diagnostic line; missingSaid_ keeps missing pictures from being reported
 * twice.
 */
#include "engine/pictures/picture_slots.h"

#include <algorithm>

#include "common/format_text.h"
#include "engine/pictures/rbp_loader.h"
#include "engine/runtime/file_helpers.h"
#include "engine/runtime/runtime_globals.h"
#include "host/base/diagnostics.h"

void CPictureSlots::SetArchivePaths(const char* first, const char* second) {
  archivePaths_[0] = first;
  archivePaths_[1] = second;
}

int CPictureSlots::FindInArchives(const char* name, std::string* outPath, int first) {
  for (int step = 0; step < 2; ++step) {
    // first picks the archive tried first; the other, 1 - first, is tried next.
    const int index = step == 0 ? first : 1 - first;
    const std::string& path = archivePaths_[static_cast<std::size_t>(index)];
    if (readers_[static_cast<std::size_t>(index)].HasEntry(path.c_str(), name)) {
      if (outPath != nullptr) *outPath = path;
      return index;
    }
  }
  // Neither archive holds the name.
  return -1;
}

int CPictureSlots::FindPictureArchive(const char* name, std::string* outPath) {
  return FindInArchives(name, outPath, 0);
}

int CPictureSlots::FindPictureArchiveSecondFirst(const char* name, std::string* outPath) {
  return FindInArchives(name, outPath, 1);
}

int CPictureSlots::LoadFromArchives(int slot, const char* name, int parts, int* outA, int* outB, int first) {
  // An invalid slot returns -1 with no slot touched.
  if (!IsValidSlot(slot)) return -1;
  char normalised[kPictureNameSize];
  const bool nameFits = NormalisePictureName(name, normalised) != 0;
  auto& entry = slots_[static_cast<std::size_t>(slot)];
  // The slot's old picture is destroyed before the lookup, so a name that is not found leaves the
  // slot empty.
  entry = std::make_unique<CImage>();

  std::string path;
  // A name that does not normalise counts as not found.
  const int index = nameFits ? FindInArchives(normalised, &path, first) : -1;
  if (index < 0) {
    entry.reset();
    return -1;
  }
  if (cache_.CopyInto(path, normalised, *entry, outA, outB)) {
    // parts is not passed to the cache, so the parts flag is set here.
    entry->flags = parts ? kPictureFlagPartsSheet : 0;
    return index;
  }
  int a = 0;
  int b = 0;
  // When the caller passed no out pointers, a and b receive the header's values, so Keep stores
  // them either way.
  int* valueA = outA != nullptr ? outA : &a;
  int* valueB = outB != nullptr ? outB : &b;
  if (!entry->LoadRbp(normalised, path.c_str(), parts, &readers_[static_cast<std::size_t>(index)], valueA, valueB)) {
    // The game ends at the end of this frame: say which file stopped it.
    DiagnosticLine("picture \"%s\" in \"%s\" cannot be loaded: %s; the game ends", normalised,
                   MessagePath(path.c_str()).c_str(),
                   entry->loadFailure != nullptr ? entry->loadFailure : "it is damaged");
    statusWord_ |= STATUS_PICTURE_FAILED;
    // The slot keeps its failed picture and the archive index is returned; the status bit is what
    // marks the failure.
    return index;
  }
  cache_.Keep(path, *entry, *valueA, *valueB);
  return index;
}

int CPictureSlots::LoadPictureSlot(int slot, const char* name, int parts, int* outA, int* outB) {
  return LoadFromArchives(slot, name, parts, outA, outB, 0);
}

int CPictureSlots::LoadPictureSlotSecondFirst(int slot, const char* name, int parts, int* outA, int* outB) {
  return LoadFromArchives(slot, name, parts, outA, outB, 1);
}

int CPictureSlots::LoadNeededPicture(int slot, const char* name, int parts, const char* neededBy, int secondFirst) {
  const int index = LoadFromArchives(slot, name, parts, nullptr, nullptr, secondFirst ? 1 : 0);
  if (name == nullptr) return index;
  char normalised[kPictureNameSize];
  // Reported under the normalised name when there is one, else as given.
  const char* said = NormalisePictureName(name, normalised) != 0 ? normalised : name;
  // A stored picture whose header names no kind the engine draws (zeroed
  // bytes, say) loads as an empty picture: the screen shows nothing there,
  // so it is said as a missing one is.
  const CImage* loaded = index >= 0 ? Get(slot) : nullptr;
  // An empty picture with no failure reason had an unknown kind; a failed load was already
  // reported above.
  const bool empty = loaded != nullptr && loaded->pixelKind == kPixelKindEmpty && loaded->loadFailure == nullptr;
  // insert fails for a name already said, so each name is reported at most once.
  if ((index >= 0 && !empty) || !missingSaid_.insert(said).second) return index;
  if (index < 0) {
    DiagnosticLine("%s: no picture archive holds \"%s\"; nothing is shown in its place", neededBy, said);
  } else {
    DiagnosticLine(
        "%s: picture \"%s\" in \"%s\" shows nothing: its header is damaged (no picture kind); nothing "
        "is shown in its place",
        neededBy, said, MessagePath(archivePaths_[static_cast<std::size_t>(index)].c_str()).c_str());
  }
  return index;
}

void CPictureSlots::DecodeAhead(const char* name) {
  if (name != nullptr) decodeAhead_.emplace_back(name);
}

// Names not found or already cached are dropped without ending the call; each call loads at most
// one picture. For the queue [missing, a], the first call drops missing, loads a and returns 1,
// and the next returns 0.
int CPictureSlots::DecodeAheadStep() {
  while (!decodeAhead_.empty()) {
    char normalised[kPictureNameSize];
    const bool nameFits = NormalisePictureName(decodeAhead_.front().c_str(), normalised) != 0;
    decodeAhead_.pop_front();
    std::string path;
    const int index = nameFits ? FindInArchives(normalised, &path, 0) : -1;
    if (index < 0 || cache_.Holds(path, normalised)) continue;
    // A picture that does not load is left for the screen's own load to report.
    CImage picture;
    int a = 0;
    int b = 0;
    if (picture.LoadRbp(normalised, path.c_str(), 0, &readers_[static_cast<std::size_t>(index)], &a, &b)) {
      cache_.Keep(path, picture, a, b);
    }
    return 1;
  }
  return 0;
}

void CPictureSlots::CreateBlankPictureSlot(int slot, std::int32_t designW, std::int32_t designH) {
  if (!IsValidSlot(slot)) {
    DiagnosticLine("a blank picture was asked for in picture slot %d, not 0 to %d; the game ends", slot,
                   kPictureSlotCount - 1);
    statusWord_ |= STATUS_BLANK_HIGH_SLOT;
    return;
  }
  auto& entry = slots_[static_cast<std::size_t>(slot)];
  entry = std::make_unique<CImage>();
  const std::int64_t designWidth = GetDesignWidth();
  const std::int64_t designHeight = GetDesignHeight();
  // Design size to screen pixels: designW 400, design width 800 and screen width 1600 give 800. A
  // design size of 0 gives 0, and negative results are raised to 0.
  const std::int64_t w = designWidth > 0 ? std::int64_t{designW} * GetScreenWidth() / designWidth : 0;
  const std::int64_t h = designHeight > 0 ? std::int64_t{designH} * GetScreenHeight() / designHeight : 0;
  // Mode 0 with fill 0 adds an alpha plane of zeros, so drawing this picture onto another changes
  // no pixel.
  entry->CreateBlank(static_cast<std::uint32_t>(std::max<std::int64_t>(w, 0)),
                     static_cast<std::uint32_t>(std::max<std::int64_t>(h, 0)), 0, 0);
}

int CPictureSlots::LoadThumbnailSlot(int slot, int saveNumber, char* outText, std::int32_t* outChapter,
                                     std::uint32_t* outStamp) {
  if (!IsValidSlot(slot)) return 0;
  char fileName[32];
  // saveNumber counts from 0; file names count from 1.
  FormatText(fileName, "save%z3.dat", saveNumber + 1);
  auto& entry = slots_[static_cast<std::size_t>(slot)];
  entry = std::make_unique<CImage>();
  if (!entry->LoadSaveThumbnail(fileName, saveFolder_.c_str(), outText, outChapter, outStamp)) {
    entry.reset();
    return 0;
  }
  return 1;
}

void CPictureSlots::FreePictureSlot(int slot) {
  // An invalid slot is ignored.
  if (IsValidSlot(slot)) slots_[static_cast<std::size_t>(slot)].reset();
}

void CPictureSlots::FreeAllPictureSlots() {
  for (auto& entry : slots_) entry.reset();
}
