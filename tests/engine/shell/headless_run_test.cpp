// Unattended runs: the virtual clock, scripted input and screenshots of
// display memory make a run repeatable to the byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/shell/engine_main.h"
#include "host/run/input_schedule.h"
#include "tests/engine/shell/fake_ports.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/shell_fixture.h"

namespace {

// A scene that paints a band that grows each frame and a square where the
// stylus last pressed.
void PaintingScene(CGameEngine& engine, int frame) {
  // The scene writes 16-bit pixels straight into the back buffer, one row of width pixels after
  // another.
  std::uint16_t* pixels = engine.backBuffer->GetPixels();
  const int width = static_cast<int>(engine.backBuffer->GetWidth());
  // The band row wraps at 480, so frame 481 paints row 1. The colour moves by 64 each frame (frame
  // 2 gives 0x001F + 128 = 0x009F) and wraps in the 16-bit cast.
  const int band = frame % 480;
  for (int x = 0; x < width; ++x) pixels[band * width + x] = static_cast<std::uint16_t>(0x001F + frame * 64);
  RECT row{0, band, width, band + 1};
  // The painted row is recorded in the dirty list together with the pixel write.
  engine.dirtyList->Add(&row, 0);
  if (engine.input[INPUT_TAP]) {
    const int sx = static_cast<int>(engine.input[INPUT_STYLUS_X]);
    const int sy = static_cast<int>(engine.input[INPUT_STYLUS_Y]);
    // The square is clipped at row 480 and at the buffer width. A tap at (100, 300) fills x 100 to
    // 107 and y 300 to 307.
    for (int y = sy; y < sy + 8 && y < 480; ++y) {
      for (int x = sx; x < sx + 8 && x < width; ++x) pixels[y * width + x] = 0xF800;
    }
    RECT square{sx, sy, sx + 8, sy + 8};
    engine.dirtyList->Add(&square, 0);
  }
}

class HeadlessRunTest : public ShellTest {
 protected:
  // Each call resets the window system, sets a 480 x 640 panel and puts the virtual clock at 0, so
  // two calls start from the same state.
  std::string RunOnce(const std::string& name) {
    HostWindowSystemReset();
    HostDisplaySetPanel(HostPanel{480, 640, 0});
    HostClockSetVirtualNow(0);
    const std::string shot = dir_.HostPath(name + ".png");
    std::vector<ScheduledAction> actions;
    std::string error;
    // Taps come at 300 ms and 700 ms of virtual time, and the close comes at 2000 ms.
    EXPECT_TRUE(ParseInputScript("300 tap 100 300; 700 tap 600 400; 2000 close", &actions, &error)) << error;
    ScheduledAction screenshot;
    // The screenshot is taken at 1500 ms, after both taps and before the close.
    EXPECT_TRUE(ParseScreenshotRequest("1500:" + shot, &screenshot));
    actions.push_back(screenshot);
    // The headless backend must be installed before RunEngine, because it is the backend that
    // plays the schedule.
    HostSetWindowBackend(MakeHeadlessBackend(std::make_unique<InputSchedule>(actions)));
    RecordingServices services;
    const int result = RunEngine(
        RecordingCe5Build(), services,
        [] {
          auto app = std::make_unique<CGameApp>();
          app->systemMenu = std::make_unique<ClosedMenu>();
          auto game = std::make_unique<ScriptedGame>();
          game->frame = PaintingScene;
          app->game = std::move(game);
          return app;
        },
        nullptr, nullptr, SW_SHOWNORMAL);
    EXPECT_EQ(result, 0);
    // The virtual clock must have reached at least the scripted close time.
    EXPECT_GE(timeGetTime(), 2000u);
    // The backend is removed so that later runs start without it.
    HostSetWindowBackend(nullptr);
    // A missing file gives an empty string, which then fails the size check in the test.
    return dir_.ReadFile(name + ".png").value_or("");
  }

  ScopedTempDir dir_{"headless_run_"};
};

TEST_F(HeadlessRunTest, SameScriptedRunGivesTheSameScreenshot) {
  const std::string first = RunOnce("first");
  const std::string second = RunOnce("second");
  ASSERT_GT(first.size(), 100u);
  // Two runs of the same script must give byte-identical PNG files.
  EXPECT_EQ(first, second);
  // The taps left their squares: the picture is not just the cleared screen.
  EXPECT_EQ(HostDisplayPixel(300, 639 - 100), 0xF800);
  EXPECT_EQ(HostDisplayPixel(400, 639 - 600), 0xF800);
}

TEST_F(HeadlessRunTest, ProgramRunsHeadlessAndWritesItsScreenshot) {
  const std::string program = std::string(NOVEL_BINARY_DIR) + "/bin/novel_ce5";
  const std::string shot = dir_.HostPath("program.png");
  // Unsetting both display variables means the program finds no display. It then quits after 5000
  // ms of game time.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + program +
                              " --quit-after=5000 --input='500 tap 10 10' --screenshot=1000:" + shot +
                              " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::string bytes = dir_.ReadFile("program.png").value_or("");
  // Bytes 1 to 3 of a PNG file's signature spell "PNG".
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // An unreadable panel value must end the program with a nonzero status.
  EXPECT_NE(std::system((program + " --panel=huge >/dev/null 2>&1").c_str()), 0);
}

// A panel smaller than the program's screen would show a corner of the game:
// refused with the reason; one at least as large, either way round, plays.
TEST_F(HeadlessRunTest, APanelSmallerThanTheScreenIsRefusedAndSaid) {
  const struct {
    const char* program;
    const char* panel;
    bool refused;
  } kRuns[] = {{"novel_ce5", "240x320", true},
               {"novel_ce5", "640x400", true},
               {"novel_ce5", "640x480", false},
               {"novel_ce3", "240x320", false},
               {"novel_ce3", "480x640", false}};
  for (const auto& run : kRuns) {
    SCOPED_TRACE(std::string(run.program) + " " + run.panel);
    const std::string said = dir_.HostPath("said.txt");
    const std::string command = std::string(NOVEL_BINARY_DIR) + "/bin/" + run.program +
                                " --backend=headless --quit-after=100 --panel=" + run.panel + " 2>" + said;
    const int status = std::system(command.c_str());
    const std::string text = dir_.ReadFile("said.txt").value_or("");
    // The refusal shows both in a nonzero exit status and in the reason written to stderr.
    EXPECT_EQ(status != 0, run.refused) << text;
    EXPECT_EQ(text.find("smaller than this program's") != std::string::npos, run.refused) << text;
  }
}

TEST_F(HeadlessRunTest, ARunWithoutADisplaySaysWhatItDidAndHowToSeeTheGame) {
  const std::string program = std::string(NOVEL_BINARY_DIR) + "/bin/novel_ce5";
  const struct {
    const char* options;
    bool says;
  } kRuns[] = {{"--quit-after=2500", true}, {"--quit-after=2500 --backend=headless", false}};
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.options);
    const std::string said = dir_.HostPath("said.txt");
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + program + " " + run.options + " 2>" + said;
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string text = dir_.ReadFile("said.txt").value_or("");
    EXPECT_EQ(text.find("no display found") != std::string::npos, run.says) << text;
    // The 2500 ms quit time is reported as 2.5 s.
    EXPECT_EQ(text.find("up to 2.5 s of game time") != std::string::npos, run.says) << text;
    EXPECT_EQ(text.find("--screenshot=") != std::string::npos, run.says) << text;
  }
}

}  // namespace
