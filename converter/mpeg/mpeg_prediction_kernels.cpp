/*
 * Portable versions of the block placement and half-pel prediction kernels. MakePredictionKernels
 * collects them into a table built at compile time. Callers index that table by width, the
 * half-pel flags and put or average.
 */
#include "converter/mpeg/mpeg_prediction_kernels.h"

#include <algorithm>

namespace reelpack {
namespace {

// Saturates to 0..255.
inline std::uint8_t ClampPixel(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

void AddBlock(const std::int16_t* block, std::uint8_t* destination, int stride) {
  // The block is 8 x 8 int16 values in rows; only the destination advances by stride.
  for (int r = 0; r < 8; ++r, destination += stride, block += 8)
    for (int x = 0; x < 8; ++x) destination[x] = ClampPixel(destination[x] + block[x]);
}

void StoreBlock(const std::int16_t* block, std::uint8_t* destination, int stride) {
  for (int r = 0; r < 8; ++r, destination += stride, block += 8)
    for (int x = 0; x < 8; ++x) destination[x] = ClampPixel(block[x]);
}

template <int Width, int Hx, int Hy, int Put>
void Predict(const std::uint8_t* source, std::uint8_t* destination, int sourceStride, int destinationStride, int rows) {
  for (int r = 0; r < rows; ++r, source += sourceStride, destination += destinationStride) {
    // Hy reads one row past the last one and Hx reads one pixel past Width, so the source needs
    // rows + 1 rows of Width + 1 pixels.
    const std::uint8_t* below = source + sourceStride;
    for (int x = 0; x < Width; ++x) {
      int v;
      if constexpr (Hx && Hy) {
        // The four neighbours 10, 11, 12 and 13 give (46 + 2) >> 2 = 12.
        v = (source[x] + source[x + 1] + below[x] + below[x + 1] + 2) >> 2;
      } else if constexpr (Hx) {
        v = (source[x] + source[x + 1] + 1) >> 1;
      } else if constexpr (Hy) {
        v = (source[x] + below[x] + 1) >> 1;
      } else {
        v = source[x];
      }
      // Averaging rounds up: a destination of 10 and a v of 13 give 12.
      destination[x] = static_cast<std::uint8_t>(Put ? v : (destination[x] + v + 1) >> 1);
    }
  }
}

struct Family {
  static constexpr MpegBlockKernel AddBlock = &reelpack::AddBlock;
  static constexpr MpegBlockKernel StoreBlock = &reelpack::StoreBlock;
  template <int Width, int Hx, int Hy, int Put>
  static constexpr MpegPredictionKernel Predict = &reelpack::Predict<Width, Hx, Hy, Put>;
};

constexpr MPEG_PREDICTION_KERNELS kPortable = MakePredictionKernels<Family>();

}  // namespace

const MPEG_PREDICTION_KERNELS& portablePredictionKernels() { return kPortable; }

}  // namespace reelpack
