// AVX-512 form of the synthesis filter bank: the SSE2 form's arithmetic on
// sixteen 32-bit lanes. A slot's 32 rows of products fill two registers, a
// window row two more, and the ring's fresh half is windowed from registers,
// not read back through the stores just made.
#include "converter/audio/layer2_synthesis.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include <bit>
#include <initializer_list>

#include "common/kernel_target.h"
#include "converter/audio/layer2_synthesis_pairs.h"

namespace reelpack {

namespace {

// GCC 12 takes the unmasked forms' undefined source lanes for a read of an
// uninitialised value and warns; with every lane selected the zero-masked
// forms are the same instructions.
constexpr __mmask16 kAllLanes = 0xFFFF;

AVX512_INLINE __m512i Load(const std::int32_t* p) { return _mm512_load_si512(p); }
// Each ring value u as the 16-bit pair (u & 0x7FFF, u >> 15).
AVX512_INLINE __m512i Split(__m512i u) { return _mm512_add_epi32(u, _mm512_and_si512(u, _mm512_set1_epi32(-32768))); }

// PlanColumns with sixteen subbands to a register and the lanes' verdicts
// in mask registers.
AVX512_FUNCTION void PlanColumnsAvx512(const SynthesisPairs& t, const std::int32_t* samples, int sblimit,
                                       ColumnPlan* plan) {
  // Subbands at and above sblimit count as zero and are not read.
  const std::uint32_t below = sblimit >= 32 ? ~0u : (1u << sblimit) - 1;
  std::uint32_t nonZeros = 0;
  std::uint32_t outsides = 0;
  std::uint32_t rare = 0;
#pragma GCC unroll 2
  for (int g = 0; g < 2; ++g) {
    const auto lanes = static_cast<__mmask16>(below >> (16 * g));
    const __m512i s = _mm512_maskz_loadu_epi32(lanes, samples + 16 * g);
    const __mmask16 nonZero = _mm512_test_epi32_mask(s, s);
    // Both halves fit 16 bits, and the pmaddwd sum 32 bits (-32768 only
    // meets -32768 below -65535).
    const __mmask16 outside =
        _mm512_cmpgt_epi32_mask(s, _mm512_set1_epi32(65534)) | _mm512_cmplt_epi32_mask(s, _mm512_set1_epi32(-65535));
    const __mmask16 mayBeExact = _mm512_mask_testn_epi32_mask(nonZero, s, Load(t.exactMasks + 16 * g));
    const __m512i first = _mm512_maskz_srai_epi32(kAllLanes, s, 1);
    const __m512i second = _mm512_sub_epi32(s, first);
    _mm512_store_si512(plan->halves + 16 * g,
                       _mm512_mask_blend_epi16(0xAAAAAAAA, first, _mm512_maskz_slli_epi32(kAllLanes, second, 16)));
    nonZeros |= static_cast<std::uint32_t>(nonZero) << (16 * g);
    outsides |= static_cast<std::uint32_t>(outside) << (16 * g);
    rare |= static_cast<std::uint32_t>(outside | mayBeExact);
  }
  plan->paired = nonZeros & ~outsides;
  plan->used = std::popcount(nonZeros);
  plan->rare = rare != 0;
}

// The first half of a slot's ring block, split, for windowing row 0.
struct FreshHalf {
  __m512i low;   // rows 0 to 15
  __m512i high;  // row 16 (zero), then rows 17 to 31
};

// Matrixes one channel's slot into the ring at `ring` (and its copy 1,024
// further on).
AVX512_FUNCTION FreshHalf MatrixSlot(const SynthesisPairs& t, const std::int32_t* samples, int sblimit,
                                     std::int32_t* ring) {
  ColumnPlan plan;
  PlanColumnsAvx512(t, samples, sblimit, &plan);
  // Rows 0 to 15 in low, 33 to 48 in high; negatedBase as in AddRareProducts.
  __m512i low = _mm512_setzero_si512();
  __m512i high = _mm512_setzero_si512();
  __m512i negatedBase = _mm512_set1_epi32(-plan.used);
  if (plan.rare) {
    alignas(64) std::int32_t rows[32] = {};
    alignas(64) std::int32_t exact[16] = {};
    AddRareProducts(samples, sblimit, rows, exact);
    low = Load(rows);
    high = Load(rows + 16);
    negatedBase = _mm512_add_epi32(negatedBase, Load(exact));
  }
  for (std::uint32_t paired = plan.paired; paired != 0; paired &= paired - 1) {
    const int k = std::countr_zero(paired);
    const std::int32_t* pairs = t.matrix[k];
    const __m512i halves = _mm512_set1_epi32(plan.halves[k]);
    low = _mm512_add_epi32(low, _mm512_maskz_srai_epi32(kAllLanes, _mm512_madd_epi16(Load(pairs), halves), 15));
    high = _mm512_add_epi32(high, _mm512_maskz_srai_epi32(kAllLanes, _mm512_madd_epi16(Load(pairs + 16), halves), 15));
  }
  // Lane i of negated: row 32 - i.
  const __m512i negated = Split(_mm512_sub_epi32(negatedBase, low));
  low = Split(low);
  high = Split(high);
  const __m512i reverse = _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  // Row 16 is zero, rows 17 to 31 run backwards.
  const __m512i rows16To31 = _mm512_maskz_permutexvar_epi32(
      0xFFFE, _mm512_setr_epi32(0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1), negated);
  // Row 32, then rows 33 to 47.
  const __m512i rows32To47 = _mm512_permutex2var_epi32(
      negated, _mm512_setr_epi32(0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30), high);
  // Rows 48 to 63 are rows 48 down to 33.
  const __m512i rows48To63 = _mm512_maskz_permutexvar_epi32(kAllLanes, reverse, high);
  for (std::int32_t* copy : {ring, ring + 1024}) {
    _mm512_store_si512(copy, low);
    _mm512_store_si512(copy + 16, rows16To31);
    _mm512_store_si512(copy + 32, rows32To47);
    _mm512_store_si512(copy + 48, rows48To63);
  }
  return {low, rows16To31};
}

// u * d >> 15 for sixteen ring values (split) against sixteen window
// coefficients.
AVX512_INLINE __m512i WindowProducts(__m512i split, const SynthesisPairs& t, int n, bool wide) {
  __m512i low = _mm512_madd_epi16(split, Load(t.windowLow + n));
  __m512i high = _mm512_madd_epi16(split, Load(t.windowHigh + n));
  if (wide) {
    low = _mm512_add_epi32(low, _mm512_madd_epi16(split, Load(t.windowLowSecond + n)));
    high = _mm512_add_epi32(high, _mm512_madd_epi16(split, Load(t.windowHighSecond + n)));
  }
  return _mm512_add_epi32(_mm512_maskz_srai_epi32(kAllLanes, low, 15), high);
}

// Adds window row i, whose 32 split ring values are `first` and `second`,
// to the sums.
template <bool kWide>
AVX512_INLINE void AddWindowRow(const SynthesisPairs& t, __m512i first, __m512i second, int i, __m512i sum[2]) {
  sum[0] = _mm512_add_epi32(sum[0], WindowProducts(first, t, 32 * i, kWide));
  sum[1] = _mm512_add_epi32(sum[1], WindowProducts(second, t, 32 * i + 16, kWide));
}

// Windows one channel's ring, whose newest block starts with `fresh`, into
// 32 sums.
AVX512_FUNCTION void WindowSlot(const SynthesisPairs& t, const FreshHalf& fresh, const std::int32_t* v, int offset,
                                __m512i sum[2]) {
  sum[0] = sum[1] = _mm512_setzero_si512();
  // One branch per row on its width, not one per group.
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) {
    const std::int32_t* row = v + offset + 64 * i + 32 * (i & 1);
    const __m512i first = i == 0 ? fresh.low : Load(row);
    const __m512i second = i == 0 ? fresh.high : Load(row + 16);
    if (t.wideRow[i]) {
      AddWindowRow<true>(t, first, second, i, sum);
    } else {
      AddWindowRow<false>(t, first, second, i, sum);
    }
  }
}

// Sixteen sums per side, clipped to 16 bits and interleaved left first.
AVX512_INLINE __m512i ClippedPairs(__m512i left, __m512i right) {
  const __m512i least = _mm512_set1_epi32(-32768);
  const __m512i most = _mm512_set1_epi32(32767);
  left = _mm512_maskz_min_epi32(kAllLanes, _mm512_maskz_max_epi32(kAllLanes, left, least), most);
  right = _mm512_maskz_min_epi32(kAllLanes, _mm512_maskz_max_epi32(kAllLanes, right, least), most);
  return _mm512_mask_blend_epi16(0xAAAAAAAA, left, _mm512_maskz_slli_epi32(kAllLanes, right, 16));
}

}  // namespace

AVX512_FUNCTION void SynthesizeFrameAvx512(SynthesisState* state, const FrameSamples& frame, int channels, int sblimit,
                                           std::uint8_t* output) {
  const SynthesisPairs& t = SharedSynthesisPairs();
  for (int slot = 0; slot < kSlotsPerFrame; ++slot) {
    state->offset = (state->offset - 64) & 1023;
    __m512i sums[2][2];
    for (int ch = 0; ch < channels; ++ch) {
      const FreshHalf fresh = MatrixSlot(t, frame.s[ch][slot], sblimit, state->v[ch] + state->offset);
      WindowSlot(t, fresh, state->v[ch], state->offset, sums[ch]);
    }
    std::uint8_t* out = output + slot * 32 * 4;
    for (int g = 0; g < 2; ++g) {
      _mm512_storeu_si512(out + 64 * g, ClippedPairs(sums[0][g], sums[channels - 1][g]));
    }
  }
}

}  // namespace reelpack

#endif
