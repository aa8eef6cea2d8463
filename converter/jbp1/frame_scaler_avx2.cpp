// The box scaler in AVX2 registers, byte for byte the portable form: 32-bit
// column sums first, then whole-number row totals in doubles, divided once.
#include "converter/jbp1/frame_scale_plan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/kernel_target.h"
#include "converter/jbp1/bmp_pixels_avx2.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace reelpack {

#if defined(__SSE2__)
namespace {

// Output bytes per step of the horizontal pass.
constexpr std::size_t kLanes = 8;

// Source sums one permute reaches: two registers' worth.
constexpr std::int32_t kWindow = 16;

// Where each output byte's taps lie in a row of column sums and what they
// weigh (0 past the footprint, at a position kept inside the row), and each
// output byte's column weight; padded to whole steps with weightless bytes.
// Where a step's positions of one tap lie in kWindow sums from some start,
// the start is kept and the positions are made relative to it (gathers
// cost more than permutes); -1 keeps them whole, for a gather.
void PlanColumnTaps(const ScaleAxis& columns, int width, FrameScaleWorkspace& work) {
  const std::size_t bytes = 3 * columns.footprints.size();
  const std::size_t padded = (bytes + kLanes - 1) / kLanes * kLanes;
  work.tapAt.assign(columns.tapsPer * padded, 0);
  work.tapWeights.assign(columns.tapsPer * padded, 0.0);
  work.columnWeights.assign(padded, 1.0);
  for (std::size_t x = 0; x < columns.footprints.size(); ++x) {
    const Footprint& footprint = columns.footprints[x];
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t at = 3 * x + c;
      work.columnWeights[at] = footprint.weightSum;
      for (std::size_t t = 0; t < columns.tapsPer; ++t) {
        const int column = std::min(footprint.first + static_cast<int>(t), width - 1);
        work.tapAt[t * padded + at] = 3 * column + static_cast<int>(c);
        work.tapWeights[t * padded + at] = columns.taps[x * columns.tapsPer + t];
      }
    }
  }
  const std::size_t steps = padded / kLanes;
  work.tapWindows.assign(columns.tapsPer * steps, -1);
  for (std::size_t t = 0; t < columns.tapsPer; ++t) {
    std::int32_t* at = work.tapAt.data() + t * padded;
    std::fill(at + bytes, at + padded, at[bytes - 1]);
    for (std::size_t step = 0; step < steps; ++step) {
      std::int32_t* lanes = at + step * kLanes;
      const auto [low, high] = std::minmax_element(lanes, lanes + kLanes);
      if (*high - *low >= kWindow) continue;
      const std::int32_t start = *low;
      for (std::size_t lane = 0; lane < kLanes; ++lane) lanes[lane] -= start;
      work.tapWindows[t * steps + step] = start;
    }
  }
}

// One output row's column sums: each source byte of the rows under the
// footprint, weighted. Source rows count up from the picture's bottom.
AVX2_FUNCTION void SumColumns(std::span<const std::uint8_t> source, const BmpInfo& info, const Footprint& footprint,
                              const std::uint32_t* weights, std::uint32_t* sums) {
  const std::size_t bytes = 3 * static_cast<std::size_t>(info.width);
  const std::uint8_t* top = BmpRow(source, info.height - 1 - footprint.first, info.rowBytes);
  const std::ptrdiff_t down = -static_cast<std::ptrdiff_t>(info.rowBytes);
  std::size_t b = 0;
  for (; b + 16 <= bytes; b += 16) {
    __m256i low = _mm256_setzero_si256();
    __m256i high = _mm256_setzero_si256();
    for (int t = 0; t < footprint.count; ++t) {
      // A byte in the low half of a 32-bit lane times a weight below 2^15
      // in the low half of the other: one multiply-add gives the product.
      const __m256i weight = _mm256_set1_epi32(static_cast<int>(weights[t]));
      const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + t * down + b));
      low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_cvtepu8_epi32(pixels), weight));
      high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_cvtepu8_epi32(_mm_srli_si128(pixels, 8)), weight));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + b), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + b + 8), high);
  }
  for (; b < bytes; ++b) {
    std::uint32_t sum = 0;
    for (int t = 0; t < footprint.count; ++t) sum += weights[t] * (top + t * down)[b];
    sums[b] = sum;
  }
}

}  // namespace
#endif

AVX2_FUNCTION void ScalePixelsAvx2(std::span<const std::uint8_t> source, const BmpInfo& info, const ScaleAxis& columns,
                                   const ScaleAxis& rows, BmpImage& result, FrameScaleWorkspace& work) {
#if defined(__SSE2__)
  // Rows first, then columns: the same whole-number total as the other order.
  PlanColumnTaps(columns, info.width, work);
  const std::size_t outBytes = 3 * columns.footprints.size();
  const std::size_t padded = work.columnWeights.size();
  const std::size_t steps = padded / kLanes;
  // Room for a window's whole reach past the row.
  work.sums.resize(3 * static_cast<std::size_t>(info.width) + kWindow);
  work.row.resize(padded);
  const std::size_t outRowBytes = BmpRowBytes(static_cast<int>(columns.footprints.size()));
  const auto* sums = reinterpret_cast<const int*>(work.sums.data());
  for (std::size_t y = 0; y < rows.footprints.size(); ++y) {
    const Footprint& footprint = rows.footprints[y];
    SumColumns(source, info, footprint, rows.taps.data() + y * rows.tapsPer, work.sums.data());
    const __m256d rowWeight = _mm256_set1_pd(footprint.weightSum);
    for (std::size_t at = 0; at < padded; at += kLanes) {
      __m256d low = _mm256_setzero_pd();
      __m256d high = _mm256_setzero_pd();
      for (std::size_t t = 0; t < columns.tapsPer; ++t) {
        const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(work.tapAt.data() + t * padded + at));
        const std::int32_t window = work.tapWindows[t * steps + at / kLanes];
        __m256i values;
        if (window >= 0) {
          // Lanes 0-7 of the window from its first register, 8-15 from the
          // second (bit 3 of the position, moved to the top, picks).
          const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + window));
          const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + window + 8));
          values = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(first, index)),
                                                        _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(second, index)),
                                                        _mm256_castsi256_ps(_mm256_slli_epi32(index, 28))));
        } else {
          values = _mm256_i32gather_epi32(sums, index, 4);
        }
        const double* weights = work.tapWeights.data() + t * padded + at;
        // Every product and partial total is a whole number below 2^53: exact.
        low = _mm256_add_pd(
            low, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(values)), _mm256_loadu_pd(weights)));
        high = _mm256_add_pd(
            high, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(values, 1)), _mm256_loadu_pd(weights + 4)));
      }
      // Whole numbers below 2^53 over a divisor below 2^45 with a quotient
      // of at most 255: the rounded quotient truncates to the exact one. No
      // weight at all leaves black.
      const __m256d lowWeight = _mm256_mul_pd(_mm256_loadu_pd(work.columnWeights.data() + at), rowWeight);
      const __m256d highWeight = _mm256_mul_pd(_mm256_loadu_pd(work.columnWeights.data() + at + 4), rowWeight);
      const __m256d lowMean =
          _mm256_and_pd(_mm256_div_pd(low, lowWeight), _mm256_cmp_pd(lowWeight, _mm256_setzero_pd(), _CMP_NEQ_OQ));
      const __m256d highMean =
          _mm256_and_pd(_mm256_div_pd(high, highWeight), _mm256_cmp_pd(highWeight, _mm256_setzero_pd(), _CMP_NEQ_OQ));
      const __m128i words = _mm_packus_epi32(_mm256_cvttpd_epi32(lowMean), _mm256_cvttpd_epi32(highMean));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(work.row.data() + at), _mm_packus_epi16(words, words));
    }
    std::memcpy(BmpRow(result, static_cast<int>(y), outRowBytes), work.row.data(), outBytes);
  }
#else
  (void)source, (void)info, (void)columns, (void)rows, (void)result, (void)work;
#endif
}

AVX2_FUNCTION void HalvePixelsAvx2(std::span<const std::uint8_t> source, const BmpInfo& info, BmpImage& result) {
#if defined(__SSE2__)
  const int outWidth = info.width / 2;
  const std::size_t outRowBytes = BmpRowBytes(outWidth);
  const __m256i zero = _mm256_setzero_si256();
  for (int y = 0; y < info.height / 2; ++y) {
    // Picture rows 2y and 2y + 1; source rows count up from the bottom.
    const std::uint8_t* upper = BmpRow(source, info.height - 1 - 2 * y, info.rowBytes);
    const std::uint8_t* lower = BmpRow(source, info.height - 2 - 2 * y, info.rowBytes);
    std::uint8_t* out = BmpRow(result, y, outRowBytes);
    int x = 0;
    for (; x + 8 <= outWidth; x += 8) {
      // Sixteen source pixels a row: lanes of 16-bit channels, pixels 0, 1
      // and 4, 5 in one register, 2, 3 and 6, 7 in the other; each pair
      // summed over both rows, then with its neighbour.
      __m256i quarters[2];
      for (int half = 0; half < 2; ++half) {
        const std::size_t at = 3 * static_cast<std::size_t>(2 * x + 8 * half);
        const __m256i a = WidenPixels(upper + at);
        const __m256i b = WidenPixels(lower + at);
        const __m256i even = _mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero));
        const __m256i odd = _mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero));
        const __m256i evenSums = _mm256_add_epi16(even, _mm256_srli_si256(even, 8));
        const __m256i oddSums = _mm256_add_epi16(odd, _mm256_srli_si256(odd, 8));
        // Output pixels 0, 1 | 2, 3 of the half, each a truncated mean.
        quarters[half] = _mm256_srli_epi16(_mm256_unpacklo_epi64(evenSums, oddSums), 2);
      }
      const __m256i bytes = _mm256_packus_epi16(quarters[0], quarters[1]);
      StorePixels(out + 3 * x, _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7)));
    }
    for (; x < outWidth; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int at = 6 * x + c;
        out[3 * x + c] = static_cast<std::uint8_t>((upper[at] + upper[at + 3] + lower[at] + lower[at + 3]) >> 2);
      }
    }
  }
#else
  (void)source, (void)info, (void)result;
#endif
}

}  // namespace reelpack
