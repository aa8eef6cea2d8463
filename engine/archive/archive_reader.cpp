// ".mlz" directory cache and entry reads. Everything the directory says is
// checked against the file before it is used, so a damaged archive fails
// cleanly instead of over-reading or handing back bytes never read.
#include "engine/archive/archive_reader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "common/byte_order.h"
#include "common/last_error_text.h"
#include "common/sjis_string.h"
#include "engine/runtime/file_helpers.h"
#include "host/base/diagnostics.h"
#include "host/memory/memory_api.h"

namespace {

bool HasArchiveMagic(const std::uint8_t* header) {
  return header[0] == 'R' && header[1] == 'L' && header[2] == 'Z' && (header[3] == '2' || header[3] == '3');
}

RlzIndexEntry ParseIndexEntry(const std::uint8_t* bytes) {
  RlzIndexEntry entry;
  std::memcpy(entry.name, bytes, kRlzNameSize);
  entry.packedSize = ReadLe32(bytes + 32);
  entry.unpackedSize = ReadLe32(bytes + 36);
  entry.method = ReadLe32(bytes + 40);
  entry.dataOffset = ReadLe32(bytes + 44);
  return entry;
}

// Why an entry's 32 name bytes cannot be the name of a packed file, or null.
// A changed letter still makes a name; a control byte, a byte outside
// Shift-JIS, a character no file name holds or a missing end does not.
const char* NameFault(const std::uint8_t* name) {
  if (name[0] == 0) return "it is empty";
  for (std::uint32_t i = 0; i < kRlzNameSize; ++i) {
    const std::uint8_t byte = name[i];
    if (byte == 0) return nullptr;
    if (IsSjisLeadByte(byte)) {
      const std::uint8_t trail = i + 1 < kRlzNameSize ? name[i + 1] : 0;
      if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return "it holds a byte that is not Shift-JIS";
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      return "it holds a control byte";
    } else if (byte == 0x80 || byte == 0xA0 || byte >= 0xFD) {
      return "it holds a byte that is not Shift-JIS";
    } else if (std::strchr("\\/:*?\"<>|", byte) != nullptr) {
      return "it holds a character no file name holds";
    }
  }
  return "it does not end within its 32 bytes";
}

// Packers lay the entries' bytes one after another; two entries that share
// part of their bytes (not all: a packer may store one copy for two names)
// mean a changed offset or size. Says the first such pair, or nothing.
std::string FindOverlap(const std::vector<RlzIndexEntry>& directory) {
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < directory.size(); ++i) {
    if (directory[i].packedSize != 0) order.push_back(i);
  }
  auto end = [&directory](std::uint32_t i) { return std::uint64_t{directory[i].dataOffset} + directory[i].packedSize; };
  std::sort(order.begin(), order.end(), [&directory](std::uint32_t a, std::uint32_t b) {
    return directory[a].dataOffset < directory[b].dataOffset;
  });
  for (std::size_t k = 1; k < order.size(); ++k) {
    const std::uint32_t before = order[k - 1];
    const std::uint32_t after = order[k];
    const bool sameBytes = directory[before].dataOffset == directory[after].dataOffset && end(before) == end(after);
    if (!sameBytes && directory[after].dataOffset < end(before)) {
      return "the bytes of entries " + std::to_string(std::min(before, after) + 1) + " and " +
             std::to_string(std::max(before, after) + 1) + " overlap";
    }
  }
  return "";
}

// The LZSS stream yields at most eight bytes per packed byte (a flag byte and
// eight 17-byte matches: 136 bytes from 17); a directory that claims more
// describes a damaged entry, and its size is not worth allocating.
constexpr std::uint64_t kLzssMaxExpansion = 8;

}  // namespace

const std::vector<RlzIndexEntry>* CArchiveReader::LoadIndex(const char* archivePath, int reload) {
  if (archivePath == nullptr) return nullptr;
  if (!reload && !path_.empty() && StrEqualNoCase(path_.c_str(), archivePath)) {
    return directory_.empty() ? nullptr : &directory_;
  }

  // A missing archive is the caller's to judge; one that is there but cannot
  // be used is said here, since every entry of it will then count as missing.
  // The header is read before the size is taken, so only a file that ends
  // too soon is called short: a folder, a FIFO, a device or a refused read
  // is said with the system's reason.
  std::uint8_t header[kRlzHeaderSize];
  if (ReadFileRange(archivePath, header, 0, 0, kRlzHeaderSize) != kRlzHeaderSize) {
    if (GetLastError() == ERROR_HANDLE_EOF) {
      ReportDamage(archivePath, "cannot be read as an archive: it is shorter than an archive header");
    } else if (!LastErrorIsMissingFile()) {
      ReportDamage(archivePath, "cannot be read (" + LastErrorText() + ")");
    }
    return nullptr;
  }
  if (!HasArchiveMagic(header)) {
    ReportDamage(archivePath,
                 "cannot be read as an archive: it does not begin with an archive header (\"RLZ2\" or \"RLZ3\")");
    return nullptr;
  }
  const std::int32_t fileSize = QueryFileSize(archivePath);
  if (fileSize < 0) {
    ReportDamage(archivePath, "cannot be read (" + LastErrorText() + ")");
    return nullptr;
  }
  const std::uint32_t count = ReadLe32(header + 4);
  const std::uint64_t directoryBytes = std::uint64_t{kRlzEntrySize} * count;
  if (kRlzHeaderSize + directoryBytes > static_cast<std::uint64_t>(fileSize)) {
    ReportDamage(archivePath, "cannot be read as an archive: its directory of " + std::to_string(count) +
                                  " entries runs past the end of the file");
    return nullptr;
  }

  std::vector<std::uint8_t> raw(directoryBytes);
  if (count != 0 && ReadFileRange(archivePath, raw.data(), 0, kRlzHeaderSize,
                                  static_cast<std::uint32_t>(directoryBytes)) != directoryBytes) {
    const std::string why = GetLastError() == ERROR_HANDLE_EOF ? "the file ends inside it" : LastErrorText();
    ReportDamage(archivePath, "cannot be read as an archive: its directory could not be read (" + why + ")");
    return nullptr;
  }
  std::vector<RlzIndexEntry> directory;
  directory.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) directory.push_back(ParseIndexEntry(&raw[i * kRlzEntrySize]));

  directory_ = std::move(directory);
  path_ = archivePath;
  dataStart_ = kRlzHeaderSize + directoryBytes;
  fileSize_ = static_cast<std::uint64_t>(fileSize);
  // Whatever else is damaged, the entries that lie in the file stay
  // readable; a damaged one counts as missing (a picture is then looked for
  // in the other archive), and the archive is said once.
  std::string damage;
  std::uint32_t outside = 0;
  for (const RlzIndexEntry& entry : directory_) outside += LiesInFile(entry) ? 0 : 1;
  if (outside != 0) {
    damage = std::to_string(outside) + " of " + std::to_string(count) +
             " entries lie past the end of the file (they count as missing)";
  }
  // A name that turned into another entry's hides one of the two.
  std::map<std::string, std::uint32_t> seen;
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* fault = NameFault(&raw[i * kRlzEntrySize]);
    std::string duplicate;
    if (fault == nullptr) {
      // A name without fault ends inside its 32 bytes, so its key fits.
      char key[kRlzNameSize + 1];
      const auto [first, added] =
          seen.emplace(std::string(key, StrFoldNoCase(directory_[i].name, key, sizeof key)), i + 1);
      if (!added) {
        duplicate = "it is also the name of entry " + std::to_string(first->second);
        fault = duplicate.c_str();
      }
    }
    if (fault != nullptr) {
      damage += (damage.empty() ? "entry " : "; entry ") + std::to_string(i + 1) + "'s name is damaged (" + fault + ")";
      break;
    }
  }
  if (const std::string overlap = FindOverlap(directory_); !overlap.empty()) {
    damage += (damage.empty() ? "" : "; ") + overlap;
  }
  if (!damage.empty()) ReportDamage(archivePath, "has a damaged directory: " + damage);
  return directory_.empty() ? nullptr : &directory_;
}

void CArchiveReader::ReportDamage(const char* archivePath, const std::string& what) {
  for (const std::string& reported : reported_) {
    if (StrEqualNoCase(reported.c_str(), archivePath)) return;
  }
  reported_.emplace_back(archivePath);
  DiagnosticLine("%s %s", MessagePath(archivePath).c_str(), what.c_str());
}

const RlzIndexEntry* CArchiveReader::FindEntry(const char* archivePath, const char* entryName) {
  const std::vector<RlzIndexEntry>* directory = LoadIndex(archivePath, 0);
  if (directory == nullptr || entryName == nullptr) return nullptr;
  for (const RlzIndexEntry& entry : *directory) {
    if (StrEqualNoCase(entry.name, entryName)) return &entry;
  }
  return nullptr;
}

bool CArchiveReader::LiesInFile(const RlzIndexEntry& entry) const {
  return dataStart_ + entry.dataOffset + entry.packedSize <= fileSize_;
}

int CArchiveReader::ReadPackedBytes(const RlzIndexEntry& entry, void* destination) {
  if (!LiesInFile(entry)) return 0;
  if (entry.packedSize == 0) return 1;
  return ReadFileRange(path_.c_str(), destination, 0, static_cast<std::int32_t>(dataStart_ + entry.dataOffset),
                       entry.packedSize) == entry.packedSize;
}

int CArchiveReader::HasEntry(const char* archivePath, const char* entryName) {
  return FindEntry(archivePath, entryName) != nullptr;
}

void* CArchiveReader::ReadEntry(const char* archivePath, const char* entryName, std::uint32_t* unpackedSize) {
  int usedBuffer = 0;
  return ReadEntryInto(archivePath, entryName, unpackedSize, nullptr, 0, &usedBuffer);
}

void* CArchiveReader::ReadEntryInto(const char* archivePath, const char* entryName, std::uint32_t* unpackedSize,
                                    void* buffer, std::uint32_t bufferSize, int* usedBuffer) {
  if (usedBuffer != nullptr) *usedBuffer = 0;
  if (unpackedSize != nullptr) *unpackedSize = 0;
  const RlzIndexEntry* entry = FindEntry(archivePath, entryName);
  // Sizes are checked against the file before anything is allocated for them.
  if (entry == nullptr || !LiesInFile(*entry)) return nullptr;

  void* result = nullptr;
  if (entry->method != kRlzMethodLzss) {
    // Callers take the unpacked size as the block's length.
    if (entry->packedSize != entry->unpackedSize) return nullptr;
    if (entry->method == kRlzMethodStored && buffer != nullptr && entry->packedSize <= bufferSize) {
      if (!ReadPackedBytes(*entry, buffer)) return nullptr;
      if (usedBuffer != nullptr) *usedBuffer = 1;
      result = buffer;
    } else {
      result = LocalAlloc(LMEM_FIXED, entry->packedSize);
      if (result == nullptr) return nullptr;
      if (!ReadPackedBytes(*entry, result)) {
        LocalFree(result);
        return nullptr;
      }
    }
  } else {
    if (entry->unpackedSize > kLzssMaxExpansion * entry->packedSize) return nullptr;
    std::unique_ptr<void, decltype(&LocalFree)> packed(LocalAlloc(LMEM_FIXED, entry->packedSize), &LocalFree);
    if (packed == nullptr || !ReadPackedBytes(*entry, packed.get())) return nullptr;
    result = LocalAlloc(LMEM_FIXED, entry->unpackedSize);
    if (result == nullptr) return nullptr;
    // Packed data that runs on past the unpacked size is damaged, not cut.
    bool overrun = false;
    if (UnpackLzss(result, packed.get(), entry->unpackedSize, entry->packedSize, &overrun) != entry->unpackedSize ||
        overrun) {
      LocalFree(result);
      return nullptr;
    }
  }
  if (unpackedSize != nullptr) *unpackedSize = entry->unpackedSize;
  return result;
}
