// Portable form of the SIMD classes' kind-0 inverse DCT: the scaled AAN
// butterflies in wrapping 16-bit lanes with truncating high-half products.
#include <cstdint>

#include "jpeglib/simd/simd_kernels.h"

namespace simd_portable {

namespace {

std::int16_t lane(int value) { return static_cast<std::int16_t>(value); }
// The high 16 bits of the signed 32-bit product.
std::int16_t mulHigh(std::int16_t a, int b) { return lane((a * b) >> 16); }
std::int16_t shiftLeft(std::int16_t a, int bits) { return lane(static_cast<std::uint16_t>(a) << bits); }

// The butterflies over x[0], x[step], ..., x[7 * step] in place.
void aanInverse(std::int16_t* x, int step) {
  const std::int16_t x0 = x[0], x1 = x[step], x2 = x[2 * step], x3 = x[3 * step];
  const std::int16_t x4 = x[4 * step], x5 = x[5 * step], x6 = x[6 * step], x7 = x[7 * step];
  const std::int16_t e10 = lane(x0 + x4), e11 = lane(x0 - x4), e13 = lane(x2 + x6);
  const std::int16_t e12 = lane(mulHigh(shiftLeft(lane(x2 - x6), 2), kIdctAanSqrt2) - e13);
  const std::int16_t t0 = lane(e10 + e13), t3 = lane(e10 - e13), t1 = lane(e11 + e12), t2 = lane(e11 - e12);

  const std::int16_t z13 = lane(x5 + x3), z10 = lane(x5 - x3), z11 = lane(x1 + x7), z12 = lane(x1 - x7);
  const std::int16_t t7 = lane(z11 + z13);
  const std::int16_t o11 = mulHigh(shiftLeft(lane(z11 - z13), 2), kIdctAanSqrt2);
  const std::int16_t z5 = mulHigh(shiftLeft(lane(z10 + z12), 2), kIdctAanZ5);
  const std::int16_t o10 = lane(mulHigh(shiftLeft(z12, 2), kIdctAanEven) - z5);
  const std::int16_t o12 = lane(mulHigh(shiftLeft(z10, 3), kIdctAanOdd) + z5);
  const std::int16_t t6 = lane(o12 - t7), t5 = lane(o11 - t6), t4 = lane(o10 + t5);

  const std::int16_t upper[3] = {t0, t1, t2}, lower[3] = {t7, t6, t5};
  for (int k = 0; k < 3; ++k) {
    x[k * step] = lane(upper[k] + lower[k]);
    x[(7 - k) * step] = lane(upper[k] - lower[k]);
  }
  x[4 * step] = lane(t3 + t4);
  x[3 * step] = lane(t3 - t4);
}

}  // namespace

void idctAanBlockMmx(std::int16_t block[64]) {
  for (int c = 0; c < 8; ++c) aanInverse(block + c, 8);
  for (int r = 0; r < 8; ++r) aanInverse(block + r * 8, 1);
  for (int i = 0; i < 64; ++i) {
    const int sample = (block[i] >> 4) + 128;
    block[i] = static_cast<std::int16_t>(sample < 0 ? 0 : sample > 255 ? 255 : sample);
  }
}

}  // namespace simd_portable
