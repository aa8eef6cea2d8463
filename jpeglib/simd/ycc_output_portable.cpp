// Portable forms of the SIMD classes' whole-MCU output converters: the lane
// arithmetic pixel by pixel.
#include "jpeglib/decode/jpeg_mcu_writers.h"
#include "jpeglib/simd/simd_kernels.h"

namespace simd_portable {

void fillMcuWriters(JpegMcuWriter writers[kJpegMcuWriterCount]) {
  jpegFillCopyWriters(writers);
  jpegFillYccWriters<yccToRgbLanes, yccToRgbLanesWrapped>(writers);
}

}  // namespace simd_portable
