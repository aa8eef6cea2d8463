#include "converter/audio/layer2_requantize_lanes.h"

#include <bit>

#include "converter/audio/layer2_tables.h"

namespace reelpack {

void FillRequantizeLanes(const FrameAllocation& alloc, int ch, RequantizeLanes* lanes) {
  for (int band = 0; band < 32; ++band) {
    const int quantClass = alloc.quantClass[ch][band];
    const layer2::QuantClass& q = layer2::kQuantClasses[quantClass];
    const bool coded = quantClass != 0;
    lanes->h[band] = coded ? q.h : 0;
    lanes->shift[band] = coded ? 15 - std::countr_zero(static_cast<std::uint32_t>(q.h)) : 0;
    lanes->d[band] = coded ? q.d : 0;
    lanes->cAbove[band] = coded ? q.c - 32768 : 0;
    for (int part = 0; part < 3; ++part) {
      lanes->scale[part][band] = coded ? layer2::kScaleFactors[alloc.scaleIndex[ch][band][part]] : 0;
    }
  }
}

}  // namespace reelpack
