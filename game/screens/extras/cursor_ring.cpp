/*
 * Moves an extras screen's cursor over a ring of positions once a frame. StepRing turns Up, Down
 * and a stylus tap into a new position, and MoveRingHighlight redraws the single highlight part to
 * match. TakeRingActivation then decides whether tap, C or Right activates the position.
 * StepScreenCursor runs the three in that order on the engine's input words and the screen's two
 * cursor words.
 */
#include "game/screens/extras/cursor_ring.h"

#include "engine/runtime/input_state.h"
#include "engine/shell/game_engine.h"
#include "engine/shell/picture_part_slots.h"
#include "game/screens/extras/extras_words.h"
#include "game/sprites/sprite_making.h"

namespace {

constexpr int kHighlightPart = 9;

}  // namespace

std::uint32_t StepRing(const CGameEngine& engine, std::uint32_t* words, const RingPosition* ring, const bool* available,
                       std::uint32_t count, std::uint32_t cursor, const bool* tappable) {
  // Without a tappable list, a tap can choose exactly the positions the cursor may land on.
  if (tappable == nullptr) tappable = available;
  std::uint32_t next = cursor;
  if (words[INPUT_UP] == 1) {
    words[INPUT_UP] = 0;
    // At most one full turn: a ring with nothing available keeps no cursor.
    for (std::uint32_t tries = 0; tries < count; ++tries) {
      // From no cursor, Up starts at the last position, and from 0 it wraps: with count 22 and
      // cursor 0 it tries 21, then 20 if 21 is unavailable.
      next = (next == kNoCursor || next == 0) ? count - 1 : next - 1;
      if (available[next]) break;
      if (tries + 1 == count) next = kNoCursor;
    }
  }
  if (words[INPUT_DOWN] == 1) {
    words[INPUT_DOWN] = 0;
    for (std::uint32_t tries = 0; tries < count; ++tries) {
      next = (next == kNoCursor || next + 1 >= count) ? 0 : next + 1;
      if (available[next]) break;
      if (tries + 1 == count) next = kNoCursor;
    }
  }
  if (words[INPUT_TAP] == 1) {
    // A tap clears the cursor first, so a tap outside every tappable rectangle leaves none. Where
    // rectangles overlap, the highest index wins. The tap word stays set here for
    // TakeRingActivation.
    next = kNoCursor;
    for (std::uint32_t i = 0; i < count; ++i) {
      const RingPosition& p = ring[i];
      if (tappable[i] && IsStylusInDesignRect(engine, p.x, p.y, p.w, p.h)) next = i;
    }
  }
  return next;
}

void MoveRingHighlight(CGameEngine& engine, const RingPosition* ring, std::uint32_t from, std::uint32_t to) {
  if (from == to) return;
  // Part 9 is the only highlight part, so the old one is freed before the new one is made.
  if (from != kNoCursor) FreePartSlot(engine, kHighlightPart, 1);
  if (to == kNoCursor) return;
  const RingPosition& p = ring[to];
  CreateImageSprite(engine, kHighlightPart, p.pictureSlot, p.sourceX, p.sourceY, p.sourceW, p.sourceH, p.highlightX,
                    p.highlightY, 0, 0, p.priority);
}

bool TakeRingActivation(std::uint32_t* words, std::uint32_t before, std::uint32_t after) {
  const bool advance = words[INPUT_TAP] == 1 || words[INPUT_C] == 1 || words[INPUT_RIGHT] == 1;
  if (!advance) return false;
  ClearAdvanceInputs(words);
  // A tap on nothing leaves no cursor: nothing to activate.
  return before == after && after != kNoCursor;
}

std::uint32_t StepScreenCursor(CGameEngine& engine, std::uint32_t& cursor, std::uint32_t& newCursor,
                               const RingPosition* ring, const bool* available, std::uint32_t count,
                               const bool* tappable) {
  std::uint32_t* input = engine.input.words.data();
  const std::uint32_t before = cursor;
  newCursor = StepRing(engine, input, ring, available, count, cursor, tappable);
  MoveRingHighlight(engine, ring, cursor, newCursor);
  cursor = newCursor;
  // The first tap on a position only moves the cursor there; since before then differs from after,
  // only a second tap, or C or Right, activates it.
  return TakeRingActivation(input, before, cursor) ? cursor : kNoCursor;
}
