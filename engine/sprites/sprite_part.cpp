/*
 * Keeps a part's head node and placement in step with its setters. Design-space inputs pass
 * through DesignXToScreen and DesignYToScreen, and positions are stored as screen px times 1000.
 * Each setter ends in Refresh, which recomputes the bounds and unions them with the previous
 * bounds into dirtyRect; TakeDirtyRect hands that out once per redraw and makes the current bounds
 * the previous ones. Update runs once per frame: it steps a running effect, then the animation,
 * and writes draw position, anchor, scale and angle into the node.
 */
#include "engine/sprites/sprite_part.h"

#include <algorithm>
#include <iterator>

#include "engine/pictures/picture_design_space.h"
#include "engine/runtime/engine_clock.h"

namespace {

// Screen px x 1000; out-of-range values wrap as the 32-bit product does.
std::int32_t Times1000(std::int32_t v) { return static_cast<std::int32_t>(std::int64_t{v} * 1000); }

}  // namespace

CSpritePart::CSpritePart() {
  ResetPlacement();
  // Every animation starts undefined, so StartAnimation ignores one that was never given a start
  // frame.
  std::fill(std::begin(animStart), std::end(animStart), kAnimUndefined);
}

CSpritePart::~CSpritePart() { FreeEffectTiles(); }

void CSpritePart::ResetPlacement() {
  node.next = nullptr;
  node.size = kLayerNodeSize;
  node.kind = kLayerPicture;
  node.reserved = 0;
  node.color = 0;
  node.drawMode = kDrawNormal;
  node.brightness = 256;
  node.opacity = kOpacityOpaque;
  // Both the node and the part get kScaleUnit; Update copies the part's scale into the node each
  // frame.
  node.scaleX = node.scaleY = kScaleUnit;
  node.ruleMode = kRuleModeNone;
  scaleX = scaleY = kScaleUnit;
  anchorX = anchorY = 0;
  angle = 0;
  priority = 1;
}

void CSpritePart::SetSourceRect(int slot, std::int32_t left, std::int32_t top, std::int32_t right,
                                std::int32_t bottom) {
  node.imageSlot = static_cast<std::int16_t>(slot);
  node.srcLeft = static_cast<std::int16_t>(left);
  node.srcTop = static_cast<std::int16_t>(top);
  node.srcRight = static_cast<std::int16_t>(right);
  node.srcBottom = static_cast<std::int16_t>(bottom);
  // Width and height come from the 16-bit node fields, so they match what is drawn even when
  // inputs overflow; e.g. left 10, right 74 gives width 64.
  width = node.srcRight - node.srcLeft;
  height = node.srcBottom - node.srcTop;
}

void CSpritePart::InitImageRect(int slot, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  // The right and bottom edges are summed in 16 bits, as the node holds them.
  const auto left = static_cast<std::int16_t>(DesignXToScreen(x));
  const auto top = static_cast<std::int16_t>(DesignYToScreen(y));
  SetSourceRect(slot, left, top, static_cast<std::int16_t>(left + DesignXToScreen(w)),
                static_cast<std::int16_t>(top + DesignYToScreen(h)));
  // The design size is kept unconverted beside the screen size.
  designWidth = w;
  designHeight = h;
}

void CSpritePart::SetImageRect(int slot, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  InitImageRect(slot, x, y, w, h);
  Refresh();
}

void CSpritePart::InitColorFill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t color) {
  ResetPlacement();
  node.kind = kLayerFill;
  node.color = color;
  posX1000 = Times1000(DesignXToScreen(x));
  posY1000 = Times1000(DesignYToScreen(y));
  const std::int32_t fillHeight = DesignYToScreen(h);
  // A fill is at least 1 px wide, while its height is not clamped; the source is slot 0 at 0,0.
  SetSourceRect(0, 0, 0, std::max(DesignXToScreen(w), 1), fillHeight);
  Refresh();
}

void CSpritePart::SetPosition(std::int32_t x, std::int32_t y) {
  posX1000 = Times1000(DesignXToScreen(x));
  posY1000 = Times1000(DesignYToScreen(y));
  // The design position is kept times 1000 like the screen one; e.g. x 400 gives designX1000
  // 400000.
  designX1000 = Times1000(x);
  designY1000 = Times1000(y);
  Refresh();
}

void CSpritePart::SetAnchor(std::int32_t x, std::int32_t y) {
  anchorX = DesignXToScreen(x);
  anchorY = DesignYToScreen(y);
  Refresh();
}

void CSpritePart::SetScale(std::int32_t sx, std::int32_t sy) {
  scaleX = sx;
  scaleY = sy;
  Refresh();
}

void CSpritePart::SetOpacity(std::int32_t opacity) {
  // The unsigned cast sends negative values above 256 too, so -1 becomes kOpacityOpaque.
  node.opacity = static_cast<std::uint32_t>(opacity) > 256 ? kOpacityOpaque : static_cast<std::int16_t>(opacity);
  Refresh();
}

void CSpritePart::SetPriority(std::int32_t value) {
  // A negative priority would name no draw list.
  if (value >= 0 && value < 128) priority = value;
  // Refresh runs even when the value was rejected.
  Refresh();
}

void CSpritePart::SetVisible(int on) {
  // The comparison is with the raw argument, so SetVisible(2) on a visible part is not skipped; it
  // stores 1 and refreshes.
  if (visible == static_cast<std::uint32_t>(on)) return;
  visible = on != 0 ? 1 : 0;
  Refresh();
}

void CSpritePart::GetDirtyRect(RECT* out) {
  // Unlike Refresh this writes into the caller's rectangle and leaves dirtyRect alone, though
  // UnionDirtyRect still marks the part dirty.
  ComputeBounds(&bounds, false);
  UnionDirtyRect(out, prevBounds, bounds);
}

void CSpritePart::Refresh() {
  ComputeBounds(&bounds, false);
  UnionDirtyRect(&dirtyRect, prevBounds, bounds);
}

bool CSpritePart::TakeDirtyRect(RECT* out) {
  if (!dirty) return false;
  *out = dirtyRect;
  dirty = 0;
  // While an effect runs the bounds kept as previous come from the tile chain, since the tiles are
  // what gets drawn.
  ComputeBounds(&bounds, effect.running != 0);
  prevBounds = bounds;
  return true;
}

int CSpritePart::Update(std::uint32_t* level) {
  // 0 means not drawn; a retired part is deleted by the engine.
  if (retired) return 0;
  // A negative picture slot returns 1 without stepping effect or animation or placing the node.
  if (node.imageSlot < 0) return 1;
  node.next = nullptr;
  // Both chain ends are cut so last frame's draw-list links are not followed when the node and
  // tiles are threaded in again.
  if (effect.running && lastTile) lastTile->next = nullptr;
  std::int32_t drawX = 0, drawY = 0;

  if (effect.running) {
    // StepEffect returns 0 while the effect runs: the part is drawn from its tiles and the rest of
    // the step is skipped.
    if (!StepEffect()) return 1;
    // The brightness fades leave the whole screen at their final level.
    if (level && effect.id == 63) *level = 256;
    if (level && effect.id == 191) *level = effect.paramC != 0 ? 512 : 0;
    // An effect that hides the part retires it as it ends, so the node is never placed again.
    if (effect.hideAtEnd) {
      retired = 1;
      return 0;
    }
  }

  if (animRunning) {
    ++animTicks;
    // The signed difference survives a clock wrap; e.g. nextFrameMs 0xFFFFFFF0 and clock 0x10
    // differ by 32, so the frame advances.
    if (static_cast<std::int32_t>(GetClockMs() - nextFrameMs) >= 0 && !AdvanceAnimation()) return 0;
    drawX += frames[animFrame].dx;
    drawY += frames[animFrame].dy;
  }

  // posX1000 / 1000 truncates toward zero; e.g. posX1000 123456, anchorX 10 and dx 2 give drawX 2
  // + 123 - 10 = 115.
  node.drawX = static_cast<std::int16_t>(drawX + posX1000 / 1000 - anchorX);
  node.drawY = static_cast<std::int16_t>(drawY + posY1000 / 1000 - anchorY);
  node.anchorX = static_cast<std::int16_t>(anchorX);
  node.anchorY = static_cast<std::int16_t>(anchorY);
  node.scaleX = static_cast<std::int16_t>(scaleX);
  node.scaleY = static_cast<std::int16_t>(scaleY);
  node.angle = static_cast<std::int16_t>(angle);
  return 1;
}
