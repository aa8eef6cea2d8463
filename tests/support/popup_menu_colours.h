// The pop-up menu's colours in RGB565 as display memory holds them: the
// panel, and the band that marks the highlighted item.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t kMenuPanelColour = 0xD699;
inline constexpr std::uint16_t kMenuBandColour = 0x0010;
