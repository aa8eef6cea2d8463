// AVX-512 form of the requantisation: the AVX2 form's arithmetic on sixteen
// subbands at a time.
#include "converter/audio/layer2_requantize.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include "common/kernel_target.h"
#include "converter/audio/layer2_requantize_lanes.h"

namespace reelpack {

namespace {

// GCC 12 takes the unmasked forms' undefined source lanes for a read of an
// uninitialised value and warns; with every lane selected the zero-masked
// forms are the same instructions.
constexpr __mmask16 kAllLanes = 0xFFFF;

AVX512_INLINE __m512i Load(const std::int32_t* p) { return _mm512_load_si512(p); }
AVX512_INLINE __m512i ShiftRight15(__m512i v) { return _mm512_maskz_srai_epi32(kAllLanes, v, 15); }

}  // namespace

AVX512_FUNCTION void RequantizeFrameAvx512(FrameSamples* frame, const FrameAllocation& alloc, int channels,
                                           int sblimit) {
  const int groups = (sblimit + 15) / 16;
  for (int ch = 0; ch < channels; ++ch) {
    RequantizeLanes k;
    FillRequantizeLanes(alloc, ch, &k);
    for (int g = 0; g < groups; ++g) {
      const __m512i h = Load(k.h + 16 * g);
      const __m512i shift = Load(k.shift + 16 * g);
      const __m512i d = Load(k.d + 16 * g);
      const __m512i cAbove = Load(k.cAbove + 16 * g);
      for (int part = 0; part < 3; ++part) {
        const __m512i scale = Load(k.scale[part] + 16 * g);
        for (int slot = 12 * part; slot < 12 * part + 12; ++slot) {
          std::int32_t* values = frame->s[ch][slot] + 16 * g;
          const __m512i v = _mm512_loadu_si512(values);
          const __m512i a = _mm512_add_epi32(_mm512_maskz_sllv_epi32(kAllLanes, _mm512_sub_epi32(v, h), shift), d);
          const __m512i y = _mm512_add_epi32(a, ShiftRight15(_mm512_mullo_epi32(a, cAbove)));
          const __m512i low = _mm512_and_si512(y, _mm512_set1_epi32(0x7FFF));
          const __m512i sample = _mm512_add_epi32(_mm512_mullo_epi32(ShiftRight15(y), scale),
                                                  ShiftRight15(_mm512_mullo_epi32(low, scale)));
          _mm512_storeu_si512(values, _mm512_maskz_min_epi32(kAllLanes, sample, _mm512_set1_epi32(65536)));
        }
      }
    }
  }
}

}  // namespace reelpack

#endif
