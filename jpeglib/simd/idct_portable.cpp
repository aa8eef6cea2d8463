// Portable form of the SIMD classes' accurate inverse DCT (simd/idct_lanes.h).
#include "jpeglib/simd/idct_lanes.h"
#include "jpeglib/simd/simd_kernels.h"
#include "jpeglib/simd/simd_lanes.h"

namespace simd_portable {

namespace {

using namespace simd_lanes;

// Each output pair k and 7 - k comes from one even sum over inputs 0, 2, 4, 6 and one odd sum over
// inputs 1, 3, 5, 7, with weights picked by the row index r.
void inverseRow(std::int16_t row[8], int r) {
  std::int16_t out[8];
  for (int k = 0; k < 4; ++k) {
    const idct_lanes::RowDot dot = idct_lanes::rowDot(idct_lanes::rowWeightsOf(r), k);
    // The rounding goes into the even sum only, so k and 7 - k each get it once.
    std::int64_t even = idct_lanes::kRowRounding, odd = 0;
    for (int j = 0; j < 4; ++j) {
      even += dot.even[j] * row[2 * j];
      odd += dot.odd[j] * row[2 * j + 1];
    }
    // wrap32 gives the 32-bit wrapping sum, the shift scales it down, and saturate narrows it to
    // 16 bits.
    out[k] = saturate(wrap32(even + odd) >> idct_lanes::kRowShift);
    out[7 - k] = saturate(wrap32(even - odd) >> idct_lanes::kRowShift);
  }
  // The results sit in out until every k is done, because writing into row early would change
  // inputs that later k still read.
  for (int i = 0; i < 8; ++i) row[i] = out[i];
}

std::int16_t orOne(std::int16_t v) { return static_cast<std::int16_t>(v | 1); }

// v tan, with the tangent's 2^16 multiplier (T3 being tan(3pi/16) - 1).
std::int16_t timesT1(std::int16_t v) { return mulhi(v, fdct_constants::kT1); }
std::int16_t timesT2(std::int16_t v) { return mulhi(v, fdct_constants::kT2); }
// mulhi scales by the constant over 2^16; adding v back, saturating, supplies the one taken out of
// the constant.
std::int16_t timesT3(std::int16_t v) { return adds(mulhi(v, fdct_constants::kT3), v); }
std::int16_t timesCos4(std::int16_t v) { return adds(mulhi(v, idct_lanes::kCos4Minus1), v); }

// Column c of the block, rows already inverted, into samples.
void inverseColumn(std::int16_t* block, int c) {
  std::int16_t y[8];
  // Gather column c, eight entries apart, into y.
  for (int r = 0; r < 8; ++r) y[r] = block[r * 8 + c];
  const std::int16_t sum04 = adds(y[0], y[4]), difference04 = subs(y[0], y[4]);
  const std::int16_t plus26 = adds(y[2], timesT2(y[6])), minus26 = subs(timesT2(y[2]), y[6]);
  const std::int16_t even[4] = {adds(sum04, plus26), adds(difference04, minus26), subs(difference04, minus26),
                                subs(sum04, plus26)};

  const std::int16_t plus17 = adds(y[1], timesT1(y[7])), minus17 = subs(timesT1(y[1]), y[7]);
  const std::int16_t plus35 = adds(y[3], timesT3(y[5])), minus35 = subs(timesT3(y[3]), y[5]);
  const std::int16_t outer = subs(plus17, plus35), inner = adds(minus17, minus35);
  const std::int16_t odd[4] = {adds(plus17, plus35), orOne(timesCos4(adds(outer, inner))),
                               orOne(timesCos4(subs(outer, inner))), subs(minus17, minus35)};

  for (int k = 0; k < 4; ++k) {
    const std::int16_t rounded = adds(even[k], idct_lanes::kColumnRounding[k]);
    // After the shift, adding 128 moves samples from signed to unsigned range, saturating;
    // idctBlockMmx then clamps them to bytes.
    block[k * 8 + c] = adds(static_cast<std::int16_t>(adds(rounded, odd[k]) >> idct_lanes::kColumnShift), 128);
    block[(7 - k) * 8 + c] = adds(static_cast<std::int16_t>(subs(rounded, odd[k]) >> idct_lanes::kColumnShift), 128);
  }
}

}  // namespace

void idctBlockMmx(std::int16_t block[64]) {
  // Rows go first because each column pass reads the rows' results.
  for (int r = 0; r < 8; ++r) inverseRow(block + r * 8, r);
  for (int c = 0; c < 8; ++c) inverseColumn(block, c);
  // Clamping to 0..255 keeps the byte cast in transformBlockLanes exact.
  for (int i = 0; i < 64; ++i) block[i] = std::clamp<std::int16_t>(block[i], 0, 255);
}

void transformBlockLanes(const std::int16_t block[64], const std::int16_t factors[64], std::uint8_t* out,
                         std::ptrdiff_t stride) {
  std::int16_t samples[64];
  // The cast keeps the product's low 16 bits, wrapping as a 16-bit lane multiply does.
  for (int i = 0; i < 64; ++i) samples[i] = static_cast<std::int16_t>(block[i] * factors[i]);
  idctBlockMmx(samples);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) out[y * stride + x] = static_cast<std::uint8_t>(samples[y * 8 + x]);
  }
}

}  // namespace simd_portable
