/*
 * Routes WindowInput to the host's injection calls, converting stylus points from the landscape
 * view to panel coordinates first. Keys, focus and close pass straight through.
 * DeliverDueWindowInput drains a source's due inputs along the same path, in the order TakeDue
 * returns them.
 */
#include "host/window/window_input.h"

#include "host/display/landscape_view.h"
#include "host/window/host_input.h"

namespace {

void DeliverPointer(HostPointer kind, const WindowInput& input) {
  int panelX = 0;
  int panelY = 0;
  LandscapeToPanel(input.x, input.y, &panelX, &panelY);
  HostInjectPointer(kind, panelX, panelY);
}

}  // namespace

void DeliverWindowInput(const WindowInput& input) {
  using Kind = WindowInput::Kind;
  switch (input.kind) {
    case Kind::Down: DeliverPointer(HostPointer::Down, input); break;
    case Kind::Up: DeliverPointer(HostPointer::Up, input); break;
    case Kind::Move: DeliverPointer(HostPointer::Move, input); break;
    case Kind::KeyDown: HostInjectKey(input.key, true); break;
    case Kind::KeyUp: HostInjectKey(input.key, false); break;
    case Kind::Blur: HostInjectFocus(false); break;
    case Kind::Focus: HostInjectFocus(true); break;
    case Kind::Close: HostInjectClose(); break;
  }
}

void DeliverDueWindowInput(WindowInputSource* source) {
  if (!source) return;
  for (const WindowInput& input : source->TakeDue()) DeliverWindowInput(input);
}
