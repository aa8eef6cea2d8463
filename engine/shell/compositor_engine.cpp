/*
 * Wires a layer compositor to the engine's back buffer, picture slots, rule transition and
 * LINER_MODE word.
 */
#include "engine/shell/compositor_engine.h"

std::unique_ptr<CompositorPort> MakeLayerCompositor(CEngineBase& engine) {
  CBackBuffer& back = *engine.backBuffer;
  // The lambda captures the slots by reference, so each lookup sees the slots as they are at that
  // moment.
  const CPictureSlots& slots = engine.pictureSlots;
  return std::make_unique<CLayerCompositor>(CompositorBindings{
      RasterTarget{back.GetPixels(), static_cast<int>(back.GetWidth()), static_cast<int>(back.GetHeight())},
      [&slots](int slot) -> const CImage* { return slots.Get(slot); }, &engine.ruleTransition,
      &engine.options.words[LINER_MODE]});
}
