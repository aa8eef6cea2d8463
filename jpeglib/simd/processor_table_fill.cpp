// The processor table's kernels for each class: the plain kernels of the
// encoder and decoder, or the forms of this folder where the class has them.
#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <mmintrin.h>
#endif

#include "common/kernel_level.h"
#include "jpeglib/base/jpeg_processor.h"
#include "jpeglib/decode/jpeg_mcu_writers.h"
#include "jpeglib/encode/jpeg_block_kernels.h"
#include "jpeglib/encode/jpeg_mcu_convert.h"
#include "jpeglib/simd/simd_kernels.h"

namespace {

void endNothing() {}

void endSimd() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_empty();
#endif
}

// The class says which kernel runs; the kernel level, which form of it: the
// SSE2 one where the level reaches SSE2, else the portable one.
template <typename Kernel>
Kernel formOf(Kernel sse2, Kernel portable) {
  return ActiveKernelLevel() >= KernelLevel::Sse2 ? sse2 : portable;
}

// The list coder of classes 3, 4 and 6 in the widest form the level runs.
JpegBlockCoder listCoderForm() {
  if (ActiveKernelLevel() >= KernelLevel::Avx512) return encodeBlockHuffmanAvx512;
  if (ActiveKernelLevel() >= KernelLevel::Avx2) return encodeBlockHuffmanAvx2;
  return formOf(encodeBlockHuffmanMmx, simd_portable::encodeBlockHuffmanMmx);
}

// The register-held coder of class 5 in the widest form the level runs.
JpegBlockCoder heldCoderForm() {
  if (ActiveKernelLevel() >= KernelLevel::Avx512) return encodeBlockSseAvx512;
  if (ActiveKernelLevel() >= KernelLevel::Avx2) return encodeBlockSseAvx2;
  return formOf(encodeBlockSse, simd_portable::encodeBlockSse);
}

}  // namespace

void jpegFillProcessorTable(JPEG_PROCESSOR_TABLE& table, int processorClass) {
  const bool simd = processorClass >= kJpegClassMmx;
  const bool avx2 = simd && ActiveKernelLevel() >= KernelLevel::Avx2;
  const bool avx512 = simd && ActiveKernelLevel() >= KernelLevel::Avx512;
  const bool sse2Class = processorClass == kJpegClassSse2;
  table.endSimd = simd ? endSimd : endNothing;
  table.forwardDct = nullptr;
  table.forwardDctPair = nullptr;
  table.forwardDctQuad = nullptr;
  const JpegBlockTransform fastInverse[4] = {idctFast, idctFast4x4, idctFast2x2, idctFast1x1};
  const JpegBlockTransform accurateInverse[4] = {idctAccurate, idctAccurate4x4, idctAccurate2x2, idctAccurate1x1};
  std::copy_n(fastInverse, 4, table.idctFast);
  std::copy_n(accurateInverse, 4, table.idctAccurate);
  if (processorClass >= kJpegClassMmx) {
    table.idctFast[0] = formOf(idctAanBlockMmx, simd_portable::idctAanBlockMmx);
    const JpegBlockTransform accurate = processorClass == kJpegClassSse2  ? idctBlockSse2
                                        : processorClass == kJpegClassSse ? idctBlockSse
                                                                          : idctBlockMmx;
    table.idctAccurate[0] = formOf(accurate, simd_portable::idctBlockMmx);
  }
  table.openOutput = simd ? outputBeginWide : outputBegin;
  table.writeOutputBytes = simd ? outputWriteBytesWide : outputWriteBytes;
  table.convertMcu = nullptr;

  // Input kernels; 32-34 and 39 (level shifts without conversion) are the
  // plain ones in every class. The SIMD classes' lane arithmetic is exact for
  // 8-bit pixels, so the plain converters are the portable form of theirs.
  table.copyBlock3 = copyBlock3;
  table.subsampleBlock422 = subsampleBlock422;
  table.subsampleBlock411 = subsampleBlock411;
  table.copyBlock4 = copyBlock4;
  if (simd && ActiveKernelLevel() >= KernelLevel::Sse2) {
    const bool sse = processorClass >= kJpegClassSse;
    table.greyLevelShift = levelShiftGreyBlockMmx;
    table.convertRgbBlock = convertRgbBlockSimd;
    table.convertRgbBlock422 = convertRgbBlock422Simd;
    table.convertRgbBlock411 = avx512 ? convertRgbBlock411Avx512
                               : avx2 ? convertRgbBlock411Avx2
                                      : convertRgbBlock411Simd;
    table.convertBgrBlock = convertBgrBlockSimd;
    table.convertBgrBlock422 = convertBgrBlock422Simd;
    table.convertBgrBlock411 = avx512 ? convertBgrBlock411Avx512
                               : avx2 ? convertBgrBlock411Avx2
                                      : convertBgrBlock411Simd;
    table.packedBlock422 = sse ? unpackBlock422Sse : unpackBlock422Mmx;
    table.convertRgbaBlock = convertRgbaBlockSimd;
    table.convertRgbaBlock422 = convertRgbaBlock422Simd;
    table.convertRgbaBlock411 = convertRgbaBlock411Simd;
  } else {
    table.greyLevelShift = copyBlockGrey;
    table.convertRgbBlock = convertRgbBlock;
    table.convertRgbBlock422 = convertRgbBlock422;
    table.convertRgbBlock411 = convertRgbBlock411;
    table.convertBgrBlock = convertBgrBlock;
    table.convertBgrBlock422 = convertBgrBlock422;
    table.convertBgrBlock411 = convertBgrBlock411;
    table.packedBlock422 = unpackBlock422;
    table.convertRgbaBlock = convertRgbaBlock;
    table.convertRgbaBlock422 = convertRgbaBlock422;
    table.convertRgbaBlock411 = convertRgbaBlock411;
  }

  // Forward DCTs, quantisers and the Huffman block coder. Every SIMD class's
  // kind-1 quantiser, and its kind-0 pair, is one arithmetic; the AVX2 forms
  // add transforms of two blocks a call.
  switch (processorClass) {
    case kJpegClassMmx:
    case kJpegClassMmx2:
      table.fdctAccurate = formOf(fdctBlockMmx, simd_portable::fdctBlockMmx);
      table.quantizeAccurate = formOf(quantizeBlockMmx, simd_portable::quantizeBlockMmx);
      table.encodeBlock = listCoderForm();
      break;
    case kJpegClassSse:
      table.fdctAccurate = formOf(fdctBlockSse, simd_portable::fdctBlockMmx);
      table.quantizeAccurate = formOf(quantizeBlockSse, simd_portable::quantizeBlockMmx);
      table.encodeBlock = heldCoderForm();
      break;
    case kJpegClassSse2:
      table.fdctAccurate = formOf(fdctBlockSse2, simd_portable::fdctBlockSse2);
      table.quantizeAccurate = formOf(quantizeBlockSse2, simd_portable::quantizeBlockMmx);
      table.encodeBlock = listCoderForm();
      break;
    default:
      table.fdctAccurate = fdctAccurate;
      table.quantizeAccurate = quantizeAccurate;
      table.encodeBlock = encodeBlockHuffman;
      break;
  }
  table.fdctFast = simd ? formOf(fdctAanBlockMmx, simd_portable::fdctAanBlockMmx) : fdctFast;
  table.quantizeFast = simd ? formOf(quantizeBlockSimd, simd_portable::quantizeBlockSimd) : quantizeFast;
  table.fdctAccuratePair = avx2 ? (sse2Class ? fdctPairSse2Avx2 : fdctPairMmxAvx2) : nullptr;
  table.fdctFastPair = avx2 ? fdctAanPairAvx2 : nullptr;
  table.fdctAccurateQuad = avx512 ? (sse2Class ? fdctQuadSse2Avx512 : fdctQuadMmxAvx512) : nullptr;
  table.fdctFastQuad = avx512 ? fdctAanQuadAvx512 : nullptr;
  if (avx2) {
    table.quantizeAccurate = avx512 ? quantizeBlockMmxAvx512 : quantizeBlockMmxAvx2;
    table.quantizeFast = avx512 ? quantizeBlockSimdAvx512 : quantizeBlockSimdAvx2;
  }
  table.quantize = table.quantizeFast;
  table.decodeBlock = simd ? decodeBlockMmxCmov : decodeBlockHuffman;
  table.decodeBlockDcOnly = simd ? skipBlockMmx : decodeBlockDcOnly;
  table.dequantizeFast = dequantizeFast;
  table.dequantizeAccurate = sse2Class ? formOf(dequantizeBlockSse2, dequantizeAccurate) : dequantizeAccurate;
  // Every SIMD class runs the same lane arithmetic in its block step and its
  // whole-MCU converters; the kernel level picks the form.
  table.transformAccurate8 = avx2   ? transformBlockAvx2
                             : simd ? formOf(transformBlockSse2, simd_portable::transformBlockLanes)
                                    : nullptr;
  table.yccPixel = simd ? yccToRgbLanes : yccToRgbFast;
  table.yccPixelOpaque = simd ? yccToRgbLanesWrapped : yccToRgbFast;
  jpegFillMcuWriters(table.mcuWriters, processorClass, ActiveKernelLevel());
}

void jpegFillMcuWriters(JpegMcuWriter writers[kJpegMcuWriterCount], int processorClass, KernelLevel level) {
  if (processorClass < kJpegClassMmx) {
    jpegFillPlainMcuWriters(writers);
    return;
  }
  simd_portable::fillMcuWriters(writers);
  if (level >= KernelLevel::Sse2) fillYccMcuWritersSse2(writers);
  if (level >= KernelLevel::Avx2) fillYccMcuWritersAvx2(writers);
}
