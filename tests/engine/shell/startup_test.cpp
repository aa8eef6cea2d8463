/*
 * Runs the whole engine against recording host fakes and checks the order of the host calls it
 * makes while starting, running and shutting down. Sequence keeps only the calls named in
 * kSequenceCalls and merges runs of profile writes, so the checks do not depend on unrelated calls
 * or on how many settings are saved. Other tests make one chosen host call fail, raise a fatal
 * status from a frame, or hand the engine a second instance, and check what is undone and what
 * exit status comes back. The WindowProcedureTest cases build CGameApp or CEngineBase directly to
 * check message routing by window record, how the program folder is cut from the module path, and
 * the construction defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/shell/engine_main.h"
#include "host/device/gapi.h"
#include "host/files/file_api.h"
#include "host/memory/memory_api.h"
#include "host/module/module_api.h"
#include "host/text/code_page.h"
#include "host/time/time_api.h"
#include "host/window/host_input.h"
#include "tests/engine/shell/fake_ports.h"
#include "tests/support/shell_fixture.h"

namespace {

const std::vector<std::string> kSequenceCalls = {"FindWindowW",       "SetForegroundWindow",    "timeBeginPeriod",
                                                 "LoadMp3Plugin",     "LoadOggPlugin",          "RegisterClassW",
                                                 "CreateWindowExW",   "SetWindowTextW",         "SHFullScreen",
                                                 "MessageBoxW",       "GXOpenDisplay",          "GXOpenInput",
                                                 "ClearProfileCache", "ImmAssociateContext",    "ShowWindow",
                                                 "UpdateWindow",      "LoadConfigAndBuildMenu", "Mixer.Close",
                                                 "DestroyWindow",     "WriteSystemData",        "WriteProfileValue",
                                                 "PostQuitMessage",   "GXCloseInput",           "GXCloseDisplay",
                                                 "FlushProfile",      "timeEndPeriod",          "engine destroyed",
                                                 "DeleteMessageFont", "FreeOggPlugin",          "FreeMp3Plugin"};

class StartupTest : public ShellTest {
 protected:
  // Runs the engine; the scene closes the window at frame closeAtFrame
  // (or as frame says).
  int Run(std::function<void(CGameEngine&, int)> frame = nullptr) {
    // Each frame the scripted engine counts into frames and calls frame when one is given. The
    // mode argument is SW_SHOWNORMAL, which the expected sequence shows as ShowWindow(1).
    return RunEngine(RecordingCe5Build(), services, ScriptedEngine(frame, &frames), nullptr, nullptr, SW_SHOWNORMAL);
  }

  // The settings' writes at exit show as one entry.
  std::vector<std::string> Sequence() {
    // Drops every logged call whose name is not in kSequenceCalls.
    std::vector<std::string> calls = Only(HostCallLogTake(), kSequenceCalls);
    // The predicate joins only adjacent WriteProfileValue entries. A, W, W, W, B becomes A, W, B,
    // while two adjacent entries of any other call both stay.
    calls.erase(
        std::unique(calls.begin(), calls.end(),
                    [](const std::string& a, const std::string& b) { return a == b && a == "WriteProfileValue"; }),
        calls.end());
    return calls;
  }

  RecordingServices services;
  // Reset by each fixture instance. Tests that loop over cases see the count from that case's run,
  // because Run starts the count for each engine.
  int frames = 0;
};

TEST_F(StartupTest, NormalRunBringsUpRunsAndShutsDownInOrder) {
  EXPECT_EQ(Run(), 0);
  // Without a frame function the scripted scene runs three frames before it closes.
  EXPECT_EQ(frames, 3);
  const std::vector<std::string> expected = {
      "FindWindowW", "timeBeginPeriod", "LoadMp3Plugin", "LoadOggPlugin", "RegisterClassW", "CreateWindowExW",
      "SetWindowTextW", "SHFullScreen", "GXOpenDisplay", "GXOpenInput", "ClearProfileCache", "ImmAssociateContext(off)",
      "SetForegroundWindow", "ShowWindow(1)", "UpdateWindow", "LoadConfigAndBuildMenu",
      // WM_CLOSE, then WM_DESTROY inside DestroyWindow
      "Mixer.Close", "DestroyWindow", "WriteSystemData", "WriteProfileValue", "PostQuitMessage",
      // the loop's foreground check before it takes WM_QUIT: the window is gone
      "ShowWindow(6)",
      // shutdown
      "GXCloseInput", "GXCloseDisplay", "FlushProfile", "ImmAssociateContext(restore)", "timeEndPeriod",
      "engine destroyed", "DeleteMessageFont", "FreeOggPlugin", "FreeMp3Plugin"};
  EXPECT_EQ(Sequence(), expected);
}

TEST_F(StartupTest, SecondInstanceBringsTheFirstForwardAndTouchesNothing) {
  HWND first = OpenFirstInstance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Run(), 0);
  // A first instance is already open, so the engine only finds it and raises it. It creates no
  // window, loads no plug-in and saves nothing.
  EXPECT_EQ(Sequence(), (std::vector<std::string>{"FindWindowW", "SetForegroundWindow", "engine destroyed"}));
  EXPECT_EQ(GetForegroundWindow(), first);
}

TEST_F(StartupTest, EarlyExitsShowTheirMessageAndUndoWhatWasSetUp) {
  // The part of the teardown every early exit shares: the timer period, the engine, the message
  // font and both plug-ins, in that order.
  const std::vector<std::string> unwindPlugins = {"timeEndPeriod", "engine destroyed", "DeleteMessageFont",
                                                  "FreeOggPlugin", "FreeMp3Plugin"};
  struct Case {
    const char* failing;
    std::string message;  // empty: none
    // Only a failure after the display opened (ExtEscape) must also close input and the display,
    // ahead of the shared teardown.
    bool displayOpened;
  } cases[] = {
      {"RegisterClassW", "", false},
      {"SHFullScreen", "MessageBoxW(Error: ウィンドウのフルスクリーン化に失敗しました)", false},
      // The full-screen call comes first and fails on the missing window.
      {"CreateWindowExW", "MessageBoxW(Error: ウィンドウのフルスクリーン化に失敗しました)", false},
      {"GXOpenDisplay", "MessageBoxW(Error: GAPIライブラリのロードに失敗しました)", false},
      {"ExtEscape", "MessageBoxW(Error: GAPIライブラリのロードに失敗しました)", true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.failing);
    // Each case starts from a fresh window system, frame buffer and failure set. It then arms the
    // one failing call and drains the log so only this run's calls are examined.
    HostWindowSystemReset();
    gRawFrameBuffer = RawFrameBuffer{};
    HostClearFailures();
    HostFailCall(test.failing);
    HostCallLogTake();
    EXPECT_EQ(Run(), 0);
    // Every case ends before the first frame.
    EXPECT_EQ(frames, 0);
    const std::vector<std::string> log = HostCallLogTake();
    const std::vector<std::string> messages = Only(log, {"MessageBoxW"});
    const std::vector<std::string> expectedMessages =
        test.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{test.message};
    EXPECT_EQ(messages, expectedMessages);
    // Nothing of the game ran or was saved; everything set up was undone.
    EXPECT_TRUE(Only(log, {"LoadConfigAndBuildMenu", "WriteSystemData", "WriteProfileValue"}).empty());
    std::vector<std::string> tail = Only(log, {"GXCloseInput", "GXCloseDisplay", "timeEndPeriod", "engine destroyed",
                                               "DeleteMessageFont", "FreeOggPlugin", "FreeMp3Plugin"});
    std::vector<std::string> expectedTail = unwindPlugins;
    if (test.displayOpened) {
      expectedTail.insert(expectedTail.begin(), {"GXCloseInput", "GXCloseDisplay"});
    }
    EXPECT_EQ(tail, expectedTail);
    // No main window is left behind after any of these exits.
    EXPECT_EQ(HostMainWindow(), nullptr);
  }
}

TEST_F(StartupTest, FatalStatusEndsWithoutClosingTheSoundFirstButSavesAsUsual) {
  // The exit status tells the failure from an ordinary end.
  EXPECT_EQ(Run([](CGameEngine& engine, int n) {
              // The status is set during frame 1, so the loop stops after two frames (0 and 1) and
              // the run returns kExitDataFault instead of 0.
              if (n == 1) engine.statusWord = STATUS_PICTURE_FAILED;
            }),
            kExitDataFault);
  EXPECT_EQ(frames, 2);
  const std::vector<std::string> log = Sequence();
  // The sound is not closed first, yet the window is still destroyed and the settings saved in the
  // usual order.
  EXPECT_TRUE(Only(log, {"Mixer.Close"}).empty());
  EXPECT_EQ(Only(log, {"DestroyWindow", "WriteSystemData", "WriteProfileValue", "PostQuitMessage"}),
            (std::vector<std::string>{"DestroyWindow", "WriteSystemData", "WriteProfileValue", "PostQuitMessage"}));
}

TEST_F(StartupTest, FirstPaintShowsTheClearedBackBuffer) {
  // Fills display memory with a non-zero value so that a zero found afterwards can only come from
  // presenting the cleared back buffer. Every 97th pixel is sampled.
  std::fill(HostDisplayMemory(), HostDisplayMemory() + 480 * 640, std::uint16_t{0x1234});
  Run([](CGameEngine& engine, int) { PostMessageW(engine.GetWindow(), WM_CLOSE, 0, 0); });
  for (int i = 0; i < 480 * 640; i += 97) ASSERT_EQ(HostDisplayMemory()[i], 0) << i;
}

TEST_F(StartupTest, WindowGetsItsTitleAndRunsFramesAt16Milliseconds) {
  std::vector<std::uint32_t> frameTimes;
  Run([&](CGameEngine& engine, int n) {
    frameTimes.push_back(engine.frameTime);
    if (n == 0) {
      EXPECT_NE(FindWindowW(u"MYSYSTEM", u"ペルモちゃん"), nullptr);
    }
    if (n == 10) PostMessageW(engine.GetWindow(), WM_CLOSE, 0, 0);
  });
  // Frames 0 to 10 ran, and the close posted at frame 10 was the last.
  ASSERT_EQ(frameTimes.size(), 11u);
  // Each pair of consecutive frames has to be exactly 16 ms apart.
  for (std::size_t i = 1; i < frameTimes.size(); ++i) EXPECT_EQ(frameTimes[i] - frameTimes[i - 1], 16u);
  // The window is found by class and title during frame 0 and is gone once the run ends.
  EXPECT_EQ(FindWindowW(u"MYSYSTEM", u"ペルモちゃん"), nullptr);
}

class WindowProcedureTest : public ShellTest {};

TEST_F(WindowProcedureTest, RecordNamingAnotherWindowGetsZeroAndNoHandler) {
  CGameApp app;
  app.mixer = std::make_unique<RecordingMixer>();
  ASSERT_NE(app.RegisterWindowClass(nullptr, 0, CS_HREDRAW | CS_VREDRAW, "MYSYSTEM"), 0);
  HWND window = app.Create(nullptr, 0, 0, 480, 640, WS_VISIBLE, "MYSYSTEM", SW_SHOWNORMAL, WS_EX_TOPMOST);
  ASSERT_NE(window, nullptr);
  WNDCLASSW other{};
  other.lpfnWndProc = &CAppWindow::WindowProcTrampoline;
  other.lpszClassName = u"OTHER";
  RegisterClassW(&other);
  HWND stranger = CreateWindowExW(0, u"OTHER", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(stranger, nullptr);
  // Gives the stranger window the app window's record. The record the stranger held before, which
  // SetWindowLongW returns, is released with LocalFree.
  LocalFree(reinterpret_cast<HLOCAL>(SetWindowLongW(stranger, GWL_USERDATA, GetWindowLongW(window, GWL_USERDATA))));
  HostCallLogTake();
  // The record names the app's window, not this one, so WM_CLOSE returns 0 without reaching the
  // handler. The sound is not closed and nothing is destroyed.
  EXPECT_EQ(SendMessageW(stranger, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(Only(HostCallLogTake(), {"Mixer.Close", "DestroyWindow"}).empty());
  EXPECT_TRUE(IsWindow(window));
  app.DetachWindow();
  DestroyWindow(window);
}

TEST_F(WindowProcedureTest, ProgramFolderIsCutAfterTheLastRealBackslash) {
  struct Case {
    const char* linuxPath;
    const char* expectedUtf8;
  } cases[] = {
      // "ソ" and "表" end in the byte of a backslash in Shift-JIS.
      {"/games/ソ表/novel_ce5", "\\games\\ソ表\\"},
      {"/novel_ce5", "\\"},
      {"novel_ce5", "novel_ce5"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.linuxPath);
    HostSetModulePath(test.linuxPath);
    CEngineBase engine;
    std::u16string wide = HostWideFromUtf8(test.expectedUtf8);
    char expected[256] = {};
    // Converts the expected folder to the ANSI code page, the form GetProgramFolder returns, so
    // the two compare byte for byte.
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, expected, sizeof expected, nullptr, nullptr);
    EXPECT_EQ(engine.GetProgramFolder(), std::string(expected));
  }
  HostSetModulePath("");
}

TEST_F(WindowProcedureTest, ConstructionDefaults) {
  CGameApp app;
  // These defaults hold before any settings file is read.
  EXPECT_EQ(app.options[MESSAGE_SPEED], 2u);
  EXPECT_EQ(app.options[MUSIC_VOL], 60u);
  EXPECT_EQ(app.options[BACKLOG_SIZE_MODE], 96u);
  EXPECT_EQ(app.options[LOCK_SKIP], 0u);
  EXPECT_EQ(app.windowActive, 1u);
  EXPECT_EQ(app.screenEffectLevel, 256u);
  EXPECT_EQ(app.backgroundClear, 1u);
  EXPECT_EQ(app.sceneState, SCENE_TITLE);
  EXPECT_EQ(app.GetTitle(), kEngineBanner);
  EXPECT_EQ(app.defaultKeys.keys[0].vkCode, static_cast<std::int16_t>(VK_UP));
  EXPECT_EQ(app.backBuffer->GetWidth(), 640u);
  EXPECT_EQ(app.backBuffer->GetPixels()[0], 0);
}

}  // namespace
