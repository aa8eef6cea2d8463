/*
 * Groups the decoder's pixel kernels into fixed sets and picks one. Each set is a function-local
 * static built on first use. A set above the portable one is offered only when the build has SSE2
 * and the processor reaches that set's level.
 */
#include "converter/mpeg/mpeg_video_kernels.h"

#include "common/kernel_level.h"
#include "converter/mpeg/mpeg_idct.h"

namespace reelpack {

const MPEG_VIDEO_KERNELS& portableVideoKernels() {
  static const MPEG_VIDEO_KERNELS kernels{inverseDct, upsampleChromaFrame, convertToRgb24,
                                          &portablePredictionKernels()};
  return kernels;
}

const MPEG_VIDEO_KERNELS* sse2VideoKernels() {
#if defined(__SSE2__)
  if (ProcessorKernelLevel() < KernelLevel::Sse2) return nullptr;
  static const MPEG_VIDEO_KERNELS kernels{inverseDctSse2, upsampleChromaFrameSse2, convertToRgb24Sse2,
                                          &sse2PredictionKernels()};
  return &kernels;
#else
  return nullptr;
#endif
}

const MPEG_VIDEO_KERNELS* avx2VideoKernels() {
#if defined(__SSE2__)
  if (ProcessorKernelLevel() < KernelLevel::Avx2) return nullptr;
  // The AVX2 set reuses the SSE2 inverse DCT, chroma up-sampling and prediction; only the BGR24
  // conversion differs from the SSE2 set.
  static const MPEG_VIDEO_KERNELS kernels{inverseDctSse2, upsampleChromaFrameSse2, convertToRgb24Avx2,
                                          &sse2PredictionKernels()};
  return &kernels;
#else
  return nullptr;
#endif
}

const MPEG_VIDEO_KERNELS& videoKernels() {
  const KernelLevel level = ActiveKernelLevel();
  const MPEG_VIDEO_KERNELS* avx2 = avx2VideoKernels();
  // A set is taken only when both the processor and ActiveKernelLevel() reach its level; otherwise
  // the choice falls to SSE2, then to the portable set.
  if (avx2 != nullptr && level >= KernelLevel::Avx2) return *avx2;
  const MPEG_VIDEO_KERNELS* sse2 = sse2VideoKernels();
  return sse2 != nullptr && level >= KernelLevel::Sse2 ? *sse2 : portableVideoKernels();
}

}  // namespace reelpack
