// The quarter turn that stores a movie frame in the portrait order of the
// device's display memory, so the engine copies frames without turning them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/kernel_level.h"
#include "converter/jbp1/bmp_image.h"

namespace reelpack {

// Turns a Ws x Hs image into an Hs x Ws one whose stored row i, pixel j is
// the source's stored row j, pixel Ws - 1 - i. Given ScaleFrame's output
// (top row first), stored row i is picture column Ws - 1 - i from the top
// down. The source is consumed; nothing for a source that is not a sound
// 24-bit image.
std::optional<BmpImage> RotateBmpImage(BmpImage&& source);

enum class BmpRowOrder {
  AsStored,
  Reversed,  // the source's stored row j read as its row Hs - 1 - j
};

// The same turn into turned, reusing its memory; false (turned unchanged)
// where RotateBmpImage gives nothing. Reversed turns the source as if its
// rows were stored the other way up.
bool RotateBmpImageInto(std::span<const std::uint8_t> source, BmpImage& turned,
                        BmpRowOrder order = BmpRowOrder::AsStored);
// The same with the kernel forms of `level`.
bool RotateBmpImageIntoAt(KernelLevel level, std::span<const std::uint8_t> source, BmpImage& turned,
                          BmpRowOrder order = BmpRowOrder::AsStored);

// Eight turned rows out[0..7] from `rows` source rows (a multiple of 8), the
// source's rows `rowStep` bytes apart from the one holding `rightmost`, the
// first byte of the band's rightmost pixel; out[t] gets the pixel t to its
// left. At least 8 bytes lie before the band's leftmost pixel of each row.
// Only where ProcessorKernelLevel() reaches AVX2.
void TurnBandAvx2(const std::uint8_t* rightmost, std::ptrdiff_t rowStep, std::uint8_t* const out[8], int rows);

}  // namespace reelpack
