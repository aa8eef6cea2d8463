/*
 * Runs effects on a 160 x 80 px part under controlled time and checks each step's tiles: source
 * rectangle and draw position, opacity, brightness and level, then how effects end, retire the
 * part, clamp their duration and cope with failed allocation, unknown ids and bad parameters.
 * Start sets the time to 0 before starting, and StepAt sets the time and calls StepEffect.
 * CheckPieces restarts the effect for each case, so cases do not inherit tiles from one another.
 * Update(&level) is used instead where the screen level or retirement is checked.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "tests/engine/sprites/sprite_fixture.h"

namespace {

// Source and draw position of a tile: left, top, right, bottom, x, y.
using Piece = std::array<int, 6>;

// Packs a tile into one array so a whole piece compares at once and prints readably on failure.
Piece PieceOf(const LayerNode& tile) {
  return {tile.srcLeft, tile.srcTop, tile.srcRight, tile.srcBottom, tile.drawX, tile.drawY};
}

// The part is the source (40, 20)-(200, 100) in screen px (160 x 80) placed
// at (80, 40); effects run 1000 ms from time 0.
class EffectStep : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    // Design px scale by 640 / 800: source (50, 25) becomes (40, 20), 200 x 100 becomes 160 x 80,
    // and position (100, 50) becomes (80, 40).
    part = MakePart(50, 25, 200, 100, 100, 50);
  }
  void Start(int id, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0) {
    SetNow(0);
    ASSERT_EQ(part->StartEffect(id, 1000, a, b, c), 1);
    ASSERT_TRUE(part->IsEffectRunning()) << id;
  }
  int StepAt(std::uint32_t t) {
    SetNow(t);
    return part->StepEffect();
  }
  // Tile k is read by index because the tiles sit in one array that begins at FirstTile.
  const LayerNode& Tile(int k) const { return part->FirstTile()[k]; }

  struct PieceCase {
    int id;
    int tile;
    Piece piece;
  };
  void CheckPieces(std::initializer_list<PieceCase> cases, std::uint32_t t, std::int32_t a = 0, std::int32_t b = 0,
                   std::int32_t c = 0) {
    for (const PieceCase& pc : cases) {
      Start(pc.id, a, b, c);
      // StepEffect returns 0 while the effect is still running; the duration test below shows a 1
      // once the end time is reached.
      EXPECT_EQ(StepAt(t), 0);
      EXPECT_EQ(PieceOf(Tile(pc.tile)), pc.piece) << "effect " << pc.id << " tile " << pc.tile;
    }
  }

  std::unique_ptr<CSpritePart> part;
};

TEST_F(EffectStep, DelayedBlindsAndTheirTwinsAtHalfTime) {
  // 5 strips of 16, 18 steps: p = 9, openings 9, 9, 8, 8, 7 in strip order.
  CheckPieces({{5, 0, {40, 20, 200, 29, 80, 40}},
               {5, 4, {40, 84, 200, 91, 80, 104}},
               {9, 0, {40, 29, 200, 36, 80, 49}},
               {9, 4, {40, 91, 200, 100, 80, 111}},
               {133, 0, {40, 29, 200, 36, 80, 49}},
               {133, 4, {40, 91, 200, 100, 80, 111}},
               {137, 0, {40, 20, 200, 29, 80, 40}},
               {137, 4, {40, 84, 200, 91, 80, 104}}},
              500);
  // Columns: 10 strips of 16, 20 steps: p = 10, openings 10 down to 6.
  CheckPieces({{6, 0, {40, 20, 50, 100, 80, 40}},
               {6, 9, {184, 20, 190, 100, 224, 40}},
               {134, 0, {50, 20, 56, 100, 90, 40}},
               {134, 9, {190, 20, 200, 100, 230, 40}}},
              500);
}

TEST_F(EffectStep, BandsTakeTheirSizeFromTheParameters) {
  // paramA 32, B 2, paramC 9: 3 bands, 4 steps, p = 2, openings 18, 18, 9.
  CheckPieces(
      {{11, 0, {40, 34, 200, 52, 80, 54}}, {11, 2, {40, 107, 200, 116, 80, 127}}, {139, 0, {40, 38, 200, 52, 80, 58}}},
      500, 40, 2, 10);
}

TEST_F(EffectStep, FadingStripsStartFromTheirSide) {
  // Columns of 40: 4 strips, 7 steps, p = 3; levels 192, 128, 64, 0 from
  // the starting side.
  struct Case {
    int id;
    std::int16_t first, last;
  };
  // For 144 and 145, each level is 256 minus the level of 16 or 17: 256 − 192 = 64, and 256 − 0 =
  // 256.
  for (const Case& c : {Case{16, 192, 0}, Case{17, 0, 192}, Case{144, 64, 256}, Case{145, 256, 64}}) {
    Start(c.id, 50, 7, 64);
    StepAt(500);
    EXPECT_EQ(Tile(0).opacity, c.first) << c.id;
    EXPECT_EQ(Tile(3).opacity, c.last) << c.id;
    // Tile 3 is the last 40 px column, 160 to 200, drawn in place at 200.
    EXPECT_EQ(PieceOf(Tile(3)), (Piece{160, 20, 200, 100, 200, 40})) << c.id;
  }
  // Cells of 60: 3 x 2, cut at the part's right and bottom edges.
  Start(20, 75, 0, 64);
  StepAt(500);
  EXPECT_EQ(Tile(0).opacity, 192);
  EXPECT_EQ(Tile(5).opacity, 0);
  EXPECT_EQ(PieceOf(Tile(5)), (Piece{160, 80, 200, 100, 200, 100}));
  Start(21, 75, 0, 64);
  StepAt(500);
  EXPECT_EQ(Tile(0).opacity, 0);
  EXPECT_EQ(Tile(5).opacity, 192);
}

TEST_F(EffectStep, OpeningBlindsSlidesAndWipes) {
  // At half time, tile 0 of effect 25 shows rows 24 to 28 drawn at 44, while 153 shows rows 20 to
  // 24 at 40.
  CheckPieces({{25, 0, {40, 24, 200, 28, 80, 44}}, {153, 0, {40, 20, 200, 24, 80, 40}}}, 500);
  // Slides keep the whole source and move only the draw point, 80 px off its place at half time:
  // 32 is drawn at x 0, 33 at 160, 34 at y 0 and 35 at y 80. Each of 160 to 163 takes the place of
  // its partner on the opposite side.
  CheckPieces({{32, 0, {40, 20, 200, 100, 0, 40}},
               {33, 0, {40, 20, 200, 100, 160, 40}},
               {34, 0, {40, 20, 200, 100, 80, 0}},
               {35, 0, {40, 20, 200, 100, 80, 80}},
               {160, 0, {40, 20, 200, 100, 160, 40}},
               {161, 0, {40, 20, 200, 100, 0, 40}},
               {162, 0, {40, 20, 200, 100, 80, 80}},
               {163, 0, {40, 20, 200, 100, 80, 0}}},
              500);
  // At a quarter: rows of 10 placed from the screen origin.
  CheckPieces({{40, 0, {40, 20, 80, 30, 0, 0}},
               {40, 1, {160, 30, 200, 40, 120, 10}},
               {168, 0, {40, 20, 160, 30, 0, 0}},
               {168, 1, {80, 30, 200, 40, 40, 10}},
               {41, 1, {50, 80, 60, 100, 10, 60}},
               {169, 0, {40, 20, 50, 80, 0, 0}}},
              250, 10);
}

TEST_F(EffectStep, WaveFadesAndSingleTileEffects) {
  // Amplitude 10 at half time, phase 360: row r swings by 10 cos(3 r).
  Start(49, 20, 3, 2);
  StepAt(500);
  // With one tile per row, row 0 is shifted +10 (cos 0), row 30 is shifted 0 (cos 90) and row 60
  // is shifted −10 (cos 180); row 60 is also at half opacity.
  EXPECT_EQ(PieceOf(Tile(0)), (Piece{40, 20, 200, 21, 90, 40}));
  EXPECT_EQ(PieceOf(Tile(30)), (Piece{40, 50, 200, 51, 80, 70}));
  EXPECT_EQ(PieceOf(Tile(60)), (Piece{40, 80, 200, 81, 70, 100}));
  EXPECT_EQ(Tile(60).opacity, 128);

  struct Case {
    int id;
    std::int32_t a, b, c;
    std::int16_t opacity, brightness, level;
  };
  // At a quarter of the time: 1 fades in to 64 and 129 out to 192. Brightness for 63 runs from 0
  // toward 256 (64) or from 512 toward 256 (448), and for 191 from 256 toward 0 (192) or toward
  // 512 (320).
  const Case cases[] = {
      {1, 0, 0, 0, 64, 256, 0},     {129, 0, 0, 0, 192, 256, 0},  {51, 12, 0, 0, 256, 256, 9},
      {60, 10, 0, 5, 64, 256, 0},   {63, 16, 4, 0, 256, 64, 4},   {63, 16, 4, 1, 256, 448, 4},
      {191, 16, 4, 0, 256, 192, 4}, {191, 16, 4, 1, 256, 320, 4},
  };
  for (const Case& c : cases) {
    Start(c.id, c.a, c.b, c.c);
    StepAt(250);
    // Single-tile effects never move or cut the part: the tile is the whole source drawn in place.
    EXPECT_EQ(PieceOf(Tile(0)), (Piece{40, 20, 200, 100, 80, 40})) << c.id;
    EXPECT_EQ(Tile(0).opacity, c.opacity) << c.id;
    EXPECT_EQ(Tile(0).brightness, c.brightness) << c.id << " " << c.c;
    EXPECT_EQ(Tile(0).effectLevel, c.level) << c.id;
  }
  Start(51, 12);
  StepAt(999);
  // One millisecond before the end, effect 51 with 12 is expected at level 1, not 0.
  EXPECT_EQ(Tile(0).effectLevel, 1);
}

TEST_F(EffectStep, DissolveFlagsItsShareOfCellsAndRetiresThePart) {
  // Seeds std::rand so the random choice of cells repeats from run to run.
  std::srand(7);
  Start(178);
  std::uint32_t level = 256;
  // Every 37 ms the flagged cells must number 64 t / 1000 rounded down (32 at t 500), and each
  // flagged cell's tile has zero width.
  for (std::uint32_t t = 0; t < 1000; t += 37) {
    SetNow(t);
    ASSERT_EQ(part->Update(&level), 1);
    const auto flagged = std::count(std::begin(part->effect.cellFlags), std::end(part->effect.cellFlags), 1u);
    EXPECT_EQ(flagged, static_cast<std::int64_t>(64 * t / 1000)) << t;
    int empty = 0;
    for (int k = 0; k < 64; ++k) empty += Tile(k).srcRight == Tile(k).srcLeft;
    EXPECT_EQ(empty, flagged) << t;
  }
  EXPECT_EQ(PieceOf(Tile(9)).at(4), 40);
  EXPECT_EQ(PieceOf(Tile(9)).at(5), 30);
  SetNow(1000);
  // At the end time Update returns 0, the part is retired and its tiles are gone.
  EXPECT_EQ(part->Update(&level), 0);
  EXPECT_EQ(part->retired, 1u);
  EXPECT_EQ(part->FirstTile(), nullptr);
}

TEST_F(EffectStep, EndOfAnEffect) {
  std::uint32_t level = 256;
  // Duration 0 finishes at the first step: shown, or retired for n + 128.
  for (int id : {5, 133}) {
    auto p = MakePart(0, 0, 100, 100, 0, 0);
    p->StartEffect(id, 0, 0, 0, 0);
    EXPECT_TRUE(p->IsEffectRunning());
    // Update returns 1 when the part stays and 0 when the effect leaves it retired.
    EXPECT_EQ(p->Update(&level), id == 5 ? 1 : 0);
    EXPECT_FALSE(p->IsEffectRunning());
    EXPECT_EQ(p->FirstTile(), nullptr);
    EXPECT_EQ(p->retired, id == 5 ? 0u : 1u);
  }

  // With no effect running, EndEffect returns 0.
  EXPECT_EQ(part->EndEffect(), 0);
  part->SetOpacity(100);
  Start(1);
  part->SetPosition(0, 0);
  EXPECT_EQ(part->EndEffect(), 1);
  // The move made during the effect is undone (80 px stored as 80000), and effect 1 leaves opacity
  // 256 rather than the 100 set before it.
  EXPECT_EQ(part->posX1000, 80000);  // back where the effect started
  EXPECT_EQ(part->node.opacity, 256);
  EXPECT_EQ(part->retired, 0u);
  EXPECT_EQ(part->FirstTile(), nullptr);
  Start(129);
  EXPECT_EQ(part->EndEffect(), 1);
  EXPECT_EQ(part->retired, 1u);

  // Tiles freed by hand while the effect runs: the next step ends it.
  auto freed = MakePart(0, 0, 100, 100, 0, 0);
  freed->StartEffect(5, 1000, 0, 0, 0);
  freed->FreeEffectTiles();
  EXPECT_EQ(freed->Update(&level), 1);
  EXPECT_FALSE(freed->IsEffectRunning());
}

TEST_F(EffectStep, BrightnessFadesLeaveTheScreenLevel) {
  struct Case {
    int id, c;
    std::uint32_t level;
  };
  // The screen level stays at 77 while the fade runs and, at the end, takes the fade's final
  // brightness: 256 for 63 from 0, 512 or 0 for 191 from 256.
  for (const Case& c : {Case{63, 0, 256}, Case{191, 1, 512}, Case{191, 0, 0}}) {
    auto p = MakePart(0, 0, 100, 100, 0, 0);
    std::uint32_t level = 77;
    p->StartEffect(c.id, 100, 16, 4, c.c);
    SetNow(50);
    p->Update(&level);
    EXPECT_EQ(level, 77u);
    SetNow(100);
    EXPECT_EQ(p->Update(&level), 0);  // both end with the part retired
    EXPECT_EQ(level, c.level) << c.id << " " << c.c;
    // Back to time 0 so the next part's 100 ms fade starts fresh.
    SetNow(0);
  }
}

TEST_F(EffectStep, UnknownIdsChangeNothing) {
  Start(5);
  StepAt(100);
  const LayerNode* tiles = part->FirstTile();
  const PartEffectState before = part->effect;
  // Ids without a family, including negative ones and ones above 255, still return 1 but leave the
  // running effect's tiles, id and start time as they were.
  for (int id : {0, 2, 7, 100, 192, 255, 256, -5, 1000}) {
    EXPECT_EQ(part->StartEffect(id, 500, 1, 1, 1), 1);
    EXPECT_EQ(part->FirstTile(), tiles) << id;
    EXPECT_EQ(part->effect.id, before.id) << id;
    EXPECT_EQ(part->effect.startMs, before.startMs) << id;
  }
  auto idle = MakePart(0, 0, 100, 100, 0, 0);
  idle->StartEffect(2, 500, 1, 1, 1);
  // On an idle part an unknown id starts nothing.
  EXPECT_FALSE(idle->IsEffectRunning());
}

TEST_F(EffectStep, RestartDurationClampAndAllocationFailure) {
  // A second start replaces the running effect's tiles.
  Start(48, 20, 3, 2);
  Start(1);
  // Effect 1 has a single tile, so a restart that replaced the 48's tiles leaves first and last
  // equal.
  EXPECT_EQ(part->LastTile(), part->FirstTile());

  part->StartEffect(1, 100000, 0, 0, 0);
  // Durations are clamped to 32767 ms: the step at 32766 still runs, and the one at 32767 ends the
  // effect.
  EXPECT_EQ(part->effect.durationMs, 32767);
  EXPECT_EQ(StepAt(32766), 0);
  EXPECT_EQ(StepAt(32767), 1);

  // No tiles to be had: the part stays as it is and is drawn normally.
  Start(5);
  HostFailCall("LocalAlloc");
  // With the allocation failing, the new start still returns 1 but ends the running effect 5 and
  // starts nothing; the part keeps its place at x 80 and is not retired.
  EXPECT_EQ(part->StartEffect(133, 1000, 0, 0, 0), 1);
  HostClearFailures();
  EXPECT_FALSE(part->IsEffectRunning());
  EXPECT_EQ(part->FirstTile(), nullptr);
  std::uint32_t level = 256;
  EXPECT_EQ(part->Update(&level), 1);
  EXPECT_EQ(part->node.drawX, 80);
  EXPECT_EQ(part->retired, 0u);
}

TEST_F(EffectStep, BadParametersNeverBreakThePart) {
  const std::int32_t params[][3] = {{0, 0, 0},
                                    {-1, -1, -1},
                                    {1, 1, 1},
                                    {32767, 32767, 32767},
                                    {100000, -100000, 7},
                                    {-32768, 2, -32768},
                                    {INT_MAX, INT_MIN, INT_MAX},
                                    {3, 0, 0}};
  const std::int32_t durations[] = {0, 1000, 1000000, -20};
  const std::uint32_t times[] = {0, 1, 500, 32766, 40000};
  std::uint32_t level = 256;
  // Every id below 200 that has a family, under each parameter set and duration, must keep at
  // least one column and no more than kMaxEffectTiles tiles; the steps, bounds and end that follow
  // have no expectations of their own.
  for (int id = 0; id < 200; ++id) {
    if (!FindEffectFamily(id)) continue;
    for (const auto& p : params) {
      for (std::int32_t d : durations) {
        auto sprite = MakePart(0, 0, 800, 600, 0, 0);
        SetNow(0);
        sprite->StartEffect(id, d, p[0], p[1], p[2]);
        if (sprite->IsEffectRunning()) {
          EXPECT_GT(sprite->effect.columns, 0);
          EXPECT_LE(std::int64_t{sprite->effect.columns} * sprite->effect.rows, kMaxEffectTiles);
        }
        for (std::uint32_t t : times) {
          SetNow(t);
          sprite->Update(&level);
          RECT r;
          sprite->ComputeBounds(&r, true);
        }
        sprite->EndEffect();
      }
    }
  }
  // Parts of no size, or a negative one, have nothing to tile for most
  // effects; those that need tiles do not start.
  for (std::int32_t h : {0, -300}) {
    // With a height of 0 or −300, effects 48 and 40 must not start.
    auto flat = MakePart(0, 0, 800, h, 0, 0);
    flat->StartEffect(48, 1000, 1, 1, 1);
    EXPECT_FALSE(flat->IsEffectRunning()) << h;
    flat->StartEffect(40, 1000, 1, 1, 1);
    EXPECT_FALSE(flat->IsEffectRunning()) << h;
  }
}

}  // namespace
