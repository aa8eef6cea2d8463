/*
 * Tests the frame animation of a sprite part: frames go into a per-part table through
 * SetAnimationFrame, StartAnimation shows an animation's first frame and sets its due time, and
 * each Update moves to the next frame once the fake clock reaches that time. Parts live in an 800
 * x 600 design space shown on a 640 x 480 screen, so design lengths read 0.8 times smaller on the
 * node. StopAnimation brings back the picture set before the animation. The end marker, the hide
 * marker or an out-of-range next index each end the run.
 */
#include <cstring>

#include "tests/engine/sprites/sprite_fixture.h"

namespace {

class Animation : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    part = MakePart(0, 0, 100, 100, 0, 0);
    // Slot 9 with an 80 x 80 screen source is what StopAnimation must bring back.
    part->InitImageRect(9, 0, 0, 100, 100);
  }
  // Frame i: picture slot 10 + i, source (100 i, 0, 50 x 50), offset (i, 0).
  void Frame(int i, std::uint16_t next, std::uint16_t ms, int animation = -1) {
    // The x offset passed is 5 i design px, so drawX reads 4 i on screen; the 50 px source width
    // reads 40.
    part->SetAnimationFrame(i, next, ms, 10 + i, 100 * i, 0, 50, 50, 5 * i, 0, animation);
  }
  int Tick(std::uint32_t ms) {
    SetNow(ms);
    return part->Update(&level);
  }

  std::unique_ptr<CSpritePart> part;
  std::uint32_t level = 256;
};

TEST_F(Animation, FramesAdvanceWhenDueAndLoopUntilStopped) {
  Frame(0, 1, 100, 2);
  Frame(1, 2, 50);
  Frame(2, 0, 100);
  SetNow(1000);
  // The due time is the start plus the first frame's duration: 1000 + 100 = 1100.
  part->StartAnimation(2);
  EXPECT_EQ(part->node.imageSlot, 10);
  EXPECT_EQ(part->node.srcRight, 40);
  EXPECT_EQ(part->nextFrameMs, 1100u);

  struct Step {
    std::uint32_t at;
    int slot;
    int drawX;
  };
  // Each due time is the previous one plus the shown frame's duration: 1100 + 50 = 1150, then +
  // 100 = 1250, where frame 2 loops back to frame 0; a tick one ms early (1099, 1149) changes
  // nothing.
  const Step steps[] = {{1099, 10, 0}, {1100, 11, 4}, {1149, 11, 4}, {1150, 12, 8},
                        {1250, 10, 0}, {1350, 11, 4}, {1400, 12, 8}, {1500, 10, 0}};
  for (const Step& s : steps) {
    EXPECT_EQ(Tick(s.at), 1) << s.at;
    EXPECT_EQ(part->node.imageSlot, s.slot) << s.at;
    EXPECT_EQ(part->node.drawX, s.drawX) << s.at;
  }
  EXPECT_EQ(part->node.srcLeft, 0);
  Tick(1550);
  EXPECT_EQ(part->animTicks, 1);

  part->StopAnimation();
  EXPECT_EQ(part->animRunning, 0u);
  EXPECT_EQ(part->node.imageSlot, 9);
  EXPECT_EQ((Box{part->node.srcLeft, part->node.srcTop, part->node.srcRight, part->node.srcBottom}),
            (Box{0, 0, 80, 80}));
  EXPECT_EQ(part->width, 80);
  EXPECT_EQ(Tick(5000), 1);
  EXPECT_EQ(part->node.imageSlot, 9);
}

TEST_F(Animation, DueTicksAcrossAClockWrap) {
  // Started at 0xFFFFFF00 with 0x80 ms, the frame is due at 0xFFFFFF80; the later tick at 0x10 is
  // smaller as a number yet must count as past due.
  Frame(0, 1, 0x80, 0);
  Frame(1, 0, 0x80);
  // Started late before the wrap: due at 0xFFFFFF80.
  SetNow(0xFFFFFF00);
  part->StartAnimation(0);
  EXPECT_EQ(Tick(0xFFFFFF7F), 1);
  EXPECT_EQ(part->node.imageSlot, 10);
  // Now past the wrap and past due.
  EXPECT_EQ(Tick(0x10), 1);
  EXPECT_EQ(part->node.imageSlot, 11);

  // Due after the wrap: not advanced before it.
  SetNow(0xFFFFFFF0);
  part->StartAnimation(0);
  // 0xFFFFFFF0 + 0x80 wraps to 0x70, so 0xFFFFFFF8, larger as a number, is still before the due
  // time.
  EXPECT_EQ(part->nextFrameMs, 0x70u);
  Tick(0xFFFFFFF8);
  EXPECT_EQ(part->node.imageSlot, 10);
  Tick(0x70);
  EXPECT_EQ(part->node.imageSlot, 11);
}

TEST_F(Animation, EndMarkerRetiresThePart) {
  Frame(0, 1, 100, 0);
  Frame(1, kAnimEnd, 100);
  part->StartAnimation(0);
  EXPECT_EQ(Tick(99), 1);
  // Tick 100 is frame 0's due time; from then on Update returns 0 for the retired part.
  EXPECT_EQ(Tick(100), 0);
  EXPECT_EQ(part->retired, 1u);
  EXPECT_EQ(Tick(500), 0);
}

TEST_F(Animation, HideMarkerHidesAndStopsTheAnimation) {
  Frame(0, 1, 100, 0);
  Frame(1, kAnimHide, 100);
  part->StartAnimation(0);
  RECT taken;
  // Taking the dirty rectangle first clears the flag, so the later dirty == 1 can only come from
  // the hide.
  part->TakeDirtyRect(&taken);
  EXPECT_EQ(Tick(100), 0);
  EXPECT_EQ(part->visible, 0u);
  EXPECT_EQ(part->dirty, 1u);
  EXPECT_EQ(part->animRunning, 0u);
  // Later due ticks read no frame beyond the table.
  EXPECT_EQ(Tick(200), 1);
  EXPECT_EQ(Tick(100000), 1);
  EXPECT_EQ(part->retired, 0u);
  // Shown again with the rectangle it had.
  part->SetVisible(1);
  // Slot 10 and the 40 px source belong to frame 0, so frame 1 was never shown before the marker
  // hid the part.
  EXPECT_EQ(part->node.imageSlot, 10);
  EXPECT_EQ(part->node.srcRight, 40);
}

TEST_F(Animation, IndexesOutsideTheTablesChangeNothing) {
  Frame(0, 1, 100, 0);
  AnimFrame framesBefore[kAnimFrameCount];
  std::memcpy(framesBefore, part->frames, sizeof framesBefore);
  std::uint16_t startsBefore[kAnimationCount];
  std::memcpy(startsBefore, part->animStart, sizeof startsBefore);

  // Frame indexes 64 and -1 and animation numbers 16 and -2 are all refused; the snapshots prove
  // that neither table changed.
  part->SetAnimationFrame(64, 0, 100, 1, 0, 0, 10, 10, 0, 0, 1);
  part->SetAnimationFrame(-1, 0, 100, 1, 0, 0, 10, 10, 0, 0, 1);
  part->SetAnimationFrame(3, 0, 100, 1, 0, 0, 10, 10, 0, 0, 16);
  part->SetAnimationFrame(3, 0, 100, 1, 0, 0, 10, 10, 0, 0, -2);
  EXPECT_EQ(std::memcmp(framesBefore, part->frames, sizeof framesBefore), 0);
  EXPECT_EQ(std::memcmp(startsBefore, part->animStart, sizeof startsBefore), 0);

  // Animations 1 and 15 never got a first frame here, and 16 and -1 are out of range, so none of
  // them starts.
  for (int animation : {1, 15, 16, -1}) {
    part->StartAnimation(animation);
    EXPECT_EQ(part->animRunning, 0u) << animation;
    EXPECT_EQ(part->node.imageSlot, 9) << animation;
  }

  // A next index beyond the table ends the animation like the end marker.
  Frame(0, 70, 100, 0);
  part->StartAnimation(0);
  EXPECT_EQ(Tick(100), 0);
  EXPECT_EQ(part->retired, 1u);
}

}  // namespace
