/*
 * Tests the MPEG byte reader, and the bit reader built on it, against synthetic files. The filler
 * byte 0x77 can never form a 00 00 01 prefix, so the planted codes are the only start codes and
 * each search must land on exactly one of them. MemoryBlocks subclasses the block buffer to count
 * the bytes each read pulls in, which shows that block sizes start small after a seek. OpenStream
 * and patterned wrap an elementary stream in a system stream, so tell, get, peek and seek can be
 * checked to map elementary offsets to exact file offsets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "converter/mpeg/mpeg_bit_reader.h"
#include "converter/mpeg/mpeg_byte_reader.h"
#include "tests/converter/mpeg/mpeg_test_writer.h"

using reelpack::bitsGet;
using reelpack::bitsNextStartCode;
using reelpack::bitsOpenStream;
using reelpack::bitsPeek;
using reelpack::bitsSeek;
using reelpack::bitsSkip;
using reelpack::bitsTell;
using reelpack::MPEG_BIT_STREAM;
using reelpack::readerOpen;

namespace {

// The byte reader's full block size, 512 KiB; offsets near its multiples split a code between
// blocks.
constexpr std::int64_t kBlock = 524288;

// Returns size filler bytes with 00 00 01 B3 planted at `at`; at + 3 must be below size.
Bytes fillerWithCodeAt(std::int64_t size, std::int64_t at) {
  Bytes b(size, 0x77);
  b[at] = 0;
  b[at + 1] = 0;
  b[at + 2] = 1;
  b[at + 3] = 0xB3;
  return b;
}

// A start code split across the byte reader's 512 KiB blocks, found both ways.
TEST(MpegByteReader, FindsStartCodesAcrossBlockBoundaries) {
  // The offsets run from kBlock - 4 (the code ends on the block's last byte), through kBlock - 1
  // (one byte before the edge, three after), to kBlock (the code starts a block), plus one split
  // at the second edge. A file of 3 * kBlock - 100 bytes also ends in a partial block.
  for (std::int64_t at : {kBlock - 4, kBlock - 3, kBlock - 2, kBlock - 1, kBlock, 2 * kBlock - 2}) {
    TempFile file(fillerWithCodeAt(3 * kBlock - 100, at));
    auto reader = readerOpen(file.path());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->nextStartCode());
    EXPECT_EQ(reader->tell(), at);
    EXPECT_EQ(reader->peekBits(32), 0x1B3u);
    reader->getBits(32);
    // The only code has been consumed, so a further forward search finds none.
    EXPECT_FALSE(reader->nextStartCode());

    // Whence 2 seeks from the end, so the backward search crosses the later block edges before it
    // reaches the code.
    reader->seek(0, 2);
    ASSERT_TRUE(reader->prevStartCode()) << at;
    EXPECT_EQ(reader->tell(), at);
    EXPECT_EQ(reader->getBits(32), 0x1B3u);
    reader->pushBack();
    // Standing on the code itself, the backward search must not report it again, and no earlier
    // code exists.
    reader->seek(at, 0);
    reader->pushBack();
    EXPECT_FALSE(reader->prevStartCode());
  }
}

TEST(MpegByteReader, ReadsBytesAcrossBlocks) {
  Bytes data(2 * kBlock + 77);
  // Neighbouring bytes differ, so a byte read from the wrong block or offset shows up.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 + i / 512);
  TempFile file(data);
  auto reader = readerOpen(file.path());
  ASSERT_TRUE(reader);
  reader->seek(kBlock - 5, 0);
  // Twelve bits starting at kBlock - 5: the whole byte there, then the high nibble of the byte
  // after it.
  EXPECT_EQ(reader->getBits(12), (std::uint32_t{data[kBlock - 5]} << 4) | (data[kBlock - 4] >> 4));
  Bytes out;
  // The half-read byte at kBlock - 4 is dropped, so appending starts at the next whole byte,
  // kBlock - 3, and runs across the block edge.
  ASSERT_EQ(reader->appendBytes(out, kBlock + 10), kBlock + 10);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + kBlock - 3));
  // kBlock - 3 + kBlock + 10 = 2 * kBlock + 7. Only 70 of the file's 2 * kBlock + 77 bytes remain,
  // so the next request for 1000 bytes is cut to 70.
  EXPECT_EQ(reader->tell(), 2 * kBlock + 7);
  EXPECT_EQ(reader->appendBytes(out, 1000), 70);
  EXPECT_EQ(static_cast<std::int64_t>(out.size()), kBlock + 80);
}

// A block buffer over bytes in memory that counts what it was given.
class MemoryBlocks final : public reelpack::MpegBlockBuffer {
 public:
  // The constructor and seekTo both set the source position first and then call the base class's
  // restart.
  explicit MemoryBlocks(Bytes data) : data_(std::move(data)) { restart(); }
  void seekTo(std::int64_t position) {
    next_ = position;
    restart();
  }
  std::int64_t delivered = 0;

 protected:
  // Hands out the next run of at most capacity bytes, reports through position where that run
  // began, and adds its length to delivered. At the end of the data it returns 0.
  std::int64_t readRun(std::uint8_t* destination, std::int64_t capacity, std::int64_t* position) override {
    const std::int64_t n = std::min(capacity, static_cast<std::int64_t>(data_.size()) - next_);
    std::copy_n(data_.begin() + next_, n, destination);
    *position = next_;
    next_ += n;
    delivered += n;
    return n;
  }
  std::int64_t sourceTell() override { return next_; }

 private:
  Bytes data_;
  std::int64_t next_ = 0;
};

// Start codes split every way across the edges of blocks of 4 KiB doubling
// up to 512 KiB, as read from `from` on.
std::vector<std::int64_t> codesAcrossGrowingBlocks(std::int64_t from, std::int64_t size) {
  std::vector<std::int64_t> codes;
  std::int64_t edge = from;
  // Blocks double from 4 KiB up to the 512 KiB cap, so from 0 the edges fall at 4096, 12288, 28672
  // and 61440. Each code starts 3, 2, 1 or 0 bytes before its edge, in turn: 4093, 12286, 28671,
  // 61440. The loop stops once the next edge would come within 8 bytes of size.
  for (std::int64_t block = 4096; edge + block < size - 8; block = std::min(2 * block, kBlock)) {
    edge += block;
    codes.push_back(edge - 3 + static_cast<std::int64_t>(codes.size() % 4));
  }
  return codes;
}

// Works like fillerWithCodeAt for many codes; codes that lie closer than 4 bytes apart would
// overwrite each other.
Bytes fillerWithCodesAt(std::int64_t size, const std::vector<std::int64_t>& codes) {
  Bytes b(size, 0x77);
  for (std::int64_t at : codes) {
    b[at] = 0;
    b[at + 1] = 0;
    b[at + 2] = 1;
    b[at + 3] = 0xB3;
  }
  return b;
}

// A probe after a seek reads a header and moves on: it must not pull in a
// 512 KiB block, and the blocks that grow behind it must not move any code.
TEST(MpegByteReader, ASeekReadsOnlyAFirstSmallBlockAndFindsEveryCodeBeyond) {
  constexpr std::int64_t kSize = 3 * kBlock;
  constexpr std::int64_t kSeek = 100001;
  std::vector<std::int64_t> codes = codesAcrossGrowingBlocks(0, kSize);
  const std::vector<std::int64_t> afterSeek = codesAcrossGrowingBlocks(kSeek, kSize);
  codes.insert(codes.end(), afterSeek.begin(), afterSeek.end());
  // Read backward from the end, the blocks after the first (empty) one hold
  // 8 KiB, 16 KiB and so on.
  std::int64_t edge = kSize;
  // The backward pass starts with 8 KiB blocks and plants a code across each edge counted down
  // from the end. The offset pattern continues from the count of forward codes.
  for (std::int64_t block = 8192; edge - block > 8; block = std::min(2 * block, kBlock)) {
    edge -= block;
    codes.push_back(edge - 3 + static_cast<std::int64_t>(codes.size() % 4));
  }
  std::sort(codes.begin(), codes.end());
  // After sorting, drops any code that starts within 4 bytes of the last one kept, so no two
  // planted codes overlap.
  codes.erase(std::unique(codes.begin(), codes.end(), [](std::int64_t a, std::int64_t b) { return b - a < 4; }),
              codes.end());
  const Bytes data = fillerWithCodesAt(kSize, codes);

  MemoryBlocks blocks(data);
  // Opening reads at most a 4096-byte first block.
  EXPECT_LE(blocks.delivered, 4096);
  blocks.seekTo(kSeek);
  // Reset after the seek, so only what the first read pulls in is counted.
  blocks.delivered = 0;
  // No planted code lies at 100001, so four filler bytes come back.
  EXPECT_EQ(blocks.getBits(32), 0x77777777u);
  EXPECT_LE(blocks.delivered, 4096);
  // Codes before the seek point cannot be reached going forward.
  for (std::int64_t at : codes) {
    if (at < kSeek) continue;
    ASSERT_TRUE(blocks.nextStartCode()) << at;
    EXPECT_EQ(blocks.tell(), at);
    EXPECT_EQ(blocks.getBits(32), 0x1B3u) << at;
  }
  EXPECT_FALSE(blocks.nextStartCode());

  // The system reader's blocks grow the same way, backward too.
  TempFile file(data);
  auto reader = readerOpen(file.path());
  ASSERT_TRUE(reader);
  for (std::int64_t at : codes) {
    ASSERT_TRUE(reader->nextStartCode()) << at;
    EXPECT_EQ(reader->tell(), at);
    reader->getBits(32);
  }
  reader->seek(0, 2);
  for (auto at = codes.rbegin(); at != codes.rend(); ++at) {
    ASSERT_TRUE(reader->prevStartCode()) << *at;
    EXPECT_EQ(reader->tell(), *at);
    reader->pushBack();
  }
  // Every code was found backward, and none lies before the first.
  EXPECT_FALSE(reader->prevStartCode());
}

// The members are declared in this order because each initializer uses the one before it: the file
// is written from muxed.bytes, then the stream opens that file.
struct OpenStream {
  MuxedStream muxed;
  TempFile file;
  MPEG_BIT_STREAM stream;
  explicit OpenStream(const Bytes& es, int payloadSize = 2000) : muxed(muxVideo(es, payloadSize)), file(muxed.bytes) {
    EXPECT_EQ(bitsOpenStream(file.path(), stream), 1);
  }
};

// Every byte has its top bit set, so no zero byte and so no start code can appear. The i / 1000
// term shifts the 128-byte cycle of i * 7.
Bytes patterned(std::size_t size) {
  Bytes es(size);
  for (std::size_t i = 0; i < es.size(); ++i) es[i] = static_cast<std::uint8_t>(0x80 | (i * 7 + i / 1000));
  return es;
}

TEST(MpegBitReader, TellIsTheExactFileOffsetThroughRefillsAndSeeks) {
  const Bytes es = patterned(1200000);
  OpenStream s(es);
  // streamSize equals the last video payload's file offset, and streamEnd is one past the file
  // offset of the last elementary byte.
  EXPECT_EQ(s.stream.streamSize, s.muxed.payloadOffsets.back());
  EXPECT_EQ(s.stream.streamEnd, fileOffsetOf(s.muxed, 1199999) + 1);
  for (std::size_t i = 0; i < es.size(); ++i) {
    // The step 997 shares no factor with the 2000-byte payload, so tell is sampled at many
    // different positions inside packets.
    if (i % 997 == 0) {
      ASSERT_EQ(bitsTell(s.stream), fileOffsetOf(s.muxed, i)) << i;
    }
    ASSERT_EQ(bitsGet(s.stream, 8), es[i]) << i;
  }
  // Past the last byte, reads give zero and skip reports 0.
  EXPECT_EQ(bitsGet(s.stream, 8), 0u);
  EXPECT_EQ(bitsSkip(s.stream, 1), 0);

  // The offsets sit at packet edges (1999, 2000), at block edges (524287, 524288) and on the last
  // byte, where the missing second byte of the 16 bits reads as 0.
  for (std::int64_t e : {0L, 1L, 1999L, 2000L, 524287L, 524288L, 777777L, 1199999L}) {
    EXPECT_EQ(bitsSeek(s.stream, fileOffsetOf(s.muxed, e), 0), fileOffsetOf(s.muxed, e));
    EXPECT_EQ(bitsGet(s.stream, 16), (std::uint32_t{es[e]} << 8) | (e + 1 < 1200000 ? es[e + 1] : 0)) << e;
  }
  // A target between payloads moves on to the next payload.
  EXPECT_EQ(bitsSeek(s.stream, s.muxed.packetStarts[3], 0), s.muxed.payloadOffsets[3]);
  // A seek to the end (whence 2) returns the last payload's offset, the same value as streamSize.
  EXPECT_EQ(bitsSeek(s.stream, 0, 2), s.muxed.payloadOffsets.back());
}

TEST(MpegBitReader, FindsStartCodesSplitAcrossBlocks) {
  for (std::int64_t at : {kBlock - 3, kBlock - 2, kBlock - 1, kBlock}) {
    OpenStream s(fillerWithCodeAt(kBlock + 5000, at), 1500);
    // Five bits are consumed first, so the search begins from an unaligned position.
    bitsGet(s.stream, 5);
    ASSERT_EQ(bitsNextStartCode(s.stream), 1);
    EXPECT_EQ(bitsTell(s.stream), fileOffsetOf(s.muxed, at));
    EXPECT_EQ(bitsGet(s.stream, 32), 0x1B3u);
    EXPECT_EQ(bitsNextStartCode(s.stream), 0);
  }
}

TEST(MpegBitReader, PeeksAndGetsAnyWidth) {
  OpenStream s(Bytes{0xA5, 0x0F, 0xF0, 0x3C, 0x81, 0x42, 0x99});
  // Peeking consumes nothing; the next get still starts at the first bit.
  EXPECT_EQ(bitsPeek(s.stream, 32), 0xA50FF03Cu);
  EXPECT_EQ(bitsGet(s.stream, 3), 0b101u);
  EXPECT_EQ(bitsGet(s.stream, 0), 0u);
  // These 32 bits run from bit 3 of 0xA5 to the top three bits of 0x81: 00101 00001111 11110000
  // 00111100 100, which reads as 0x287F81E4.
  EXPECT_EQ(bitsGet(s.stream, 32), 0x287F81E4u);
  EXPECT_EQ(bitsTell(s.stream), s.muxed.payloadOffsets[0] + 5);  // a partly read byte counts as read
  // The last 21 bits are the low five bits of 0x81 and all of 0x42 and 0x99. After them, a peek
  // past the end gives zeros.
  EXPECT_EQ(bitsGet(s.stream, 21), 0b000010100001010011001u);
  EXPECT_EQ(bitsPeek(s.stream, 8), 0u);
}

}  // namespace
