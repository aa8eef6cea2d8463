/*
 * Sets the text and background colours and the background mode on contexts found through
 * GdiFindDc. Each setter returns the previous value. GetStockObject answers only for BLACK_BRUSH.
 */
#include <utility>

#include "host/gdi/gdi_api.h"
#include "host/gdi/gdi_objects.h"

HGDIOBJ GetStockObject(int object) {
  // A fixed non-null handle for BLACK_BRUSH; every other stock object gives null.
  return object == BLACK_BRUSH ? reinterpret_cast<HGDIOBJ>(std::uintptr_t{0x10 + BLACK_BRUSH}) : nullptr;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  const std::shared_ptr<GdiDc> memory = GdiFindDc(dc);
  if (!memory) return 0;
  return std::exchange(memory->background, color);
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  const std::shared_ptr<GdiDc> memory = GdiFindDc(dc);
  if (!memory) return 0;
  return std::exchange(memory->text, color);
}

int SetBkMode(HDC dc, int mode) {
  const std::shared_ptr<GdiDc> memory = GdiFindDc(dc);
  // A handle that is not a context gets TRANSPARENT back, while an unknown mode gets 0 and leaves
  // the context as it was.
  if (!memory) return TRANSPARENT;
  if (mode != OPAQUE && mode != TRANSPARENT) return 0;
  return std::exchange(memory->backgroundMode, mode);
}
