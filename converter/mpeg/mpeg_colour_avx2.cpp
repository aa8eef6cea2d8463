// The BGR24 conversion in AVX2 registers, byte for byte the portable form:
// the SSE2 form's 16-bit and 32-bit arithmetic on 16 pixels at a time, and
// byte shuffles to lay the channels out.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/kernel_target.h"
#include "converter/mpeg/mpeg_video_kernels.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace reelpack {

#if defined(__SSE2__)
namespace {

constexpr int To13(int c) { return (c + 4) >> 3; }

// A channel of 16 pixels: (luma term + (c1 x u + c2 x v)) >> 13, as 16-bit
// lanes saturated like the portable form.
AVX2_INLINE __m256i Channel(__m256i lumaLow, __m256i lumaHigh, __m256i uvLow, __m256i uvHigh, __m256i coefficients) {
  const __m256i low = _mm256_srai_epi32(_mm256_add_epi32(lumaLow, _mm256_madd_epi16(uvLow, coefficients)), 13);
  const __m256i high = _mm256_srai_epi32(_mm256_add_epi32(lumaHigh, _mm256_madd_epi16(uvHigh, coefficients)), 13);
  return _mm256_packs_epi32(low, high);
}

// Each 32-bit lane holds the Cb and the Cr coefficient of a channel.
AVX2_INLINE __m256i Pair(int forCb, int forCr) {
  return _mm256_set1_epi32(
      static_cast<int>((static_cast<std::uint32_t>(forCb) & 0xFFFF) | (static_cast<std::uint32_t>(forCr) << 16)));
}

// Byte i of the 48 output bytes of 16 pixels is channel i % 3 of pixel
// i / 3: for each 16-byte part and channel, where its bytes come from (-128
// leaves the byte to another channel).
struct Interleave {
  std::int8_t from[3][3][16];
};
constexpr Interleave MakeInterleave() {
  Interleave table{};
  for (int part = 0; part < 3; ++part) {
    for (int channel = 0; channel < 3; ++channel) {
      for (int p = 0; p < 16; ++p) {
        const int i = 16 * part + p;
        table.from[part][channel][p] = static_cast<std::int8_t>(i % 3 == channel ? i / 3 : -128);
      }
    }
  }
  return table;
}
constexpr Interleave kInterleave = MakeInterleave();

AVX2_INLINE __m128i Part(__m128i b, __m128i g, __m128i r, int part) {
  const auto mask = [&](int channel) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kInterleave.from[part][channel]));
  };
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, mask(0)), _mm_shuffle_epi8(g, mask(1))),
                      _mm_shuffle_epi8(r, mask(2)));
}

}  // namespace

AVX2_FUNCTION void convertToRgb24Avx2(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
                                      std::uint8_t* buffer, const MPEG_COLOUR_PARAMS& params) {
  const int scale = To13(params.lumaScale);
  const __m256i blue = Pair(To13(params.cbu), 0);
  const __m256i green = Pair(To13(params.cgu), To13(params.cgv));
  const __m256i red = Pair(0, To13(params.crv));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lumaOffset = _mm256_set1_epi16(static_cast<std::int16_t>(params.lumaOffset));
  const __m256i chromaOffset = _mm256_set1_epi16(128);
  const __m256i lumaScale = Pair(scale, 0);
  const __m256i rounding = _mm256_set1_epi32(4096);
  for (int r = 0; r < params.height; ++r) {
    const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(r) * params.lumaStride;
    const std::uint8_t* y = luma + rowStart;
    const std::uint8_t* u = cb + rowStart + params.chromaOffset;
    const std::uint8_t* v = cr + rowStart + params.chromaOffset;
    std::uint8_t* out = buffer + static_cast<std::ptrdiff_t>(r) * params.outStride;
    for (int x = 0; x < params.width; x += 16) {
      // 16 luma and 8 chroma samples, each for a pixel pair, all inside the
      // coded row (a multiple of 16 wide).
      const __m256i yy =
          _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x))), lumaOffset);
      const __m128i u8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2));
      const __m128i v8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2));
      const __m256i uu = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(u8, u8)), chromaOffset);
      const __m256i vv = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(v8, v8)), chromaOffset);
      const __m256i lumaLow = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(yy, zero), lumaScale), rounding);
      const __m256i lumaHigh =
          _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(yy, zero), lumaScale), rounding);
      const __m256i uvLow = _mm256_unpacklo_epi16(uu, vv), uvHigh = _mm256_unpackhi_epi16(uu, vv);
      const __m256i b = Channel(lumaLow, lumaHigh, uvLow, uvHigh, blue);
      const __m256i g = Channel(lumaLow, lumaHigh, uvLow, uvHigh, green);
      const __m256i rr = Channel(lumaLow, lumaHigh, uvLow, uvHigh, red);
      // Packing works within halves: put each channel's 16 bytes together.
      const __m256i blueGreen = _mm256_permute4x64_epi64(_mm256_packus_epi16(b, g), 0xD8);
      const __m128i blueBytes = _mm256_castsi256_si128(blueGreen);
      const __m128i greenBytes = _mm256_extracti128_si256(blueGreen, 1);
      const __m128i redBytes = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(rr, rr), 0xD8));
      const __m128i part0 = Part(blueBytes, greenBytes, redBytes, 0);
      const __m128i part1 = Part(blueBytes, greenBytes, redBytes, 1);
      const __m128i part2 = Part(blueBytes, greenBytes, redBytes, 2);
      if (x + 16 <= params.width) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), part0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), part1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), part2);
        out += 48;
        continue;
      }
      std::uint8_t packed[48];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(packed), part0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(packed + 16), part1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(packed + 32), part2);
      std::memcpy(out, packed, 3 * static_cast<std::size_t>(params.width - x));
    }
  }
}
#endif

}  // namespace reelpack
