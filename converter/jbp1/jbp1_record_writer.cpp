/*
 * Builds a whole JBP1 record in two passes over the picture. CollectPictureSymbols turns every
 * block into a DC difference and packed AC symbols in the workspace and counts them. The counts
 * give the DC and AC Huffman trees, and SymbolCodes turns each tree into per-symbol codes. Code
 * lengths times counts fix each stream's exact size, so the record is allocated once. The header,
 * counts and quantisers are then copied in, and two JbpBitWriters fill the DC and AC streams from
 * the stored lists. The writers' byte counts must equal the computed sizes, or the record is
 * dropped.
 */
#include "converter/jbp1/jbp1_record_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/jbp1_format.h"
#include "converter/jbp1/jbp1_symbols.h"

namespace reelpack {

namespace {

// A parent link holds the parent's index, negated when the node hangs on a 1 branch; the sign is
// the branch bit and the magnitude is the parent.
int ParentNode(int link) { return link < 0 ? -link : link; }

// The code of every symbol of a tree: its length, and its bits (the bit at
// the root most significant) when it has at most 64.
struct SymbolCodes {
  // Codes up to this length are held whole in bits; longer ones are written by walking the tree
  // instead.
  static constexpr int kTableBits = 64;
  int length[kJbpAcSymbols] = {};
  std::uint64_t bits[kJbpAcSymbols] = {};

  explicit SymbolCodes(const JbpHuffmanTree& tree) {
    // Every node comes before its parent, so one pass from the root down
    // gives each node its code from its parent's (longer codes keep their
    // last 64 bits).
    int nodeLength[JbpHuffmanTree::kMaxNodes];
    std::uint64_t nodeBits[JbpHuffmanTree::kMaxNodes];
    nodeLength[tree.Root()] = 0;
    nodeBits[tree.Root()] = 0;
    for (int node = tree.Root() - 1; node >= 0; --node) {
      const int link = tree.parent[node];
      nodeLength[node] = nodeLength[ParentNode(link)] + 1;
      // Example: a parent with code 10 (length 2) and a negative link gives this node 101, length
      // 3; past 64 bits the leading bits shift out.
      nodeBits[node] = nodeBits[ParentNode(link)] << 1 | std::uint64_t{link < 0};
    }
    // Leaf nodes take the first leafCount indices, one per symbol, so only those are copied out.
    std::copy_n(nodeLength, tree.leafCount, length);
    std::copy_n(nodeBits, tree.leafCount, bits);
  }

  // The symbol's code and then its value bits, in one step where they fit.
  void PutWithValue(int symbol, const JbpHuffmanTree& tree, int valueBitCount, std::uint32_t valueBits,
                    JbpBitWriter& writer) const {
    const int n = length[symbol];
    // Example: a 3-bit code 101 and 2 value bits 10 go out as one PutBits(5, 10110); a code of at
    // most 32 bits is below 2^n, so the shift and cast lose nothing.
    if (n + valueBitCount <= 32) {
      writer.PutBits(n + valueBitCount, static_cast<std::uint32_t>(bits[symbol] << valueBitCount) | valueBits);
    } else {
      // Otherwise the code is written by its own length and the value bits follow in a second
      // call.
      Put(symbol, tree, writer);
      writer.PutBits(valueBitCount, valueBits);
    }
  }

  void Put(int symbol, const JbpHuffmanTree& tree, JbpBitWriter& writer) const {
    const int n = length[symbol];
    // Codes over 64 bits lost their leading bits in the table, so they come from the tree; 33 to
    // 64 bits are split because PutBits takes at most 32.
    if (n > kTableBits) {
      PutHuffmanCode(symbol, tree, writer);
    } else if (n > 32) {
      writer.PutBits(n - 32, static_cast<std::uint32_t>(bits[symbol] >> 32));
      writer.PutBits(32, static_cast<std::uint32_t>(bits[symbol]));
    } else {
      writer.PutBits(n, static_cast<std::uint32_t>(bits[symbol]));
    }
  }
};

// Category symbols carry as many value bits as their low nibble; run-only symbols and 0x00 carry
// none.
int ValueBitsOfSymbol(int symbol) { return symbol >= 0xF0 ? 0 : symbol & 15; }

// Streams are whole 32-bit words: 33 bits round up to 2 words, 8 bytes, and 0 bits give 0 bytes.
std::size_t StreamBytes(std::uint64_t bits) { return static_cast<std::size_t>((bits + 31) / 32 * 4); }

// Symbols from 0xF0 up stand for runs of zeros alone.
constexpr int kJbpFirstRunSymbol = 0xF0;

// Counts of the DC categories and AC symbols of a whole picture.
struct SymbolCounts {
  std::uint32_t dcCounts[kJbpDcSymbols] = {};
  std::uint32_t acCounts[kJbpAcSymbols] = {};
};

// Whether a block holds -32,768, the one 16-bit value beyond the value coding.
bool HoldsUncodedValue(const std::int16_t block[64]) {
#if defined(__SSE2__)
  // Eight lanes are compared at a time and OR-ed together, so any match leaves set bytes and a
  // non-zero movemask.
  const __m128i uncoded = _mm_set1_epi16(std::numeric_limits<std::int16_t>::min());
  __m128i seen = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 8) {
    seen = _mm_or_si128(seen, _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i)), uncoded));
  }
  return _mm_movemask_epi8(seen) != 0;
#else
  return std::find(block, block + 64, std::numeric_limits<std::int16_t>::min()) != block + 64;
#endif
}

// Fills the workspace's lists and counts them.
bool CollectPictureSymbols(const std::int16_t* blocks, std::size_t blockCount, JbpRecordWorkspace& lists,
                           SymbolCounts& symbols) {
  // Chosen once per picture from the active kernel level.
  const AcSymbolCollector collectAcSymbols = AcSymbolCollectorAt(ActiveKernelLevel());
  lists.dcDifferences.resize(blockCount);
  lists.acSymbolCount = 0;
  // One running DC predictor spans every block in storage order, so a Cb block's difference is
  // taken from the preceding Y3 block.
  int previousDc = 0;
  int largestDc = 0;
  for (std::size_t b = 0; b < blockCount; ++b) {
    const std::int16_t* block = blocks + 64 * b;
    // Checked block by block, while the block is at hand for its runs.
    if (HoldsUncodedValue(block)) return false;
    largestDc = std::max(largestDc, std::abs(int{block[0]}));
    const int difference = block[0] - previousDc;
    // Example: a DC of 30,000 after -10,000 gives a difference of 40,000, beyond the 15-bit value
    // coding, so the picture is refused.
    if (difference < -kJbpMaxMagnitude || difference > kJbpMaxMagnitude) return false;
    previousDc = block[0];
    lists.dcDifferences[b] = difference;
    ++symbols.dcCounts[MagnitudeCategory(difference)];
    // The symbols are stored in place; the room grows as pictures need it
    // and is kept, so it is cleared only when it grows.
    if (lists.acSymbols.size() - lists.acSymbolCount < kJbpMaxAcSymbolsPerBlock) {
      lists.acSymbols.resize(std::max(2 * lists.acSymbols.size(), lists.acSymbolCount + kJbpMaxAcSymbolsPerBlock));
    }
    lists.acSymbolCount += collectAcSymbols(block, lists.acSymbols.data() + lists.acSymbolCount, symbols.acCounts);
  }
  // Every symbol from 1 to 0xEF stands for exactly one non-zero coefficient, so their counts sum
  // to the coefficient total and their low nibbles give the categories.
  lists.acCoefficients = 0;
  // Seeded with the category of the largest DC value; a DC of 300 gives 9.
  lists.largestCategory = MagnitudeCategory(largestDc);
  for (int symbol = 1; symbol < kJbpFirstRunSymbol; ++symbol) {
    if (symbols.acCounts[symbol] == 0) continue;
    lists.acCoefficients += symbols.acCounts[symbol];
    lists.largestCategory = std::max(lists.largestCategory, symbol & 15);
  }
  return true;
}

}  // namespace

void PutHuffmanCode(int symbol, const JbpHuffmanTree& tree, JbpBitWriter& writer) {
  std::uint8_t path[JbpHuffmanTree::kMaxCodeLength];
  int length = 0;
  // Climbs from the leaf to the root, collecting branch bits leaf first and stopping at
  // kMaxCodeLength, then emits them in reverse so the root bit goes out first.
  for (int node = symbol; node != tree.Root() && length < JbpHuffmanTree::kMaxCodeLength;) {
    const int link = tree.parent[node];
    path[length++] = link < 0 ? 1 : 0;
    node = ParentNode(link);
  }
  while (length > 0) writer.PutBit(path[--length]);
}

bool WriteJbpRecord(const JbpPictureSource& source, std::vector<std::uint8_t>& record) {
  JbpRecordWorkspace workspace;
  // A fresh workspace on each call, so no memory is reused between pictures.
  return WriteJbpRecord(source, record, workspace);
}

bool WriteJbpRecord(const JbpPictureSource& source, std::vector<std::uint8_t>& record, JbpRecordWorkspace& lists) {
  // An empty std::function tests false, so the size-only shortcut is never taken.
  return WriteJbpRecord(source, record, lists, {});
}

bool WriteJbpRecord(const JbpPictureSource& source, std::vector<std::uint8_t>& record, JbpRecordWorkspace& lists,
                    const JbpSizeOnlyTest& sizeOnly) {
  // Cleared first so every failing return leaves the record empty.
  record.clear();
  if (source.blocks == nullptr || source.lumaQuantiser == nullptr || source.chromaQuantiser == nullptr ||
      source.width < 1 || source.height < 1 || source.width > kJbpMaxDimension || source.height > kJbpMaxDimension) {
    return false;
  }
  // The picture is rounded up to whole 16-pixel macroblocks: 100 by 50 gives 7 by 4, 28
  // macroblocks.
  const std::size_t macroblocks =
      static_cast<std::size_t>((source.width + 15) / 16) * static_cast<std::size_t>((source.height + 15) / 16);
  SymbolCounts symbols;
  if (!CollectPictureSymbols(source.blocks, macroblocks * kJbpBlocksPerMacroblock, lists, symbols)) return false;

  JbpHuffmanTree dcTree;
  JbpHuffmanTree acTree;
  BuildHuffmanTree(kJbpDcSymbols, symbols.dcCounts, dcTree);
  BuildHuffmanTree(kJbpAcSymbols, symbols.acCounts, acTree);

  const SymbolCodes dcCodes(dcTree);
  const SymbolCodes acCodes(acTree);

  // Streams are sized exactly from the counts and code lengths, so the record
  // is allocated once and the writers fill it in place.
  std::uint64_t dcBits = 0;
  // Each DC difference of category c costs its code plus c value bits.
  for (int c = 0; c < kJbpDcSymbols; ++c) dcBits += std::uint64_t{symbols.dcCounts[c]} * (dcCodes.length[c] + c);
  std::uint64_t acBits = 0;
  for (int s = 0; s < kJbpAcSymbols; ++s) {
    if (symbols.acCounts[s] != 0) {
      acBits += std::uint64_t{symbols.acCounts[s]} * (acCodes.length[s] + ValueBitsOfSymbol(s));
    }
  }
  const std::size_t dcBytes = StreamBytes(dcBits);
  const std::size_t acBytes = StreamBytes(acBits);
  // The header stores both stream sizes in 32-bit fields.
  if (dcBytes > std::numeric_limits<std::uint32_t>::max() || acBytes > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }

  std::uint8_t packed[kJbpMaxPackedAcCountBytes];
  const std::size_t packedBytes = PackAcCounts(symbols.acCounts, packed);
  // Layout: header, one 32-bit count per DC category, packed AC counts padded to a word, luma then
  // chroma quantiser, then the DC and AC streams.
  const std::size_t countsStart = kJbpHeaderSize + kJbpDcCountBytes;
  const std::size_t quantiserStart = countsStart + RoundUpToWord(packedBytes);
  const std::size_t dcStart = quantiserStart + 2 * kJbpQuantiserBytes;
  const std::size_t acStart = dcStart + dcBytes;
  // When the caller will drop the record, only its size is produced; the header, tables and
  // streams are not written.
  if (sizeOnly && sizeOnly(acStart + acBytes)) {
    record.resize(acStart + acBytes);
    return true;
  }
  // Zero filling covers the padding between the packed counts and the quantisers.
  record.assign(acStart + acBytes, 0);

  JbpPictureHeader header;
  header.quality = static_cast<std::uint32_t>(source.quality);
  header.width = static_cast<std::uint16_t>(source.width);
  header.height = static_cast<std::uint16_t>(source.height);
  header.dcStreamBytes = static_cast<std::uint32_t>(dcBytes);
  header.acStreamBytes = static_cast<std::uint32_t>(acBytes);
  WriteJbpPictureHeader(header, record.data());
  for (int c = 0; c < kJbpDcSymbols; ++c) WriteLe32(record.data() + kJbpHeaderSize + 4 * c, symbols.dcCounts[c]);
  std::memcpy(record.data() + countsStart, packed, packedBytes);
  std::memcpy(record.data() + quantiserStart, source.lumaQuantiser, kJbpQuantiserBytes);
  std::memcpy(record.data() + quantiserStart + kJbpQuantiserBytes, source.chromaQuantiser, kJbpQuantiserBytes);

  JbpBitWriter dcWriter;
  dcWriter.Init(record.data() + dcStart, dcBytes);
  for (const std::int32_t difference : lists.dcDifferences) {
    const JbpCodedValue coded = SplitCoefficient(difference);
    // Each DC difference goes out as its category's code followed by that many value bits.
    dcCodes.PutWithValue(coded.category, dcTree, coded.category, coded.bits, dcWriter);
  }
  JbpBitWriter acWriter;
  acWriter.Init(record.data() + acStart, acBytes);
  for (std::size_t i = 0; i < lists.acSymbolCount; ++i) {
    const std::uint32_t packed = lists.acSymbols[i];
    acCodes.PutWithValue(AcSymbolOf(packed), acTree, AcValueBitCountOf(packed), AcValueBitsOf(packed), acWriter);
  }
  acWriter.Flush();
  dcWriter.Flush();
  // The writers must have filled exactly the computed sizes; any other count means the counting
  // and coding passes disagreed, and the record is dropped.
  if (dcWriter.Overflowed() || acWriter.Overflowed() || dcWriter.BytesStored() != dcBytes ||
      acWriter.BytesStored() != acBytes) {
    record.clear();
    return false;
  }
  return true;
}

}  // namespace reelpack
