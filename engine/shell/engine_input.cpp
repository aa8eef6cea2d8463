/*
 * Turns window messages into the input words each frame reads. Stylus messages set event and held
 * words and map the point into design space; key messages go through the key map and may open the
 * pop-up menu. PollInput, once per frame tick, copies the raw one-shot events into this frame's
 * words and clears the raw ones, so an event set between two polls shows in exactly one poll's
 * words.
 */
#include "engine/shell/engine_base.h"

namespace {

// x is sign-extended from the low 16 bits, so a point left of the window is negative, while y is
// taken unsigned: lParam 0x0010FFFE gives x -2, y 16.
void PointFromLParam(LPARAM lParam, std::int32_t* x, std::int32_t* y) {
  *x = static_cast<std::int16_t>(lParam & 0xFFFF);
  *y = static_cast<std::int32_t>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF);
}

}  // namespace

LRESULT CEngineBase::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::int32_t x = 0;
  std::int32_t y = 0;
  switch (message) {
    case WM_ACTIVATE: return 0;
    case WM_LBUTTONDOWN:
      // The down event lasts until the next poll, which copies it into INPUT_TAP; the held word
      // stays 1 until the button goes up.
      input[INPUT_STYLUS_DOWN_EVENT] = 1;
      input[INPUT_STYLUS_HELD] = 1;
      PointFromLParam(lParam, &x, &y);
      backBuffer->screenMode.MapStylusPoint(&x, &y);
      input[INPUT_STYLUS_X] = static_cast<std::uint32_t>(x);
      input[INPUT_STYLUS_Y] = static_cast<std::uint32_t>(y);
      return 0;
    case WM_LBUTTONUP:
      input[INPUT_STYLUS_DOWN_EVENT] = 0;
      input[INPUT_STYLUS_HELD] = 0;
      input[INPUT_STYLUS_UP_EVENT] = 1;
      return 0;
    case WM_MOUSEMOVE:
      PointFromLParam(lParam, &x, &y);
      OnStylusMove(window, x, y, wParam);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: OnKey(window, static_cast<std::uint32_t>(wParam), message == WM_KEYDOWN); return 0;
    default: return CAppWindow::WindowProc(window, message, wParam, lParam);
  }
}

void CEngineBase::OnStylusMove(HWND /*window*/, std::int32_t x, std::int32_t y, WPARAM /*keys*/) {
  backBuffer->screenMode.MapStylusPoint(&x, &y);
  input[INPUT_STYLUS_X] = static_cast<std::uint32_t>(x);
  input[INPUT_STYLUS_Y] = static_cast<std::uint32_t>(y);
}

void CEngineBase::OnKey(HWND window, std::uint32_t key, int down) {
  // The counters taken before translation let unreadKeyPresses see which presses this key added.
  const UnreadKeyPresses::Counters before = UnreadKeyPresses::Take(input.words.data());
  keyMap.TranslateKey(input.words.data(), key, down, options[KET_CUR_MODE], options[KET_DOUBLE_CLICK]);
  unreadKeyPresses.AfterKey(input.words.data(), before);
  // The key that opens the menu counts as consumed (2), not released (0):
  // its auto-repeat would count 1 again and close the menu at once.
  auto consume = [this](InputWord key) {
    if (input[key] == 1) input[key] = 2;
  };
  // With KEY_CEN_CTRL 1, start or B opens the menu, otherwise only B; the keys are consumed only
  // when Open reports that the menu opened.
  if (options[KEY_CEN_CTRL] == 1) {
    if ((input[INPUT_START] == 1 || input[INPUT_B] == 1) && systemMenu->Open(window)) {
      consume(INPUT_START);
      consume(INPUT_B);
    }
  } else if (input[INPUT_B] == 1 && systemMenu->Open(window)) {
    consume(INPUT_B);
  }
}

std::uint32_t CEngineBase::PollInput() {
  unreadKeyPresses.OnInputStep(input.words.data());
  // Each raw event is copied before it is cleared, so it reaches the frame once and is not seen
  // again.
  input[INPUT_TAP] = input[INPUT_STYLUS_DOWN_EVENT];
  input[INPUT_SECOND_EVENT] = input[INPUT_SECOND_EVENT_RAW];
  input[INPUT_STYLUS_DOWN_EVENT] = 0;
  input[INPUT_SECOND_EVENT_RAW] = 0;
  input[INPUT_RELEASED] = input[INPUT_STYLUS_UP_EVENT];
  input[INPUT_STYLUS_UP_EVENT] = 0;
  if (input[INPUT_TAP]) {
    input[INPUT_C] = 0;
    input[INPUT_A] = 0;
    input[INPUT_B] = 0;
  }
  // A tap or a C, A or B key wipes the direction and start keys of the frame.
  if (input[INPUT_TAP] || input[INPUT_C] == 1 || input[INPUT_A] == 1 || input[INPUT_B] == 1) {
    for (int word = INPUT_UP; word <= INPUT_START; ++word) input.words[static_cast<std::size_t>(word)] = 0;
    for (int word = INPUT_LATCH_FIRST; word <= INPUT_START_LATCH; ++word) {
      input.words[static_cast<std::size_t>(word)] = 0;
    }
  }
  // While the menu is open, its value is returned and the skip handling below is passed over.
  if (const std::uint32_t open = systemMenu->IsOpen()) return open;
  // With LOCK_SKIP set, a fresh left press (value 1) starts skipping and is swallowed.
  if (options[LOCK_SKIP] && input[INPUT_LEFT] == 1) {
    input[INPUT_LEFT] = 0;
    options[SKIP_RUNNING] = 1;
    return 0;
  }
  // Any advance input ends skipping, and those inputs are cleared so this frame does not see them
  // too.
  if (options[SKIP_RUNNING] && IsAdvanceInputDown()) {
    options[SKIP_RUNNING] = 0;
    ClearAdvanceInputs(input.words.data());
  }
  return 0;
}
