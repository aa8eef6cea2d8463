#include "converter/audio/layer2_requantize_lanes.h"

#include <bit>

#include "converter/audio/layer2_tables.h"

namespace reelpack {

void FillRequantizeLanes(const FrameAllocation& alloc, int ch, RequantizeLanes* lanes) {
  for (int band = 0; band < 32; ++band) {
    const int quantClass = alloc.quantClass[ch][band];
    const layer2::QuantClass& q = layer2::kQuantClasses[quantClass];
    // All ones for a subband with bits, else 0: a mask, not a branch the
    // allocation would make unpredictable. A subband without bits may hold
    // any scale factor index, so the index is kept inside the table.
    const std::int32_t coded = -static_cast<std::int32_t>(quantClass != 0);
    lanes->h[band] = q.h & coded;
    lanes->shift[band] = (15 - std::countr_zero(static_cast<std::uint32_t>(q.h))) & coded;
    lanes->d[band] = q.d & coded;
    lanes->cAbove[band] = (q.c - 32768) & coded;
    for (int part = 0; part < 3; ++part) {
      lanes->scale[part][band] = layer2::kScaleFactors[alloc.scaleIndex[ch][band][part] & 63] & coded;
    }
  }
}

}  // namespace reelpack
