/*
 * Quantises a block in place: each coefficient is multiplied by its multiplier, 16384 is added and
 * the sum is shifted right by 15. For example, 3 with multiplier 16384 gives (49152 + 16384) >> 15
 * = 2.
 */
#include "jpeglib/encode/jpeg_block_kernels.h"

void quantizeAccurate(std::int16_t* __restrict block, const std::uint16_t* __restrict multipliers) {
  for (int i = 0; i < 64; ++i) {
    const std::int32_t product = block[i] * static_cast<std::int32_t>(multipliers[i]);
    block[i] = static_cast<std::int16_t>((product + 16384) >> 15);
  }
}

void quantizeFast(std::int16_t* __restrict block, const std::uint16_t* __restrict multipliers) {
  for (int i = 0; i < 64; ++i) {
    // The multiplier is read as a signed 16-bit value here.
    const std::int32_t product = block[i] * static_cast<std::int32_t>(static_cast<std::int16_t>(multipliers[i]));
    block[i] = static_cast<std::int16_t>((product + 16384) >> 15);
  }
}
