// The archives an engine object reads, written into a test's temporary
// folder: one picture archive that serves as both of the engine's, and the
// script archive.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/shell/game_engine.h"
#include "tests/support/scoped_temp_dir.h"
#include "tools/mlz_pack/mlz_writer.h"

// Writes "pict.mlz" of the pictures into dir and points both of the engine's
// picture archives at it.
void UsePictureArchive(CGameEngine& engine, const ScopedTempDir& dir, const std::vector<MlzEntrySource>& pictures);

// Writes "script.mlz" of (name, text) entries into dir and makes it the
// engine's script archive.
void UseScriptArchive(CGameEngine& engine, const ScopedTempDir& dir,
                      const std::vector<std::pair<std::string, std::string>>& scripts);
