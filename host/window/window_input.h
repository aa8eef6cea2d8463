// Input as a back end hands it to the window layer: what the person holding
// the device does, seen in the landscape view, whether it comes from the
// desktop window or from a scripted source.
#pragma once

#include <vector>

#include "host/window/window_api.h"

struct WindowInput {
  enum class Kind { Down, Up, Move, KeyDown, KeyUp, Blur, Focus, Close };
  Kind kind = Kind::Close;
  int x = 0;  // stylus kinds: a point of the landscape view
  int y = 0;
  WPARAM key = 0;  // key kinds: the virtual-key code
};

// Posts what the platform would to the program's main window (host_input.h),
// the stylus at the panel point under (x, y).
void DeliverWindowInput(const WindowInput& input);

// Input besides the device's own, asked for on every look at the message
// queue.
class WindowInputSource {
 public:
  virtual ~WindowInputSource() = default;
  // The inputs due by now, in order.
  virtual std::vector<WindowInput> TakeDue() = 0;
};

// Delivers the source's due inputs; null is a source of none.
void DeliverDueWindowInput(WindowInputSource* source);
