// Where a job's outputs go: the movie and its sound track share one base name.
#pragma once

#include <string>

namespace reelpack {

// The output folder, then the input's file name (from its last '\' or '/'
// on; a separator is put between when the input has none), its extension
// (from the last '.' after that, double-byte aware) replaced by `extension`
// (".rzm2", ".mp3", ".ogg"), or the extension appended when it has none.
std::string JobOutputPath(const char* outputFolder, const char* inputPath, const char* extension);

// Where an output is written before it takes its final name: beside it, so
// the rename stays on one file system, and a new name at every call
// ("<final>.<tag>.tmp"), so runs writing the same output at once never share
// one. A long final name is cut short to make room for the tag, so the
// temporary's name is never longer than the output's. The caller keeps the
// name it was given.
std::string TemporaryOutputPath(const std::string& finalPath);

// Where an earlier output waits while a job puts its new outputs in place,
// beside it for the same reason, and a new name at every call
// ("<final>.<tag>.old") for the same reason too. The caller keeps the name.
std::string AsideOutputPath(const std::string& finalPath);

}  // namespace reelpack
