#include "converter/job/job_output_path.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>

#include "common/sjis_string.h"

namespace reelpack {
namespace {

// The last '\' or '/' of path, or null.
const char* LastSeparator(const char* path) {
  const char* backslash = StrFindLast(path, '\\');
  const char* slash = StrFindLast(path, '/');
  return backslash > slash ? backslash : slash;
}

}  // namespace

std::string JobOutputPath(const char* outputFolder, const char* inputPath, const char* extension) {
  std::string path = outputFolder;
  const char* name = LastSeparator(inputPath);
  if (name == nullptr) {
    const char* folderEnd = LastSeparator(outputFolder);
    if (!path.empty() && (folderEnd == nullptr || folderEnd[1] != '\0')) path += '\\';
    name = inputPath;
  }
  const std::size_t nameStart = path.size();
  path += name;
  const char* dot = StrFindLast(path.c_str() + nameStart, '.');
  if (dot != nullptr) path.resize(static_cast<std::size_t>(dot - path.c_str()));
  return path + extension;
}

namespace {

// A name of up to this many Shift-JIS bytes fits a file system's 255 in any
// form it keeps names in (a Shift-JIS byte is at most three UTF-8 bytes).
constexpr std::size_t kSurelyFittingName = 255 / 3;

// A name beside `finalPath` no other call and no other run gives: a random
// word drawn at each call tells processes apart (a forked child shares its
// parent's memory, so a word drawn once would be the parent's), a count the
// calls within one. A long final name gives up as many of its last bytes as
// the ending adds (never half a character), so the name is no longer than
// the final one: wherever the output's name fits, this one does.
std::string UniqueNameBeside(const std::string& finalPath, const char* ending) {
  static std::atomic<std::uint32_t> calls{0};
  const std::uint32_t word = std::random_device{}();
  char tag[32];
  std::snprintf(tag, sizeof tag, ".%08x-%u", static_cast<unsigned>(word), static_cast<unsigned>(++calls));
  const std::string added = std::string(tag) + ending;
  const char* separator = LastSeparator(finalPath.c_str());
  const std::size_t nameStart = separator == nullptr ? 0 : static_cast<std::size_t>(separator - finalPath.c_str()) + 1;
  const std::size_t nameLength = finalPath.size() - nameStart;
  if (nameLength + added.size() <= kSurelyFittingName) return finalPath + added;
  std::string kept(nameLength - added.size() + 1, '\0');
  StrCopy(kept.data(), kept.size(), finalPath.c_str() + nameStart);
  return finalPath.substr(0, nameStart) + kept.c_str() + added;
}

}  // namespace

std::string TemporaryOutputPath(const std::string& finalPath) { return UniqueNameBeside(finalPath, ".tmp"); }

std::string AsideOutputPath(const std::string& finalPath) { return UniqueNameBeside(finalPath, ".old"); }

}  // namespace reelpack
