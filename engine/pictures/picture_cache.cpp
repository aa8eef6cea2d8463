/*
 * Keeps copies of decoded pictures in a list ordered from most to least recently used. Entries are
 * keyed by archive path and picture name, both compared without case. Keep copies a picture to the
 * front, replacing any entry with the same key and dropping entries from the back until the held
 * bytes fit the budget. CopyInto copies a kept picture out and moves its entry to the front. Both
 * use Find's linear search, and heldBytes_ tracks the summed bytes of the listed entries.
 */
#include "engine/pictures/picture_cache.h"

#include <cstring>

#include "common/sjis_string.h"
#include "host/memory/memory_api.h"

namespace {

// An alpha picture counts only with its plane, since CopyPicture reads from.alphaPlane for that
// kind.
bool IsKeptKind(const CImage& picture) {
  return picture.pixels != nullptr && (picture.pixelKind == kPixelKindRgb565 ||
                                       (picture.pixelKind == kPixelKindRgb565Alpha && picture.alphaPlane != nullptr));
}

// Two bytes per pixel plus one alpha byte per pixel for the alpha kind: a 640 x 480 alpha picture
// counts 307,200 x 3 = 921,600 bytes.
std::size_t PictureBytes(const CImage& picture) {
  const std::size_t count = std::size_t{picture.width} * picture.height;
  return count * 2 + (picture.pixelKind == kPixelKindRgb565Alpha ? count : 0);
}

// A copy of from's pixels, alpha plane, sizes and name in to (emptied first):
// 1, or 0 with to empty when memory runs out.
int CopyPicture(const CImage& from, CImage& to) {
  // Emptied first, so any return of 0 leaves to empty.
  to.Free();
  const std::size_t count = std::size_t{from.width} * from.height;
  void* pixels = LocalAlloc(LMEM_FIXED, count * 2);
  if (pixels == nullptr) return 0;
  std::memcpy(pixels, from.pixels, count * 2);
  to.ownedBlock = pixels;
  to.pixels = pixels;
  if (from.pixelKind == kPixelKindRgb565Alpha) {
    to.alphaPlane = static_cast<std::uint8_t*>(LocalAlloc(LMEM_FIXED, count));
    // The pixels just taken are released too, so to is never left half copied.
    if (to.alphaPlane == nullptr) {
      to.Free();
      return 0;
    }
    std::memcpy(to.alphaPlane, from.alphaPlane, count);
  }
  to.width = from.width;
  to.height = from.height;
  to.designWidth = from.designWidth;
  to.designHeight = from.designHeight;
  std::memcpy(to.name, from.name, kPictureNameSize);
  to.flags = from.flags;
  to.effectState = from.effectState;
  to.pixelKind = from.pixelKind;
  // A copy carries no load failure of its own.
  to.loadFailure = nullptr;
  return 1;
}

}  // namespace

std::list<CPictureCache::Entry>::const_iterator CPictureCache::Find(const std::string& archivePath,
                                                                    const char* name) const {
  // Linear over all entries, so a lookup costs one comparison pair per kept picture; end() when
  // nothing matches.
  for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
    if (StrEqualNoCase(entry->picture->name, name) && StrEqualNoCase(entry->archivePath.c_str(), archivePath.c_str())) {
      return entry;
    }
  }
  return entries_.end();
}

int CPictureCache::Holds(const std::string& archivePath, const char* name) const {
  return Find(archivePath, name) != entries_.end();
}

int CPictureCache::CopyInto(const std::string& archivePath, const char* name, CImage& picture, int* outA, int* outB) {
  const auto found = Find(archivePath, name);
  if (found == entries_.end() || !CopyPicture(*found->picture, picture)) return 0;
  // The name as asked, as a load from the archive would keep it.
  StrCopy(picture.name, name);
  if (outA != nullptr) *outA = found->a;
  if (outB != nullptr) *outB = found->b;
  // splice relinks the found node at the front without copying it, marking it most recently used.
  entries_.splice(entries_.begin(), entries_, found);
  return 1;
}

void CPictureCache::Keep(const std::string& archivePath, const CImage& picture, int a, int b) {
  if (!IsKeptKind(picture)) return;
  const std::size_t bytes = PictureBytes(picture);
  // A picture over the whole budget would evict everything and still not fit.
  if (bytes > budgetBytes_) return;
  const auto old = Find(archivePath, picture.name);
  // Keeping a key again replaces its older copy, so each key appears at most once.
  if (old != entries_.end()) {
    heldBytes_ -= old->bytes;
    entries_.erase(old);
  }
  Entry entry{archivePath, std::make_unique<CImage>(), a, b, bytes};
  // On failure any older copy is already gone and nothing is added.
  if (!CopyPicture(picture, *entry.picture)) return;
  // Drops least recently used entries from the back: with a budget of 1,000,000, 900,000 held and
  // a new 200,000, entries go until at most 800,000 remain.
  while (!entries_.empty() && heldBytes_ + bytes > budgetBytes_) {
    heldBytes_ -= entries_.back().bytes;
    entries_.pop_back();
  }
  heldBytes_ += bytes;
  entries_.push_front(std::move(entry));
}
