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

// A name beside `finalPath` no other call and no other run gives: a random
// word drawn at each call tells processes apart (a forked child shares its
// parent's memory, so a word drawn once would be the parent's), a count the
// calls within one.
std::string UniqueNameBeside(const std::string& finalPath, const char* ending) {
  static std::atomic<std::uint32_t> calls{0};
  const std::uint32_t word = std::random_device{}();
  char tag[32];
  std::snprintf(tag, sizeof tag, ".%08x-%u", static_cast<unsigned>(word), static_cast<unsigned>(++calls));
  return finalPath + tag + ending;
}

}  // namespace

std::string TemporaryOutputPath(const std::string& finalPath) { return UniqueNameBeside(finalPath, ".tmp"); }

std::string AsideOutputPath(const std::string& finalPath) { return UniqueNameBeside(finalPath, ".old"); }

}  // namespace reelpack
