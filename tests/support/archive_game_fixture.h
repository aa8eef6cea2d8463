// An engine object and a game over archives in a temporary folder, on the
// 640 x 480 screen of a fresh host, with input words set directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/shell/game_engine.h"
#include "game/game.h"
#include "tests/support/engine_archives.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/shell_fixture.h"
#include "tools/mlz_pack/mlz_writer.h"

class ArchiveGameTest : public ShellTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  void UsePictures(const std::vector<MlzEntrySource>& pictures) { UsePictureArchive(*engine, dir, pictures); }
  void UseScripts(const std::vector<std::pair<std::string, std::string>>& scripts) {
    UseScriptArchive(*engine, dir, scripts);
  }
  // One frame of the scene the game is in.
  void Frame() { game->RunSceneFrame(*engine); }
  std::uint32_t Sub() const { return engine->subState; }
  CSpritePart* Sprite(int index) const { return engine->sprites[static_cast<std::size_t>(index)].get(); }
  // A part's position in design units.
  std::int32_t DesignX(int index) const { return Sprite(index)->designX1000 / 1000; }
  std::int32_t DesignY(int index) const { return Sprite(index)->designY1000 / 1000; }

  ScopedTempDir dir{"novel_game_"};
  std::unique_ptr<CGameEngine> engine;
  std::unique_ptr<CGame> game;
};
