// How the game screens read the engine's input-state words (INPUT_*): an
// input is present when its word is 1; the skip key (INPUT_LEFT) is held while
// its word is non-zero. A handler that consumes an input clears its word.
#pragma once

#include <cstdint>

#include "engine/runtime/input_state.h"

// Clears the three advance inputs (tap, C key, right key) once consumed.
inline void ClearAdvanceInputs(std::uint32_t* words) {
  words[INPUT_TAP] = 0;
  words[INPUT_C] = 0;
  words[INPUT_RIGHT] = 0;
}
