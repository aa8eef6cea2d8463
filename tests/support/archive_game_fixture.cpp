/*
 * Builds the engine, sizes its dirty list to 640 x 480, then builds the game over it; the game is
 * released before the engine.
 */
#include "tests/support/archive_game_fixture.h"

void ArchiveGameTest::SetUp() {
  ShellTest::SetUp();
  engine = std::make_unique<CGameEngine>();
  engine->dirtyList->SetSize(640, 480);
  game = std::make_unique<CGame>(*engine);
}

void ArchiveGameTest::TearDown() {
  game.reset();
  engine.reset();
  ShellTest::TearDown();
}
