/*
 * Keeps the four quantiser matrices in natural row order. The sequence header sets intra and
 * non-intra, using the defaults when they are not loaded, and both are copied to the chroma slots.
 * A picture's quant matrix extension then replaces the slots it loads. The sequence call must come
 * first, because the picture call only overrides what is already there.
 */
#include "converter/mpeg/mpeg_quant_matrix.h"

#include <algorithm>

namespace reelpack {

// Kept in natural order: it is copied as it stands, with no zigzag mapping.
const std::uint8_t kMpegDefaultIntraMatrix[64] = {8,  16, 19, 22, 26, 27, 29, 34,  //
                                                  16, 16, 22, 24, 27, 29, 34, 37,  //
                                                  19, 22, 26, 27, 29, 34, 34, 38,  //
                                                  22, 22, 26, 27, 29, 34, 37, 40,  //
                                                  22, 26, 27, 29, 32, 35, 40, 48,  //
                                                  26, 27, 29, 32, 35, 40, 48, 58,  //
                                                  26, 27, 29, 34, 38, 46, 56, 69,  //
                                                  27, 29, 35, 38, 46, 56, 69, 83};

namespace {

// When not loaded, every non-intra weight is 16.
constexpr std::uint16_t kDefaultNonIntra = 16;

void fromTransmitted(const std::uint16_t* transmitted, std::uint16_t* natural) {
  // Transmitted entry i goes to natural position kZigzagToNatural[i].
  for (int i = 0; i < 64; ++i) natural[kZigzagToNatural[i]] = transmitted[i];
}

}  // namespace

void quantMatricesFromSequence(const MPEG_SEQUENCE_HEADER& sequence, MPEG_QUANT_MATRICES& m) {
  if (sequence.load_intra_quantiser_matrix) {
    fromTransmitted(sequence.intra_quantiser_matrix, m.intra);
  } else {
    std::copy(kMpegDefaultIntraMatrix, kMpegDefaultIntraMatrix + 64, m.intra);
  }
  if (sequence.load_non_intra_quantiser_matrix) {
    fromTransmitted(sequence.non_intra_quantiser_matrix, m.nonIntra);
  } else {
    std::fill(m.nonIntra, m.nonIntra + 64, kDefaultNonIntra);
  }
  // Without a picture extension, chroma uses the luma matrices.
  std::copy(m.intra, m.intra + 64, m.chromaIntra);
  std::copy(m.nonIntra, m.nonIntra + 64, m.chromaNonIntra);
}

void quantMatricesFromPicture(const MPEG_PICTURE_HEADER& picture, MPEG_QUANT_MATRICES& m) {
  // Without the extension, the matrices stay as they were last set.
  if (!picture.hasQuantMatrixExtension) return;
  std::uint16_t* slots[4] = {m.intra, m.nonIntra, m.chromaIntra, m.chromaNonIntra};
  for (int slot = 0; slot < 4; ++slot) {
    if (picture.loadQuantMatrix[slot]) {
      fromTransmitted(picture.quantMatrix[slot], slots[slot]);
    } else if (slot >= 2) {
      std::copy(slots[slot - 2], slots[slot - 2] + 64, slots[slot]);
    }
  }
}

}  // namespace reelpack
