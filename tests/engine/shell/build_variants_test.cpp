// The three builds' own start-up, clock and screen mode, run through the
// shared start-up with the real build variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/display/screen_mode.h"
#include "engine/runtime/engine_clock.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/shell/app_window.h"
#include "host/window/host_input.h"
#include "platform/ce3/ce3_build.h"
#include "platform/ce4/ce4_build.h"
#include "platform/ce5/ce5_build.h"
#include "tests/engine/shell/fake_ports.h"
#include "tests/support/shell_fixture.h"

namespace {

// One row per build: the variant to run, the panel the host display reports, and the build's own
// calls that the shared start-up and shut-down sequences below are expected to contain.
struct Build {
  const char* name;
  // Called, not stored: Run passes its result to RunEngine, and the clock test reads its clock
  // from it.
  const BuildVariant& (*variant)();
  HostPanel panel;
  std::uint32_t screenWidth;  // as the build leaves it
  // What start-up calls between the steps every build shares.
  std::vector<std::string> timerStart;
  // The one call that reads the display record after GXOpenDisplay and GXOpenInput. It is
  // ExtEscape on ce5 and ce4 and GXGetDisplayProperties on ce3. The early-exit test also fails
  // this call by name.
  std::string displayRecord;
  // Only ce5 has timer calls. Its period is ended in shut-down after ImmAssociateContext(restore)
  // and before the engine is destroyed.
  std::vector<std::string> timerEnd;
};

// clang-format off
const Build kBuilds[] = {
    {"novel_ce5", Ce5Build, {480, 640, 0}, 640, {"timeGetDevCaps", "timeBeginPeriod(1)"}, "ExtEscape",
     {"timeEndPeriod(1)"}},
    {"novel_ce4", Ce4Build, {480, 640, 0}, 640, {}, "ExtEscape", {}},
    {"novel_ce3", Ce3Build, {240, 320, 0}, 320, {}, "GXGetDisplayProperties", {}},
};
// clang-format on

void PrintTo(const Build& build, std::ostream* out) { *out << build.name; }

// Only keeps a logged call when it starts with one of these entries. So "time" catches
// timeGetDevCaps, timeBeginPeriod(1) and timeEndPeriod(1), and "ShowWindow" catches ShowWindow(1)
// and ShowWindow(6). Calls not listed here, such as RunSceneFrame, drop out of every sequence
// compared below.
const std::vector<std::string> kRecorded = {"FindWindowW",      "SetForegroundWindow",    "time",
                                            "LoadMp3Plugin",    "LoadOggPlugin",          "RegisterClassW",
                                            "CreateWindowExW",  "SetWindowTextW",         "SHFullScreen",
                                            "MessageBoxW",      "GXOpenDisplay",          "GXOpenInput",
                                            "ExtEscape",        "GXGetDisplayProperties", "GXBeginDraw",
                                            "GXEndDraw",        "ClearProfileCache",      "ImmAssociateContext",
                                            "ShowWindow",       "UpdateWindow",           "LoadConfigAndBuildMenu",
                                            "GXCloseInput",     "GXCloseDisplay",         "FlushProfile",
                                            "engine destroyed", "DeleteMessageFont",      "FreeOggPlugin",
                                            "FreeMp3Plugin"};

// Each test runs the whole RunEngine start-up and shut-down for one build, with recording services
// and the scripted engine from fake_ports.h.
class BuildVariantTest : public ShellTest, public ::testing::WithParamInterface<Build> {
 protected:
  // The panel is set before any run, so the build's display probing sees it.
  void SetUp() override {
    ShellTest::SetUp();
    // The sizes before start-up: a build that sets none keeps these.
    SetScreenWidth(320);
    SetScreenHeight(240);
    HostDisplaySetPanel(GetParam().panel);
  }

  // Without a frame callback, ScriptedEngine closes the window at frame 2. So a default run shows
  // frames 0, 1 and 2 and leaves frames at 3. ScriptedEngine also resets frames to 0 on each call.
  int Run(std::function<void(CGameEngine&, int)> frame = nullptr) {
    return RunEngine(GetParam().variant(), services, ScriptedEngine(frame, &frames), nullptr, nullptr, SW_SHOWNORMAL);
  }

  // The recorded calls from the single-instance check on (the engine object's
  // own construction comes before it).
  static std::vector<std::string> FromFindWindow(const std::vector<std::string>& log) {
    // If no FindWindowW was logged, find returns end and the result is empty.
    std::vector<std::string> calls = Only(log, kRecorded);
    auto first = std::find(calls.begin(), calls.end(), "FindWindowW");
    return std::vector<std::string>(first, calls.end());
  }

  // Empty parts add nothing, so a build with no timer calls gets the shared sequence unchanged.
  static std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  // Logs the plugin, font and profile calls into the same host log as the host calls, so their
  // order against the host calls can be compared.
  RecordingServices services;
  int frames = 0;
};

TEST_P(BuildVariantTest, StartUpAndShutDownCallTheBuildsOwnPieces) {
  const Build& build = GetParam();
  // Drops what SetUp logged, so only this run's calls are read.
  HostCallLogTake();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(frames, 3);
  std::vector<std::string> calls = FromFindWindow(HostCallLogTake());
  // Start-up checks the record without drawing: the first bracket is the
  // first paint's, inside UpdateWindow. The brackets are the drawing code's.
  const auto firstDraw = std::find(calls.begin(), calls.end(), "GXBeginDraw");
  // Either no drawing happened at all, or an UpdateWindow comes before the first GXBeginDraw. That
  // shows start-up read the display record without drawing.
  EXPECT_TRUE(firstDraw == calls.end() || std::find(calls.begin(), firstDraw, "UpdateWindow") != firstDraw);
  // The draw brackets are removed so the comparison does not depend on how many paints happened.
  calls.erase(std::remove_if(calls.begin(), calls.end(),
                             [](const std::string& call) { return call == "GXBeginDraw" || call == "GXEndDraw"; }),
              calls.end());
  // LoadConfigAndBuildMenu is the last start-up step. It is asserted because the iterator
  // arithmetic below needs it to exist.
  const auto startUpEnd = std::find(calls.begin(), calls.end(), "LoadConfigAndBuildMenu");
  ASSERT_NE(startUpEnd, calls.end());
  const std::vector<std::string> shutDown(startUpEnd + 1, calls.end());
  calls.erase(startUpEnd + 1, calls.end());
  // ShowWindow(1) is the SW_SHOWNORMAL passed by Run. On ce4 and ce3, FindWindowW is followed
  // directly by LoadMp3Plugin.
  EXPECT_EQ(calls, Joined({{"FindWindowW"},
                           build.timerStart,
                           {"LoadMp3Plugin", "LoadOggPlugin", "RegisterClassW", "CreateWindowExW", "SetWindowTextW",
                            "SHFullScreen", "GXOpenDisplay", "GXOpenInput", build.displayRecord, "ClearProfileCache",
                            "ImmAssociateContext(off)", "SetForegroundWindow", "ShowWindow(1)", "UpdateWindow",
                            "LoadConfigAndBuildMenu"}}));
  // ShowWindow(6) is SW_MINIMIZE. The display is closed before the profile is flushed, and the
  // plugins are freed in reverse load order.
  EXPECT_EQ(shutDown,
            Joined({{"ShowWindow(6)", "GXCloseInput", "GXCloseDisplay", "FlushProfile", "ImmAssociateContext(restore)"},
                    build.timerEnd,
                    {"engine destroyed", "DeleteMessageFont", "FreeOggPlugin", "FreeMp3Plugin"}}));
  // SetUp left 320. The VGA builds raise it to 640, while ce3 keeps 320. The design size is 800 x
  // 600 on every build.
  EXPECT_EQ(GetScreenWidth(), build.screenWidth);
  EXPECT_EQ(GetDesignWidth(), 800u);
  EXPECT_EQ(GetDesignHeight(), 600u);
}

// Each failing call ends start-up before the first frame. Only the display-record case has opened
// the display, so only that case closes it.
TEST_P(BuildVariantTest, EarlyExitsShowTheSystemsTextAndUndoWhatWasSetUp) {
  const Build& build = GetParam();
  struct Case {
    const char* failing;
    const char* text;  // the message box as recorded; null: none
    bool displayOpened;
  } cases[] = {
      {"RegisterClassW", nullptr, false},
      {"SHFullScreen", "MessageBoxW(Error: ウィンドウのフルスクリーン化に失敗しました)", false},
      // Without a window the full-screen call fails first.
      {"CreateWindowExW", "MessageBoxW(Error: ウィンドウのフルスクリーン化に失敗しました)", false},
      {"GXOpenDisplay", "MessageBoxW(Error: GAPIライブラリのロードに失敗しました)", false},
      // An empty display record.
      {build.displayRecord.c_str(), "MessageBoxW(Error: GAPIライブラリのロードに失敗しました)", true},
  };
  // Every case reruns the full start-up. The window system, frame buffer and failure list are
  // reset first, so the previous case leaves nothing behind.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.failing);
    HostWindowSystemReset();
    gRawFrameBuffer = RawFrameBuffer{};
    HostClearFailures();
    HostFailCall(test.failing);
    HostCallLogTake();
    EXPECT_EQ(Run(), 0);
    // No scene frame ran, since the run ended before the message loop.
    EXPECT_EQ(frames, 0);
    const std::vector<std::string> calls = FromFindWindow(HostCallLogTake());
    std::vector<std::string> expectedMessages;
    if (test.text) expectedMessages.push_back(test.text);
    EXPECT_EQ(Only(calls, {"MessageBoxW"}), expectedMessages);
    // The record is checked without drawing.
    EXPECT_TRUE(Only(calls, {"GXBeginDraw", "GXEndDraw"}).empty());
    // For the display-record case, the two GXClose calls come before any timerEnd calls.
    std::vector<std::string> expectedTail = build.timerEnd;
    if (test.displayOpened) expectedTail.insert(expectedTail.begin(), {"GXCloseInput", "GXCloseDisplay"});
    expectedTail.insert(expectedTail.end(),
                        {"engine destroyed", "DeleteMessageFont", "FreeOggPlugin", "FreeMp3Plugin"});
    // The prefixes "GXClose" and "Free" each catch two calls.
    EXPECT_EQ(Only(calls, {"GXClose", "timeEndPeriod", "engine destroyed", "DeleteMessageFont", "Free"}), expectedTail);
    // The profile steps belong to later start-up, so none of them may appear after an early exit.
    EXPECT_TRUE(Only(calls, {"LoadConfigAndBuildMenu", "ClearProfileCache", "FlushProfile"}).empty());
    EXPECT_EQ(HostMainWindow(), nullptr);
  }
}

TEST_P(BuildVariantTest, SecondStartBringsTheFirstForwardBeforeAnythingElse) {
  // This window is what the run's FindWindowW finds.
  HWND first = OpenFirstInstance();
  ASSERT_NE(first, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  // "engine destroyed" is logged by the mixer's destructor. So the app object was still built and
  // torn down, but nothing else was loaded or opened.
  EXPECT_EQ(FromFindWindow(HostCallLogTake()),
            (std::vector<std::string>{"FindWindowW", "SetForegroundWindow", "engine destroyed"}));
  EXPECT_EQ(GetForegroundWindow(), first);
  // The start that only brings the first window forward says so.
  EXPECT_NE(said.find("already running"), std::string::npos) << said;
}

TEST_P(BuildVariantTest, ClockFreezesResumesAndComesBackRawAfterTheWrap) {
  SetClockSource(GetParam().variant().clock);
  HostClockSetVirtualNow(5000);
  EXPECT_EQ(GetClockMs(), 5000u);
  // While frozen, every read returns the last value: 300 ms pass but 5000 stays.
  FreezeClock(1);
  HostClockAdvance(300);
  EXPECT_EQ(GetClockMs(), 5000u);
  EXPECT_EQ(GetClockMs(), 5000u);
  FreezeClock(0);
  // Unfrozen, reads follow the host tick count again: 5000 + 300 = 5300.
  EXPECT_EQ(GetClockMs(), GetTickCount());
  EXPECT_EQ(GetClockMs(), 5300u);

  // Frames stay paced across the 32-bit wrap, and the clock gives the raw count.
  HostClockSetVirtualNow(0xFFFFFF00u);
  CAppWindow window;
  // The period is set at 0xFFFFFF00, so the next frame is due at 0xFFFFFF10. Every 16-ms step then
  // lands exactly on a boundary, and 32 steps give 32 frames. The total advance is 32 x 16 =
  // 0x200, which wraps the clock to 0xFFFFFF00 + 0x200 = 0x100.
  window.SetFramePeriod(16);
  int due = 0;
  for (std::uint32_t step = 1; step <= 32; ++step) {
    HostClockAdvance(16);
    if (window.IsFrameDue()) ++due;
  }
  EXPECT_EQ(due, 32);
  EXPECT_EQ(GetClockMs(), 0x100u);
}

// Names each instance after Build::name, for example Builds/BuildVariantTest.X/novel_ce5.
INSTANTIATE_TEST_SUITE_P(Builds, BuildVariantTest, ::testing::ValuesIn(kBuilds),
                         [](const auto& info) { return std::string(info.param.name); });

// Stylus points map back to the back buffer by each build's screen mode.
class StylusMappingTest : public ShellTest {};

// The tap is at panel (10, 20). On a 640-wide portrait panel it maps to (639 - 20, 10) = (619,
// 10). On a landscape panel it is unchanged. On ce3 it maps to (319 - 20, 10) = (299, 10).
TEST_F(StylusMappingTest, EachBuildMapsByItsOwnScreenMode) {
  struct Case {
    const char* build;
    const BuildVariant& (*variant)();
    HostPanel panel;
    std::uint32_t screenWidth;
    POINT expected;  // for the tap at panel point (10, 20)
  } cases[] = {
      {"ce5 portrait VGA", Ce5Build, {480, 640, 0}, 640, {619, 10}},
      {"ce4 portrait VGA", Ce4Build, {480, 640, 0}, 640, {619, 10}},
      {"ce4 landscape", Ce4Build, {640, 480, 0}, 640, {10, 20}},
      // Only the VGA flag, never set at 320 wide: the portrait 320 rule on
      // any panel, the landscape one included.
      {"ce3", Ce3Build, {240, 320, 0}, 320, {299, 10}},
      {"ce3 on a large panel", Ce3Build, {480, 640, 0}, 320, {299, 10}},
      {"ce3 on a landscape panel", Ce3Build, {640, 480, 0}, 320, {299, 10}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.build);
    // The panel, screen width and display access are set before CScreenMode is constructed,
    // because construction reads them.
    HostDisplaySetPanel(test.panel);
    SetScreenWidth(test.screenWidth);
    SetDisplayAccess(test.variant().display);
    CScreenMode mode;
    std::int32_t x = 10;
    std::int32_t y = 20;
    mode.MapStylusPoint(&x, &y);
    EXPECT_EQ(x, test.expected.x);
    EXPECT_EQ(y, test.expected.y);
  }
}

// With ce3's display access, construction leaves every flag 0 at 320 wide and logs neither probe
// call. Detect after widening to 640 sets vga, so the flag follows the screen width.
TEST_F(StylusMappingTest, GameApiScreenModeConsultsNeitherEscapeNorMetrics) {
  SetScreenWidth(320);
  SetDisplayAccess(Ce3Build().display);
  HostCallLogTake();
  CScreenMode mode;
  EXPECT_EQ(mode.vga, 0u);
  EXPECT_EQ(mode.highResolution, 0u);
  EXPECT_EQ(mode.landscape, 0u);
  EXPECT_TRUE(Only(HostCallLogTake(), {"ExtEscape", "GXGetDisplayProperties"}).empty());
  SetScreenWidth(640);
  mode.Detect();
  EXPECT_EQ(mode.vga, 1u);
}

}  // namespace
