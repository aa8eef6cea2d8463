/*
 * Builds sprite parts in the engine's fixed part slots, either as a rectangle cut from a picture
 * slot or as a solid colour fill. Each maker first checks the index. It then frees the slot's old
 * part and puts a fresh one with reset placement in its place before setting position and
 * priority, and an anchor for image sprites. The full-screen makers only pass the design size
 * through the general makers.
 */
#include "game/sprites/sprite_making.h"

#include <algorithm>
#include <memory>

#include "engine/runtime/runtime_globals.h"
#include "engine/shell/engine_base.h"
#include "engine/shell/picture_part_slots.h"

namespace {

// The slot's part, freed (its area marked for redrawing) and made anew.
CSpritePart* NewPart(CEngineBase& engine, int index) {
  FreePartSlot(engine, index, 1);
  auto& slot = engine.sprites[static_cast<std::size_t>(index)];
  slot = std::make_unique<CSpritePart>();
  slot->ResetPlacement();
  return slot.get();
}

bool IsPartIndex(int index) { return index >= 0 && index < kPartSlotCount; }

}  // namespace

CSpritePart* CreateImageSprite(CEngineBase& engine, int index, int pictureSlot, std::int32_t sourceX,
                               std::int32_t sourceY, std::int32_t sourceWidth, std::int32_t sourceHeight,
                               std::int32_t x, std::int32_t y, std::int32_t anchorX, std::int32_t anchorY,
                               std::int32_t priority) {
  // A bad index returns at once and leaves every slot as it was.
  if (!IsPartIndex(index)) return nullptr;
  const CImage* picture = engine.pictureSlots.Get(pictureSlot);
  if (picture == nullptr) {
    FreePartSlot(engine, index, 1);
    return nullptr;
  }
  CSpritePart* part = NewPart(engine, index);
  // Only the origin is clamped; the size is not shrunk. For example, sourceX -5 with sourceWidth
  // -1 on a picture 640 wide gives x 0 and width 640.
  part->InitImageRect(pictureSlot, std::max(sourceX, 0), std::max(sourceY, 0),
                      sourceWidth < 0 ? picture->designWidth : sourceWidth,
                      sourceHeight < 0 ? picture->designHeight : sourceHeight);
  part->SetPosition(x, y);
  part->SetPriority(priority);
  part->SetAnchor(anchorX, anchorY);
  return part;
}

CSpritePart* CreateColorSprite(CEngineBase& engine, int index, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, std::uint32_t color, std::int32_t priority) {
  if (!IsPartIndex(index)) return nullptr;
  CSpritePart* part = NewPart(engine, index);
  // Colour fills take their position through InitColorFill and get no anchor.
  part->InitColorFill(x, y, width, height, color);
  part->SetPriority(priority);
  return part;
}

CSpritePart* CreateFullScreenSprite(CEngineBase& engine, int index, int pictureSlot, std::int32_t priority) {
  // The source rectangle is always the design size from (0, 0), not the picture's own design size.
  return CreateImageSprite(engine, index, pictureSlot, 0, 0, kDesignWidth, kDesignHeight, 0, 0, 0, 0, priority);
}

CSpritePart* CreateFullScreenColorSprite(CEngineBase& engine, int index, std::uint32_t color, std::int32_t priority) {
  return CreateColorSprite(engine, index, 0, 0, kDesignWidth, kDesignHeight, color, priority);
}
