// The game scene's sub-state the screen tests open a screen from: a step of
// the game's own, which leaving the screen brings back.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kGameSubState = 5;
