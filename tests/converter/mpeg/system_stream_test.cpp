/*
 * Tests the MPEG system stream reader: each test builds a file with SystemStreamWriter or
 * muxVideo, writes it to a TempFile, opens it through streamOpen for one stream kind, and checks
 * what streamRead, streamTell and streamSeek report. Other tests call the lower-level pieces
 * directly: isSystemStream on a reader, classifyPacket, parsePacketHeader and packetPayload on
 * hand-filled PES_PACKETs, the item sequence from readSystemItem, and the damage offset from
 * surveySystemStream. Handles sit in a unique_ptr whose deleter calls streamClose, so a failing
 * ASSERT still closes them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "converter/mpeg/mpeg_system_stream.h"
#include "tests/converter/mpeg/mpeg_test_writer.h"

using reelpack::classifyPacket;
using reelpack::isSystemStream;
using reelpack::kStreamKindAudio;
using reelpack::kStreamKindOther;
using reelpack::kStreamKindPrivate;
using reelpack::kStreamKindPrivateOther;
using reelpack::kStreamKindVideo;
using reelpack::PACKET_PAYLOAD;
using reelpack::packetPayload;
using reelpack::parsePacketHeader;
using reelpack::PES_PACKET;
using reelpack::readerOpen;
using reelpack::STREAM_HANDLE;
using reelpack::streamClose;
using reelpack::streamOpen;
using reelpack::streamRead;
using reelpack::streamSeek;
using reelpack::streamTell;

namespace {

// A unique_ptr runs its deleter only when it holds a non-null pointer, so a failed streamOpen
// never reaches streamClose.
struct HandleCloser {
  void operator()(STREAM_HANDLE* h) const { streamClose(h); }
};
using Handle = std::unique_ptr<STREAM_HANDLE, HandleCloser>;

// A failed open yields an empty Handle, which converts to false; EXPECT_FALSE(open(...)) therefore
// asserts that opening was refused.
Handle open(const TempFile& file, int kind) { return Handle(streamOpen(file.path(), kind)); }

std::string readAll(STREAM_HANDLE* h, std::vector<int>* sizes = nullptr) {
  std::string out;
  char buffer[100000];
  // The loop ends on the first non-positive count, so both the end of the stream and an error stop
  // it; sizes records each chunk so tests can see where reads were split.
  for (int n; (n = streamRead(h, buffer, sizeof buffer)) > 0;) {
    out.append(buffer, n);
    if (sizes) sizes->push_back(n);
  }
  return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Low video start codes only, over more than 2 MiB, then a pack header.
Bytes videoCodesThenPack(std::int64_t packAt) {
  Bytes b;
  // Each pass adds 14 bytes of codes and 4000 filler bytes, so the pack begins at the first
  // multiple of 4014 not below packAt: 0x1F0000 gives 507 × 4014 = 2,035,098, under 2 MiB, and
  // 0x210000 gives 2,163,546, over it.
  while (static_cast<std::int64_t>(b.size()) < packAt) {
    // Start code values 0xB3 and 0x00 are video codes below the system range, so they must not
    // count as evidence of a system stream.
    const Bytes chunk = {0, 0, 1, 0xB3, 0x10, 0x20, 0, 0, 1, 0x00, 0x55, 0x66, 0x77, 0x88};
    b.insert(b.end(), chunk.begin(), chunk.end());
    b.resize(b.size() + 4000, 0x77);
  }
  SystemStreamWriter s;
  s.packHeader();
  s.packet({0xE0, text("video"), {0x0F}});
  b.insert(b.end(), s.data().begin(), s.data().end());
  return b;
}

TEST(MpegSystemStream, RecognisedOnlyByASystemCodeWithinTwoMegabytes) {
  {
    TempFile early(videoCodesThenPack(0x1F0000));
    auto reader = readerOpen(early.path());
    ASSERT_TRUE(reader);
    EXPECT_EQ(isSystemStream(*reader), 1);
    // Detection must leave the reader back at offset 0, so a later parse starts at the file's
    // first byte.
    EXPECT_EQ(reader->tell(), 0);
  }
  {
    TempFile late(videoCodesThenPack(0x210000));
    auto reader = readerOpen(late.path());
    ASSERT_TRUE(reader);
    EXPECT_EQ(isSystemStream(*reader), 0);
    // A file that detection rejects must also be refused by streamOpen, not opened with no
    // packets.
    EXPECT_FALSE(open(late, kStreamKindVideo));
  }
  TempFile empty(Bytes{});
  EXPECT_FALSE(open(empty, kStreamKindVideo));
  const ScopedTempDir emptyFolder("mpeg_stream_");
  EXPECT_FALSE(Handle(streamOpen(emptyFolder.HostPath("missing.mpg").c_str(), kStreamKindVideo)));
  TempFile noCodes(Bytes(1000, 0x42));
  EXPECT_FALSE(open(noCodes, kStreamKindVideo));
}

TEST(MpegSystemStream, SelectsTheFirstStreamOfTheKind) {
  SystemStreamWriter s;
  s.packHeader();
  s.systemHeader();
  s.packet({0xC0, text("audio1"), {0x0F}});
  // The sub-stream byte 0x20 lies outside the accepted private range, so this packet is
  // private-other and is never picked as the private stream.
  s.packet({0xBD, text("\x20xyzprivate-other"), {0x0F}});
  s.packet({0xE3, text("abc"), {0x0F}});
  s.packet({0xE0, text("zzz"), {0x0F}});
  s.packet({0xBD, text("\x85hdrsub5"), {0x0F}});
  s.packet({0xE3, text("def"), {0x0F}});
  s.packet({0xC0, text("audio2"), {0x0F}});
  s.endCode();
  TempFile file(s.data());

  Handle video = open(file, kStreamKindVideo);
  ASSERT_TRUE(video);
  // The first video packet carries 0xE3, so the low nibble gives stream 3; the later 0xE0 packet
  // "zzz" is skipped because only stream 3 is returned.
  EXPECT_EQ(video->number, 3);
  EXPECT_EQ(readAll(video.get()), "abcdef");

  Handle audio = open(file, kStreamKindAudio);
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->number, 0);
  EXPECT_EQ(readAll(audio.get()), "audio1audio2");

  Handle privateStream = open(file, kStreamKindPrivate);
  ASSERT_TRUE(privateStream);
  EXPECT_EQ(privateStream->number, 5);
  // The sub-stream byte 0x85 gives number 5, and the four bytes "\x85hdr" are removed before the
  // payload, leaving "sub5".
  EXPECT_EQ(readAll(privateStream.get()), "sub5");

  // Private-other packets exist in the file, yet that kind cannot be opened; kind 9 matches no
  // stream kind.
  EXPECT_FALSE(open(file, kStreamKindPrivateOther));
  EXPECT_FALSE(open(file, 9));
}

TEST(MpegSystemStream, ClassifiesPackets) {
  struct Case {
    int id;
    Bytes data;
    int accepted, kind, number;
  };
  const Case cases[] = {
      {0xE0, {0x0F}, 1, kStreamKindVideo, 0},
      {0xEF, {0x0F}, 1, kStreamKindVideo, 15},
      {0xDF, {0x0F}, 1, kStreamKindAudio, 31},
      {0xBD, {0x0F, 0x8F, 1, 2, 3}, 1, kStreamKindPrivate, 15},
      {0xBD, {0x0F, 0x90, 1, 2, 3}, 0, kStreamKindPrivateOther, -1},
      {0xBD, {0x0F}, 0, kStreamKindPrivateOther, -1},
      {0xBD, {0x80, 0x80}, 0, kStreamKindPrivateOther, -1},  // MPEG-2 header form
      {0xBE, {0xFF, 0xFF}, 0, kStreamKindOther, -1},
  };
  for (const Case& c : cases) {
    PES_PACKET packet;
    packet.streamId = c.id;
    packet.data = c.data;
    // The -5 sentinels show that classifyPacket writes kind and number even when it rejects the
    // packet: rejected cases must come back with -1.
    int kind = -5, number = -5;
    // Video 0xE0–0xEF map to numbers 0–15 and 0xDF is audio 31; a 0xBD packet is private only when
    // the byte after the 0x0F header lies in 0x80–0x8F, whose low nibble is the number.
    EXPECT_EQ(classifyPacket(packet, &kind, &number), c.accepted) << std::hex << c.id;
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(number, c.number);
  }
}

TEST(MpegSystemStream, ParsesMpeg1PacketHeaders) {
  struct Case {
    Bytes data;
    bool ok;
    int headerLength;
  };
  // Header length counts 0xFF stuffing, a two-byte buffer field that starts with bits 01, a 5-byte
  // time stamp (0x2x), a 10-byte pair (0x3x), or the single 0x0F; for example 0xFF, then 0x60
  // 0x2E, then 0x31 plus nine bytes gives 1 + 2 + 10 = 13, and the trailing 7s are payload.
  const Case cases[] = {
      {{0x0F, 9}, true, 1},
      {{0xFF, 0xFF, 0xFF, 0x0F}, true, 4},
      {{0x40, 0x00, 0x0F}, true, 3},
      {{0x21, 0, 1, 0, 1, 9}, true, 5},
      {{0x31, 0, 1, 0, 1, 0x11, 0, 1, 0, 1}, true, 10},
      {{0xFF, 0x60, 0x2E, 0x31, 0, 1, 0, 1, 0x11, 0, 1, 0, 1, 7, 7}, true, 13},
      {{0x80, 0x80, 0x05}, false, 0},  // MPEG-2 form
      {{0xFF, 0xFF}, false, 0},        // only stuffing
      {{0x21, 0, 1}, false, 0},        // time stamp cut short
      {{0x40}, false, 0},
      {{}, false, 0},
  };
  for (const Case& c : cases) {
    PES_PACKET packet;
    packet.streamId = 0xE0;
    packet.data = c.data;
    int length = 0;
    EXPECT_EQ(parsePacketHeader(packet, &length), c.ok);
    if (c.ok) {
      EXPECT_EQ(length, c.headerLength);
    }
    // Even when the header does not parse, the payload must stay inside the data and must not have
    // a negative length.
    const PACKET_PAYLOAD payload = packetPayload(packet);
    EXPECT_GE(payload.length, 0);
    EXPECT_LE(payload.offset + payload.length, static_cast<int>(c.data.size()));
  }
  // A private payload shorter than its 4 sub-stream bytes is empty, not negative.
  PES_PACKET shortPrivate;
  shortPrivate.streamId = 0xBD;
  shortPrivate.data = {0x0F, 0x81, 0x00};
  // One header byte leaves two bytes, fewer than the four sub-stream bytes, so the length is
  // clamped to 0.
  EXPECT_EQ(packetPayload(shortPrivate).length, 0);
}

TEST(MpegSystemStream, UnparsableHeadersAndEmptyPacketsGiveNoPayload) {
  SystemStreamWriter s;
  s.packHeader();
  s.packet({0xE0, text("one"), {0x0F}});
  // The MPEG-2 header and the header-only packet contribute nothing, and reading continues with
  // the next packet instead of stopping.
  s.packet({0xE0, text("mpeg2"), {0x80, 0x80, 0x05, 0x21, 0, 1, 0, 1}});
  s.packet({0xE0, {}, {0xFF, 0x0F}});
  s.packet({0xE0, text("two"), {0x0F}});
  TempFile file(s.data());
  Handle h = open(file, kStreamKindVideo);
  ASSERT_TRUE(h);
  EXPECT_EQ(readAll(h.get()), "onetwo");
}

TEST(MpegSystemStream, PacketLengthZeroEndsTheStream) {
  SystemStreamWriter s;
  s.packHeader();
  s.packet({0xE0, text("before"), {0x0F}});
  // A bare 0xE0 packet with a declared length of zero is taken as the end, so the following
  // "after" packet is never returned.
  s.raw({0, 0, 1, 0xE0, 0, 0});
  s.packet({0xE0, text("after"), {0x0F}});
  TempFile file(s.data());
  Handle h = open(file, kStreamKindVideo);
  ASSERT_TRUE(h);
  EXPECT_EQ(readAll(h.get()), "before");
}

// One packet object read after another holds only the latest packet, and a
// length past the end of the file gives the bytes that are there.
TEST(MpegSystemStream, ReusedPacketHoldsOnlyTheLatestAndACutPacketItsBytes) {
  using reelpack::SystemItem;
  SystemStreamWriter s;
  s.packHeader();
  s.packet({0xE0, text("a longer first payload"), {0x0F}});
  s.packet({0xC0, text("short"), {0x0F}});
  // The declared length 0xFFFF runs past the end of the file; only the four bytes 0x0F 'c' 'u' 't'
  // remain.
  s.raw({0, 0, 1, 0xE0, 0xFF, 0xFF, 0x0F, 'c', 'u', 't'});
  TempFile file(s.data());
  auto reader = readerOpen(file.path());
  ASSERT_TRUE(reader);
  PES_PACKET packet;
  std::uint32_t code = 0;
  std::vector<std::pair<SystemItem, std::string>> items;
  // The same PES_PACKET and code are passed on every call, so the test shows that each read
  // replaces the earlier data instead of adding to it; StartCode items are left out of the list.
  for (SystemItem item; (item = reelpack::readSystemItem(*reader, &code, packet)) != SystemItem::End;) {
    if (item != SystemItem::StartCode) items.emplace_back(item, std::string(packet.data.begin(), packet.data.end()));
  }
  const std::string header = "\x0F";
  const std::vector<std::pair<SystemItem, std::string>> expected = {
      {SystemItem::Packet, header + "a longer first payload"},
      {SystemItem::Packet, header + "short"},
      {SystemItem::CutPacket, header + "cut"},
  };
  EXPECT_EQ(items, expected);
  // packetLength keeps the declared length even though fewer bytes were read.
  EXPECT_EQ(packet.packetLength, 0xFFFF);
}

TEST(MpegSystemStream, ReadsStopAtPacketBoundariesAndTellIsTheFileOffset) {
  Bytes es(1000);
  for (std::size_t i = 0; i < es.size(); ++i) es[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // muxVideo puts 100 elementary bytes into each packet, so 64-byte reads split each packet into
  // 64 and 36 and never cross a packet boundary.
  const MuxedStream muxed = muxVideo(es, 100);
  TempFile file(muxed.bytes);
  Handle h = open(file, kStreamKindVideo);
  ASSERT_TRUE(h);
  std::uint8_t buffer[64];
  std::int64_t esOffset = 0;
  std::vector<int> sizes;
  for (;;) {
    const std::int64_t told = streamTell(h.get());
    const int n = streamRead(h.get(), buffer, sizeof buffer);
    if (n == 0) break;
    // Between packets the reader stands at the end of the last one read.
    if (esOffset % 100 != 0) {
      EXPECT_EQ(told, fileOffsetOf(muxed, esOffset));
    }
    // After a read, the tell is one past the file offset of the last byte delivered.
    EXPECT_EQ(streamTell(h.get()), fileOffsetOf(muxed, esOffset + n - 1) + 1);
    sizes.push_back(n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(buffer[i], es[esOffset + i]);
    esOffset += n;
  }
  EXPECT_EQ(esOffset, 1000);
  EXPECT_EQ(sizes, std::vector<int>({64, 36, 64, 36, 64, 36, 64, 36, 64, 36, 64, 36, 64, 36, 64, 36, 64, 36, 64, 36}));
}

TEST(MpegSystemStream, SeekLandsOnTheNearestPacketAtOrBeforeTheTarget) {
  Bytes es(700);
  for (std::size_t i = 0; i < es.size(); ++i) es[i] = static_cast<std::uint8_t>(i % 251);
  const MuxedStream muxed = muxVideo(es, 64);
  TempFile file(muxed.bytes);
  Handle h = open(file, kStreamKindVideo);
  ASSERT_TRUE(h);

  EXPECT_EQ(streamSeek(h.get(), 0, 0), muxed.payloadOffsets.front());
  // Seeking from the end (whence 2) lands on the last packet's payload, and the next byte read is
  // that packet's first elementary byte.
  EXPECT_EQ(streamSeek(h.get(), 0, 2), muxed.payloadOffsets.back());
  std::uint8_t byte = 0;
  ASSERT_EQ(streamRead(h.get(), &byte, 1), 1);
  EXPECT_EQ(byte, es[muxed.esOffsets.back()]);

  // whence 1 counts from the end of the packet read last: the same packet again.
  EXPECT_EQ(streamSeek(h.get(), muxed.payloadOffsets[4] + 3, 0), muxed.payloadOffsets[4]);
  EXPECT_EQ(streamSeek(h.get(), 0, 1), muxed.payloadOffsets[4]);
  // A target before the start is clamped to the first packet.
  EXPECT_EQ(streamSeek(h.get(), -1000000, 0), muxed.payloadOffsets[0]);

  for (std::int64_t target = 0; target < static_cast<std::int64_t>(muxed.bytes.size()) + 10; ++target) {
    std::size_t expected = 0;
    for (std::size_t k = 0; k < muxed.packetStarts.size(); ++k)
      if (muxed.packetStarts[k] <= target + 2) expected = k;
    ASSERT_EQ(streamSeek(h.get(), target, 0), muxed.payloadOffsets[expected]) << target;
    ASSERT_EQ(streamTell(h.get()), muxed.payloadOffsets[expected]);
    ASSERT_EQ(streamRead(h.get(), &byte, 1), 1);
    ASSERT_EQ(byte, es[muxed.esOffsets[expected]]);
  }
}

// Offsets beyond 4 GiB in a sparse file: the last packet is found from the end.
TEST(MpegSystemStream, HandlesFilesBeyondFourGigabytes) {
  // Five GiB plus an odd offset places the tail well beyond 32-bit offsets; seekp past the end
  // makes the gap sparse.
  const std::int64_t far = (std::int64_t{5} << 30) + 12345;
  SystemStreamWriter head;
  head.packHeader();
  head.packet({0xE0, text("first"), {0x0F}});
  SystemStreamWriter tail;
  tail.packHeader();
  const std::int64_t payloadInTail = tail.packet({0xE0, text("last"), {0x0F}});
  TempFile file(head.data());
  {
    std::fstream out(file.path(), std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(far);
    out.write(reinterpret_cast<const char*>(tail.data().data()), static_cast<std::streamsize>(tail.size()));
    // A failed write means the filesystem could not hold the large offset, so the test is skipped
    // instead of failed.
    if (!out) GTEST_SKIP() << "no sparse file support";
  }
  Handle h = open(file, kStreamKindVideo);
  ASSERT_TRUE(h);
  // Seeking from the end must find the tail's packet across more than 5 GiB of zeros.
  EXPECT_EQ(streamSeek(h.get(), 0, 2), far + payloadInTail);
  char buffer[10];
  ASSERT_EQ(streamRead(h.get(), buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "last");
  EXPECT_EQ(streamTell(h.get()), far + tail.size());
  EXPECT_EQ(streamSeek(h.get(), far + 30, 0), far + payloadInTail);
  // The first payload starts after the 12-byte pack header and 7 packet bytes (start code 4,
  // length 2, header 0x0F 1), that is at 19.
  EXPECT_EQ(streamSeek(h.get(), 0, 0), 12 + 7);
}

// Random packet structures: any result, but no crash and no hang, and a
// seek always reports where reading goes on.
// Three packs of one packet each, `between` after each pack: what a VCD
// multiplexer writes when `between` is zeros.
Bytes packsWith(const Bytes& between) {
  SystemStreamWriter s;
  for (int i = 0; i < 3; ++i) {
    s.packHeader();
    // The middle pack holds audio (0xC0); payload bytes 0x40 + i make each pack's content
    // distinct.
    s.packet({i == 1 ? 0xC0 : 0xE0, Bytes(100, static_cast<std::uint8_t>(0x40 + i)), {0x0F}});
    s.raw(between);
  }
  s.endCode();
  return s.data();
}

// The packs in the sectors of a RIFF CDXA file, as a VCD holds them: each
// sector 24 bytes of sync and headers (its time in BCD: at 0:01 the sync's
// last zero and the time read as a start code), the pack padded to 2,324
// bytes, 4 bytes of error detection.
Bytes inCdxaSectors(const Bytes& stream, std::uint8_t errorDetection) {
  Bytes sectors;
  // Each 2324-byte slice becomes one 2352-byte sector: 24 head bytes, 2324 data bytes (the last
  // slice padded with zeros), and 4 error detection bytes.
  for (std::size_t at = 0; at < stream.size(); at += 2324) {
    const Bytes head = {
        0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, static_cast<std::uint8_t>(at / 2324),
        2, 1,    1,    0x62, 0x0F, 1,    1,    0x62, 0x0F};
    sectors.insert(sectors.end(), head.begin(), head.end());
    Bytes data(stream.begin() + static_cast<std::ptrdiff_t>(at),
               stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + 2324)));
    data.resize(2324, 0);
    sectors.insert(sectors.end(), data.begin(), data.end());
    sectors.insert(sectors.end(), 4, errorDetection);
  }
  const auto le32 = [](std::size_t v) {
    return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                 static_cast<std::uint8_t>(v >> 24)};
  };
  // The RIFF header is 44 bytes ("RIFF", size, "CDXAfmt ", 16, 16 zero bytes, "data", size); the
  // RIFF size is the file length minus 8, which is 36 plus the sectors.
  Bytes file = text("RIFF");
  for (const Bytes& part : {le32(36 + sectors.size()), text("CDXAfmt "), le32(16), Bytes(16, 0), text("data"),
                            le32(sectors.size()), sectors}) {
    file.insert(file.end(), part.begin(), part.end());
  }
  return file;
}

// The bytes with the one at `at` read as 0x40.
Bytes flipped(Bytes bytes, std::int64_t at) {
  bytes[static_cast<std::size_t>(at)] = 0x40;
  return bytes;
}

// Zeros between packs and a CDXA file's sector framing are filler; other
// bytes between packs are damage, found where they begin.
TEST(MpegSystemStream, SurveyTellsFillerBetweenPacksFromDamage) {
  // Each pack of the VCD form in a sector of its own.
  Bytes vcd;
  for (int i = 0; i < 3; ++i) {
    SystemStreamWriter s;
    s.packHeader();
    s.packet({i == 1 ? 0xC0 : 0xE0, Bytes(100, 0x41), {0x0F}});
    if (i == 2) s.endCode();
    Bytes pack = s.data();
    // Padding each pack to 2324 bytes puts exactly one pack in each sector.
    pack.resize(2324, 0);
    vcd.insert(vcd.end(), pack.begin(), pack.end());
  }
  const Bytes zeros = packsWith(Bytes(40, 0));
  // packsWith({}) is three equal packs plus a 4-byte end code, so (size − 4) / 3 = 12 + 107 = 119
  // is one pack's length and the offset of the first gap.
  const std::int64_t firstGap = static_cast<std::int64_t>(packsWith({}).size() - 4) / 3;
  const struct {
    const char* what;
    Bytes file;
    std::int64_t damagedAt;
  } cases[] = {
      {"back to back", packsWith({}), -1},
      {"zeros after each pack", zeros, -1},
      {"other bytes after each pack", packsWith(Bytes(40, 0x5A)), firstGap},
      {"zeros, then one other byte", packsWith(Bytes{0, 0, 0, 7}), firstGap},
      {"a CDXA file", inCdxaSectors(vcd, 0), -1},
      {"a CDXA file with error detection bytes", inCdxaSectors(vcd, 0xA5), -1},
      // A pack header that lost only its start code held no payload.
      {"a bit flipped in a pack start code", flipped(packsWith({}), firstGap + 1), -1},
      {"a bit flipped in a packet start code", flipped(packsWith({}), 12 + 1), 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFile file(c.file);
    const reelpack::SYSTEM_STREAM_SURVEY survey = reelpack::surveySystemStream(file.path());
    EXPECT_EQ(survey.damagedAt, c.damagedAt);
    // Every case ends with an end code and no truncated packet; only the damage offset varies.
    EXPECT_TRUE(survey.endCode);
    EXPECT_FALSE(survey.endsInsidePacket);
  }
  // The same bytes outside the sectors' framing are damage.
  Bytes cdxa = inCdxaSectors(vcd, 0);
  const std::size_t afterFirstPack = 44 + 24 + 12 + 107;  // RIFF header, sector head, pack header, packet
  // Byte 10 of the first pack's zero padding sits inside sector data, where zeros count as filler,
  // so a nonzero byte there is reported from where the padding begins.
  cdxa[afterFirstPack + 10] = 0x5A;
  const TempFile damaged(cdxa);
  EXPECT_EQ(reelpack::surveySystemStream(damaged.path()).damagedAt, static_cast<std::int64_t>(afterFirstPack));
}

TEST(MpegSystemStream, SurvivesRandomPacketStructures) {
  // A fixed seed makes the 300 rounds the same on every run.
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    SystemStreamWriter s;
    s.packHeader();
    const int pieces = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < pieces; ++i) {
      switch (random() % 6) {
        case 0: s.packHeader(); break;
        case 1: {  // a packet whose length disagrees with its body
          const int id = random() % 2 ? 0xE0 : 0xBD;
          const int length = static_cast<int>(random() % 70);
          // The declared length and the number of bytes written are drawn separately, so the
          // length usually disagrees with the body.
          s.raw({0, 0, 1, static_cast<std::uint8_t>(id), 0, static_cast<std::uint8_t>(length)});
          s.raw(Bytes(random() % 70, static_cast<std::uint8_t>(random())));
          break;
        }
        // A bare start code anywhere in 0xB0–0xFF, with no length or body after it.
        case 2: s.raw({0, 0, 1, static_cast<std::uint8_t>(0xB0 + random() % 0x50)}); break;
        default: {
          PacketSpec p;
          const int ids[] = {0xE0, 0xE1, 0xC0, 0xBD, 0xBE};
          p.streamId = ids[random() % 5];
          p.payload.resize(random() % 50);
          // One byte in four is 0 or 1, which makes false 00 00 01 prefixes likely inside
          // payloads.
          for (auto& b : p.payload) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 2 : random());
          // The header forms include MPEG-1, MPEG-2, a buffer field followed by a truncated
          // timestamp field, a truncated time stamp, an unknown 0x85, and none at all.
          const Bytes headers[] = {{0x0F}, {0x80, 0x80, 0x05}, {0xFF, 0x40}, {0x31, 0, 1}, {0x85}, {}};
          p.header = headers[random() % 6];
          s.packet(p);
        }
      }
    }
    TempFile file(s.data());
    Handle h = open(file, random() % 3 == 0 ? kStreamKindPrivate : kStreamKindVideo);
    // Random files that no stream of the kind can be opened from are skipped.
    if (!h) continue;
    readAll(h.get());
    // The targets include zero, the middle, past the end and a negative value, and each is tried
    // with every whence.
    const std::int64_t targets[] = {0, s.size() / 2, s.size() + 5, -7, static_cast<std::int64_t>(random() % 400)};
    for (std::int64_t target : targets) {
      for (int whence = 0; whence < 3; ++whence) {
        const std::int64_t at = streamSeek(h.get(), target, whence);
        // Whatever packet the seek picks, the offset it returns must equal what streamTell reports
        // afterwards.
        EXPECT_EQ(at, streamTell(h.get()));
        char buffer[16];
        streamRead(h.get(), buffer, sizeof buffer);
      }
    }
  }
}

}  // namespace
