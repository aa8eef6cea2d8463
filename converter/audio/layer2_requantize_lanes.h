// What the vector forms of the requantisation share: a channel's constants
// laid out per subband, so that a register's lanes take a run of subbands.
#pragma once

#include <cstdint>

#include "converter/audio/layer2_requantize.h"

namespace reelpack {

// A channel's constants per subband, the scale factors per part; all 0 for a
// subband without bits, which makes its values 0.
struct RequantizeLanes {
  alignas(64) std::int32_t h[32];
  alignas(64) std::int32_t shift[32];
  alignas(64) std::int32_t d[32];
  alignas(64) std::int32_t cAbove[32];
  alignas(64) std::int32_t scale[3][32];
};
void FillRequantizeLanes(const FrameAllocation& alloc, int ch, RequantizeLanes* lanes);

}  // namespace reelpack
