// The writer's building blocks: value coding, the AC symbol alphabet, the
// Huffman trees, count packing and bit packing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "common/jbp1_format.h"
#include "common/jbp1_huffman_tree.h"
#include "common/kernel_level.h"
#include "converter/jbp1/jbp1_bit_writer.h"
#include "converter/jbp1/jbp1_record_writer.h"
#include "converter/jbp1/jbp1_symbols.h"

using reelpack::AcSymbolOf;
using reelpack::AcValueBitCountOf;
using reelpack::AcValueBitsOf;
using reelpack::CollectAcSymbols;
using reelpack::JbpBitWriter;
using reelpack::JbpCodedValue;
using reelpack::JbpPictureSource;
using reelpack::kJbpMaxAcSymbolsPerBlock;
using reelpack::MagnitudeCategory;
using reelpack::PutHuffmanCode;
using reelpack::SplitCoefficient;
using reelpack::WriteJbpRecord;

namespace {

// Packed symbols of one block's AC coefficients, given as (zigzag position,
// value); each symbol's count must have grown with it.
std::vector<std::uint32_t> PackedSymbolsOf(const std::vector<std::pair<int, int>>& coefficients) {
  // Coefficients are given by zigzag position and stored at the row-major index the table maps it
  // to, so {1, -3} sets block[1] and a value at zigzag 2 lands in block[8].
  std::int16_t block[64] = {};
  for (const auto& [k, value] : coefficients) block[kZigzagToNatural[k]] = static_cast<std::int16_t>(value);
  std::uint32_t packed[kJbpMaxAcSymbolsPerBlock];
  // Counts start at zero because CollectAcSymbols adds to them; recounting the returned symbols
  // below checks that it added exactly one per symbol.
  std::uint32_t counts[kJbpAcSymbols] = {};
  const std::size_t count = CollectAcSymbols(block, packed, counts);
  std::uint32_t expectedCounts[kJbpAcSymbols] = {};
  for (std::size_t i = 0; i < count; ++i) ++expectedCounts[AcSymbolOf(packed[i])];
  EXPECT_TRUE(std::equal(counts, counts + kJbpAcSymbols, expectedCounts));
  return {packed, packed + count};
}

std::vector<int> SymbolsOf(const std::vector<std::pair<int, int>>& coefficients) {
  std::vector<int> symbols;
  for (const std::uint32_t packed : PackedSymbolsOf(coefficients)) symbols.push_back(AcSymbolOf(packed));
  return symbols;
}

// The code of a symbol as text, root bit first.
std::string CodeOf(int symbol, const JbpHuffmanTree& tree) {
  // A code is at most 255 bits long, since a tree of 256 leaves is at most 255 deep, which fits
  // well inside these 64 bytes.
  std::uint8_t bytes[64] = {};
  JbpBitWriter writer;
  writer.Init(bytes, sizeof bytes);
  PutHuffmanCode(symbol, tree, writer);
  std::string code;
  // The code length is the leaf's depth, found by climbing parents; a negative parent marks the
  // node as child 1 of that parent (as TreeByScanning stores it), so its magnitude is the parent
  // index.
  int node = symbol;
  int length = 0;
  while (node != tree.Root()) {
    node = tree.parent[node] < 0 ? -tree.parent[node] : tree.parent[node];
    ++length;
  }
  writer.Flush();
  // Stream bit k sits in byte k / 8 at bit k % 8, since the writer fills little-endian words from
  // their least significant bit.
  for (int k = 0; k < length; ++k) code += static_cast<char>('0' + ((bytes[k / 8] >> (k % 8)) & 1));
  return code;
}

// Both ends share the zigzag table, so round trips cannot catch a wrong
// entry: walk the anti-diagonals here instead.
TEST(Jbp1Format, ZigzagRunsAlongTheAntiDiagonals) {
  // Zigzag visits the anti-diagonals (row + column = sum) in turn: even sums run from bottom-left
  // to top-right, odd sums the other way, so sum 2 gives 16, 9, 2.
  std::vector<int> expected;
  for (int sum = 0; sum < 15; ++sum) {
    for (int i = 0; i <= sum; ++i) {
      const int row = sum % 2 == 0 ? sum - i : i;
      const int column = sum - row;
      // From sum 8 on, a diagonal runs off the 8 x 8 block and those cells are skipped.
      if (row < 8 && column < 8) expected.push_back(8 * row + column);
    }
  }
  EXPECT_EQ(std::vector<int>(kZigzagToNatural, kZigzagToNatural + 64), expected);
}

TEST(Jbp1Symbols, ZeroRunsAndBlockEndsGiveTheirSymbols) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> coefficients;
    std::vector<int> symbols;
  };
  // A symbol is run << 4 | category; as these cases show, 0xF0 stands for 15 zeros and 0xFF for
  // 30, both with no value, so a run of 45 is 0xFF, 0xF0, then 0x03. The end symbol 0x00 follows
  // the last non-zero coefficient unless that is coefficient 63.
  const Case cases[] = {
      {"all zero", {}, {0x00}},
      {"only coefficient 63", {{63, 1}}, {0xFF, 0xFF, 0x21}},
      {"first coefficient, then end", {{1, -3}}, {0x02, 0x00}},
      {"run 14", {{15, 5}}, {0xE3, 0x00}},
      {"run 15", {{16, 5}}, {0xF0, 0x03, 0x00}},
      {"run 30", {{31, 5}}, {0xFF, 0x03, 0x00}},
      {"run 31", {{32, 5}}, {0xFF, 0x13, 0x00}},
      {"run 45", {{46, 5}}, {0xFF, 0xF0, 0x03, 0x00}},
      {"ends on coefficient 63", {{1, 1}, {63, -1}}, {0x01, 0xFF, 0xFF, 0x11}},
      {"category 15", {{2, 20000}}, {0x1F, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(SymbolsOf(c.coefficients), c.symbols) << c.name;
}

TEST(Jbp1Symbols, ValueBitsFollowTheSymbolOfTheirCoefficient) {
  // run 39: 0xFF, then 0x93 with -6's three value bits, then the end
  const std::vector<std::uint32_t> packed = PackedSymbolsOf({{40, -6}});
  // -6 is category 3 with value bits -6 + 7 = 1, and its run of 39 zeros is 30 in 0xFF plus 9 in
  // the high nibble of 0x93.
  ASSERT_EQ(packed.size(), 3u);
  EXPECT_EQ(AcSymbolOf(packed[0]), 0xFF);
  EXPECT_EQ(AcValueBitCountOf(packed[0]), 0);
  EXPECT_EQ(AcSymbolOf(packed[1]), 0x93);
  EXPECT_EQ(AcValueBitCountOf(packed[1]), 3);
  EXPECT_EQ(AcValueBitsOf(packed[1]), 0b001u);
  EXPECT_EQ(AcSymbolOf(packed[2]), 0x00);
}

// The symbol list codes each value as the value coding does, to the widest
// values, and a block with no zero ends without an end symbol.
TEST(Jbp1Symbols, CoefficientsCarryTheirCategoryAndValueBits) {
  // The values cover categories 1 to 15, out to ±32767, the widest the value coding takes.
  const int values[] = {1, -1, 2, -2, 3, -4, 255, -256, 16383, -16383, 16384, -16384, 32767, -32767};
  for (const int value : values) {
    const std::vector<std::uint32_t> packed = PackedSymbolsOf({{1, value}});
    const JbpCodedValue coded = SplitCoefficient(value);
    ASSERT_EQ(packed.size(), 2u) << value;
    EXPECT_EQ(AcSymbolOf(packed[0]), coded.category) << value;
    EXPECT_EQ(AcValueBitCountOf(packed[0]), coded.category) << value;
    EXPECT_EQ(AcValueBitsOf(packed[0]), coded.bits) << value;
  }
  std::vector<std::pair<int, int>> full;
  // Every AC coefficient is non-zero with magnitude k, so there are no runs: 63 symbols, each
  // equal to its category, and no end symbol.
  for (int k = 1; k < 64; ++k) full.emplace_back(k, k % 2 == 0 ? -k : k);
  const std::vector<std::uint32_t> packed = PackedSymbolsOf(full);
  ASSERT_EQ(packed.size(), 63u);
  for (int k = 1; k < 64; ++k) EXPECT_EQ(AcSymbolOf(packed[k - 1]), MagnitudeCategory(k)) << k;
}

// Blocks from empty to full, with long runs and the widest values: every
// level's symbols and counts are the portable form's.
TEST(Jbp1Symbols, EveryKernelLevelGivesThePortableSymbols) {
  std::mt19937 random(7);
  std::vector<std::array<std::int16_t, 64>> blocks;
  // Density is the chance in percent that a coefficient is set, from empty blocks to nearly full
  // ones.
  for (const int density : {0, 1, 3, 10, 30, 60, 100}) {
    for (int n = 0; n < 200; ++n) {
      std::array<std::int16_t, 64> block{};
      for (std::int16_t& value : block) {
        if (static_cast<int>(random() % 100) >= density) continue;
        // Small values (which may be zero), the full ±32767 range, its two ends, and a middle
        // range of ±256.
        switch (random() % 4) {
          case 0: value = static_cast<std::int16_t>(static_cast<int>(random() % 3) - 1); break;
          case 1: value = static_cast<std::int16_t>(static_cast<int>(random() % 65535) - 32767); break;
          case 2: value = random() % 2 == 0 ? 32767 : -32767; break;
          default: value = static_cast<std::int16_t>(static_cast<int>(random() % 512) - 256); break;
        }
      }
      blocks.push_back(block);
    }
  }
  for (const KernelLevel level : {KernelLevel::Sse2, KernelLevel::Avx2, KernelLevel::Avx512}) {
    // Levels above what the processor offers are skipped, so each machine checks only the levels
    // it can run.
    if (level > ProcessorKernelLevel()) continue;
    const reelpack::AcSymbolCollector collect = reelpack::AcSymbolCollectorAt(level);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      std::uint32_t expected[kJbpMaxAcSymbolsPerBlock];
      std::uint32_t expectedCounts[kJbpAcSymbols] = {};
      // The portable CollectAcSymbols is the reference for each level's collector: same count,
      // same packed symbols, same counts.
      const std::size_t expectedCount = CollectAcSymbols(blocks[b].data(), expected, expectedCounts);
      std::uint32_t packed[kJbpMaxAcSymbolsPerBlock];
      std::uint32_t counts[kJbpAcSymbols] = {};
      ASSERT_EQ(collect(blocks[b].data(), packed, counts), expectedCount) << KernelLevelName(level) << " block " << b;
      EXPECT_TRUE(std::equal(packed, packed + expectedCount, expected)) << KernelLevelName(level) << " block " << b;
      EXPECT_TRUE(std::equal(counts, counts + kJbpAcSymbols, expectedCounts))
          << KernelLevelName(level) << " block " << b;
    }
  }
}

TEST(Jbp1Symbols, CategoryAndValueBits) {
  struct Case {
    int value, category;
    std::uint32_t bits;
  };
  // Negative values store value + 2^category - 1, so -4 gives 3 (0b011) and -32767 gives 0;
  // positive values store themselves.
  const Case cases[] = {{0, 0, 0},          {-1, 1, 0},          {1, 1, 1},          {-3, 2, 0b00},
                        {3, 2, 0b11},       {5, 3, 0b101},       {-4, 3, 0b011},     {16383, 14, 0x3FFF},
                        {16384, 15, 16384}, {-16384, 15, 16383}, {32767, 15, 32767}, {-32767, 15, 0}};
  for (const Case& c : cases) {
    const JbpCodedValue coded = SplitCoefficient(c.value);
    EXPECT_EQ(coded.category, c.category) << c.value;
    EXPECT_EQ(MagnitudeCategory(c.value), c.category) << c.value;
    EXPECT_EQ(coded.bits, c.bits) << c.value;
  }
}

TEST(Jbp1HuffmanTree, EqualCountsGiveFixedLengthCodes) {
  // With all counts zero every weight is equal, so leaves join in index pairs into a complete tree
  // of 2 x 16 - 1 = 31 nodes, root last at 30, and each symbol's code is its own 4-bit number; the
  // hand-built reader records rely on this.
  const std::uint32_t counts[16] = {};
  JbpHuffmanTree tree;
  EXPECT_EQ(BuildHuffmanTree(16, counts, tree), 31);
  EXPECT_EQ(tree.Root(), 30);
  for (int i = 0; i < 16; ++i) {
    std::string expected;
    for (int bit = 3; bit >= 0; --bit) expected += static_cast<char>('0' + ((i >> bit) & 1));
    EXPECT_EQ(CodeOf(i, tree), expected) << i;
  }
  const std::uint32_t acCounts[256] = {};
  JbpHuffmanTree acTree;
  EXPECT_EQ(BuildHuffmanTree(256, acCounts, acTree), 511);
  EXPECT_EQ(acTree.Root(), 510);
}

TEST(Jbp1HuffmanTree, TiesGoToSymbolsThenOlderNodes) {
  // Thirteen zero-count symbols join first into one weight-0 subtree, which joins symbol 2 (count
  // 1); that weight-1 node joins symbol 0, not symbol 1, because the lower index wins on equal
  // counts; symbol 1 then joins the weight-6 node at the root, so it alone gets a one-bit code
  // while the zero-count symbols sit deepest.
  const std::uint32_t counts[16] = {5, 5, 1};
  JbpHuffmanTree tree;
  BuildHuffmanTree(16, counts, tree);
  EXPECT_EQ(CodeOf(1, tree), "0");
  EXPECT_EQ(CodeOf(0, tree), "11");
  EXPECT_EQ(CodeOf(2, tree), "101");
  EXPECT_EQ(CodeOf(3, tree), "1000110");
}

TEST(Jbp1HuffmanTree, CountsNearTheTopOfUint32StillGiveACompleteTree) {
  std::uint32_t counts[256];
  // Sums of two such counts pass 2^32, so 32-bit weights would wrap; the tree must still have all
  // 511 nodes.
  for (int i = 0; i < 256; ++i) counts[i] = 0xFFFFFFF0u - static_cast<std::uint32_t>(i);
  JbpHuffmanTree tree;
  EXPECT_EQ(BuildHuffmanTree(256, counts, tree), 511);
  // Every symbol reaches the root.
  for (int symbol = 0; symbol < 256; ++symbol) EXPECT_FALSE(CodeOf(symbol, tree).empty());
}

// The joining rule spelt out step by step: scan every node not yet joined
// for the lowest two by weight, the lower index first on equal weights.
JbpHuffmanTree TreeByScanning(int n, const std::uint32_t* counts) {
  // 64-bit weights hold any sum of up to 256 32-bit counts without wrapping.
  std::vector<std::uint64_t> weights(counts, counts + n);
  std::vector<bool> joined(static_cast<std::size_t>(n));
  JbpHuffmanTree tree;
  tree.leafCount = n;
  for (;;) {
    int lowest[2] = {-1, -1};
    for (int i = 0; i < static_cast<int>(weights.size()); ++i) {
      if (joined[i]) continue;
      // Strict comparisons keep the earlier index on equal weights, so leaves beat inner nodes and
      // older inner nodes beat newer ones.
      if (lowest[0] < 0 || weights[i] < weights[lowest[0]]) {
        lowest[1] = lowest[0];
        lowest[0] = i;
      } else if (lowest[1] < 0 || weights[i] < weights[lowest[1]]) {
        lowest[1] = i;
      }
    }
    // Fewer than two unjoined nodes means only the root is left.
    if (lowest[1] < 0) break;
    const auto inner = static_cast<std::int16_t>(weights.size());
    tree.child[0][inner] = static_cast<std::int16_t>(lowest[0]);
    tree.child[1][inner] = static_cast<std::int16_t>(lowest[1]);
    tree.parent[lowest[0]] = inner;
    // Child 1's parent link is stored negated; inner indices are never zero, so the sign always
    // tells the branch.
    tree.parent[lowest[1]] = static_cast<std::int16_t>(-inner);
    joined[lowest[0]] = joined[lowest[1]] = true;
    weights.push_back(weights[lowest[0]] + weights[lowest[1]]);
    joined.push_back(false);
  }
  // n leaves take n - 1 joins, giving 2n - 1 nodes.
  tree.nodeCount = static_cast<int>(weights.size());
  return tree;
}

// Count sets with many equal weights (small ranges, zeros), skewed ones with
// long codes and ones near the top of uint32, for both alphabets.
TEST(Jbp1HuffmanTree, BuildGivesTheTreeOfTheStepByStepRule) {
  std::mt19937 random(17);
  for (int set = 0; set < 1500; ++set) {
    // Alternating the alphabet with set % 2 and the count kind with set % 5 meets every pairing of
    // the two, since 2 and 5 share no factor.
    const int n = set % 2 == 0 ? kJbpDcSymbols : kJbpAcSymbols;
    std::uint32_t counts[kJbpAcSymbols];
    for (int i = 0; i < n; ++i) {
      // Kind 0 gives many ties, kind 1 mostly zeros, kind 2 powers of two whose spread gives long
      // codes, kind 3 values within 3 of the uint32 top, the rest arbitrary sizes.
      switch (set % 5) {
        case 0: counts[i] = random() % 3; break;
        case 1: counts[i] = random() % 40 == 0 ? random() % 1000 : 0; break;
        case 2: counts[i] = std::uint32_t{1} << (random() % 32); break;
        case 3: counts[i] = 0xFFFFFFFFu - random() % 4; break;
        default: counts[i] = static_cast<std::uint32_t>(random()) >> (random() % 32); break;
      }
    }
    SCOPED_TRACE(testing::Message() << "set " << set);
    const JbpHuffmanTree expected = TreeByScanning(n, counts);
    JbpHuffmanTree built;
    ASSERT_EQ(BuildHuffmanTree(n, counts, built), expected.nodeCount);
    ASSERT_EQ(built.leafCount, n);
    ASSERT_TRUE(std::equal(built.parent, built.parent + JbpHuffmanTree::kMaxNodes, expected.parent));
    ASSERT_TRUE(std::equal(built.child[0], built.child[0] + JbpHuffmanTree::kMaxNodes, expected.child[0]));
    ASSERT_TRUE(std::equal(built.child[1], built.child[1] + JbpHuffmanTree::kMaxNodes, expected.child[1]));
  }
}

TEST(Jbp1CountPacking, PacksZeroRunsAndRoundTrips) {
  std::uint8_t packed[kJbpMaxPackedAcCountBytes];
  std::uint32_t counts[256] = {};
  // A zero run of L bytes packs as 0 then L - 1, at most 256 bytes per pair, so the 1024 zero
  // bytes of an empty table take four pairs.
  ASSERT_EQ(PackAcCounts(counts, packed), 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(packed, packed + 8), (std::vector<std::uint8_t>{0, 255, 0, 255, 0, 255, 0, 255}));

  // counts[1]'s low byte is byte 4 of the little-endian table: 0, 3 covers bytes 0 to 3, then 7,
  // three full runs, and 0, 250 for the last 251 zero bytes (5 + 768 + 251 = 1024).
  counts[1] = 0x07;  // byte 4
  ASSERT_EQ(PackAcCounts(counts, packed), 11u);
  EXPECT_EQ(std::vector<std::uint8_t>(packed, packed + 11),
            (std::vector<std::uint8_t>{0, 3, 7, 0, 255, 0, 255, 0, 255, 0, 250}));

  // Alternating zero and non-zero bytes: the worst case.
  for (auto& count : counts) count = 0x00010001;
  // Each pair of bytes 01 00 costs three packed bytes, as every lone zero needs its own pair.
  EXPECT_EQ(PackAcCounts(counts, packed), kJbpMaxPackedAcCountBytes);

  const std::uint32_t cases[][3] = {{0, 0, 0}, {1, 0x100, 0x10000}, {0xFFFFFFFF, 0, 0x80}};
  for (const auto& sample : cases) {
    std::uint32_t original[256] = {};
    // Index 200 gets 9 added so the table is not a pure repeat of the sample.
    for (int i = 0; i < 256; ++i) original[i] = sample[i % 3] + (i == 200 ? 9 : 0);
    const std::size_t length = PackAcCounts(original, packed);
    std::uint32_t unpacked[256];
    ASSERT_EQ(UnpackAcCounts(packed, length, unpacked), length);
    EXPECT_EQ(std::vector<std::uint32_t>(unpacked, unpacked + 256),
              std::vector<std::uint32_t>(original, original + 256));
    EXPECT_EQ(UnpackAcCounts(packed, length - 1, unpacked), 0u) << "a cut packed table is refused";
  }
}

TEST(Jbp1CountPacking, ZeroRunPastTheTableEndStopsThere) {
  const std::uint8_t packed[] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  std::uint32_t counts[256];
  // The four full runs already reach the table end, so only 8 bytes are used and the fifth pair is
  // left unread.
  EXPECT_EQ(UnpackAcCounts(packed, sizeof packed, counts), 8u);
  const std::uint8_t overlong[] = {0, 255, 0, 255, 0, 255, 5, 0, 255, 7};
  // Three runs reach byte 768, the low byte of counts[192], then the run of 256 is cut to the 255
  // bytes left; the trailing 7 is not read, so 9 bytes count as used.
  EXPECT_EQ(UnpackAcCounts(overlong, sizeof overlong, counts), 9u);
  EXPECT_EQ(counts[192], 5u);
}

TEST(Jbp1BitWriter, FillsWordsFromTheLeastSignificantBit) {
  std::uint8_t bytes[16] = {};
  JbpBitWriter writer;
  writer.Init(bytes, sizeof bytes);
  // PutBits writes its value top bit first and the stream fills each word from bit 0, so 1, 1, 0
  // reads back as 0b011; Flush rounds up to a whole 4-byte word.
  writer.PutBits(3, 0b110);  // stream bits 1, 1, 0
  writer.Flush();
  EXPECT_EQ(writer.BytesStored(), 4u);
  EXPECT_EQ(ReadLe32(bytes), 0b011u);

  struct Case {
    int bits;
    std::size_t bytes;
  };
  // Byte counts are whole words, so 65 bits need three.
  for (const Case c : {Case{0, 0}, Case{32, 4}, Case{64, 8}, Case{65, 12}}) {
    writer.Init(bytes, sizeof bytes);
    for (int k = 0; k < c.bits; ++k) writer.PutBit(k == 33 ? 1 : 0);
    writer.Flush();
    EXPECT_EQ(writer.BytesStored(), c.bytes) << c.bits;
    if (c.bits > 33) {
      EXPECT_EQ(ReadLe32(bytes + 4), 2u) << "bit 33 lies in word 1 at bit 1";
    }
  }
}

TEST(Jbp1BitWriter, PlacesEveryBitOfMixedWidthsWhereTheStreamSays) {
  // Widths 0 to 32 in random order, values with bits above the width set:
  // each written bit must land at its own stream position, and nothing else.
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::uint8_t> expected(512, 0);
    // Filling with 0xAA makes any bit left unwritten or written wrongly show up, padding included.
    std::vector<std::uint8_t> bytes(512, 0xAA);
    JbpBitWriter writer;
    writer.Init(bytes.data(), bytes.size());
    std::size_t position = 0;
    // The loop stops with at least a word to spare, so the next write of up to 32 bits and the
    // flush stay inside the 512 bytes.
    while (position + 32 <= 8 * expected.size() - 32) {
      const int n = static_cast<int>(random() % 33);
      const std::uint32_t value = static_cast<std::uint32_t>(random());
      writer.PutBits(n, value);
      for (int k = n - 1; k >= 0; --k, ++position) {
        // Stream position p is byte p / 8, bit p % 8, taken from the value's bits top first; bits
        // above n are ignored.
        if ((value >> k & 1) != 0) expected[position / 8] |= static_cast<std::uint8_t>(1u << position % 8);
      }
    }
    writer.Flush();
    ASSERT_FALSE(writer.Overflowed());
    ASSERT_EQ(writer.BytesStored(), (position + 31) / 32 * 4);
    expected.resize(writer.BytesStored());
    bytes.resize(writer.BytesStored());
    EXPECT_EQ(bytes, expected) << "round " << round;
  }
}

TEST(Jbp1BitWriter, StopsAtItsCapacity) {
  std::uint8_t bytes[8] = {};
  JbpBitWriter writer;
  // Only 4 of the 8 bytes are given as capacity: the first 32 bits fill them exactly without
  // overflow, the next 32 overflow and leave bytes 4 to 7 untouched.
  writer.Init(bytes, 4);
  writer.PutBits(32, 0xFFFFFFFF);
  EXPECT_FALSE(writer.Overflowed());
  writer.PutBits(32, 0xFFFFFFFF);
  writer.Flush();
  EXPECT_TRUE(writer.Overflowed());
  EXPECT_EQ(writer.BytesStored(), 4u);
  EXPECT_EQ(ReadLe32(bytes + 4), 0u);
}

TEST(Jbp1RecordWriter, RefusesPicturesItCannotCode) {
  std::vector<std::int16_t> blocks(6 * 64, 0);
  const std::uint8_t table[64] = {};
  // 16 x 16 is one macroblock: four luma blocks and two chroma blocks, all zero here, which the
  // writer accepts.
  JbpPictureSource source{16, 16, 75, blocks.data(), table, table};
  std::vector<std::uint8_t> record;
  EXPECT_TRUE(WriteJbpRecord(source, record));

  struct Case {
    const char* name;
    int width, height;
    int block, index, value;
  };
  const Case cases[] = {
      {"zero width", 0, 16, 0, 0, 0},
      {"too tall", 16, kJbpMaxDimension + 1, 0, 0, 0},
      {"coefficient -32768", 16, 16, 2, 5, -32768},
      {"DC difference past 32767", 16, 16, 1, 0, -32000},
  };
  for (const Case& c : cases) {
    std::vector<std::int16_t> bad = blocks;
    bad[64 * c.block + c.index] = static_cast<std::int16_t>(c.value);
    // In the DC case block 0's DC is 32000 and block 1's is -32000, a difference of -64000, past
    // the ±32767 the value coding covers; -32768 is past it too.
    if (c.block == 1) bad[0] = 32000;
    JbpPictureSource badSource{c.width, c.height, 75, bad.data(), table, table};
    EXPECT_FALSE(WriteJbpRecord(badSource, record)) << c.name;
    // A refused picture leaves the record empty.
    EXPECT_TRUE(record.empty()) << c.name;
  }
}

}  // namespace
