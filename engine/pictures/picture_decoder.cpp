/*
 * Decodes JBP records into RGB565 rasters. A record holds a header, DC and packed AC symbol
 * counts, optional quantisers, then a DC stream and an AC stream. After SetInput and ParseHeader,
 * DecodeImage, DecodeMovieFrame or DecodeCoefficients each call PrepareStreams to check the layout
 * and build both symbol decoders, decode every block's DC in one pass, then read AC symbols block
 * by block. Lookahead tables resolve short codes, often with their value, from a single peek;
 * longer codes finish by walking the tree one bit at a time. The movie path dequantises while
 * decoding, the still path inside InverseDctStill.
 */
#include "engine/pictures/picture_decoder.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "common/jbp1_format.h"
#include "engine/pictures/picture_decoder_idct.h"
#include "host/memory/memory_api.h"

// Fill copies eight stream bytes into a 64-bit word, which matches stream order only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little, "pixel pairs and stream words are stored little-endian");

namespace {

// Reads a stream's bits from bit 0 upwards of its little-endian 32-bit words,
// which is byte by byte from the least significant bit. Past the end it reads
// zero bits and remembers that it did.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}

  // Afterwards at least 57 bits are buffered. Away from the stream's end a
  // whole word is loaded: the bits it puts above the count belong to the next
  // bytes at the places they will be loaded to, so loading those again
  // changes nothing.
  void Fill() {
    // More than 56 buffered means at least 57 already.
    if (count_ > 56) return;
    if (length_ - next_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, data_ + next_, sizeof word);
      buffer_ |= word << count_;
      // Takes only the whole bytes that fit above the buffered bits: with 20 buffered, (64 - 20)
      // >> 3 = 5 bytes, leaving 60.
      const int bytes = (64 - count_) >> 3;
      next_ += static_cast<std::size_t>(bytes);
      count_ += 8 * bytes;
      return;
    }
    // Near the end, one byte at a time, with zero bytes past the end counted in missingBytes_.
    while (count_ <= 56) {
      std::uint64_t byte = 0;
      if (next_ < length_) {
        byte = data_[next_++];
      } else {
        ++missingBytes_;
      }
      buffer_ |= byte << count_;
      count_ += 8;
    }
  }
  // n must be below 32 and no more than count_; callers Fill first.
  std::uint32_t Peek(int n) const { return static_cast<std::uint32_t>(buffer_) & ((1u << n) - 1); }
  void Skip(int n) {
    buffer_ >>= n;
    count_ -= n;
  }
  int Bit() {
    if (count_ == 0) Fill();
    const int bit = static_cast<int>(buffer_ & 1);
    Skip(1);
    return bit;
  }
  // True once a bit beyond the stream's end has been consumed.
  bool Overrun() const { return missingBytes_ * 8 > static_cast<std::size_t>(count_); }

 private:
  const std::uint8_t* data_;
  std::size_t length_;
  std::size_t next_ = 0;
  std::uint64_t buffer_ = 0;
  int count_ = 0;
  std::size_t missingBytes_ = 0;
};

// Each byte with its bit order reversed, for example 0x01 becomes 0x80.
constexpr auto kReversedBytes = [] {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    int reversed = 0;
    for (int bit = 0; bit < 8; ++bit) reversed |= ((i >> bit) & 1) << (7 - bit);
    table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(reversed);
  }
  return table;
}();

// Walks on bit by bit from a node the look-up table reached.
int FinishSymbol(BitReader& reader, const JbpHuffmanTree& tree, int node) {
  while (node >= tree.leafCount) node = tree.child[reader.Bit()][node];
  // Nodes below leafCount are leaves whose index is the symbol; higher numbers are inner nodes.
  return node;
}

// An s-bit value whose first bit (bit 0 of raw) is its most significant; a
// top bit of 0 marks a negative value.
int ValueOfBits(std::uint32_t raw, int bits) {
  // Zero bits carry the value 0, and this also avoids a 16-bit shift below.
  if (bits == 0) return 0;
  // The two reversed bytes put the stream's first bit at the top of a 16-bit word, and the shift
  // keeps the first bits of them.
  const int value = static_cast<int>(
      (static_cast<std::uint32_t>(kReversedBytes[raw & 0xFF]) << 8 | kReversedBytes[(raw >> 8) & 0xFF]) >> (16 - bits));
  // For 3 bits read as 1,1,0 the value is 6, kept; read as 0,1,1 it is 3, below 4, so 3 - 8 + 1 =
  // -4.
  return value < (1 << (bits - 1)) ? value - (1 << bits) + 1 : value;
}

int ReadValue(BitReader& reader, int bits) {
  if (bits == 0) return 0;
  reader.Fill();
  const std::uint32_t raw = reader.Peek(bits);
  reader.Skip(bits);
  return ValueOfBits(raw, bits);
}

// Decodes the AC symbols of one block into block (whose DC is set). With a
// zigzag-order quantiser each value is stored dequantised.
void DecodeAcBlock(BitReader& stream, const PictureAcDecoder& decoder, std::int16_t block[64],
                   const std::uint16_t* zigzagQuantiser) {
  // A local copy the compiler can keep in registers.
  BitReader reader = stream;
  // k is the zigzag position last filled; 0 is the DC.
  int k = 0;
  while (k < 63) {
    reader.Fill();
    const PictureAcDecoder::Entry& entry = decoder.lookahead[reader.Peek(kAcLookaheadBits)];
    int value;
    // A whole entry gives the zero run, the value and the combined code and value length at once.
    if (entry.totalLength != 0) {
      reader.Skip(entry.totalLength);
      k += entry.runOrCodeLength;
      value = entry.valueOrNode;
    } else {
      // Otherwise the entry holds the bits walked so far and the node reached, which may already
      // be a leaf.
      reader.Skip(entry.runOrCodeLength);
      const int symbol = FinishSymbol(reader, decoder.tree, entry.valueOrNode);
      // Symbol 0 ends the block; the rest stays as the callers zeroed it.
      if (symbol == 0) break;
      if (symbol >= 0xF0) {
        // Stores nothing and advances k by (symbol & 15) + 15, so 0xF2 moves it 17 places.
        k += (symbol & 15) + 15;
        continue;
      }
      // High nibble is the zero run, low nibble the value's bit count.
      k += symbol >> 4;
      value = ReadValue(reader, symbol & 15);
    }
    // A run that passes the last coefficient ends the block.
    if (k >= 63) break;
    // The value lands just after the run: from k = 0, symbol 0x21 stores at zigzag position 3.
    ++k;
    const int stored = zigzagQuantiser != nullptr ? value * zigzagQuantiser[k] : value;
    block[kZigzagToNatural[k]] = static_cast<std::int16_t>(stored);
  }
  // Writes the advanced position back to the caller's reader.
  stream = reader;
}

}  // namespace

template <int Bits>
void PictureSymbolDecoder<Bits>::Build(int symbols, const std::uint32_t* counts, PictureSymbols kind) {
  BuildHuffmanTree(symbols, counts, tree);
  for (int peek = 0; peek < (1 << kLookaheadBits); ++peek) {
    int node = tree.Root();
    int length = 0;
    while (node >= tree.leafCount && length < kLookaheadBits) {
      node = tree.child[(peek >> length) & 1][node];
      ++length;
    }
    Entry entry{static_cast<std::int16_t>(node), static_cast<std::uint8_t>(length), 0};
    const bool dc = kind == PictureSymbols::DcSizes;
    // The end of block and the long zero runs carry no value.
    const bool carriesValue = node < tree.leafCount && (dc || (node != 0 && node < 0xF0));
    // A DC symbol is the value's bit count itself; an AC symbol's is its low nibble.
    const int valueBits = dc ? node : node & 15;
    if (carriesValue && length + valueBits <= kLookaheadBits) {
      entry = {static_cast<std::int16_t>(ValueOfBits(static_cast<std::uint32_t>(peek) >> length, valueBits)),
               static_cast<std::uint8_t>(dc ? 0 : node >> 4), static_cast<std::uint8_t>(length + valueBits)};
    }
    lookahead[peek] = entry;
  }
}

// Only these two widths are instantiated.
template struct PictureSymbolDecoder<kDcLookaheadBits>;
template struct PictureSymbolDecoder<kAcLookaheadBits>;

void CPictureDecoder::InitForImage() {
  // Table sizes and first samples follow PictureClampTables::Build's still and movie settings.
  clampTables_.Build(768, 256);
  ResetRecord();
}

void CPictureDecoder::InitForMovie() {
  clampTables_.Build(512, 128);
  ResetRecord();
}

void CPictureDecoder::ResetRecord() {
  width_ = height_ = 0;
  bitsPerPixel_ = 24;
  // These defaults hold until ParseHeader reads a header.
  quality_ = 80;
  // With the quantisers cleared and quantisersLoaded_ false, PrepareStreams refuses a record
  // without its own quantisers until one with them arrives. Later records may reuse those until
  // the next reset.
  std::memset(lumaQuantiser_, 0, sizeof lumaQuantiser_);
  std::memset(chromaQuantiser_, 0, sizeof chromaQuantiser_);
  quantisersLoaded_ = false;
  aligned_ = true;
  headerParsed_ = false;
  input_ = nullptr;
  inputLength_ = 0;
  output_ = nullptr;
  outputCapacity_ = outputSize_ = outputStride_ = 0;
  alignedWidth_ = alignedHeight_ = 0;
  ready_ = false;
}

void CPictureDecoder::SetInput(const std::uint8_t* record, std::size_t length) {
  input_ = record;
  inputLength_ = record != nullptr ? length : 0;
  // A new record needs ParseHeader again before decoding.
  headerParsed_ = false;
}

void CPictureDecoder::SetOutput(std::uint16_t* pixels, std::size_t capacity) {
  output_ = pixels;
  // A null output makes DecodeRaster allocate the raster itself.
  outputCapacity_ = pixels != nullptr ? capacity : 0;
}

int CPictureDecoder::ParseHeader() {
  headerParsed_ = false;
  JbpPictureHeader header;
  if (!ReadJbpPictureHeader(input_, inputLength_, header)) return 0;
  // The header must lie inside the record and leave room for the DC counts that follow it.
  if (header.headerSize < kJbpHeaderSize || header.headerSize > inputLength_ ||
      inputLength_ - header.headerSize < kJbpDcCountBytes) {
    return 0;
  }
  if (header.width == 0 || header.height == 0 || header.width > kJbpMaxDimension || header.height > kJbpMaxDimension) {
    return 0;
  }
  quality_ = header.quality;
  width_ = header.width;
  height_ = header.height;
  bitsPerPixel_ = header.bitsPerPixel;
  aligned_ = width_ % 16 == 0 && height_ % 16 == 0;
  // Rounded up to whole macroblocks: a width of 100 becomes 112, and at 24 bits per pixel the
  // stride is 336 bytes.
  alignedWidth_ = (width_ + 15) & ~15u;
  alignedHeight_ = (height_ + 15) & ~15u;
  outputStride_ = std::size_t{alignedWidth_} * bitsPerPixel_ / 8;
  headerSize_ = header.headerSize;
  flags_ = header.flags;
  dcStreamBytes_ = header.dcStreamBytes;
  acStreamBytes_ = header.acStreamBytes;
  headerParsed_ = true;
  return 1;
}

bool CPictureDecoder::PrepareStreams(Path path) {
  if (!headerParsed_) return false;
  std::uint32_t dcCounts[kJbpDcSymbols];
  for (int c = 0; c < kJbpDcSymbols; ++c) dcCounts[c] = ReadLe32(input_ + headerSize_ + 4 * c);
  const std::size_t packedStart = headerSize_ + kJbpDcCountBytes;
  std::uint32_t acCounts[kJbpAcSymbols];
  // Returns the bytes the packed counts took, 0 when they cannot be unpacked.
  const std::size_t packedBytes = UnpackAcCounts(input_ + packedStart, inputLength_ - packedStart, acCounts);
  if (packedBytes == 0) return false;
  // The packed counts are padded to a whole word.
  std::size_t position = packedStart + RoundUpToWord(packedBytes);
  if (position > inputLength_) return false;
  if (flags_ & kJbpFlagQuantisersPresent) {
    if (inputLength_ - position < 2 * kJbpQuantiserBytes) return false;
    const std::uint8_t* luma = input_ + position;
    const std::uint8_t* chroma = luma + kJbpQuantiserBytes;
    for (int k = 0; k < 64; ++k) {
      // The movie path stores each quantiser in zigzag order, for DecodeAcBlock to multiply by;
      // the still path keeps the record's order for InverseDctStill.
      const int from = path == Path::Movie ? kZigzagToNatural[k] : k;
      lumaQuantiser_[k] = luma[from];
      chromaQuantiser_[k] = chroma[from];
    }
    quantisersLoaded_ = true;
    position += 2 * kJbpQuantiserBytes;
  }
  // The two streams fill the rest of the record exactly.
  if (!quantisersLoaded_ || dcStreamBytes_ > inputLength_ - position ||
      acStreamBytes_ != inputLength_ - position - dcStreamBytes_) {
    return false;
  }
  dcStreamStart_ = position;
  acStreamStart_ = position + dcStreamBytes_;
  // Decoders are built only once the whole layout has passed.
  dcDecoder_.Build(kJbpDcSymbols, dcCounts, PictureSymbols::DcSizes);
  acDecoder_.Build(kJbpAcSymbols, acCounts, PictureSymbols::AcRunsAndSizes);
  return true;
}

bool CPictureDecoder::DecodeDcPass(std::int16_t* dcs, std::size_t blockCount) {
  BitReader reader(input_ + dcStreamStart_, dcStreamBytes_);
  // Each DC is a difference from the previous block's, carried across the whole picture and kept
  // in 16 bits.
  int dc = 0;
  for (std::size_t b = 0; b < blockCount; ++b) {
    reader.Fill();
    const PictureDcDecoder::Entry& entry = dcDecoder_.lookahead[reader.Peek(kDcLookaheadBits)];
    int difference;
    if (entry.totalLength != 0) {
      reader.Skip(entry.totalLength);
      difference = entry.valueOrNode;
    } else {
      reader.Skip(entry.runOrCodeLength);
      difference = ReadValue(reader, FinishSymbol(reader, dcDecoder_.tree, entry.valueOrNode));
    }
    dc = static_cast<std::int16_t>(dc + difference);
    dcs[b] = static_cast<std::int16_t>(dc);
  }
  // The DCs are rejected if any bit came from past the stream's end.
  return !reader.Overrun();
}

int CPictureDecoder::DecodeImage() {
  if (!PrepareStreams(Path::Still)) return 0;
  const std::size_t blockCount = MacroblockCount() * kJbpBlocksPerMacroblock;
  // nothrow, so a failed allocation returns 0 instead of throwing.
  const std::unique_ptr<std::int16_t[]> dcs(new (std::nothrow) std::int16_t[blockCount]);
  if (dcs == nullptr || !DecodeDcPass(dcs.get(), blockCount)) return 0;
  return DecodeRaster(Path::Still, dcs.get()) ? 1 : 0;
}

int CPictureDecoder::DecodeMovieFrame() {
  // Movie frames decode into the fixed movieDcs_ array, so frames with too many macroblocks are
  // refused before anything is read.
  if (!headerParsed_ || MacroblockCount() > kMovieFrameMaxMacroblocks) return 0;
  if (!PrepareStreams(Path::Movie)) return 0;
  if (!DecodeDcPass(movieDcs_, MacroblockCount() * kJbpBlocksPerMacroblock)) return 0;
  return DecodeRaster(Path::Movie, movieDcs_) ? 1 : 0;
}

int CPictureDecoder::DecodeCoefficients(std::vector<std::int16_t>& blocks) {
  // Leaves blocks empty on every failure.
  blocks.clear();
  if (!PrepareStreams(Path::Still)) return 0;
  const std::size_t blockCount = MacroblockCount() * kJbpBlocksPerMacroblock;
  std::vector<std::int16_t> dcs(blockCount);
  if (!DecodeDcPass(dcs.data(), blockCount)) return 0;
  // Zeroed, so skipped positions read as 0; coefficients stay quantised, in natural order, with
  // the DC in slot 0.
  blocks.assign(blockCount * 64, 0);
  BitReader reader(input_ + acStreamStart_, acStreamBytes_);
  for (std::size_t b = 0; b < blockCount; ++b) {
    std::int16_t* block = blocks.data() + 64 * b;
    block[0] = dcs[b];
    DecodeAcBlock(reader, acDecoder_, block, nullptr);
  }
  if (reader.Overrun()) {
    blocks.clear();
    return 0;
  }
  return 1;
}

bool CPictureDecoder::DecodeRaster(Path path, const std::int16_t* dcs) {
  // The raster covers the aligned size at two bytes per pixel: 112 x 80 gives 17,920 bytes.
  const std::size_t bytes = std::size_t{alignedWidth_} * alignedHeight_ * 2;
  const bool allocated = output_ == nullptr;
  if (allocated) {
    output_ = static_cast<std::uint16_t*>(LocalAlloc(LMEM_FIXED, bytes));
    if (output_ == nullptr) return false;
    outputCapacity_ = bytes;
  } else if (outputCapacity_ < bytes) {
    return false;
  }
  if (!WriteMacroblocks(path, dcs)) {
    // The caller gets no picture, so a raster made for it must not outlive
    // the failure.
    if (allocated) {
      LocalFree(output_);
      output_ = nullptr;
      outputCapacity_ = 0;
    }
    return false;
  }
  // The raster is RGB565 now, so the header's bit depth and stride give way.
  outputSize_ = bytes;
  bitsPerPixel_ = 16;
  outputStride_ = std::size_t{alignedWidth_} * 2;
  return true;
}

bool CPictureDecoder::WriteMacroblocks(Path path, const std::int16_t* dcs) {
  BitReader reader(input_ + acStreamStart_, acStreamBytes_);
  const std::size_t columns = alignedWidth_ / 16;
  const std::size_t rows = alignedHeight_ / 16;
  std::int16_t blocks[kJbpBlocksPerMacroblock][64];
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < columns; ++column) {
      for (int i = 0; i < kJbpBlocksPerMacroblock; ++i) {
        std::int16_t* block = blocks[i];
        // The first four blocks are luma; the rest take the chroma quantiser.
        const std::uint16_t* quantiser = i < 4 ? lumaQuantiser_ : chromaQuantiser_;
        std::memset(block, 0, sizeof blocks[i]);
        if (path == Path::Movie) {
          // Movie blocks arrive at InverseDctMovie fully dequantised, the DC here and the rest in
          // DecodeAcBlock. Still blocks stay quantised and InverseDctStill receives the quantiser.
          block[0] = static_cast<std::int16_t>(*dcs++ * quantiser[0]);
          DecodeAcBlock(reader, acDecoder_, block, quantiser);
          InverseDctMovie(block);
        } else {
          block[0] = *dcs++;
          DecodeAcBlock(reader, acDecoder_, block, nullptr);
          InverseDctStill(block, quantiser);
        }
      }
      // Checked after each macroblock's blocks, so pixels are never converted from bits past the
      // stream's end.
      if (reader.Overrun()) return false;
      // Rows of the raster are alignedWidth_ pixels apart; a macroblock starts 16 rows down per
      // row and 16 pixels across per column.
      ConvertMacroblock(blocks, clampTables_, output_ + row * 16 * alignedWidth_ + column * 16, alignedWidth_);
    }
  }
  return true;
}
