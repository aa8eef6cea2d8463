/*
 * Decodes the slices of one picture into its macroblocks and conceals every macroblock the slices
 * do not deliver. macroblockSetSequence loads the matrices, the kernels and the inverse DCT.
 * macroblockSetPicture then sets the picture type, the f codes and the prescaled matrices, and
 * clears the damaged and cutOff flags. decodeSlices walks slice start codes, repeating the last
 * prediction record over gaps and skips and marking damage or a cut. It returns 0 at a start code
 * that is not a slice, and 1 when the picture is complete, an impossible address turns up or the
 * data ends.
 */
#include "converter/mpeg/mpeg_slice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "converter/mpeg/mpeg_block.h"
#include "converter/mpeg/mpeg_vlc.h"

namespace reelpack {
namespace {

// A forward prediction with zero vectors. It is set after intra macroblocks and at each slice
// start, so a following skip copies the forward reference in place.
constexpr MPEG_PREDICTION kForwardStill = {1, 0, {{0, 0}, {0, 0}}};

class SliceDecoder {
 public:
  SliceDecoder(MPEG_BIT_STREAM& stream, MPEG_MACROBLOCK_STATE& state, const MPEG_REFERENCES& pictures)
      : stream_(stream),
        state_(state),
        pictures_(pictures),
        width_(pictures.current->width),
        height_(pictures.current->height),
        mbWidth_(width_ / 16),
        mbCount_(mbWidth_ * (height_ / 16)) {}

  int run();

 private:
  // DC predictors return to 128 at slice starts, skips and non-intra macroblocks.
  void resetDcPredictors() { state_.dcPredictor[0] = state_.dcPredictor[1] = state_.dcPredictor[2] = 128; }
  // Addresses count macroblocks row by row from 0.
  int x(int address) const { return address % mbWidth_ * 16; }
  int y(int address) const { return address / mbWidth_ * 16; }

  // The increment with escapes added and stuffing skipped; 0 for bits that
  // start no code.
  int addressIncrement();
  // A vector component from its predictor, both in half-pels.
  bool vectorComponent(int fCode, int fullPel, int* component);
  bool macroblock(int address);
  // The prediction alone, from the last macroblock's record.
  void predictOnly(int address);
  void conceal(int from, int to);

  MPEG_BIT_STREAM& stream_;
  MPEG_MACROBLOCK_STATE& state_;
  const MPEG_REFERENCES& pictures_;
  const int width_, height_, mbWidth_, mbCount_;
};

int SliceDecoder::addressIncrement() {
  const MpegVlcTable& table = addressIncrementTable();
  int escapes = 0;
  for (;;) {
    const int v = table.decode(stream_);
    if (v == kAddressStuffing) continue;
    if (v == kAddressEscape) {
      escapes += 33;
      continue;
    }
    // Two escapes followed by 5 give 71.
    return v == MpegVlcTable::kNoEntry ? 0 : escapes + v;
  }
}

bool SliceDecoder::vectorComponent(int fCode, int fullPel, int* component) {
  int code = motionCodeTable().decode(stream_);
  if (code == MpegVlcTable::kNoEntry) return false;
  // A code of 0 leaves the vector unchanged and has no sign bit.
  if (code == 0) return true;
  if (bitsGet(stream_, 1)) code = -code;
  // With fCode 2, rSize is 1 and f is 2. Code -3 with residual 1 gives delta = (3 - 1) * 2 + 1 + 1
  // = 6, negated to -6.
  const int rSize = fCode - 1;
  const int f = 1 << rSize;
  const int residual = rSize > 0 ? static_cast<int>(bitsGet(stream_, rSize)) : 0;
  int delta = (std::abs(code) - 1) * f + residual + 1;
  if (code < 0) delta = -delta;
  // Full-pel vectors are coded in whole pixels and kept in half-pels.
  int v = (fullPel ? *component >> 1 : *component) + delta;
  // The result wraps into -16f..16f - 1; with f 2 that is -32..31, so -34 becomes 30.
  if (v < -16 * f) v += 32 * f;
  if (v > 16 * f - 1) v -= 32 * f;
  *component = fullPel ? v * 2 : v;
  return true;
}

void SliceDecoder::predictOnly(int address) {
  const MPEG_PREDICTION& record = state_.prediction;
  // A forward prediction with no forward picture fills the macroblock instead.
  if (record.forward && pictures_.forward == nullptr) {
    fillMacroblock(*pictures_.current, x(address), y(address));
    return;
  }
  MPEG_PREDICTION clamped = record;
  clampVectors(clamped, x(address), y(address), width_, height_);
  formPredictions(pictures_, clamped, x(address), y(address), *state_.kernels);
}

void SliceDecoder::conceal(int from, int to) {
  for (int address = from; address < to; ++address) predictOnly(address);
}

bool SliceDecoder::macroblock(int address) {
  const int type = macroblockTypeTable(state_.pictureType).decode(stream_);
  if (type == MpegVlcTable::kNoEntry) return false;
  // The new scale code stays in force for the macroblocks that follow.
  if (type & kMacroblockQuant) state_.quantiserScaleCode = static_cast<int>(bitsGet(stream_, 5));
  const bool intra = (type & kMacroblockIntra) != 0;
  MPEG_PREDICTION& record = state_.prediction;
  if (intra) {
    // Intra macroblocks keep their DC predictors but reset the record, so a later skip predicts
    // forward at zero.
    record = kForwardStill;
  } else {
    resetDcPredictors();
    if (type & kMacroblockForward) {
      for (int c = 0; c < 2; ++c)
        if (!vectorComponent(state_.fCode[0], state_.fullPel[0], &record.vectors[0][c])) return false;
    } else if (state_.pictureType == kPictureTypeP) {
      // A P macroblock with no forward vector predicts at zero, and that zero becomes the next
      // predictor.
      record.vectors[0][0] = record.vectors[0][1] = 0;
    }
    if (type & kMacroblockBackward) {
      for (int c = 0; c < 2; ++c)
        if (!vectorComponent(state_.fCode[1], state_.fullPel[1], &record.vectors[1][c])) return false;
    }
    // Every non-intra macroblock of a P picture predicts forward.
    record.forward = (type & kMacroblockForward) || state_.pictureType == kPictureTypeP;
    record.backward = (type & kMacroblockBackward) != 0;
    // The prediction is written first, so non-intra blocks are added to it.
    predictOnly(address);
  }
  // Bit 32 >> i marks block i; intra sets all six.
  int pattern = 63;
  if (!intra) {
    pattern = 0;
    if (type & kMacroblockPattern) {
      pattern = codedBlockPatternTable().decode(stream_);
      if (pattern == MpegVlcTable::kNoEntry) return false;
    }
  }
  // Rows are chosen by scale code and were scaled in macroblockSetPicture.
  const std::uint16_t* intraMatrix = state_.scaledIntra[state_.quantiserScaleCode];
  const std::uint16_t* nonIntraMatrix = state_.scaledNonIntra[state_.quantiserScaleCode];
  for (int i = 0; i < 6; ++i) {
    if (!(pattern & (32 >> i))) continue;
    std::memset(state_.block, 0, sizeof state_.block);
    const int component = i < 4 ? 0 : i - 3;
    const int coded = intra ? decodeIntraBlock(stream_, component ? dcSizeChromaTable() : dcSizeLumaTable(),
                                               &state_.dcPredictor[component], intraMatrix, state_.block)
                            : decodeNonIntraBlock(stream_, nonIntraMatrix, state_.block);
    // A block that reports nothing coded leaves the prediction as it is.
    if (!coded) continue;
    state_.inverseDct(state_.block);
    placeBlock(state_.block, *pictures_.current, intra, x(address), y(address), i, *state_.kernels);
  }
  return true;
}

int SliceDecoder::run() {
  int next = 0;  // the first macroblock not yet delivered
  for (;;) {
    // Decoding stops at the first start code outside 0x101..0x1AF.
    const std::uint32_t code = bitsPeek(stream_, 32);
    if (code <= kPictureStartCode || code > kLastSliceStartCode) {
      // Macroblocks no slice delivered; a picture cut off by the end of the
      // data is said as a cut, not here.
      if (next < mbCount_) state_.damaged = true;
      conceal(next, mbCount_);
      return 0;
    }
    bitsSkip(stream_, 32);
    // The low byte is the macroblock row plus one.
    const int verticalPosition = static_cast<int>(code & 0xFF);
    state_.quantiserScaleCode = static_cast<int>(bitsGet(stream_, 5));
    while (bitsGet(stream_, 1)) bitsSkip(stream_, 8);  // extra information
    resetDcPredictors();
    state_.prediction = kForwardStill;

    const int increment = addressIncrement();
    // A vertical position of 3, mbWidth_ 45 and an increment of 1 give address 90, the first
    // macroblock of row 2.
    int address = (verticalPosition - 1) * mbWidth_ + increment - 1;
    // Whether this slice broke off: damage, unless the data ends after it
    // (a cut, said on its own).
    bool broken = false;
    if (increment > 0) {
      if (address >= mbCount_ || address < next - mbWidth_) {
        // Beyond the picture or far behind: nothing more of it can be trusted.
        state_.damaged = true;
        conceal(next, mbCount_);
        return 1;
      }
      // A gap before this slice is concealed and marked as damage.
      if (next < address) state_.damaged = true;
      conceal(next, address);
      next = address;
      for (;;) {
        if (!macroblock(address)) {
          broken = true;
          break;
        }
        next = address + 1;
        // The picture is complete.
        if (next == mbCount_) return 1;
        const int step = addressIncrement();
        // A slice ends where the zeros of the next start code begin.
        if ((step == 0 && bitsPeek(stream_, 23) != 0) || (step > 1 && state_.pictureType == kPictureTypeI)) {
          broken = true;
          break;
        }
        if (step == 0) break;
        if (step > 1) {
          resetDcPredictors();
          // In P pictures skipped macroblocks predict forward at zero; in B pictures they repeat
          // the last record.
          if (state_.pictureType == kPictureTypeP) state_.prediction = kForwardStill;
          // Skips stop at the picture's last macroblock.
          const int skipEnd = std::min(next + step - 1, mbCount_);
          for (; next < skipEnd; ++next) predictOnly(next);
          if (next == mbCount_) return 1;
        }
        address = next;
      }
    }
    // A false return here means the data ends: the rest is concealed and marked as a cut.
    if (!bitsNextStartCode(stream_)) {
      if (next < mbCount_) state_.cutOff = true;
      conceal(next, mbCount_);
      return 1;
    }
    // A broken slice counts as damage only once more data is known to follow.
    if (broken) state_.damaged = true;
  }
}

}  // namespace

void macroblockSetSequence(MPEG_MACROBLOCK_STATE& state, const MPEG_SEQUENCE_HEADER& sequence,
                           const MPEG_PREDICTION_KERNELS& kernels, MpegInverseDct inverseDct) {
  quantMatricesFromSequence(sequence, state.matrices);
  state.kernels = &kernels;
  state.inverseDct = inverseDct;
}

void macroblockSetPicture(MPEG_MACROBLOCK_STATE& state, const MPEG_PICTURE_HEADER& picture) {
  state.pictureType = picture.picture_coding_type;
  state.damaged = false;
  state.cutOff = false;
  // A forbidden f_code of 0 is read as 1, so a damaged header cannot ask for
  // a negative shift.
  state.fCode[0] = std::max(picture.forward_f_code, 1);
  state.fCode[1] = std::max(picture.backward_f_code, 1);
  state.fullPel[0] = picture.full_pel_forward_vector;
  state.fullPel[1] = picture.full_pel_backward_vector;
  // This reads state.matrices as they stand, so a picture's matrix update must come before this
  // call.
  for (int code = 0; code < 32; ++code) {
    for (int k = 0; k < 64; ++k) {
      // Entry = weight * 2 * code; a weight of 16 at code 8 gives 256, and code 0 gives all zeros.
      state.scaledIntra[code][k] = static_cast<std::uint16_t>(state.matrices.intra[k] * 2 * code);
      state.scaledNonIntra[code][k] = static_cast<std::uint16_t>(state.matrices.nonIntra[k] * 2 * code);
    }
  }
}

int decodeSlices(MPEG_BIT_STREAM& stream, MPEG_MACROBLOCK_STATE& state, const MPEG_REFERENCES& pictures) {
  // A fresh decoder for each call; all lasting state lives in state.
  return SliceDecoder(stream, state, pictures).run();
}

}  // namespace reelpack
