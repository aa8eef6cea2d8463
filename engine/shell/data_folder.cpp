/*
 * Finds the game's data folder and derives every archive and folder path from it. LocateDataFolder
 * tries numbered settings 1 to 5 under GAME_INST_FOLDER in the settings file in turn, resolving
 * each against the program folder, and takes the first whose probe file exists. Without such a
 * setting it falls back to the program folder's "data" subfolder. SetDataFolder then sets the
 * archive paths, creates the save folder when it is missing and passes the paths to the picture
 * slots.
 */
#include <cstring>

#include "common/format_text.h"
#include "common/sjis_string.h"
#include "engine/runtime/file_helpers.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/shell/engine_base.h"
#include "host/files/file_api.h"

namespace {

constexpr std::uint32_t kFolderSettingBytes = 127;

// Drops the last folder name of a path that ends with a backslash; the root
// (or a path with a single name) stays as it is.
void RemoveLastFolder(std::string* path) {
  // An empty path or a lone backslash leaves nothing to drop.
  if (path->size() < 2) return;
  // The trailing backslash is cut first, so the search finds the separator before the last name:
  // "a\b\c\" becomes "a\b\".
  std::string trimmed = path->substr(0, path->size() - 1);
  const char* separator = StrFindLast(trimmed.c_str(), '\\');
  // A single name with no earlier separator is kept.
  if (!separator) return;
  path->resize(static_cast<std::size_t>(separator - trimmed.c_str()) + 1);
}

// Length of the next path segment of text, up to and including its
// backslash; never stops inside a double-byte character.
std::size_t SegmentLength(const char* text) {
  std::size_t length = 0;
  while (text[length]) {
    // A Shift-JIS lead byte takes its trail byte along, so a trail byte with the backslash's value
    // is not read as a separator; a lead byte at the end of the string is counted alone.
    if (IsSjisLeadByte(static_cast<unsigned char>(text[length])) && text[length + 1]) {
      length += 2;
      continue;
    }
    if (text[length++] == '\\') break;
  }
  return length;
}

}  // namespace

int CEngineBase::LocateDataFolder(const char* settingsFile, const char* probeFile) {
  const std::string settingsPath = programFolder + settingsFile;
  // Empty settings are skipped, and the first one that resolves and passes the probe wins.
  for (int n = 1; n <= 5; ++n) {
    char key[16];
    FormatText(key, "DATA%z2", n);
    char value[kFolderSettingBytes + 1] = {};
    services->ReadProfileString("GAME_INST_FOLDER", key, "", value, kFolderSettingBytes, settingsPath.c_str());
    std::string folder;
    if (value[0] && ResolvePath(&folder, value, probeFile)) {
      SetDataFolder(folder);
      return 1;
    }
  }
  // The fallback returns 0, so the caller can tell that no setting was used.
  SetDataFolder(programFolder + "data\\");
  return 0;
}

int CEngineBase::ResolvePath(std::string* out, const char* folderText, const char* probeFile) const {
  // Empty text means the program folder itself.
  if (!folderText[0]) {
    *out = programFolder;
  } else if (folderText[0] == '\\' || folderText[1] == ':') {
    *out = folderText;
  } else {
    *out = programFolder;
    const char* rest = folderText;
    // Relative text: a leading ".\" is dropped, then each segment climbs one folder ("..\") or is
    // appended; with program folder "\Game\" and text "..\Data\", the result is "\Data\".
    if (std::strncmp(rest, ".\\", 2) == 0) rest += 2;
    while (*rest) {
      const std::size_t length = SegmentLength(rest);
      if (std::strncmp(rest, "..\\", 3) == 0) {
        RemoveLastFolder(out);
      } else {
        out->append(rest, length);
      }
      rest += length;
    }
  }
  // Without a probe file, any resolved path is accepted.
  if (!probeFile || !probeFile[0]) return 1;
  return FileExists((*out + probeFile).c_str()) ? 1 : 0;
}

void CEngineBase::SetDataFolder(const std::string& folder) {
  // A width of 640 or more picks the "_v" picture archives.
  const bool vga = GetScreenWidth() >= 640;
  pictureArchive = folder + (vga ? "pict_v.mlz" : "pict.mlz");
  secondPictureArchive = folder + (vga ? "pict2_v.mlz" : "pict2.mlz");
  scriptArchive = folder + "script.mlz";
  voiceArchive = folder + "voice.mlz";
  bgmFolder = folder + "bgm\\";
  soundEffectArchive = folder + "se.mlz";
  dataFolder = folder;
  saveFolder = folder + "save";
  if (!FileExists(saveFolder.c_str())) {
    // A failure shows later, when a save cannot be written.
    CreateDirectoryW(AnsiToWideStatic(saveFolder.c_str()), nullptr);
  }
  // The backslash is added only after the existence check and the creation, which use the name
  // without it.
  saveFolder += '\\';
  pictureSlots.SetArchivePaths(pictureArchive.c_str(), secondPictureArchive.c_str());
  pictureSlots.SetSaveFolder(saveFolder.c_str());
}
