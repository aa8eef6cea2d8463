/*
 * The final engine class's message handling and its frame tick. Messages it does not take go to
 * the base class's input handler. OnIdle, called by the main loop whenever no message waits, gives
 * the pass to the first case that applies: the open pop-up menu, a playing movie, a frame that is
 * not due yet, an inactive window, or else a full frame of input, scene, draw lists, render,
 * present and decode-ahead. WM_DESTROY saves the game data and settings and then posts the quit
 * that ends the loop.
 */
#include "engine/shell/game_app.h"

#include "engine/display/display_access.h"
#include "engine/pictures/picture_design_space.h"
#include "engine/runtime/engine_clock.h"
#include "engine/runtime/file_write_queue.h"
#include "engine/runtime/runtime_globals.h"
#include "host/device/power_api.h"
#include "host/time/time_api.h"

namespace {

constexpr int kPictureSlotForBackgroundRule = 28;
constexpr std::uint32_t kDecodeAheadPeriodMs = 16;

}  // namespace

LRESULT CGameApp::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleMessage(window, message, wParam, lParam);
}

LRESULT CGameApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // The low word of wParam is the menu command id.
      game->DispatchMenuCommand(*this, window, static_cast<std::uint32_t>(wParam & 0xFFFF), lParam);
      return 0;
    case WM_PAINT: OnPaint(window); return 0;
    case WM_CLOSE:
      mixer->Close();
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      WriteSystemData();
      // Nothing queued is lost at exit, and a failure is still said.
      FileWriteQueue().Finish();
      SaveConfig();
      // WM_QUIT carries 0, which ends the main loop and becomes the exit code unless the status
      // word is set.
      PostQuitMessage(0);
      return 0;
    default: return HandleWindowMessage(window, message, wParam, lParam);
  }
}

void CGameApp::OnPaint(HWND window) {
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  // BeginPaint and EndPaint stay paired even when nothing is drawn, so the paint request is always
  // validated.
  if (windowActive && backBuffer->GetPixels()) {
    const DisplayAccess& display = GetDisplayAccess();
    if (void* frame = display.beginDraw()) {
      backBuffer->Present(window, frame, nullptr, nullptr);
      display.endDraw();
    }
  }
  EndPaint(window, &paint);
}

int CGameApp::OnIdle() {
  frameTime = GetClockMs();
  // The menu pass still polls input and returns 0.
  if (systemMenu->IsOpen()) {
    PollInput();
    systemMenu->HandleInput(window_, input);
    Sleep(1);
    return 0;
  }
  if (backBuffer->IsMoviePlaying()) {
    PollInput();
    // A movie plays until an advance input; that input is cleared, the movie is stopped and the
    // whole screen is marked for redrawing.
    if (!IsAdvanceInputDown()) {
      // A movie that ends on its own leaves its last frame on screen; the
      // next frame redraws everything over it.
      if (!backBuffer->PollMovie()) {
        InvalidateDesignRect(0, 0, kDesignWidth, kDesignHeight);
      } else {
        DecodeAhead();
      }
      return 1;
    }
    ClearAdvanceInputs(input.words.data());
    backBuffer->StopMovie();
    InvalidateDesignRect(0, 0, kDesignWidth, kDesignHeight);
    return 1;
  }
  if (!IsFrameDue()) {
    Sleep(1);
    return 1;
  }
  SystemIdleTimerReset();
  PollInput();
  // An inactive window still has its input polled but draws nothing.
  if (!windowActive) {
    Sleep(1);
    return 1;
  }
  ClearDrawLists();
  RunSceneFrame();
  // The scene has started a movie, so nothing is drawn this frame and the whole screen is marked
  // for the frame after it.
  if (backBuffer->IsMoviePlaying()) {
    InvalidateDesignRect(0, 0, kDesignWidth, kDesignHeight);
    return 1;
  }
  // Destroying the window runs WM_DESTROY, which saves and posts the quit; the dirty list is
  // cleared because nothing is presented.
  if (statusWord) {
    DestroyWindow(window_);
    dirtyList->Clear();
    return 1;
  }
  BuildDrawLists();
  RemoveFinishedSprites();
  InvalidateMovedSprites();
  // The background is cleared unless the game scene has picture slot 28 in use.
  backgroundClear = sceneState != SCENE_GAME || !pictureSlots.IsPictureSlotUsed(kPictureSlotForBackgroundRule) ? 1 : 0;
  RenderFrame(LayerListHead());
  if (shakeX == 0 && shakeY == 0) {
    PresentDirtyRects(0, nullptr);
  } else {
    // The offsets are design px; the present moves back-buffer px.
    const POINT shake{DesignXToScreen(shakeX), DesignYToScreen(shakeY)};
    PresentDirtyRects(1, &shake);
  }
  dirtyList->Clear();
  DecodeAhead();
  return 1;
}

void CGameApp::DecodeAhead() {
  const std::uint32_t now = GetClockMs();
  // The signed distance keeps the wait working across the millisecond counter's wrap.
  if (static_cast<std::int32_t>(now - nextDecodeAhead_) < 0) return;
  // Only a step that did work waits a period; otherwise the next frame tries again.
  if (pictureSlots.DecodeAheadStep()) nextDecodeAhead_ = now + kDecodeAheadPeriodMs;
}
