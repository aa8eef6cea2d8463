// Decoded pictures kept after their slot lets them go, most recently used
// first, up to a byte budget: a screen that comes back (the title, the message
// window's parts) or whose pictures were decoded ahead takes a copy instead
// of reading and decoding its file again. Only RGB565 pictures, with or
// without alpha, are kept; the others are cheap to load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "engine/pictures/picture_object.h"

class CPictureCache {
 public:
  explicit CPictureCache(std::size_t budgetBytes) : budgetBytes_(budgetBytes) {}
  CPictureCache(const CPictureCache&) = delete;
  CPictureCache& operator=(const CPictureCache&) = delete;

  // Makes picture a copy of the kept picture name (normalised, compared
  // without case) of the archive at archivePath, with the header's free
  // values in *outA and *outB when given: 1, or 0 (nothing touched) when none
  // is kept or memory runs out.
  int CopyInto(const std::string& archivePath, const char* name, CImage& picture, int* outA, int* outB);
  // Keeps a copy of picture, just loaded from the archive at archivePath
  // under its name, with its header's free values a and b; a picture of
  // another kind, or larger than the budget, is not kept.
  void Keep(const std::string& archivePath, const CImage& picture, int a, int b);
  int Holds(const std::string& archivePath, const char* name) const;
  std::size_t HeldBytes() const { return heldBytes_; }

 private:
  struct Entry {
    std::string archivePath;
    std::unique_ptr<CImage> picture;
    int a = 0;
    int b = 0;
    std::size_t bytes = 0;
  };
  std::list<Entry>::const_iterator Find(const std::string& archivePath, const char* name) const;

  std::size_t budgetBytes_;
  std::size_t heldBytes_ = 0;
  std::list<Entry> entries_;  // most recently used first
};
