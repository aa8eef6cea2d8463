/*
 * Decodes a baseline or extended sequential JPEG scan down to per-block coefficients. The header
 * parser fills the tables and frame data. PrepareScan matches each scan component to its frame
 * entry and sampling factors. DecodeScan then walks the MCUs, calling DecodeBlock for each
 * component's blocks in turn, with one DC predictor per component. Blocks land in blocks_, 64
 * natural-order values each, in MCU then component order, dequantised unless keepQuantised_ is
 * set.
 */
#include "converter/jbp1/jpeg_coef_decoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/zigzag.h"
#include "jpeglib/base/jpeg_marker_codes.h"

namespace reelpack {

namespace {

constexpr int kMaxSamplingFactor = 4;
constexpr int kMaxDcCategory = 15;

// The value of count bits read for a coefficient: a leading 0 bit stands for
// a negative value.
std::int32_t Extend(std::uint32_t bits, int count) {
  // Example: count 3 with bits 010 gives 2 + 1 - 8 = -5, while bits 110 give 6.
  if (count == 0) return 0;
  const std::int32_t value = static_cast<std::int32_t>(bits);
  return value < (1 << (count - 1)) ? value + 1 - (1 << count) : value;
}

}  // namespace

bool CJpegCoefDecoder::Decode(CByteSource& source) {
  parser_.Reset();
  reader_.Open(source);
  blockCount_ = 0;
  layout_.clear();
  corrupt_ = false;
  bool ok = parser_.ReadHeaders(reader_);
  constexpr std::uint32_t kAllTables = CJpegHeaderParser::kSeenHuffman | CJpegHeaderParser::kSeenQuant |
                                       CJpegHeaderParser::kSeenFrame | CJpegHeaderParser::kSeenScan;
  // Only SOF0 and SOF1 frames with all four kinds of table seen are decoded. A picture of another
  // precision or component count keeps the result of PrepareScan and gets no blocks.
  if (ok && (parser_.seen & kAllTables) == kAllTables &&
      (parser_.frameMarker == kJpegMarkerSof0 || parser_.frameMarker == kJpegMarkerSof1)) {
    ok = PrepareScan();
    if (ok && parser_.precision == 8 && parser_.scan.size() == 3) ok = DecodeScan();
  }
  // The size and quantisers are copied out even when decoding failed.
  width_ = parser_.width;
  height_ = parser_.height;
  std::memcpy(quantTables_, parser_.quantTables, sizeof quantTables_);
  if (!ok) blockCount_ = 0;
  return ok;
}

bool CJpegCoefDecoder::PrepareScan() {
  maxHorizontal_ = maxVertical_ = 0;
  for (const JpegScanComponent& component : parser_.scan) {
    const auto match = std::find_if(parser_.frame.begin(), parser_.frame.end(),
                                    [&](const JpegFrameComponent& f) { return f.id == component.id; });
    if (match == parser_.frame.end()) return false;
    // Sampling factors outside 1 to 4 are refused; the largest factors set the MCU size.
    if (match->horizontal < 1 || match->horizontal > kMaxSamplingFactor || match->vertical < 1 ||
        match->vertical > kMaxSamplingFactor) {
      return false;
    }
    layout_.push_back({match->horizontal, match->vertical, match->quantTable});
    maxHorizontal_ = std::max(maxHorizontal_, match->horizontal);
    maxVertical_ = std::max(maxVertical_, match->vertical);
  }
  return true;
}

bool CJpegCoefDecoder::DecodeScan() {
  std::size_t blocksPerMcu = 0;
  for (std::size_t c = 0; c < layout_.size(); ++c) {
    const int rh = maxHorizontal_ / layout_[c].horizontal;
    const int rv = maxVertical_ / layout_[c].vertical;
    // Other ratios would need up-sampling factors this reader does not keep;
    // skipping their blocks would lose the entropy-coded data's alignment.
    if (!((rh == 1 && rv == 1) || (rh == 2 && rv == 2))) return false;
    // AC tables follow the kTableCount DC tables in one array.
    if (parser_.huffmanTables[parser_.scan[c].dcTable].Empty() ||
        parser_.huffmanTables[CJpegHeaderParser::kTableCount + parser_.scan[c].acTable].Empty()) {
      return false;
    }
    // With 2x2 luma and 1x1 chroma this gives 4 + 1 + 1 = 6 blocks per MCU, over a 16x16 MCU.
    blocksPerMcu += static_cast<std::size_t>(layout_[c].horizontal * layout_[c].vertical);
  }
  const std::uint32_t mcuWidth = 8u * static_cast<std::uint32_t>(maxHorizontal_);
  const std::uint32_t mcuHeight = 8u * static_cast<std::uint32_t>(maxVertical_);
  // Example: 100 by 50 pixels with 16x16 MCUs gives 7 by 4 MCUs, 168 blocks.
  const std::size_t mcuColumns = (parser_.width + mcuWidth - 1) / mcuWidth;
  const std::size_t mcuRows = (parser_.height + mcuHeight - 1) / mcuHeight;
  const std::size_t blockTotal = mcuColumns * mcuRows * blocksPerMcu;
  if (blockTotal > kMaxBlocks) return false;
  // Storage only grows, so a decoder reused across pictures keeps its larger buffer.
  if (blocks_.size() < 64 * blockTotal) blocks_.resize(64 * blockTotal);

  std::fill(std::begin(predictors_), std::end(predictors_), 0);
  std::uint32_t mcusSinceRestart = 0;
  reader_.SetBitMode(true);
  for (std::size_t mcu = 0; mcu < mcuColumns * mcuRows; ++mcu) {
    for (std::size_t c = 0; c < layout_.size(); ++c) {
      for (int b = 0; b < layout_[c].horizontal * layout_[c].vertical; ++b) {
        // A bad block is only marked and decoding goes on, so blockCount_ still counts every block
        // of every MCU.
        if (!DecodeBlock(static_cast<int>(c), blocks_.data() + 64 * blockCount_)) corrupt_ = true;
        ++blockCount_;
      }
    }
    // After each restart interval, bit mode is left to drop the padding bits; the predictors reset
    // only when a restart marker is actually found.
    if (parser_.restartInterval != 0 && ++mcusSinceRestart == parser_.restartInterval) {
      mcusSinceRestart = 0;
      reader_.SetBitMode(false);
      if (reader_.ReadRestartMarker() != 0) std::fill(std::begin(predictors_), std::end(predictors_), 0);
      reader_.SetBitMode(true);
    }
  }
  reader_.SetBitMode(false);
  return !corrupt_ && !reader_.RanPastData();
}

bool CJpegCoefDecoder::DecodeBlock(int component, std::int32_t* out) {
  const JpegScanComponent& scan = parser_.scan[static_cast<std::size_t>(component)];
  const CJpegHuffmanTable& dcTable = parser_.huffmanTables[scan.dcTable];
  const CJpegHuffmanTable& acTable = parser_.huffmanTables[CJpegHeaderParser::kTableCount + scan.acTable];
  const std::uint32_t* quant = parser_.quantTables[layout_[static_cast<std::size_t>(component)].quantTable];
  std::fill(out, out + 64, 0);

  int category = 0;
  bool ok = dcTable.DecodeSymbol(reader_, category);
  // A category over 15 is treated as 0, so no value bits are read, and the block fails.
  if (category > kMaxDcCategory) {
    category = 0;
    ok = false;
  }
  std::int32_t& predictor = predictors_[component];
  // The predictor accumulates the DC differences, so the DC value is their running sum.
  predictor += Extend(reader_.ReadBits(category), category);
  const std::int64_t dc = std::int64_t{predictor} * quant[0];
  // A dequantised DC outside the int32 range ends the block at once as a failure.
  if (dc < std::numeric_limits<std::int32_t>::min() || dc > std::numeric_limits<std::int32_t>::max()) return false;
  out[0] = keepQuantised_ ? predictor : static_cast<std::int32_t>(dc);

  for (int k = 1; k < 64;) {
    int symbol = 0;
    if (!acTable.DecodeSymbol(reader_, symbol)) ok = false;
    // Symbol 0 ends the block; 0xF0 has size 0, so it skips 15 positions and stores a zero at the
    // 16th.
    if (symbol == 0) break;
    const int size = symbol & 15;
    const std::int32_t value = Extend(reader_.ReadBits(size), size);
    k += symbol >> 4;
    // A run past the last coefficient ends the block.
    if (k > 63) break;
    // quant is indexed by the zigzag position k, while the output goes to the natural position.
    out[kZigzagToNatural[k]] = keepQuantised_ ? value : value * static_cast<std::int32_t>(quant[k]);
    ++k;
  }
  return ok;
}

}  // namespace reelpack
