#include "converter/mpeg/mpeg_system_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "converter/mpeg/pack_gaps.h"
#include "converter/mpeg/sound_parts.h"
#include "converter/mpeg/stream_end_probe.h"

namespace reelpack {

namespace {

constexpr std::uint32_t kFirstPacketCode = 0x1BC;
constexpr std::uint32_t kSystemHeaderCode = 0x1BB;
// Video start codes end with the group start code; anything above is a
// system start code or a stream id.
constexpr std::uint32_t kLastVideoStartCode = 0x1B8;
// A system stream shows a system start code within its first 2 MiB.
constexpr std::int64_t kSystemCodeLimit = 0x200000;
// Zeros between packs that muxers write fill out a sector (2352 bytes at
// most); a longer run is damage.
constexpr std::int64_t kLongestFiller = 8192;

}  // namespace

namespace {

// Where an MPEG-1 pack header begins in the data, its clock's marker bits
// in place; -1 for none.
std::int64_t packHeaderIn(const std::vector<std::uint8_t>& data) {
  constexpr std::size_t kPackHeaderBytes = 12;
  for (std::size_t i = 0; i + kPackHeaderBytes <= data.size(); ++i) {
    const std::uint8_t* p = &data[i];
    if (p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA && (p[4] & 0xF1) == 0x21 && (p[6] & 1) != 0 &&
        (p[8] & 1) != 0 && (p[9] & 0x80) != 0 && (p[11] & 1) != 0)
      return static_cast<std::int64_t>(i);
  }
  return -1;
}

}  // namespace

SystemItem readSystemItem(SYS_READER& reader, std::uint32_t* code, PES_PACKET& packet) {
  if (!reader.nextStartCode()) return SystemItem::End;
  *code = reader.getBits(32);
  if (*code < kFirstPacketCode) return SystemItem::StartCode;
  packet.reset();
  packet.streamId = static_cast<int>(*code & 0xFF);
  packet.packetLength = static_cast<int>(reader.getBits(16));
  const std::int64_t dataAt = reader.tell();
  // A length the file cannot hold costs only the bytes that are there.
  if (reader.appendBytes(packet.data, packet.packetLength) < packet.packetLength) return SystemItem::CutPacket;
  // A packet that does not end where a start code begins had its length or
  // the bytes after it damaged: the packs its length ran over are read
  // again from the first pack header inside it.
  if (reader.peekBits(24) != 1) {
    const std::int64_t pack = packHeaderIn(packet.data);
    if (pack >= 0) {
      packet.data.resize(static_cast<std::size_t>(pack));
      packet.packetLength = static_cast<int>(pack);
      packet.resynchronised = true;
      reader.seek(dataAt + pack, 0);
    }
  }
  return SystemItem::Packet;
}

int readPacket(PES_PACKET& packet, SYS_READER& reader) {
  std::uint32_t code = 0;
  SystemItem item = SystemItem::StartCode;
  // A damaged packet that ends at once in a pack header is no end.
  const auto passedOver = [&] { return item == SystemItem::Packet && packet.resynchronised && packet.data.empty(); };
  while (item == SystemItem::StartCode || passedOver()) item = readSystemItem(reader, &code, packet);
  return item == SystemItem::Packet ? packet.packetLength : 0;
}

std::int64_t timeStampAt(const std::uint8_t* p) {
  return (std::int64_t{p[0] & 0x0E} << 29) | (std::int64_t{p[1]} << 22) | (std::int64_t{p[2] & 0xFE} << 14) |
         (std::int64_t{p[3]} << 7) | (p[4] >> 1);
}

namespace {

// After the pack start code: 8 bytes in MPEG-1; 9, then up to 7 stuffing
// bytes counted in the low bits of the tenth, in MPEG-2.
constexpr int kMpeg1PackBytes = 8;
constexpr int kMpeg2PackBytes = 10;
constexpr int kClockBytes = 5;

// The clock reference of the MPEG-1 pack header whose bytes after the start
// code these are; -1 for the MPEG-2 form.
std::int64_t packClock(const std::vector<std::uint8_t>& header) {
  return header.size() >= kClockBytes && header[0] >> 4 == 0x2 ? timeStampAt(header.data()) : -1;
}

// Passes over n bytes, kept in bytes; false when the data ends first.
bool takeBytes(SYS_READER& reader, std::int64_t n, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  return reader.appendBytes(bytes, n) == n;
}

// Passes over what follows a pack start code, kept in header; false when
// the data ends first.
bool takePackHeader(SYS_READER& reader, std::vector<std::uint8_t>& header) {
  if (reader.peekBits(2) != 1) return takeBytes(reader, kMpeg1PackBytes, header);
  if (!takeBytes(reader, kMpeg2PackBytes, header)) return false;
  std::vector<std::uint8_t> stuffing;
  return takeBytes(reader, header.back() & 7, stuffing);
}

}  // namespace

bool CSystemStreamJoins::Take(std::uint32_t code, SYS_READER& reader) {
  if (code != kPackStartCode) return Take(code, -1);
  std::vector<std::uint8_t> clock(kClockBytes);
  for (std::uint8_t& byte : clock) byte = static_cast<std::uint8_t>(reader.getBits(8));
  return Take(code, packClock(clock));
}

bool CSystemStreamJoins::Take(std::uint32_t code, std::int64_t clock) {
  const bool clockStood = clockStood_;
  clockStood_ = false;
  if (code == kSystemHeaderCode) return clockStood;
  if (code == kSystemEndCode) afterEndCode_ = true;
  if (code != kPackStartCode) return false;
  const bool joined = afterEndCode_ || (clock >= 0 && clock < lastClock_);
  clockStood_ = !joined && clock >= 0 && clock == lastClock_;
  afterEndCode_ = false;
  if (clock >= 0) lastClock_ = clock;
  return joined;
}

namespace {

// How many zero bytes end the file after offset `from`, read from the end.
std::int64_t zerosAtTheEnd(const char* path, std::int64_t from, const StopCheck& stop) {
  const std::unique_ptr<FILE_SOURCE> source = fileSourceOpen(path, stop);
  std::vector<std::uint8_t> block(std::size_t{1} << 20);
  const std::int64_t end = source->seek(0, 2);
  std::int64_t zerosFrom = end;
  while (zerosFrom > from) {
    const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), zerosFrom - from);
    source->seek(zerosFrom - count, 0);
    if (source->read(block.data(), count) != count) break;
    const auto last = std::find_if(std::make_reverse_iterator(block.begin() + count), block.rend(),
                                   [](std::uint8_t byte) { return byte != 0; });
    zerosFrom -= last - std::make_reverse_iterator(block.begin() + count);
    if (last != block.rend()) break;
  }
  return end - zerosFrom;
}

}  // namespace

SYSTEM_STREAM_SURVEY surveySystemStream(const char* path, const StopCheck& stop) {
  SYSTEM_STREAM_SURVEY survey;
  const std::unique_ptr<SYS_READER> reader = readerOpen(path, stop);
  if (!reader || !isSystemStream(*reader)) return survey;
  CSystemStreamJoins joins;
  CSoundParts parts;
  CStreamEndProbe ends;
  CPackGaps gaps(path);
  PES_PACKET packet;
  std::vector<std::uint8_t> header;
  std::int64_t expected = reader->tell();
  for (;;) {
    std::uint32_t code = 0;
    const SystemItem item = readSystemItem(*reader, &code, packet);
    if (item == SystemItem::End) {
      const std::int64_t zeros = zerosAtTheEnd(path, expected, stop);
      if (zeros >= kLongestFiller) survey.trailingZeros = zeros;
      break;
    }
    if (item == SystemItem::CutPacket) {
      survey.endsInsidePacket = true;
      break;
    }
    // A video start code outside any packet lies in bytes between items
    // (framing or damage), which are judged as a whole at the next item.
    if (item == SystemItem::StartCode && code <= kLastVideoStartCode) continue;
    const std::int64_t at = reader->tell() - (item == SystemItem::Packet ? 6 + packet.packetLength : 4);
    // Every item ends where the next start code begins: other bytes between
    // them than filler belong to nothing, and a packet's length was wrong.
    // So long a run of zeros is no muxer's filler: damage on whole packs
    // (unreadable sectors read back as zeros).
    if (at > expected && (at - expected >= kLongestFiller || !gaps.IsFiller(expected, at)) &&
        !gaps.IsPackHeaderAlone(expected, at)) {
      if (survey.damagedAt < 0) survey.damagedAt = expected;
      survey.lostAt.push_back(expected);
    }
    survey.endCode = code == kSystemEndCode;
    if (item == SystemItem::Packet) {
      // What the packet's length ran over until a pack header is lost.
      if (packet.resynchronised) {
        if (survey.damagedAt < 0) survey.damagedAt = at;
        survey.lostAt.push_back(at);
      }
      if (packet.packetLength == 0) {
        if (survey.damagedAt < 0) survey.damagedAt = at;
        survey.lostAt.push_back(at);
      }
      ends.Take(packet);
      parts.TakePacket(packet);
    } else {
      const bool pack = code == kPackStartCode;
      bool whole = true;
      if (pack) {
        whole = takePackHeader(*reader, header);
      } else if (code == kSystemHeaderCode) {
        whole = takeBytes(*reader, reader->getBits(16), header);
      }
      const std::int64_t clock = pack && whole ? packClock(header) : -1;
      parts.TakeStartCode(code, clock, 0);
      if (joins.Take(code, clock)) {
        survey.joins.push_back(at);
        ends = CStreamEndProbe();
      }
      if (!whole) {
        survey.endsInsidePacket = true;
        break;
      }
    }
    expected = reader->tell();
  }
  survey.soundShortfall = ends.SoundShortfall();
  const std::vector<SOUND_PART> streams = parts.Parts();
  for (std::size_t i = 1; i < streams.size(); ++i) survey.framesBeforeJoins.push_back(streams[i].framesBefore);
  return survey;
}

int isSystemStream(SYS_READER& reader) {
  while (reader.nextStartCode()) {
    const std::uint32_t code = reader.getBits(32);
    if (code > kLastVideoStartCode) {
      reader.seek(0, 0);
      return 1;
    }
    if (reader.tell() > kSystemCodeLimit) return 0;
  }
  return 0;
}

bool parsePacketHeader(const PES_PACKET& packet, int* headerLength) {
  const std::vector<std::uint8_t>& data = packet.data;
  const int size = static_cast<int>(data.size());
  int at = 0;
  if (size > 0 && (data[0] & 0xC0) == 0x80) return false;
  while (at < size && data[at] == 0xFF) ++at;
  if (at < size && (data[at] & 0xC0) == 0x40) at += 2;
  if (at >= size) return false;
  switch (data[at] >> 4) {
    case 0x2: at += 5; break;
    case 0x3: at += 10; break;
    default: at += 1;
  }
  if (at > size) return false;
  *headerLength = at;
  return true;
}

namespace {

constexpr int kPrivateStream1 = 0xBD;
// The sub-stream byte and the three bytes after it precede private payloads.
constexpr int kPrivateSubHeader = 4;

bool isPrivateSubStream(int byte) { return byte >= 0x80 && byte <= 0x8F; }

// The first payload byte of a private stream 1 packet, or -1.
int privateSubStream(const PES_PACKET& packet) {
  int header = 0;
  if (!parsePacketHeader(packet, &header) || header >= static_cast<int>(packet.data.size())) return -1;
  return packet.data[header];
}

}  // namespace

PACKET_PAYLOAD packetPayload(const PES_PACKET& packet) {
  const int size = static_cast<int>(packet.data.size());
  const int id = packet.streamId;
  int header = 0;
  if (id >= 0xC0 && id <= 0xEF) {
    if (!parsePacketHeader(packet, &header)) return {};
    return {header, size - header};
  }
  if (id == kPrivateStream1 && isPrivateSubStream(privateSubStream(packet))) {
    parsePacketHeader(packet, &header);
    const int offset = std::min(size, header + kPrivateSubHeader);
    return {offset, size - offset};
  }
  return {};
}

int classifyPacket(const PES_PACKET& packet, int* kind, int* number) {
  const int id = packet.streamId;
  *number = -1;
  if (id >= 0xE0 && id <= 0xEF) {
    *kind = kStreamKindVideo;
    *number = id & 0x0F;
    return 1;
  }
  if (id >= 0xC0 && id <= 0xDF) {
    *kind = kStreamKindAudio;
    *number = id & 0x1F;
    return 1;
  }
  if (id == kPrivateStream1) {
    const int sub = privateSubStream(packet);
    if (isPrivateSubStream(sub)) {
      *kind = kStreamKindPrivate;
      *number = sub & 0x0F;
      return 1;
    }
    *kind = kStreamKindPrivateOther;
    return 0;
  }
  *kind = kStreamKindOther;
  return 0;
}

namespace {

bool isSelected(const STREAM_HANDLE& handle, const PES_PACKET& packet) {
  int kind = 0;
  int number = 0;
  return classifyPacket(packet, &kind, &number) && kind == handle.kind && number == handle.number;
}

void takePayload(STREAM_HANDLE& handle, const PES_PACKET& packet) {
  const PACKET_PAYLOAD payload = packetPayload(packet);
  const auto begin = packet.data.begin() + payload.offset;
  handle.payload.assign(begin, begin + payload.length);
  handle.next = 0;
  handle.remaining = payload.length;
}

// Reads forward to the next packet of the selected stream and takes its
// payload; at the end of the packets nothing remains to deliver.
void takeNextPacket(STREAM_HANDLE& handle) {
  PES_PACKET packet;
  while (readPacket(packet, *handle.reader)) {
    if (isSelected(handle, packet)) {
      takePayload(handle, packet);
      return;
    }
  }
}

}  // namespace

STREAM_HANDLE* streamOpen(const char* path, int kind, const StopCheck& stop) {
  std::unique_ptr<STREAM_HANDLE> handle(new (std::nothrow) STREAM_HANDLE);
  if (!handle) return nullptr;
  handle->reader = readerOpen(path, stop);
  if (!handle->reader || !isSystemStream(*handle->reader)) return nullptr;
  PES_PACKET packet;
  while (readPacket(packet, *handle->reader)) {
    int found = 0;
    int number = 0;
    if (classifyPacket(packet, &found, &number) && found == kind) {
      handle->kind = kind;
      handle->number = number;
      handle->packetCode = 0x100 | static_cast<std::uint32_t>(packet.streamId);
      handle->reader->seek(0, 0);
      return handle.release();
    }
  }
  return nullptr;
}

int streamRead(STREAM_HANDLE* handle, void* destination, int count) {
  if (count <= 0) return 0;
  if (handle->remaining == 0) {
    PES_PACKET packet;
    for (;;) {
      if (!readPacket(packet, *handle->reader)) return 0;
      if (isSelected(*handle, packet) && packetPayload(packet).length > 0) break;
    }
    takePayload(*handle, packet);
  }
  const int n = std::min(count, handle->remaining);
  std::memcpy(destination, handle->payload.data() + handle->next, n);
  handle->next += n;
  handle->remaining -= n;
  return n;
}

std::int64_t streamTell(const STREAM_HANDLE* handle) { return handle->reader->tell() - handle->remaining; }

std::int64_t streamSeek(STREAM_HANDLE* handle, std::int64_t offset, int whence) {
  SYS_READER& reader = *handle->reader;
  reader.seek(offset, whence);
  handle->next = 0;
  handle->remaining = 0;
  PES_PACKET packet;
  while (reader.prevStartCode()) {
    if (reader.peekBits(32) != handle->packetCode) {
      reader.pushBack();  // the next backward search starts before this code
      continue;
    }
    const std::int64_t codePosition = reader.tell();
    if (!readPacket(packet, reader)) {
      reader.seek(codePosition, 0);
      reader.pushBack();
      continue;
    }
    if (isSelected(*handle, packet) && reader.tell() >= codePosition) {
      takePayload(*handle, packet);
      return streamTell(handle);
    }
    break;  // another private sub-stream: go on forward from after it
  }
  takeNextPacket(*handle);
  return streamTell(handle);
}

int streamClose(STREAM_HANDLE* handle) {
  delete handle;
  return 1;
}

}  // namespace reelpack
