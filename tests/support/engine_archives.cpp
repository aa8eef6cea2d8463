/*
 * Writes the test archives into the temporary folder with BuildMlzArchive and points the engine at
 * them through their engine paths. Pictures use kind '3' and scripts kind '2'.
 */
#include "tests/support/engine_archives.h"

void UsePictureArchive(CGameEngine& engine, const ScopedTempDir& dir, const std::vector<MlzEntrySource>& pictures) {
  dir.WriteFile("pict.mlz", BuildMlzArchive(pictures, '3'));
  const std::string path = dir.EnginePath("pict.mlz");
  // The same path goes into both picture slots, so either one finds every picture.
  engine.pictureSlots.SetArchivePaths(path.c_str(), path.c_str());
}

void UseScriptArchive(CGameEngine& engine, const ScopedTempDir& dir,
                      const std::vector<std::pair<std::string, std::string>>& scripts) {
  std::vector<MlzEntrySource> entries;
  for (const auto& [name, text] : scripts) entries.push_back({name, {text.begin(), text.end()}, true});
  dir.WriteFile("script.mlz", BuildMlzArchive(entries, '2'));
  engine.scriptArchive = dir.EnginePath("script.mlz");
}
