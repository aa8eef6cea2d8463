/*
 * Sets up the engine object and runs its per-frame display work. The constructor creates the back
 * buffer before the compositor, which binds to its pixels, and then sets the start options.
 * RenderFrame recomposes each dirty rectangle into the back buffer and draws the message window
 * over it. PresentDirtyRects then copies those rectangles, optionally shifted for a shake, to
 * display memory between the display access's begin and end calls. CheckForeground suspends the
 * movie, sound and display when the window loses the foreground, and marks the whole screen dirty
 * when it returns.
 */
#include "engine/shell/engine_base.h"

#include "engine/pictures/picture_design_space.h"

#include <algorithm>
#include <cstdlib>

#include "engine/display/display_access.h"
#include "engine/pictures/picture_rgb565.h"
#include "engine/raster/raster_primitives.h"
#include "engine/runtime/engine_clock.h"
#include "engine/runtime/file_helpers.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/shell/compositor_engine.h"
#include "engine/shell/config_rules.h"
#include "engine/text/message_window.h"
#include "host/time/time_api.h"

CEngineBase::CEngineBase() : services(&EngineProcessServices()) {
  defaultKeys = GXGetDefaultKeys(GX_LANDSCAPEKEYS);
  std::int16_t codes[8];
  // Only the vkCode of the first eight default keys reaches the key map.
  for (int i = 0; i < 8; ++i) codes[i] = defaultKeys.keys[i].vkCode;
  keyMap.SetDefaultKeys(codes);
  input.Clear();
  backBuffer = std::make_unique<CBackBuffer>();
  mixer = std::make_unique<CSoundMixer>();
  dirtyList = std::make_unique<CDirtyRectList>();
  // This must follow the back buffer's creation, because the compositor takes its pixels and size.
  compositor = MakeLayerCompositor(*this);

  SetStartOptions(options);

  std::srand(GetClockMs());
  programFolder = ProgramFolderFromModule();
  // This second seed replaces the clock-based one, so the tick count decides the random sequence.
  std::srand(GetTickCount());
}

CEngineBase::~CEngineBase() {
  if (dirtyList) dirtyList->Clear();
}

LRESULT CEngineBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleWindowMessage(window, message, wParam, lParam);
}

void CEngineBase::CheckForeground() {
  const bool foreground = GetForegroundWindow() == window_;
  if (windowActive && !foreground) {
    Deactivate();
  } else if (!windowActive && foreground) {
    Reactivate();
  }
}

void CEngineBase::Deactivate() {
  // Repeated calls do nothing while the window is already inactive.
  if (!windowActive) return;
  windowActive = 0;
  if (backBuffer->IsMoviePlaying()) backBuffer->StopMovie();
  mixer->Suspend();
  GXSuspend();
  ShowWindow(window_, SW_MINIMIZE);
}

void CEngineBase::Reactivate() {
  windowActive = 1;
  GXResume();
  mixer->Resume();
  ShowWindow(window_, SW_SHOW);
  RECT whole{0, 0, GetScreenWidth(), GetScreenHeight()};
  // The whole screen is queued, so the next render and present cover all of it.
  dirtyList->Add(&whole, 1);
}

int CEngineBase::RenderFrame(const LayerNode* layers) {
  const std::int32_t width = static_cast<std::int32_t>(backBuffer->GetWidth());
  const std::int32_t height = static_cast<std::int32_t>(backBuffer->GetHeight());
  std::uint16_t* pixels = backBuffer->GetPixels();
  for (std::uint32_t i = 0; i < dirtyList->Count(); ++i) {
    RECT rect;
    if (dirtyList->GetAt(i, &rect) != 1) continue;
    if (backgroundClear) {
      // backgroundColor is 0xRRGGBB: 0x336699 fills with red 0x33, green 0x66 and blue 0x99 packed
      // to RGB565, with the rectangle clipped to the back buffer.
      FillRectColor(pixels, width, std::max<std::int32_t>(rect.left, 0), std::max<std::int32_t>(rect.top, 0),
                    std::min<std::int32_t>(rect.right, width), std::min<std::int32_t>(rect.bottom, height),
                    PackRgb565((backgroundColor >> 16) & 0xFF, (backgroundColor >> 8) & 0xFF, backgroundColor & 0xFF));
    }
    compositor->ComposeRect(layers, rect);
  }
  // The message window is drawn over the composed layers once every dirty rectangle is done.
  if (messageWindow && !messageWindow->textHidden) {
    messageWindow->MarkDirtyGlyphs(*dirtyList);
    messageWindow->Draw(backBuffer->View(), TextAntiAliasLevel(options), options[MESSAGE_SADOW]);
  }
  return 1;
}

void CEngineBase::PresentDirtyRects(int whole, const POINT* shake) {
  // With whole set, one full-screen rectangle is presented and the dirty list is ignored.
  const std::uint32_t count = whole ? 1 : dirtyList->Count();
  if (count == 0) return;
  const DisplayAccess& display = GetDisplayAccess();
  void* frame = display.beginDraw();
  // When beginDraw gives no frame, nothing is copied and endDraw is not called.
  if (!frame) return;
  const RECT screen{0, 0, static_cast<LONG>(backBuffer->GetWidth()), static_cast<LONG>(backBuffer->GetHeight())};
  for (std::uint32_t i = 0; i < count; ++i) {
    RECT r = screen;
    if (!whole) dirtyList->GetAt(i, &r);
    RECT d = r;
    RECT s = r;
    // A shake moves the destination and trims the source by the same amount: dx = 4 across 0 to
    // 640 gives a destination starting at 4 and a source from 0, so the copy is 636 wide.
    if (shake) {
      const LONG dx = shake->x;
      const LONG dy = shake->y;
      if (dx < 0) {
        d.right += dx;
        s.left -= dx;
      } else if (dx > 0) {
        d.left += dx;
        s.right -= dx;
      }
      if (dy < 0) {
        d.bottom += dy;
        s.top -= dy;
      } else if (dy > 0) {
        d.top += dy;
        s.bottom -= dy;
      }
    }
    const POINT source{s.left, s.top};
    backBuffer->Present(window_, frame, &d, &source);
  }
  display.endDraw();
}

void CEngineBase::InvalidateDesignRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  // Design coordinates are turned into screen pixels before the rectangle is queued.
  RECT rect = DesignRectToScreen(x, y, width, height);
  dirtyList->Add(&rect, 1);
}

bool CEngineBase::IsAdvanceInputDown() const {
  // Only an input value of exactly 1 counts, for tap, C or right.
  return input[INPUT_TAP] == 1 || input[INPUT_C] == 1 || input[INPUT_RIGHT] == 1;
}
