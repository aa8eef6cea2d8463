// The engine's 256 picture slots: pictures loaded by name from the two
// picture archives, blank pictures sized in design units, and save-file
// thumbnails. A picture that is present but fails to load, and a blank
// picture asked for outside the slots, set bits of the engine status word,
// which make the frame tick close the program.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "engine/archive/archive_reader.h"
#include "engine/pictures/picture_cache.h"
#include "engine/pictures/picture_object.h"
#include "engine/runtime/slot_counts.h"

// Status word bits that end the program after the current frame.
inline constexpr std::uint32_t STATUS_PICTURE_FAILED = 0x80000000u;
inline constexpr std::uint32_t STATUS_BLANK_HIGH_SLOT = 0x00800000u;
// Decoded pictures kept for the screens that come back: some twenty
// full-screen pictures with alpha at 640 x 480.
inline constexpr std::size_t kPictureCacheBytes = 16u << 20;

class CPictureSlots {
 public:
  // statusWord: the engine status word that load failures mark.
  explicit CPictureSlots(std::uint32_t& statusWord) : statusWord_(statusWord) {}
  CPictureSlots(const CPictureSlots&) = delete;
  CPictureSlots& operator=(const CPictureSlots&) = delete;

  // The first and second picture archive, and the save folder (ending in '\').
  void SetArchivePaths(const char* first, const char* second);
  void SetSaveFolder(const char* folder) { saveFolder_ = folder; }

  // Index of the first archive holding name (searched 0 then 1, or 1 then 0
  // for the second-first form) with its path in *outPath, or -1.
  int FindPictureArchive(const char* name, std::string* outPath);
  int FindPictureArchiveSecondFirst(const char* name, std::string* outPath);
  // The reader of archive index (0 or 1) as the Find forms return it.
  CArchiveReader& ArchiveReader(int index) { return readers_[static_cast<std::size_t>(index)]; }

  // Replaces the slot's picture with name loaded from the archives (a copy of
  // the decoded picture when the cache keeps it): returns the archive used,
  // or -1 (slot left empty) when neither holds it. A bad slot number is
  // ignored (-1).
  int LoadPictureSlot(int slot, const char* name, int parts, int* outA, int* outB);
  int LoadPictureSlotSecondFirst(int slot, const char* name, int parts, int* outA, int* outB);
  // Either of the two (secondFirst 1: archive 1 first) for a picture a screen
  // cannot do without: a name neither archive holds, or a stored picture
  // whose damaged header leaves it empty, is said once a name, with neededBy
  // (what asked for it).
  int LoadNeededPicture(int slot, const char* name, int parts, const char* neededBy, int secondFirst = 0);
  // A transparent black picture of the design size converted to the screen.
  void CreateBlankPictureSlot(int slot, std::int32_t designW, std::int32_t designH);
  // The thumbnail of save number saveNumber ("save001.dat" for 0). 1 when
  // loaded, else 0 with the slot empty.
  int LoadThumbnailSlot(int slot, int saveNumber, char* outText, std::int32_t* outChapter, std::uint32_t* outStamp);

  // Queues a picture the next screen is known to need, found as
  // LoadPictureSlot finds it; DecodeAheadStep decodes it into the cache while
  // the present screen still shows.
  void DecodeAhead(const char* name);
  // Decodes the next queued picture the cache does not hold yet: 1 when one
  // was decoded (or failed to), 0 when nothing is left to decode.
  int DecodeAheadStep();
  const CPictureCache& Cache() const { return cache_; }

  void FreePictureSlot(int slot);
  void FreeAllPictureSlots();
  int IsPictureSlotUsed(int slot) const { return Get(slot) != nullptr; }
  // The slot's picture, or null (also for a bad slot number).
  CImage* Get(int slot) const { return IsValidSlot(slot) ? slots_[static_cast<std::size_t>(slot)].get() : nullptr; }

 private:
  static bool IsValidSlot(int slot) { return slot >= 0 && slot < kPictureSlotCount; }
  int FindInArchives(const char* name, std::string* outPath, int first);
  int LoadFromArchives(int slot, const char* name, int parts, int* outA, int* outB, int first);

  std::uint32_t& statusWord_;
  std::array<std::unique_ptr<CImage>, kPictureSlotCount> slots_;
  std::array<std::string, 2> archivePaths_;
  std::array<CArchiveReader, 2> readers_;
  std::string saveFolder_;
  CPictureCache cache_{kPictureCacheBytes};
  std::deque<std::string> decodeAhead_;
  std::set<std::string> missingSaid_;
};
