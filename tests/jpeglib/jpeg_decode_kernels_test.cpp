// Decoder block kernels: Huffman decoding against the encoder, bad data,
// progressive procedures on crafted bit strings, dequantisers and inverse
// DCTs against a double-precision inverse.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "jpeglib/base/jpeg_processor.h"
#include "jpeglib/decode/jpeg_decode_kernels.h"
#include "jpeglib/encode/jpeg_block_kernels.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct LuminanceTables {
  JpegHuffmanCodes dcCodes, acCodes;
  JpegHuffmanDecodeTable dc, ac;
  LuminanceTables() {
    jpegBuildHuffmanCodes(kJpegDcLuminanceCounts, kJpegDcLuminanceValues, dcCodes);
    jpegBuildHuffmanCodes(kJpegAcLuminanceCounts, kJpegAcLuminanceValues, acCodes);
    jpegBuildDecodeTable(kJpegDcLuminanceCounts, kJpegDcLuminanceValues, dc);
    jpegBuildDecodeTable(kJpegAcLuminanceCounts, kJpegAcLuminanceValues, ac);
  }
};

// Bits written with the encoder's writer, closed with 1 bits.
struct BitString {
  Bytes buffer = Bytes(1 << 16);
  JpegOutputStream out;
  BitString() { outputBegin(out, buffer.data(), buffer.size()); }
  void Put(std::uint32_t bits, int length) { ASSERT_EQ(putBits(out, bits, length), JPEG_SUCCESS); }
  void Code(const JpegHuffmanCodes& codes, int symbol) {
    Put(codes.code[symbol], static_cast<int>(codes.length[symbol]));
  }
  Bytes Close(const Bytes& tail = {}) {
    EXPECT_EQ(outputWriteBytes(tail.data(), tail.size(), out), JPEG_SUCCESS);
    return Bytes(buffer.begin(), buffer.begin() + out.bytesWritten);
  }
};

TEST(DecodeKernels, BlocksDecodeToTheCoefficientsTheEncoderCoded) {
  const LuminanceTables tables;
  std::mt19937 random(3);
  std::uniform_int_distribution<int> sample(-128, 127);
  for (int quality : {1, 50, 75, 100}) {
    std::uint16_t scaled[64], multipliers[64];
    jpegScaleQuantTable(quality, kJpegLuminanceQuant, scaled);
    prepareQuantAccurate(scaled, multipliers);
    std::vector<std::array<std::int16_t, 64>> coded;
    BitString bits;
    std::int16_t predictor = 0;
    for (int b = 0; b < 200; ++b) {
      std::array<std::int16_t, 64> block;
      const int base = sample(random);
      for (auto& value : block) value = static_cast<std::int16_t>(std::clamp(base + sample(random) / 4, -128, 127));
      fdctAccurate(block.data());
      quantizeAccurate(block.data(), multipliers);
      coded.push_back(block);
      ASSERT_EQ(encodeBlockHuffman(bits.out, tables.dcCodes, tables.acCodes, predictor, block.data()), JPEG_SUCCESS);
    }
    const Bytes stream = bits.Close({0xFF, 0xD9});
    JpegInputStream in;
    inputBeginBuffer(in, stream.data(), stream.size());
    predictor = 0;
    for (const auto& expected : coded) {
      std::int16_t block[64];
      ASSERT_EQ(decodeBlockHuffman(in, tables.dc, tables.ac, predictor, block), JPEG_SUCCESS);
      ASSERT_TRUE(std::equal(block, block + 64, expected.begin())) << "quality " << quality;
    }
  }
}

TEST(DecodeKernels, BadDataNeverLeavesTheBlock) {
  const LuminanceTables tables;
  struct Case {
    const char* name;
    Bytes stream;
    JPEG_STATUS status;
    int marker;
  };
  // DC category 0 ("00"), then ZRL (11111111001) five times: a run past 63.
  BitString overlong;
  overlong.Code(tables.dcCodes, 0);
  for (int i = 0; i < 5; ++i) overlong.Code(tables.acCodes, 0xF0);
  overlong.Code(tables.acCodes, 0x01);
  overlong.Put(1, 1);
  const Case cases[] = {
      {"run past the block end", overlong.Close(), JPEG_SUCCESS, 0},
      {"codes of 16 ones", Bytes{0x3F, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}, JPEG_SUCCESS, 0},
      {"data ends after 0xFF", Bytes{0x00, 0xFF}, JPEG_DATA_ERROR, 0},
      {"marker inside the block", Bytes{0x3F, 0xFF, 0xD3, 0x00}, JPEG_SUCCESS, 0xD3},
      {"fill bytes before a marker", Bytes{0x3F, 0xFF, 0xFF, 0xFF, 0xD9}, JPEG_SUCCESS, 0xD9},
      {"empty data", Bytes{}, JPEG_SUCCESS, 0},
  };
  for (const Case& c : cases) {
    JpegInputStream in;
    inputBeginBuffer(in, c.stream.data(), c.stream.size());
    std::int16_t block[64 + 16];
    std::fill(block, block + 80, 0x5A5A);
    std::int16_t predictor = 0;
    EXPECT_EQ(decodeBlockHuffman(in, tables.dc, tables.ac, predictor, block), c.status) << c.name;
    EXPECT_EQ(in.marker, c.marker) << c.name;
    for (int i = 64; i < 80; ++i) ASSERT_EQ(block[i], 0x5A5A) << c.name;
  }
}

TEST(DecodeKernels, DcOnlyKeepsThePredictorAndDropsAc) {
  const LuminanceTables tables;
  BitString bits;
  std::int16_t block[64] = {};
  block[0] = 12;
  block[1] = -3;
  std::int16_t predictor = 0;
  ASSERT_EQ(encodeBlockHuffman(bits.out, tables.dcCodes, tables.acCodes, predictor, block), JPEG_SUCCESS);
  block[0] = 20;
  ASSERT_EQ(encodeBlockHuffman(bits.out, tables.dcCodes, tables.acCodes, predictor, block), JPEG_SUCCESS);
  const Bytes stream = bits.Close();
  JpegInputStream in;
  inputBeginBuffer(in, stream.data(), stream.size());
  predictor = 0;
  std::int16_t out[64];
  ASSERT_EQ(decodeBlockDcOnly(in, tables.dc, tables.ac, predictor, out), JPEG_SUCCESS);
  EXPECT_EQ(out[0], 12);
  EXPECT_EQ(out[1], 0);
  ASSERT_EQ(decodeBlockDcOnly(in, tables.dc, tables.ac, predictor, out), JPEG_SUCCESS);
  EXPECT_EQ(predictor, 20);
}

// A small AC table with end-of-band runs: 00 -> 0x12, 01 -> 0x10 (EOB1),
// 10 -> 0x11, 110 -> 0x00 (EOB).
struct ProgressiveTables : LuminanceTables {
  const std::uint8_t counts[16] = {0, 3, 1};
  const std::uint8_t values[4] = {0x12, 0x10, 0x11, 0x00};
  ProgressiveTables() {
    jpegBuildHuffmanCodes(counts, values, acCodes);
    jpegBuildDecodeTable(counts, values, ac);
  }
};

TEST(DecodeKernels, ProgressiveProcedures) {
  const ProgressiveTables tables;
  BitString bits;
  // DC first, Al 1: difference 5 (category 3, bits 101).
  bits.Code(tables.dcCodes, 3);
  bits.Put(0b101, 3);
  // DC refinement bit 1.
  bits.Put(1, 1);
  // AC first, Al 0, band 1..5: value -2 at 2 (run 1, size 2: bits 01), then
  // an end-of-band run of 2^1 + 1 = 3 blocks.
  bits.Code(tables.acCodes, 0x12);
  bits.Put(0b01, 2);
  bits.Code(tables.acCodes, 0x10);
  bits.Put(1, 1);
  // AC refinement, Al 0, band 1..5 on the block above: a new +1 after one
  // zero (run 1, size 1, sign 1), passing the non-zero coefficient at 2
  // (correction bit 1), then end of band.
  bits.Code(tables.acCodes, 0x11);
  bits.Put(1, 1);
  bits.Put(1, 1);
  bits.Code(tables.acCodes, 0x00);
  const Bytes stream = bits.Close();

  JpegInputStream in;
  inputBeginBuffer(in, stream.data(), stream.size());
  std::int16_t block[64] = {};
  std::int16_t predictor = 0;
  ASSERT_EQ(decodeDcFirst(in, tables.dc, block, predictor, 1), JPEG_SUCCESS);
  EXPECT_EQ(block[0], 10);
  ASSERT_EQ(decodeDcRefine(in, block, 0), JPEG_SUCCESS);
  EXPECT_EQ(block[0], 11);

  int eobRun = 0;
  ASSERT_EQ(decodeAcFirst(in, block, tables.ac, 1, 5, 0, eobRun), JPEG_SUCCESS);
  EXPECT_EQ(block[kZigzagToNatural[2]], -2);
  EXPECT_EQ(eobRun, 2);
  std::int16_t skipped[64] = {};
  ASSERT_EQ(decodeAcFirst(in, skipped, tables.ac, 1, 5, 0, eobRun), JPEG_SUCCESS);
  ASSERT_EQ(decodeAcFirst(in, skipped, tables.ac, 1, 5, 0, eobRun), JPEG_SUCCESS);
  EXPECT_EQ(eobRun, 0);

  ASSERT_EQ(decodeAcRefine(in, block, tables.ac, 1, 5, 0, eobRun), JPEG_SUCCESS);
  EXPECT_EQ(block[kZigzagToNatural[1]], 0);
  EXPECT_EQ(block[kZigzagToNatural[2]], -3);  // corrected away from zero
  EXPECT_EQ(block[kZigzagToNatural[3]], 1);
  EXPECT_EQ(eobRun, 0);
  EXPECT_EQ(decodeAcFirst(in, block, tables.ac, 1, 64, 0, eobRun), JPEG_DATA_ERROR);
}

// The refinement rule one coefficient at a time over the stream's own bit
// reader: the result the kernel must give, however it finds the non-zero
// coefficients it passes and however it holds the bits.
JPEG_STATUS RefineOneCoefficientAtATime(JpegInputStream& in, std::int16_t block[64], const JpegHuffmanDecodeTable& ac,
                                        int ss, int se, int al, int& eobRun) {
  const int plus = 1 << al;
  // Next `n` bits into `value`; false (status set) when the data stop or fail.
  JPEG_STATUS status = JPEG_SUCCESS;
  auto bits = [&](int n, int& value) {
    const JPEG_STATUS fill = fillBits(in, n);
    if (fill != JPEG_SUCCESS) {
      status = fill == kJpegBitsExhausted ? JPEG_SUCCESS : fill;
      return false;
    }
    value = static_cast<int>(getBits(in, n));
    return true;
  };
  auto correct = [&](std::int16_t& coefficient) {
    int bit = 0;
    if (!bits(1, bit)) return false;
    if (bit != 0 && (coefficient & plus) == 0) {
      coefficient = static_cast<std::int16_t>(coefficient + (coefficient >= 0 ? plus : -plus));
    }
    return true;
  };
  int k = ss;
  if (eobRun == 0) {
    for (; k <= se; ++k) {
      const int symbol = decodeSymbol(in, ac);
      if (symbol == -kJpegBitsExhausted) return JPEG_SUCCESS;
      if (symbol < 0) return symbol;
      int run = symbol >> 4, value = 0;
      if ((symbol & 15) != 0) {
        int sign = 0;
        if (!bits(1, sign)) return status;
        value = sign != 0 ? plus : -plus;
      } else if (run != 15) {
        int extra = 0;
        if (run > 0 && !bits(run, extra)) return status;
        eobRun = (1 << run) + extra;
        break;
      }
      for (; k <= se; ++k) {
        std::int16_t& coefficient = block[kZigzagToNatural[k]];
        if (coefficient != 0) {
          if (!correct(coefficient)) return status;
        } else if (--run < 0) {
          break;
        }
      }
      if (value != 0 && k <= 63) block[kZigzagToNatural[k]] = static_cast<std::int16_t>(value);
    }
  }
  if (eobRun > 0) {
    for (; k <= se; ++k) {
      std::int16_t& coefficient = block[kZigzagToNatural[k]];
      if (coefficient != 0 && !correct(coefficient)) return status;
    }
    --eobRun;
  }
  return JPEG_SUCCESS;
}

// Random refinement data over a complete table of every refinement symbol
// (5-bit codes: new coefficients after runs of 0 to 15, end-of-band runs,
// ZRL), on blocks holding random earlier coefficients, in random bands:
// stuffed 0xFF bytes, a marker, the data's end and a 0xFF at the very end
// included. Blocks, end-of-band runs, status and the bit reader's state
// follow the rule at every step.
TEST(DecodeKernels, RefinementFollowsTheOneCoefficientRule) {
  std::uint8_t counts[16] = {};
  counts[4] = 32;
  std::uint8_t values[32];
  for (int run = 0; run < 16; ++run) values[run] = static_cast<std::uint8_t>(run << 4 | 1);
  for (int run = 0; run < 16; ++run) values[16 + run] = static_cast<std::uint8_t>(run << 4);
  JpegHuffmanDecodeTable ac;
  ASSERT_EQ(jpegBuildDecodeTable(counts, values, ac), JPEG_SUCCESS);
  std::mt19937 random(11);
  for (int trial = 0; trial < 4000; ++trial) {
    const int al = static_cast<int>(random() % 3);
    const int ss = 1 + static_cast<int>(random() % 63);
    const int se = trial % 4 == 0 ? 63 : ss + static_cast<int>(random() % (64 - ss));
    Bytes stream;
    const int length = static_cast<int>(random() % 48);
    for (int i = 0; i < length; ++i) {
      // Mostly zero bits, so the end-of-band runs stay short.
      const auto byte = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : random() & random() & random());
      stream.push_back(byte);
      if (byte == 0xFF) stream.push_back(0x00);
    }
    const int ending = static_cast<int>(random() % 3);
    if (ending == 1) stream.insert(stream.end(), {0xFF, 0xD9});
    if (ending == 2) stream.push_back(0xFF);
    std::array<std::int16_t, 64> start{};
    const int density = 1 + static_cast<int>(random() % 8);
    for (auto& value : start) {
      if (static_cast<int>(random() % 8) < density) {
        value = static_cast<std::int16_t>((static_cast<int>(random() % 7) - 3) * (1 << al) * 2 +
                                          static_cast<int>(random() % 2) * (1 << al));
      }
      if (random() % 64 == 0) value = -32768;
    }
    JpegInputStream in, model;
    inputBeginBuffer(in, stream.data(), stream.size());
    inputBeginBuffer(model, stream.data(), stream.size());
    int eobRun = 0, modelEobRun = 0;
    for (int b = 0; b < 6; ++b) {
      std::array<std::int16_t, 64> block = start, expected = start;
      std::rotate(block.begin(), block.begin() + b * 7, block.end());
      std::rotate(expected.begin(), expected.begin() + b * 7, expected.end());
      const JPEG_STATUS status = decodeAcRefine(in, block.data(), ac, ss, se, al, eobRun);
      const JPEG_STATUS modelStatus = RefineOneCoefficientAtATime(model, expected.data(), ac, ss, se, al, modelEobRun);
      const auto where = ::testing::Message() << "trial " << trial << " block " << b;
      ASSERT_EQ(status, modelStatus) << where;
      ASSERT_EQ(block, expected) << where;
      ASSERT_EQ(eobRun, modelEobRun) << where;
      ASSERT_EQ(in.bitCount, model.bitCount) << where;
      ASSERT_EQ(in.bits, model.bits) << where;
      ASSERT_EQ(in.position, model.position) << where;
      ASSERT_EQ(in.marker, model.marker) << where;
      if (status != JPEG_SUCCESS) break;
    }
  }
}

// The full inverse averaged over each (8 / n) x (8 / n) pixel group, before
// the level shift is clamped.
void GroupMeanIdct(const double coefficients[64], double out[64], int n) {
  const int group = 8 / n;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      double sum = 0.0;
      for (int py = y * group; py < (y + 1) * group; ++py) {
        for (int px = x * group; px < (x + 1) * group; ++px) {
          for (int v = 0; v < 8; ++v) {
            for (int u = 0; u < 8; ++u) {
              const double cu = u == 0 ? M_SQRT1_2 : 1.0, cv = v == 0 ? M_SQRT1_2 : 1.0;
              sum += 0.25 * cu * cv * coefficients[v * 8 + u] * std::cos((2 * px + 1) * u * M_PI / 16) *
                     std::cos((2 * py + 1) * v * M_PI / 16);
            }
          }
        }
      }
      out[y * n + x] = std::clamp(std::round(sum / (group * group) + 128.0), 0.0, 255.0);
    }
  }
}

TEST(DecodeKernels, InverseDctsFollowTheExactInverse) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> coefficient(-300, 300);
  std::uint16_t ones[64];
  std::fill_n(ones, 64, 1);
  std::int32_t plain[80], fastTable[80];
  prepareDequantTablePlain(ones, plain);
  prepareDequantTableScaled(ones, fastTable);
  const JpegBlockTransform accurate[3] = {idctAccurate, idctAccurate4x4, idctAccurate2x2};
  const JpegBlockTransform fast[3] = {idctFast, idctFast4x4, idctFast2x2};
  for (int trial = 0; trial < 300; ++trial) {
    std::int16_t source[64];
    for (int i = 0; i < 64; ++i) source[i] = static_cast<std::int16_t>(coefficient(random) / (1 + i / 4));
    for (int size = 0; size < 3; ++size) {
      const int n = 8 >> size;
      // Both methods' reduced inverses give each pixel group the mean of the
      // full inverse; the fast full-size one rounds its products on the way.
      double exact[64], expected[64];
      for (int i = 0; i < 64; ++i) exact[i] = source[i];
      GroupMeanIdct(exact, expected, n);
      std::int16_t a[64], f[64];
      std::copy_n(source, 64, a);
      std::copy_n(source, 64, f);
      dequantizeAccurate(a, plain);
      accurate[size](a);
      dequantizeFast(f, fastTable);
      fast[size](f);
      for (int i = 0; i < n * n; ++i) {
        ASSERT_LE(std::abs(a[i] - expected[i]), 1) << "accurate size " << n << " sample " << i;
        ASSERT_LE(std::abs(f[i] - expected[i]), size == 0 ? 2 : 1) << "fast size " << n << " sample " << i;
      }
    }
  }
}

// Method 0's reduced inverses by hand, on scaled coefficients as
// dequantizeFast delivers them: each pass rounds to the coefficients' units
// (constants over 65536 for 4 x 4, 131072 for 2 x 2), the last step is
// (v + 8) >> 4. 1600 at frequency 1 is 576.8 unscaled, whose full inverse
// averages 92.4, 38.3, -38.3, -92.4 over pairs and 65.3, -65.3 over fours
// of pixels; 1600 at frequency 2 averages 70.7 and -70.7 over pairs.
TEST(DecodeKernels, FastReducedInversesAverageTheScaledCoefficients) {
  const struct {
    JpegBlockTransform transform;
    int n;
    int position;
    std::int16_t value;
    std::int16_t row[4];  // every row of the n x n output
  } cases[] = {
      {idctFast4x4, 4, 0, -1000, {66, 66, 66, 66}},  {idctFast4x4, 4, 1, 1600, {220, 166, 90, 36}},
      {idctFast4x4, 4, 2, 1600, {199, 57, 57, 199}}, {idctFast2x2, 2, 0, -1000, {66, 66}},
      {idctFast2x2, 2, 1, 1600, {193, 63}},
  };
  for (const auto& c : cases) {
    std::int16_t block[64] = {};
    block[c.position] = c.value;
    c.transform(block);
    for (int i = 0; i < c.n * c.n; ++i) {
      ASSERT_EQ(block[i], c.row[i % c.n]) << "size " << c.n << " position " << c.position << " sample " << i;
    }
  }
}

// The accurate inverse is an integer transform rounded after the rows
// (three fraction bits kept) and again after the columns: one coefficient
// of 555 at frequency 1 gives -54.5 before the level shift at position 5,
// which the rows' rounding carries to 74 across and the columns' to 73
// down.
TEST(DecodeKernels, AccurateInverseRoundsAfterRowsAndAfterColumns) {
  const struct {
    int position;
    std::int16_t samples[8];  // along the frequency's direction
  } cases[] = {
      {1, {224, 210, 183, 147, 109, 74, 46, 32}},
      {8, {224, 210, 183, 147, 109, 73, 46, 32}},
  };
  for (const auto& c : cases) {
    std::int16_t block[64] = {};
    block[c.position] = 555;
    idctAccurate(block);
    for (int i = 0; i < 64; ++i) {
      const int along = c.position == 1 ? i % 8 : i / 8;
      ASSERT_EQ(block[i], c.samples[along]) << "position " << c.position << " sample " << i;
    }
  }
}

TEST(DecodeKernels, FlatBlockKeepsItsLevelAtEverySize) {
  std::uint16_t ones[64];
  std::fill_n(ones, 64, 1);
  std::int32_t fastTable[80];
  prepareDequantTableScaled(ones, fastTable);
  const JpegBlockTransform accurate[4] = {idctAccurate, idctAccurate4x4, idctAccurate2x2, idctAccurate1x1};
  const JpegBlockTransform fast[4] = {idctFast, idctFast4x4, idctFast2x2, idctFast1x1};
  for (int dc : {-1024, -200, 0, 37, 1016}) {
    const int level = std::clamp(static_cast<int>(std::lround(dc / 8.0)) + 128, 0, 255);
    for (int size = 0; size < 4; ++size) {
      const int n = 8 >> size;
      std::int16_t a[64] = {}, f[64] = {};
      a[0] = f[0] = static_cast<std::int16_t>(dc);
      accurate[size](a);
      dequantizeFast(f, fastTable);
      fast[size](f);
      for (int i = 0; i < n * n; ++i) {
        ASSERT_NEAR(a[i], level, 1) << "dc " << dc << " size " << n;
        ASSERT_NEAR(f[i], level, 1) << "dc " << dc << " size " << n;
      }
    }
  }
}

TEST(DecodeKernels, BadTablesAreRefused) {
  JpegHuffmanDecodeTable table;
  std::uint8_t values[300] = {};
  std::uint8_t tooMany[16] = {};
  tooMany[15] = 255;
  tooMany[13] = 3;
  EXPECT_EQ(jpegBuildDecodeTable(tooMany, values, table), JPEG_BAD_HUFFMAN_TABLE);
  std::uint8_t overFull[16] = {1, 3};
  EXPECT_EQ(jpegBuildDecodeTable(overFull, values, table), JPEG_BAD_HUFFMAN_TABLE);
}

}  // namespace
