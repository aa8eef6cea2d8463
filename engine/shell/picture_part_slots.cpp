/*
 * Releases part sprites from the engine's slot array, optionally queuing their screen area for
 * redrawing. It also tests the stored stylus point against a design rectangle.
 */
#include "engine/shell/picture_part_slots.h"

#include "engine/pictures/picture_design_space.h"
#include "engine/shell/engine_base.h"

void FreePartSlot(CEngineBase& engine, int part, int invalidate) {
  if (part < 0 || part >= kPartSlotCount) return;
  auto& sprite = engine.sprites[static_cast<std::size_t>(part)];
  // An empty slot returns before anything is queued, so freeing it again does nothing.
  if (!sprite) return;
  if (invalidate) {
    sprite->EndEffect();
    RECT area;
    sprite->GetDirtyRect(&area);
    engine.dirtyList->Add(&area, 1);
  }
  sprite.reset();
}

void FreeAllPartSlots(CEngineBase& engine) {
  for (int part = 0; part < kPartSlotCount; ++part) FreePartSlot(engine, part, 1);
}

int IsStylusInDesignRect(const CEngineBase& engine, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  // The stylus words are unsigned and are cast to signed coordinates.
  return IsPointInDesignRect(static_cast<std::int32_t>(engine.input[INPUT_STYLUS_X]),
                             static_cast<std::int32_t>(engine.input[INPUT_STYLUS_Y]), x, y, w, h);
}
