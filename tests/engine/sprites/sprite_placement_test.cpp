/*
 * Tests how a sprite part maps its design-space source, position, anchor, scale and angle to
 * screen bounds, how moves and visibility feed its dirty rectangle, how setters clamp or refuse
 * values, and what Update copies into the draw node. On the fixture's 640 x 480 screen over 800 x
 * 600 design px, every design length is multiplied by 0.8.
 */
#include "tests/engine/sprites/sprite_fixture.h"

namespace {

using Placement = SpriteTest;

TEST_F(Placement, DirtyRectangleCoversWhereThePartWasAndIs) {
  // 400 x 0.8 = 320 and 300 x 0.8 = 240, and the 100 x 50 source becomes 80 x 40.
  auto part = MakePart(0, 0, 100, 50, 400, 300);
  // New: the dirty rectangle is the bounds.
  EXPECT_EQ(BoxOf(part->bounds), (Box{320, 240, 400, 280}));
  EXPECT_EQ(BoxOf(part->dirtyRect), (Box{320, 240, 400, 280}));
  EXPECT_EQ(part->dirty, 1u);

  RECT taken;
  // TakeDirtyRect hands out the rectangle once and clears the flag, so a second call finds
  // nothing.
  ASSERT_TRUE(part->TakeDirtyRect(&taken));
  EXPECT_EQ(part->dirty, 0u);
  EXPECT_FALSE(part->TakeDirtyRect(&taken));

  // A move: the union of the old and the new place.
  part->SetPosition(500, 350);
  // The old box is (320, 240) to (400, 280) and the new one (400, 280) to (480, 320), so their
  // union is (320, 240) to (480, 320).
  EXPECT_EQ(BoxOf(part->dirtyRect), (Box{320, 240, 480, 320}));
  RECT out;
  part->GetDirtyRect(&out);
  EXPECT_EQ(BoxOf(out), (Box{320, 240, 480, 320}));

  // Showing a shown part changes nothing; hiding it marks it.
  part->TakeDirtyRect(&taken);
  part->SetVisible(1);
  EXPECT_EQ(part->dirty, 0u);
  part->SetVisible(0);
  EXPECT_EQ(part->dirty, 1u);
  EXPECT_EQ(part->visible, 0u);
}

TEST_F(Placement, BoundsWithAnchorScaleAndAngle) {
  auto part = MakePart(0, 0, 100, 50, 400, 300);
  part->SetAnchor(50, 25);
  // The anchor (50, 25) is (40, 20) on screen and is subtracted from the position: 320 - 40 = 280
  // and 240 - 20 = 220.
  EXPECT_EQ(Bounds(*part), (Box{280, 220, 360, 260}));
  part->SetScale(2000, 500);
  // Scale is in thousandths: 2000 doubles the width to 160, 500 halves the height to 20, and the
  // anchor scales with them to 80 and 10 px.
  EXPECT_EQ(Bounds(*part), (Box{240, 230, 400, 250}));
  part->SetScale(1000, 1000);

  struct Case {
    int angle;
    Box bounds;
  };
  for (const Case& c : {Case{90, {280, 200, 361, 281}}, Case{45, {263, 183, 378, 298}}}) {
    part->angle = c.angle;
    EXPECT_EQ(Bounds(*part), c.bounds) << c.angle;
  }
  // Scale about the anchor of the turned box: k = (sx + sy) / 2.
  part->angle = 90;
  // (1500 + 500) / 2 = 1000, so these bounds equal the unscaled 90 degree ones; 2000 and 2000 give
  // k = 2 and roughly double them.
  part->SetScale(1500, 500);
  EXPECT_EQ(Bounds(*part), (Box{280, 200, 361, 281}));
  part->SetScale(2000, 2000);
  EXPECT_EQ(Bounds(*part), (Box{240, 160, 401, 321}));
}

TEST_F(Placement, OutOfRangeValuesAreClampedOrIgnored) {
  auto part = MakePart(0, 0, 100, 50, 0, 0);
  struct Case {
    std::int32_t given;
    std::int16_t stored;
  };
  // Opacity outside 0 to 256 is stored as 256, not clamped to the nearer end: -1 also becomes 256.
  for (const Case& c : {Case{300, 256}, Case{-1, 256}, Case{100, 100}, Case{0, 0}, Case{256, 256}}) {
    part->SetOpacity(c.given);
    EXPECT_EQ(part->node.opacity, c.stored) << c.given;
  }
  part->SetPriority(5);
  // 128, 1000 and -1 leave the previous priority in place; 127 is accepted.
  for (std::int32_t ignored : {128, 1000, -1}) {
    part->SetPriority(ignored);
    EXPECT_EQ(part->priority, 5) << ignored;
  }
  part->SetPriority(127);
  EXPECT_EQ(part->priority, 127);
}

TEST_F(Placement, ImageRectangleAndColourFillInScreenPixels) {
  UseScreen(320, 240);
  CSpritePart part;
  part.InitImageRect(3, 100, 60, 200, 120);
  EXPECT_EQ(part.node.imageSlot, 3);
  // At 320 x 240 the factor is 0.4: the source (100, 60) to (300, 180) becomes (40, 24) to (120,
  // 72).
  EXPECT_EQ((Box{part.node.srcLeft, part.node.srcTop, part.node.srcRight, part.node.srcBottom}),
            (Box{40, 24, 120, 72}));
  EXPECT_EQ(part.width, 80);
  EXPECT_EQ(part.height, 48);
  EXPECT_EQ(part.designWidth, 200);
  EXPECT_EQ(part.dirty, 0u);  // no refresh
  // Unlike InitImageRect, SetImageRect marks the part dirty and recomputes its bounds.
  part.SetImageRect(4, 0, 0, 100, 100);
  EXPECT_EQ(part.dirty, 1u);
  EXPECT_EQ(BoxOf(part.bounds), (Box{0, 0, 40, 40}));

  CSpritePart fill;
  fill.SetAnchor(10, 10);
  // A width of 0 is raised to one pixel and the height 30 becomes 12 px; the anchor set just
  // before is reset to 0, so the bounds start at the fill's own screen position (40, 20).
  fill.InitColorFill(100, 50, 0, 30, 0xFF0000);
  EXPECT_EQ(fill.node.kind, static_cast<std::uint32_t>(kLayerFill));
  EXPECT_EQ(fill.node.color, 0xFF0000u);
  EXPECT_EQ(fill.node.imageSlot, 0);
  EXPECT_EQ(fill.width, 1);  // at least one pixel wide
  EXPECT_EQ((Box{fill.node.srcLeft, fill.node.srcTop, fill.node.srcRight, fill.node.srcBottom}), (Box{0, 0, 1, 12}));
  EXPECT_EQ(fill.anchorX, 0);
  EXPECT_EQ(BoxOf(fill.bounds), (Box{40, 20, 41, 32}));
}

TEST_F(Placement, UpdatePlacesTheNode) {
  auto part = MakePart(0, 0, 100, 50, 400, 300);
  part->SetAnchor(50, 25);
  part->SetScale(1500, 700);
  part->angle = 30;
  // A node linked to itself shows that Update unlinks it by setting next to null.
  part->node.next = &part->node;
  std::uint32_t level = 256;
  EXPECT_EQ(part->Update(&level), 1);
  EXPECT_EQ(part->node.next, nullptr);
  // The draw position is the screen position minus the unscaled screen anchor (320 - 40, 240 -
  // 20); scale and angle travel in the node's own fields.
  EXPECT_EQ(part->node.drawX, 280);
  EXPECT_EQ(part->node.drawY, 220);
  EXPECT_EQ(part->node.anchorX, 40);
  EXPECT_EQ(part->node.scaleX, 1500);
  EXPECT_EQ(part->node.scaleY, 700);
  EXPECT_EQ(part->node.angle, 30);

  // Nothing to draw: updated no further.
  part->node.imageSlot = -1;
  part->SetPosition(0, 0);
  // With no picture slot, Update still reports the part alive but leaves the node where it was; a
  // retired part reports 0.
  EXPECT_EQ(part->Update(&level), 1);
  EXPECT_EQ(part->node.drawX, 280);
  part->retired = 1;
  EXPECT_EQ(part->Update(&level), 0);
}

TEST_F(Placement, ResetPlacementKeepsPictureVisibilityAndBounds) {
  auto part = MakePart(0, 0, 100, 50, 400, 300);
  part->SetAnchor(50, 25);
  part->SetPriority(9);
  part->SetOpacity(10);
  part->SetVisible(0);
  part->node.kind = kLayerFill;
  const Box before = BoxOf(part->bounds);
  part->ResetPlacement();
  EXPECT_EQ(part->anchorX, 0);
  EXPECT_EQ(part->priority, 1);
  EXPECT_EQ(part->node.opacity, 256);
  EXPECT_EQ(part->node.kind, static_cast<std::uint32_t>(kLayerPicture));
  EXPECT_EQ(part->visible, 0u);
  EXPECT_EQ(part->node.srcRight, 80);
  // ResetPlacement resets the anchor, priority, opacity and layer kind, but keeps the visibility,
  // the source rectangle and the bounds as they were.
  EXPECT_EQ(BoxOf(part->bounds), before);
}

}  // namespace
