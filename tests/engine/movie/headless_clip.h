// The clip the headless movie runs play: flat frames at a low rate, 3 s in
// all, longer than the 1.07 s sound track played with it.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kClipFramesPerSecond = 4;
inline constexpr std::uint32_t kClipFrames = 12;
