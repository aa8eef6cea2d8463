// How the game screens read the engine's input-state words (INPUT_*): an
// input is present when its word is 1; the skip key (INPUT_LEFT) is held while
// its word is non-zero. A handler that consumes an input clears its word;
// the three advance inputs together with ClearAdvanceInputs, which the
// engine's shell shares and so finds in the engine's input state.
#pragma once

#include "engine/runtime/input_state.h"
