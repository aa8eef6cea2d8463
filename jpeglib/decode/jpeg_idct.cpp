// Inverse DCTs. Method 0 takes coefficients carrying the fast transform's
// scale (dequantizeFast) and runs the Arai-Agui-Nakajima inverse at full
// size; method 1 takes plain coefficients and runs the integer inverse of
// the method-1 forward transform at full size. Method 1's reduced sizes give
// each 2 x 2, 4 x 4 or 8 x 8 pixel group the mean of the full inverse over
// it, from all the coefficients that do not cancel in that mean; method 0's
// reduced sizes do the same from its scaled coefficients. A flat block keeps
// its level at every size.
#include <algorithm>

#include "jpeglib/base/jpeg_fixed_point.h"
#include "jpeglib/decode/jpeg_decode_kernels.h"

namespace {

inline std::int16_t toSample(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value + 128, 0, 255));
}

// Method 0's reduced sizes give each pixel group the mean of the full
// inverse. Averaging a frequency-u basis over a group multiplies it by a
// cosine that cancels the fast method's per-frequency scale, so over the
// scaled coefficients the mean is a plain 4- or 2-point inverse of every
// coefficient that does not cancel (4 for 4 x 4; 0, 2, 4, 6 for 2 x 2).
// Each pass keeps the scaled coefficients' units, rounded; the last step is
// the 1 x 1 inverse's (v + 8) >> 4, so a flat block keeps its level.

// Four outputs of one row or column; cos(pi/8), sin(pi/8) and cos(pi/4)
// over 65536.
template <typename In>
void fastReducedPass4(const In* in, std::int32_t out[4], int step) {
  const std::int64_t dc = std::int64_t{in[0]} << 16;
  const std::int64_t even = (std::int64_t{in[2 * step]} - in[6 * step]) * 46341;
  const std::int64_t a = std::int64_t{in[step]} - in[7 * step], b = std::int64_t{in[3 * step]} - in[5 * step];
  const std::int64_t odd0 = a * 60547 + b * 25080, odd1 = a * 25080 - b * 60547;
  const std::int64_t round = 1 << 15;
  out[0] = static_cast<std::int32_t>((dc + even + odd0 + round) >> 16);
  out[1] = static_cast<std::int32_t>((dc - even + odd1 + round) >> 16);
  out[2] = static_cast<std::int32_t>((dc - even - odd1 + round) >> 16);
  out[3] = static_cast<std::int32_t>((dc + even - odd0 + round) >> 16);
}

// Two outputs; sqrt 2 cos(pi/8) and sqrt 2 sin(pi/8) over 131072.
template <typename In>
void fastReducedPass2(const In* in, std::int32_t out[2], int step) {
  const std::int64_t dc = std::int64_t{in[0]} << 17;
  const std::int64_t odd =
      (std::int64_t{in[step]} - in[7 * step]) * 85627 - (std::int64_t{in[3 * step]} - in[5 * step]) * 35468;
  out[0] = static_cast<std::int32_t>((dc + odd + 65536) >> 17);
  out[1] = static_cast<std::int32_t>((dc - odd + 65536) >> 17);
}

// Columns first, then rows; `n` is 4 or 2.
void fastReduced(std::int16_t block[64], int n) {
  std::int32_t columns[4][8];  // [output row][column]
  for (int c = 0; c < 8; ++c) {
    std::int32_t out[4];
    if (n == 4) {
      fastReducedPass4(block + c, out, 8);
    } else {
      fastReducedPass2(block + c, out, 8);
    }
    for (int r = 0; r < n; ++r) columns[r][c] = out[r];
  }
  for (int r = 0; r < n; ++r) {
    std::int32_t out[4];
    if (n == 4) {
      fastReducedPass4(columns[r], out, 1);
    } else {
      fastReducedPass2(columns[r], out, 1);
    }
    for (int x = 0; x < n; ++x) block[r * n + x] = toSample((std::int64_t{out[x]} + 8) >> 4);
  }
}

// One 8-point pass of the accurate inverse, the method-1 forward transform
// run backwards: outputs at sqrt 8 times the plain inverse and 2^15 times
// the input scale, before the caller's rounding. Constants over 32768:
// cos and sin of pi/16 and 3 pi/16, sqrt 2 cos and sin of pi/8; sqrt 2
// over 4096, its products rounded back to 2^15.
template <typename In>
void accurateInversePass(const In* in, std::int64_t out[8], int step) {
  const std::int64_t f0 = in[0], f1 = in[step], f2 = in[2 * step], f3 = in[3 * step];
  const std::int64_t f4 = in[4 * step], f5 = in[5 * step], f6 = in[6 * step], f7 = in[7 * step];
  const std::int64_t sum = (f0 + f4) * 32768, difference = (f0 - f4) * 32768;
  const std::int64_t r1 = f2 * 42813 + f6 * 17734, r2 = f2 * 17734 - f6 * 42813;
  const std::int64_t e0 = sum + r1, e3 = sum - r1, e1 = difference + r2, e2 = difference - r2;

  const std::int64_t w = f1 * 32138 + f7 * 6393, b = f1 * 6393 - f7 * 32138;
  const std::int64_t t = f5 * 18205 + f3 * 27246, u = f5 * 27246 - f3 * 18205;
  const std::int64_t o0 = ((w + t) * 5793 + 2048) >> 12, o3 = ((b + u) * 5793 + 2048) >> 12;
  const std::int64_t o1 = (w - t) + (b - u), o2 = (w - t) - (b - u);
  const std::int64_t even[4] = {e0, e1, e2, e3}, odd[4] = {o0, o1, o2, o3};
  for (int k = 0; k < 4; ++k) {
    out[k] = even[k] + odd[k];
    out[7 - k] = even[k] - odd[k];
  }
}

// One 8-point pass of the fast inverse (constants over 32768: sqrt 2,
// 0.765367, 1.082392, 2.613126).
template <typename In, typename Out>
void fastInversePass(const In* in, Out* out, int step) {
  const std::int32_t i0 = in[0], i1 = in[step], i2 = in[2 * step], i3 = in[3 * step];
  const std::int32_t i4 = in[4 * step], i5 = in[5 * step], i6 = in[6 * step], i7 = in[7 * step];
  const std::int32_t tmp10 = i0 + i4, tmp11 = i0 - i4;
  const std::int32_t tmp13 = i2 + i6, tmp12 = jpegMulQ15(i2 - i6, 46341) - tmp13;
  const std::int32_t e0 = tmp10 + tmp13, e3 = tmp10 - tmp13, e1 = tmp11 + tmp12, e2 = tmp11 - tmp12;

  const std::int32_t z13 = i5 + i3, z10 = i5 - i3, z11 = i1 + i7, z12 = i1 - i7;
  const std::int32_t o7 = z11 + z13;
  const std::int32_t o11 = jpegMulQ15(z11 - z13, 46341);
  const std::int32_t z5 = jpegMulQ15(z10 + z12, 25080);
  const std::int32_t o10 = -jpegMulQ15(z10, 35468) - z5;
  const std::int32_t o12 = jpegMulQ15(z12, 85627) - z5;
  const std::int32_t t6 = o12 - o7, t5 = o11 - t6, t4 = o10 + t5;
  out[0] = static_cast<Out>(e0 + o7);
  out[7 * step] = static_cast<Out>(e0 - o7);
  out[1 * step] = static_cast<Out>(e1 + t6);
  out[6 * step] = static_cast<Out>(e1 - t6);
  out[2 * step] = static_cast<Out>(e2 + t5);
  out[5 * step] = static_cast<Out>(e2 - t5);
  out[4 * step] = static_cast<Out>(e3 + t4);
  out[3 * step] = static_cast<Out>(e3 - t4);
}

}  // namespace

void idctFast(std::int16_t block[64]) {
  std::int32_t columns[64];
  for (int c = 0; c < 8; ++c) fastInversePass(block + c, columns + c, 8);
  std::int32_t row[8];
  for (int r = 0; r < 8; ++r) {
    fastInversePass(columns + r * 8, row, 1);
    for (int x = 0; x < 8; ++x) block[r * 8 + x] = toSample((row[x] + 8) >> 4);
  }
}

void idctFast4x4(std::int16_t block[64]) { fastReduced(block, 4); }
void idctFast2x2(std::int16_t block[64]) { fastReduced(block, 2); }
void idctFast1x1(std::int16_t block[64]) { block[0] = toSample((block[0] + 8) >> 4); }

// Rows keep three fraction bits; the columns' sqrt 8 and the rows' make
// the plain inverse's scale.
void idctAccurate(std::int16_t block[64]) {
  std::int32_t rows[64];
  std::int64_t pass[8];
  for (int r = 0; r < 8; ++r) {
    accurateInversePass(block + r * 8, pass, 1);
    for (int x = 0; x < 8; ++x) rows[r * 8 + x] = static_cast<std::int32_t>((pass[x] + 2048) >> 12);
  }
  for (int c = 0; c < 8; ++c) {
    accurateInversePass(rows + c, pass, 8);
    for (int y = 0; y < 8; ++y) block[y * 8 + c] = toSample((pass[y] + 1048576) >> 21);
  }
}
namespace {

std::int32_t descale(std::int64_t value, int bits) {
  return static_cast<std::int32_t>((value + (std::int64_t{1} << (bits - 1))) >> bits);
}

// Four outputs from the coefficients at 0, 1, 2, 3, 5, 6, 7 (4 cancels),
// constants over 8192, into out[0..3] descaled by `bits`.
void reducedPass4(const std::int32_t in[8], std::int32_t out[4], int bits) {
  const std::int64_t even0 = std::int64_t{in[0]} << 14;
  const std::int64_t even2 = std::int64_t{in[2]} * 15137 - std::int64_t{in[6]} * 6270;
  const std::int64_t sum = even0 + even2, difference = even0 - even2;
  const std::int64_t odd1 = -std::int64_t{in[7]} * 1730 + std::int64_t{in[5]} * 11893 - std::int64_t{in[3]} * 17799 +
                            std::int64_t{in[1]} * 8697;
  const std::int64_t odd0 = -std::int64_t{in[7]} * 4176 - std::int64_t{in[5]} * 4926 + std::int64_t{in[3]} * 7373 +
                            std::int64_t{in[1]} * 20995;
  out[0] = descale(sum + odd0, bits);
  out[3] = descale(sum - odd0, bits);
  out[1] = descale(difference + odd1, bits);
  out[2] = descale(difference - odd1, bits);
}

// Two outputs from the coefficients at 0, 1, 3, 5, 7 (the even ones cancel).
void reducedPass2(const std::int32_t in[8], std::int32_t out[2], int bits) {
  const std::int64_t even = std::int64_t{in[0]} << 15;
  const std::int64_t odd = -std::int64_t{in[7]} * 5906 + std::int64_t{in[5]} * 6967 - std::int64_t{in[3]} * 10426 +
                           std::int64_t{in[1]} * 29692;
  out[0] = descale(even + odd, bits);
  out[1] = descale(even - odd, bits);
}

bool onlyFirstUsed(const std::int32_t in[8], int n) {
  for (int i = 1; i < 8; ++i) {
    if (in[i] != 0 && (n == 4 ? i != 4 : (i & 1) != 0)) return false;
  }
  return true;
}

// Columns first (two more bits kept), then rows; `n` is 4 or 2.
void reducedAccurate(std::int16_t block[64], int n) {
  const int columnBits = n == 4 ? 12 : 13;
  const int rowBits = n == 4 ? 19 : 20;
  std::int32_t work[4][8] = {};
  for (int c = 0; c < 8; ++c) {
    std::int32_t column[8];
    for (int r = 0; r < 8; ++r) column[r] = block[r * 8 + c];
    std::int32_t out[4];
    if (onlyFirstUsed(column, n)) {
      std::fill_n(out, n, column[0] * 4);
    } else if (n == 4) {
      reducedPass4(column, out, columnBits);
    } else {
      reducedPass2(column, out, columnBits);
    }
    for (int r = 0; r < n; ++r) work[r][c] = out[r];
  }
  for (int r = 0; r < n; ++r) {
    std::int32_t out[4];
    if (onlyFirstUsed(work[r], n)) {
      std::fill_n(out, n, (work[r][0] + 16) >> 5);
    } else if (n == 4) {
      reducedPass4(work[r], out, rowBits);
    } else {
      reducedPass2(work[r], out, rowBits);
    }
    for (int x = 0; x < n; ++x) block[r * n + x] = toSample(out[x]);
  }
}

}  // namespace

void idctAccurate4x4(std::int16_t block[64]) { reducedAccurate(block, 4); }
void idctAccurate2x2(std::int16_t block[64]) { reducedAccurate(block, 2); }
void idctAccurate1x1(std::int16_t block[64]) { block[0] = toSample((block[0] + 4) >> 3); }
