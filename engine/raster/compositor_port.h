// The engine object's view of the layer compositor (engine/raster/compositor.h).
#pragma once

#include "host/window/window_api.h"

struct LayerNode;

class CompositorPort {
 public:
  virtual ~CompositorPort() = default;
  // Draws every node of the layer list, clipped to rect, into the back buffer.
  virtual void ComposeRect(const LayerNode* layers, const RECT& rect) = 0;
};
