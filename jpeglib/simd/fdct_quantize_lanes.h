// The SIMD classes' forward DCTs and quantisers, written once over a register
// type V that holds a row of eight 16-bit lanes per 128-bit half: the SSE2
// forms run one block a register, the AVX2 forms the same row of two blocks,
// one in each half. Every step works lane by lane or within a half, so both
// widths give each block the same bits.
//
// V provides `Reg`, the lane operations named after their instructions
// (FDCT_QUANTIZE_LANE_OPERATIONS), and `loadRows`/`storeRows` (row r of its
// blocks) and `repeated` (eight lanes in every half). A form built with wider
// instructions defines FDCT_LANES_INLINE as its target's inline form
// (common/kernel_target.h) before including this header, so its instances
// are compiled for it. Every loop is unrolled, so the arrays of registers
// stay in registers.
#pragma once

#include <cstdint>

#include "jpeglib/simd/fdct_constants.h"

#ifndef FDCT_LANES_INLINE
#define FDCT_LANES_INLINE [[gnu::always_inline]] inline
#endif

// The lane operations of a register type `Reg` whose intrinsics begin with
// `prefix` (_mm, _mm256) and whose whole-register ones end with `suffix`.
#define FDCT_QUANTIZE_LANE_OPERATIONS(prefix, suffix)                                                              \
  FDCT_LANES_INLINE static Reg load(const void* p) { return prefix##_loadu_##suffix(static_cast<const Reg*>(p)); } \
  FDCT_LANES_INLINE static void store(void* p, Reg v) { prefix##_storeu_##suffix(static_cast<Reg*>(p), v); }       \
  FDCT_LANES_INLINE static Reg splat(std::int16_t value) { return prefix##_set1_epi16(value); }                    \
  FDCT_LANES_INLINE static Reg splat32(std::int32_t value) { return prefix##_set1_epi32(value); }                  \
  FDCT_LANES_INLINE static Reg add(Reg a, Reg b) { return prefix##_add_epi16(a, b); }                              \
  FDCT_LANES_INLINE static Reg sub(Reg a, Reg b) { return prefix##_sub_epi16(a, b); }                              \
  FDCT_LANES_INLINE static Reg adds(Reg a, Reg b) { return prefix##_adds_epi16(a, b); }                            \
  FDCT_LANES_INLINE static Reg subs(Reg a, Reg b) { return prefix##_subs_epi16(a, b); }                            \
  FDCT_LANES_INLINE static Reg addsU(Reg a, Reg b) { return prefix##_adds_epu16(a, b); }                           \
  FDCT_LANES_INLINE static Reg subsU(Reg a, Reg b) { return prefix##_subs_epu16(a, b); }                           \
  FDCT_LANES_INLINE static Reg mulhi(Reg a, Reg b) { return prefix##_mulhi_epi16(a, b); }                          \
  FDCT_LANES_INLINE static Reg shl(Reg a, int bits) { return prefix##_slli_epi16(a, bits); }                       \
  FDCT_LANES_INLINE static Reg sra(Reg a, int bits) { return prefix##_srai_epi16(a, bits); }                       \
  FDCT_LANES_INLINE static Reg srl(Reg a, int bits) { return prefix##_srli_epi16(a, bits); }                       \
  FDCT_LANES_INLINE static Reg bitOr(Reg a, Reg b) { return prefix##_or_##suffix(a, b); }                          \
  FDCT_LANES_INLINE static Reg madd(Reg a, Reg b) { return prefix##_madd_epi16(a, b); }                            \
  FDCT_LANES_INLINE static Reg add32(Reg a, Reg b) { return prefix##_add_epi32(a, b); }                            \
  FDCT_LANES_INLINE static Reg sra32(Reg a, int bits) { return prefix##_srai_epi32(a, bits); }                     \
  FDCT_LANES_INLINE static Reg packs32(Reg a, Reg b) { return prefix##_packs_epi32(a, b); }                        \
  FDCT_LANES_INLINE static Reg unpackLo16(Reg a, Reg b) { return prefix##_unpacklo_epi16(a, b); }                  \
  FDCT_LANES_INLINE static Reg unpackHi16(Reg a, Reg b) { return prefix##_unpackhi_epi16(a, b); }                  \
  FDCT_LANES_INLINE static Reg unpackLo32(Reg a, Reg b) { return prefix##_unpacklo_epi32(a, b); }                  \
  FDCT_LANES_INLINE static Reg unpackHi32(Reg a, Reg b) { return prefix##_unpackhi_epi32(a, b); }                  \
  FDCT_LANES_INLINE static Reg unpackLo64(Reg a, Reg b) { return prefix##_unpacklo_epi64(a, b); }                  \
  FDCT_LANES_INLINE static Reg unpackHi64(Reg a, Reg b) { return prefix##_unpackhi_epi64(a, b); }

namespace fdct_quantize_lanes {

template <typename V>
using Reg = typename V::Reg;

template <typename V>
FDCT_LANES_INLINE Reg<V> orOne(Reg<V> v) {
  return V::bitOr(v, V::splat(1));
}

// Transposes the 8 x 8 block of each half, held as eight rows.
template <typename V>
FDCT_LANES_INLINE void transpose(Reg<V> r[8]) {
  Reg<V> a[8], b[8];
#pragma GCC unroll 8
  for (int i = 0; i < 4; ++i) {
    a[2 * i] = V::unpackLo16(r[2 * i], r[2 * i + 1]);
    a[2 * i + 1] = V::unpackHi16(r[2 * i], r[2 * i + 1]);
  }
#pragma GCC unroll 8
  for (int i = 0; i < 2; ++i) {
    b[4 * i] = V::unpackLo32(a[4 * i], a[4 * i + 2]);
    b[4 * i + 1] = V::unpackHi32(a[4 * i], a[4 * i + 2]);
    b[4 * i + 2] = V::unpackLo32(a[4 * i + 1], a[4 * i + 3]);
    b[4 * i + 3] = V::unpackHi32(a[4 * i + 1], a[4 * i + 3]);
  }
#pragma GCC unroll 8
  for (int i = 0; i < 4; ++i) {
    r[2 * i] = V::unpackLo64(b[i], b[i + 4]);
    r[2 * i + 1] = V::unpackHi64(b[i], b[i + 4]);
  }
}

// The column pass's scaled sum and difference of two rows (functions, not
// lambdas: a lambda would not carry the includer's target).
template <typename V, bool SubtractFirst>
FDCT_LANES_INLINE Reg<V> scaledSum(Reg<V> a, Reg<V> b) {
  return SubtractFirst ? V::shl(V::adds(a, b), 3) : V::adds(V::shl(a, 3), V::shl(b, 3));
}

template <typename V, bool SubtractFirst>
FDCT_LANES_INLINE Reg<V> scaledDifference(Reg<V> a, Reg<V> b, int bits) {
  return SubtractFirst ? V::shl(V::subs(a, b), bits) : V::subs(V::shl(a, bits), V::shl(b, bits));
}

// Kind 1, column pass over rows x[0..7]; SubtractFirst: the class-6 member,
// which shifts the differences and sums after forming them.
template <typename V, bool SubtractFirst>
FDCT_LANES_INLINE void tangentColumns(Reg<V> x[8]) {
  using namespace fdct_constants;
  const Reg<V> t0 = scaledSum<V, SubtractFirst>(x[0], x[7]), t1 = scaledSum<V, SubtractFirst>(x[1], x[6]);
  const Reg<V> t2 = scaledSum<V, SubtractFirst>(x[2], x[5]), t3 = scaledSum<V, SubtractFirst>(x[3], x[4]);
  const Reg<V> t7 = scaledDifference<V, SubtractFirst>(x[0], x[7], 3);
  const Reg<V> t4 = scaledDifference<V, SubtractFirst>(x[3], x[4], 3);
  const Reg<V> t6 = scaledDifference<V, SubtractFirst>(x[1], x[6], 4);
  const Reg<V> t5 = scaledDifference<V, SubtractFirst>(x[2], x[5], 4);

  const Reg<V> e03p = V::adds(t0, t3), e12p = V::adds(t1, t2);
  const Reg<V> e03m = V::subs(t0, t3), e12m = V::subs(t1, t2);
  x[0] = V::adds(e03p, e12p);
  x[4] = V::subs(e03p, e12p);
  x[2] = orOne<V>(V::adds(V::mulhi(V::splat(kT2), e12m), e03m));
  x[6] = orOne<V>(V::subs(V::mulhi(V::splat(kT2), e03m), e12m));

  const Reg<V> a = orOne<V>(V::mulhi(V::splat(kC4), V::adds(t6, t5)));
  const Reg<V> b = V::mulhi(V::splat(kC4), V::subs(t6, t5));
  const Reg<V> p = V::adds(t4, b), q = V::adds(t7, a);
  const Reg<V> m = V::subs(t4, b), n = V::subs(t7, a);
  x[1] = orOne<V>(V::adds(V::mulhi(V::splat(kT1), p), q));
  x[7] = V::subs(V::mulhi(V::splat(kT1), q), p);
  x[3] = V::subs(n, V::adds(V::mulhi(V::splat(kT3), m), m));
  x[5] = V::adds(V::adds(V::mulhi(V::splat(kT3), n), n), m);
}

// Row-pass weights laid out for pmaddwd on interleaved (v0, v1) and (v2, v3)
// pairs of eight rows: [output][pair][rows 0-3 / rows 4-7][8 lanes].
struct RowWeightTable {
  alignas(16) std::int16_t lanes[8][2][2][8];
};

constexpr RowWeightTable makeRowWeightTable() {
  using namespace fdct_constants;
  RowWeightTable table{};
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
#pragma GCC unroll 8
    for (int row = 0; row < 8; ++row) {
      std::int16_t w[4] = {};
      rowDotWeights(kRowWeights[kRowWeightSet[row]], k, w);
#pragma GCC unroll 8
      for (int pair = 0; pair < 2; ++pair) {
        table.lanes[k][pair][row / 4][(row % 4) * 2] = w[pair * 2];
        table.lanes[k][pair][row / 4][(row % 4) * 2 + 1] = w[pair * 2 + 1];
      }
    }
  }
  return table;
}

inline constexpr RowWeightTable kRowTable = makeRowWeightTable();

// Kind 1, row pass. x[j] holds value j of all eight rows (the block
// transposed); leaves output k of all eight rows in x[k].
template <typename V>
FDCT_LANES_INLINE void weightedRows(Reg<V> x[8]) {
  using namespace fdct_constants;
  Reg<V> pairs[2][2][2];  // [sums / differences][pair][rows 0-3 / 4-7]
#pragma GCC unroll 8
  for (int odd = 0; odd < 2; ++odd) {
    Reg<V> v[4];
#pragma GCC unroll 8
    for (int j = 0; j < 4; ++j) v[j] = odd ? V::subs(x[j], x[7 - j]) : V::adds(x[j], x[7 - j]);
    pairs[odd][0][0] = V::unpackLo16(v[0], v[1]);
    pairs[odd][0][1] = V::unpackHi16(v[0], v[1]);
    pairs[odd][1][0] = V::unpackLo16(v[2], v[3]);
    pairs[odd][1][1] = V::unpackHi16(v[2], v[3]);
  }
  const Reg<V> rounding = V::splat32(kRowRounding);
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    Reg<V> half[2];
#pragma GCC unroll 8
    for (int h = 0; h < 2; ++h) {
      const Reg<V> first = V::madd(pairs[k & 1][0][h], V::repeated(kRowTable.lanes[k][0][h]));
      const Reg<V> second = V::madd(pairs[k & 1][1][h], V::repeated(kRowTable.lanes[k][1][h]));
      half[h] = V::sra32(V::add32(V::add32(first, second), rounding), kRowShift);
    }
    x[k] = V::packs32(half[0], half[1]);
  }
}

template <typename V, bool SubtractFirst>
FDCT_LANES_INLINE void tangentDct(std::int16_t* blocks) {
  Reg<V> x[8];
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) x[r] = V::loadRows(blocks, r);
  tangentColumns<V, SubtractFirst>(x);
  transpose<V>(x);
  weightedRows<V>(x);
  transpose<V>(x);
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) V::storeRows(blocks, r, x[r]);
}

// Kind 0: the AAN butterflies along x[0..7], wrapping.
template <typename V>
FDCT_LANES_INLINE void aanButterflies(Reg<V> x[8]) {
  using namespace fdct_constants;
  const Reg<V> tmp0 = V::add(x[0], x[7]), tmp7 = V::sub(x[0], x[7]);
  const Reg<V> tmp1 = V::add(x[1], x[6]), tmp6 = V::sub(x[1], x[6]);
  const Reg<V> tmp2 = V::add(x[2], x[5]), tmp5 = V::sub(x[2], x[5]);
  const Reg<V> tmp3 = V::add(x[3], x[4]), tmp4 = V::sub(x[3], x[4]);

  const Reg<V> e10 = V::add(tmp0, tmp3), e13 = V::sub(tmp0, tmp3);
  const Reg<V> e11 = V::add(tmp1, tmp2), e12 = V::sub(tmp1, tmp2);
  x[0] = V::add(e10, e11);
  x[4] = V::sub(e10, e11);
  const Reg<V> z1 = V::mulhi(V::shl(V::add(e12, e13), 1), V::splat(kAan0707));
  x[2] = V::add(e13, z1);
  x[6] = V::sub(e13, z1);

  const Reg<V> o10 = V::add(tmp4, tmp5), o11 = V::add(tmp5, tmp6), o12 = V::add(tmp6, tmp7);
  const Reg<V> z5 = V::mulhi(V::sub(o10, o12), V::splat(kAan0382));
  const Reg<V> z2 = V::add(V::mulhi(V::shl(o10, 1), V::splat(kAan0541)), z5);
  const Reg<V> z4 = V::add(V::mulhi(V::shl(o12, 2), V::splat(kAan1306)), z5);
  const Reg<V> z3 = V::mulhi(V::shl(o11, 1), V::splat(kAan0707));
  const Reg<V> z11 = V::add(tmp7, z3), z13 = V::sub(tmp7, z3);
  x[5] = V::add(z13, z2);
  x[3] = V::sub(z13, z2);
  x[1] = V::add(z11, z4);
  x[7] = V::sub(z11, z4);
}

template <typename V>
FDCT_LANES_INLINE void aanDct(std::int16_t* blocks) {
  Reg<V> x[8];
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) x[r] = V::loadRows(blocks, r);
  transpose<V>(x);
  aanButterflies<V>(x);  // along the rows
  transpose<V>(x);
  aanButterflies<V>(x);  // along the columns
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) V::storeRows(blocks, r, x[r]);
}

// Kind 1: ((mulhi(c << 3, r >> 1)) + 1) >> 1, V::kLanes coefficients a step.
template <typename V>
FDCT_LANES_INLINE void quantizeTangent(std::int16_t* block, const std::uint16_t* reciprocals) {
  const Reg<V> one = V::splat(1);
#pragma GCC unroll 8
  for (int i = 0; i < 64; i += V::kLanes) {
    const Reg<V> half = V::srl(V::load(reciprocals + i), 1);
    const Reg<V> product = V::mulhi(V::shl(V::load(block + i), 3), half);
    V::store(block + i, V::sra(V::add(product, one), 1));
  }
}

// Kind 0: clamp to -8192..8191 by unsigned saturation around a bias, then
// ((mulhi(c << 2, r)) + 1) >> 1.
template <typename V>
FDCT_LANES_INLINE void quantizeAan(std::int16_t* block, const std::uint16_t* reciprocals) {
  const Reg<V> bias = V::splat(static_cast<std::int16_t>(0x8000));
  const Reg<V> up = V::splat(24576), down = V::splat(static_cast<std::int16_t>(49152));
  const Reg<V> back = V::splat(-8192), one = V::splat(1);
#pragma GCC unroll 8
  for (int i = 0; i < 64; i += V::kLanes) {
    const Reg<V> biased = V::add(V::load(block + i), bias);
    const Reg<V> clamped = V::add(V::subsU(V::addsU(biased, up), down), back);
    const Reg<V> product = V::mulhi(V::shl(clamped, 2), V::load(reciprocals + i));
    V::store(block + i, V::sra(V::add(product, one), 1));
  }
}

}  // namespace fdct_quantize_lanes
