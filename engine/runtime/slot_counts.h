// How many numbered slots of each kind the engine keeps. Scripts and saves
// address the slots by number, so the counts are part of the game's data.
#pragma once

inline constexpr int kPictureSlotCount = 256;
inline constexpr int kPartSlotCount = 512;
inline constexpr int kSoundChannelCount = 64;
