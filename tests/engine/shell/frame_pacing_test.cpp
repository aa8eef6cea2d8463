/*
 * Drives CAppWindow's frame pacing with the virtual clock. SetFramePeriod puts the next frame one
 * period ahead. Each IsFrameDue call reports at most one frame and moves nextFrame to the first
 * boundary after now. The pacing record also counts the frames of the current second and keeps the
 * previous second's count.
 */
#include <gtest/gtest.h>

#include "engine/runtime/engine_clock.h"
#include "engine/shell/app_window.h"
#include "tests/support/shell_fixture.h"

namespace {

class FramePacingTest : public ShellTest {
 protected:
  // Sets the virtual host clock that the pacing reads.
  void At(std::uint32_t now) { HostClockSetVirtualNow(now); }
  CAppWindow window;
};

TEST_F(FramePacingTest, DueOncePerPeriodSkippingMissedPeriods) {
  At(1000);
  window.SetFramePeriod(16);
  EXPECT_EQ(window.GetPacing().nextFrame, 1016u);
  At(1015);
  EXPECT_FALSE(window.IsFrameDue());
  At(1016);
  EXPECT_TRUE(window.IsFrameDue());
  EXPECT_EQ(window.GetPacing().nextFrame, 1032u);
  EXPECT_FALSE(window.IsFrameDue());
  // Late by more than a period: due once, next at the first boundary after now.
  At(1070);
  EXPECT_TRUE(window.IsFrameDue());
  // The boundaries run from 1000 in steps of 16, so the first one after 1070 is 1080.
  EXPECT_EQ(window.GetPacing().nextFrame, 1080u);
  EXPECT_EQ(window.GetPacing().count, 2u);
  EXPECT_EQ(window.GetPacing().lastCheck, 1070u);
}

TEST_F(FramePacingTest, ExactBoundaryCountsTwice) {
  At(0);
  window.SetFramePeriod(16);
  At(32);  // one period late, exactly on a boundary
  EXPECT_TRUE(window.IsFrameDue());
  EXPECT_EQ(window.GetPacing().count, 2u);
  EXPECT_EQ(window.GetPacing().nextFrame, 48u);
}

// At 5003 the second 4000–5000 held no frames, so previousCount is 0 and the second now ends at
// 6000. The next boundary on the grid from 0 is 5008.
TEST_F(FramePacingTest, JumpOfSecondsReportsAnEmptyPreviousSecond) {
  At(0);
  window.SetFramePeriod(16);
  for (std::uint32_t t = 16; t < 1000; t += 16) {
    At(t);
    window.IsFrameDue();
  }
  At(5003);
  EXPECT_TRUE(window.IsFrameDue());
  EXPECT_FALSE(window.IsFrameDue());
  EXPECT_EQ(window.GetPacing().previousCount, 0u);
  EXPECT_EQ(window.GetPacing().endOfSecond, 6000u);
  EXPECT_EQ(window.GetPacing().nextFrame, 5008u);
}

TEST_F(FramePacingTest, KeepsRunningAcrossTheClockWrap) {
  At(0xFFFFFFF0u);
  window.SetFramePeriod(16);  // next frame due at 0 after the wrap
  At(0xFFFFFFF8u);
  EXPECT_FALSE(window.IsFrameDue());
  At(2);
  EXPECT_TRUE(window.IsFrameDue());
  EXPECT_EQ(window.GetPacing().nextFrame, 16u);
  At(16);
  EXPECT_TRUE(window.IsFrameDue());
  int due = 0;
  for (std::uint32_t t = 17; t < 1017; ++t) {
    At(t);
    if (window.IsFrameDue()) ++due;
  }
  // The boundaries 32, 48, … 1008 give (1008 − 32) / 16 + 1 = 62 frames.
  EXPECT_EQ(due, 62);
}

TEST_F(FramePacingTest, FrameCountIsCountedAndSetAside) {
  window.CountFrame();
  window.CountFrame();
  window.CountFrame();
  EXPECT_EQ(window.GetPacing().started, 1u);
  EXPECT_EQ(window.GetPacing().parity, 1);
  // Moves the count into setAsideCount and zeroes count and parity.
  window.SetFrameCountAside();
  EXPECT_EQ(window.GetPacing().setAsideCount, 3u);
  EXPECT_EQ(window.GetPacing().count, 0u);
  EXPECT_EQ(window.GetPacing().parity, 0);
}

}  // namespace
