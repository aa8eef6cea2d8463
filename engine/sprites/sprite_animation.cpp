/*
 * Runs a part's frame animation from its 64-entry frame table. SetAnimationFrame fills one entry,
 * converting design values to screen pixels, and can record that entry as where an animation
 * starts. StartAnimation saves the node's picture slot and source rectangle and shows the first
 * frame. AdvanceAnimation is called from Update once the clock passes nextFrameMs and follows each
 * frame's next index until an end or hide marker or an index outside the table. StopAnimation puts
 * the saved rectangle back, and each change of rectangle or visibility is followed by Refresh so
 * the dirty rectangle stays current.
 */
#include "engine/pictures/picture_design_space.h"
#include "engine/runtime/engine_clock.h"
#include "engine/sprites/sprite_part.h"

void CSpritePart::SetAnimationFrame(int frame, std::uint16_t next, std::uint16_t durationMs, int slot, std::int32_t x,
                                    std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t dx, std::int32_t dy,
                                    int animation) {
  // An animation of -1 means the frame starts no animation; any other value outside
  // 0..kAnimationCount-1, or a frame outside the table, rejects the whole call.
  if (frame < 0 || frame >= kAnimFrameCount || animation < -1 || animation >= kAnimationCount) return;
  AnimFrame& f = frames[frame];
  f.imageSlot = static_cast<std::int16_t>(slot);
  f.x = static_cast<std::int16_t>(DesignXToScreen(x));
  f.y = static_cast<std::int16_t>(DesignYToScreen(y));
  f.width = static_cast<std::int16_t>(DesignXToScreen(w));
  f.height = static_cast<std::int16_t>(DesignYToScreen(h));
  f.dx = static_cast<std::int16_t>(DesignXToScreen(dx));
  f.dy = static_cast<std::int16_t>(DesignYToScreen(dy));
  f.durationMs = durationMs;
  f.next = next;
  // StartAnimation(animation) later begins at this frame; a later call naming the same animation
  // overwrites the start.
  if (animation != -1) animStart[animation] = static_cast<std::uint16_t>(frame);
}

void CSpritePart::StartAnimation(int animation) {
  // kAnimUndefined is 0xFFFF, so an animation whose start was never set fails the >=
  // kAnimFrameCount test.
  if (animation < 0 || animation >= kAnimationCount || animStart[animation] >= kAnimFrameCount) return;
  animRunning = 1;
  animIndex = static_cast<std::int16_t>(animation);
  animFrame = animFirst = static_cast<std::int16_t>(animStart[animation]);
  animTicks = 0;
  const AnimFrame& f = frames[animFrame];
  // The first frame's time counts from now; e.g. clock 1000 and durationMs 120 give nextFrameMs
  // 1120.
  nextFrameMs = GetClockMs() + f.durationMs;
  // These are saved before SetSourceRect overwrites them, which is what lets StopAnimation restore
  // the rectangle from before the animation.
  savedImageSlot = node.imageSlot;
  savedSrcLeft = node.srcLeft;
  savedSrcTop = node.srcTop;
  savedSrcRight = node.srcRight;
  savedSrcBottom = node.srcBottom;
  SetSourceRect(f.imageSlot, f.x, f.y, static_cast<std::int16_t>(f.x + f.width),
                static_cast<std::int16_t>(f.y + f.height));
  Refresh();
}

void CSpritePart::StopAnimation() {
  // Only a running animation has a saved rectangle to put back; after a hide marker animRunning is
  // already 0, so this changes nothing.
  if (animRunning != 1) return;
  SetSourceRect(savedImageSlot, savedSrcLeft, savedSrcTop, savedSrcRight, savedSrcBottom);
  animRunning = 0;
  Refresh();
}

bool CSpritePart::AdvanceAnimation() {
  // animTicks counts the Update calls since the last frame change.
  animTicks = 0;
  const std::uint16_t next = frames[animFrame].next;
  // A next index outside the table (a marker reached directly included)
  // ends the animation.
  if (next >= kAnimFrameCount) {
    retired = 1;
    return false;
  }
  animFrame = static_cast<std::int16_t>(next);
  const AnimFrame& f = frames[animFrame];
  // The frame just reached is checked for a marker before it is shown, so a frame whose next is
  // kAnimEnd retires the part without ever being drawn.
  if (f.next == kAnimEnd) {
    retired = 1;
    return false;
  }
  if (f.next == kAnimHide) {
    // The animation stops with the part hidden; showing it again shows the
    // rectangle it had.
    animRunning = 0;
    if (visible) {
      visible = 0;
      Refresh();
    }
    return false;
  }
  SetSourceRect(f.imageSlot, f.x, f.y, static_cast<std::int16_t>(f.x + f.width),
                static_cast<std::int16_t>(f.y + f.height));
  // The deadline counts from the current clock rather than from the old deadline, so a late tick
  // does not shorten the next frame.
  nextFrameMs = GetClockMs() + f.durationMs;
  Refresh();
  return true;
}
