/*
 * Checks the functions that build sprites into the engine's sprite table: image sprites cut from a
 * loaded picture slot, flat color sprites, and full-screen forms of both. Each test starts from
 * one picture in slot 7 whose design size is 50 x 25 while its pixels are 40 x 20. Design sizes
 * therefore scale by 4/5 into screen px, the same ratio as the 800 x 600 design screen to the 640
 * x 480 screen. A created sprite is both returned and stored at the given index, and a failed
 * creation returns null.
 */
#include "game/sprites/sprite_making.h"

#include <gtest/gtest.h>

#include "engine/shell/game_engine.h"
#include "tests/support/engine_archives.h"
#include "tests/support/flat_rbp.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/shell_fixture.h"

namespace {

class SpriteMakingTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Design size 50 x 25 for the 640 x 480 screen.
    UsePictureArchive(engine, dir, {{"pic.rbp", FlatRbp(40, 20, 0xFF, 0xFF, 0xFF, 50, 25), true}});
    engine.pictureSlots.LoadPictureSlot(7, "pic", 0, nullptr, nullptr);
  }

  ScopedTempDir dir{"novel_sprite_making_"};
  CGameEngine engine;
};

TEST_F(SpriteMakingTest, ImageSpriteTakesTheSourceRectangleOrTheWholePicture) {
  const struct {
    std::int32_t sx, sy, sw, sh;
    std::int32_t left, top, width, height;  // design px
  } cases[] = {{10, 5, 20, 10, 10, 5, 20, 10}, {-3, -9, -1, -1, 0, 0, 50, 25}, {0, 0, 30, -5, 0, 0, 30, 25}};
  for (const auto& c : cases) {
    CSpritePart* part = CreateImageSprite(engine, 300, 7, c.sx, c.sy, c.sw, c.sh, 100, 60, 5, 4, 12);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(engine.sprites[300].get(), part);
    EXPECT_EQ(part->node.imageSlot, 7);
    // Source offsets are held in picture px: design 10 becomes 10 * 4 / 5 = 8, and design 5
    // becomes 4.
    EXPECT_EQ(part->node.srcLeft, c.left * 4 / 5) << c.sx;
    EXPECT_EQ(part->node.srcTop, c.top * 4 / 5) << c.sy;
    EXPECT_EQ(part->designWidth, c.width) << c.sw;
    EXPECT_EQ(part->designHeight, c.height) << c.sh;
    // The position 100, 60 is stored times 1000 in design units.
    EXPECT_EQ(part->designX1000, 100000);
    EXPECT_EQ(part->designY1000, 60000);
    EXPECT_EQ(part->anchorX, 4);
    EXPECT_EQ(part->priority, 12);
  }
}

TEST_F(SpriteMakingTest, AnEmptyPictureSlotLeavesNoSprite) {
  ASSERT_NE(CreateImageSprite(engine, 301, 7, 0, 0, -1, -1, 0, 0, 0, 0, 3), nullptr);
  // Slot 8 holds no picture, so creation fails and also empties index 301, which the first call
  // filled.
  EXPECT_EQ(CreateImageSprite(engine, 301, 8, 0, 0, -1, -1, 0, 0, 0, 0, 3), nullptr);
  EXPECT_EQ(engine.sprites[301], nullptr);
  // Indexes 512 and -1 both lie outside the table.
  EXPECT_EQ(CreateImageSprite(engine, 512, 7, 0, 0, -1, -1, 0, 0, 0, 0, 3), nullptr);
  EXPECT_EQ(CreateImageSprite(engine, -1, 7, 0, 0, -1, -1, 0, 0, 0, 0, 3), nullptr);
}

TEST_F(SpriteMakingTest, ColorSpriteReplacesWhatWasThere) {
  CSpritePart* image = CreateImageSprite(engine, 20, 7, 0, 0, -1, -1, 0, 0, 0, 0, 3);
  ASSERT_NE(image, nullptr);
  CSpritePart* fill = CreateColorSprite(engine, 20, 100, 50, 200, 100, 0x123456, 9);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(engine.sprites[20].get(), fill);
  EXPECT_EQ(fill->node.kind, kLayerFill);
  EXPECT_EQ(fill->node.color, 0x123456u);
  EXPECT_EQ(fill->priority, 9);
  // Color sprite positions are held in screen px times 1000: design x 100 * 4 / 5 = 80, giving
  // 80000, and the width 200 becomes 160.
  EXPECT_EQ(fill->posX1000, 80000);
  EXPECT_EQ(fill->node.srcRight - fill->node.srcLeft, 160);
  EXPECT_EQ(CreateColorSprite(engine, 600, 0, 0, 1, 1, 0, 0), nullptr);
}

// The screens' backgrounds, snapshots and covers: the whole 800 x 600 design
// screen from (0, 0), however large the picture is.
TEST_F(SpriteMakingTest, FullScreenSpritesCoverTheWholeDesignScreen) {
  CSpritePart* image = CreateFullScreenSprite(engine, 40, 7, 11);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->node.imageSlot, 7);
  CSpritePart* cover = CreateFullScreenColorSprite(engine, 41, 0xFFFFFF, 2);
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->node.color, 0xFFFFFFu);
  EXPECT_EQ(image->designWidth, 800);
  EXPECT_EQ(image->designHeight, 600);
  // The fill is held in screen px: the whole 640 x 480 screen.
  EXPECT_EQ(cover->node.srcRight - cover->node.srcLeft, 640);
  EXPECT_EQ(cover->node.srcBottom - cover->node.srcTop, 480);
  for (const auto* part : {image, cover}) {
    EXPECT_EQ(part->posX1000, 0);
    EXPECT_EQ(part->posY1000, 0);
  }
  EXPECT_EQ(image->priority, 11);
  EXPECT_EQ(cover->priority, 2);
}

}  // namespace
