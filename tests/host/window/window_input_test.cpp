// Input a back end hands over: landscape points reach the program as panel
// points, and a scripted schedule's actions arrive when their time has come.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/display/display_api.h"
#include "host/run/input_schedule.h"
#include "host/time/time_api.h"
#include "host/window/window_api.h"
#include "host/window/window_backend.h"
#include "host/window/window_input.h"

namespace {

// Each test gets a 640x480 window over a 480x640 panel, no back end and the virtual clock.
class WindowInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostWindowSystemReset();
    HostSetWindowBackend(nullptr);
    HostClockSetMode(HostClockMode::Virtual);
    HostDisplaySetPanel(HostPanel{480, 640, 0});
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"INPUT";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    window_ = CreateWindowExW(0, u"INPUT", u"t", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    HostSetWindowBackend(nullptr);
    HostWindowSystemReset();
    HostDisplaySetPanel(HostPanel{});
  }

  // The posted messages; a paint comes only when nothing else waits.
  static std::vector<MSG> Take() {
    std::vector<MSG> got;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_PAINT) got.push_back(msg);
    return got;
  }
  // Packs a point as lParam does: y in the high 16 bits, x in the low 16.
  static LPARAM Point(int x, int y) { return (y << 16) | x; }

  HWND window_ = nullptr;
};

TEST_F(WindowInputTest, LandscapePointsReachTheProgramAsPanelPoints) {
  using Kind = WindowInput::Kind;
  // A portrait panel held sideways: the view's x runs up the panel.
  DeliverWindowInput(WindowInput{Kind::Down, 10, 20});
  DeliverWindowInput(WindowInput{Kind::Up, 639, 0});
  DeliverWindowInput(WindowInput{Kind::KeyDown, 0, 0, VK_RETURN});
  DeliverWindowInput(WindowInput{Kind::Close});
  const std::vector<MSG> got = Take();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
  // Landscape (10, 20) becomes panel (20, 639 - 10) = (20, 629), and landscape (639, 0) becomes
  // panel (0, 0).
  EXPECT_EQ(got[0].lParam, Point(20, 629));
  EXPECT_EQ(got[1].message, WM_LBUTTONUP);
  EXPECT_EQ(got[1].lParam, Point(0, 0));
  EXPECT_EQ(got[2].message, WM_KEYDOWN);
  EXPECT_EQ(got[2].wParam, VK_RETURN);
  EXPECT_EQ(got[3].message, WM_CLOSE);
  EXPECT_EQ(got[3].hwnd, window_);
}

TEST_F(WindowInputTest, ScheduledActionsArriveWhenTheirTimeHasCome) {
  std::vector<ScheduledAction> actions;
  std::string error;
  // The entries need not be in time order: the tap at 0 is delivered first.
  ASSERT_TRUE(ParseInputScript("100 press enter; 0 tap 10 20; 200 blur", &actions, &error)) << error;
  // The headless back end hands over each scheduled action once the clock reaches its time; Sleep
  // moves the virtual clock on.
  HostSetWindowBackend(MakeHeadlessBackend(std::make_unique<InputSchedule>(actions)));
  // Makes the window the foreground window, so the blur at 200 has something to clear.
  SetForegroundWindow(window_);

  std::vector<MSG> got = Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(got[0].lParam, Point(20, 629));

  // By 100 ms the tap's Up and the press's KeyDown are due.
  Sleep(100);
  got = Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_LBUTTONUP);
  EXPECT_EQ(got[0].lParam, Point(20, 629));
  EXPECT_EQ(got[1].message, WM_KEYDOWN);
  EXPECT_EQ(got[1].wParam, VK_RETURN);

  // By 200 ms the KeyUp arrives; the blur posts no message but clears the foreground window.
  Sleep(100);
  got = Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_KEYUP);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

}  // namespace
