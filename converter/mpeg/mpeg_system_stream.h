// The MPEG-1 system stream (ISO/IEC 11172-1) demultiplexer, in the order data
// flows: packets read whole from the byte reader, their headers and stream
// classes, then the payload bytes of one selected elementary stream with
// positions as byte offsets in the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "converter/base/stop_check.h"
#include "converter/mpeg/mpeg_byte_reader.h"

namespace reelpack {

inline constexpr std::uint32_t kSystemEndCode = 0x1B9;
inline constexpr std::uint32_t kPackStartCode = 0x1BA;

struct PES_PACKET {
  int streamId = 0;                // the byte after 00 00 01 (0xBC to 0xFF)
  int packetLength = 0;            // packet_length
  std::vector<std::uint8_t> data;  // everything after the length field
  // Its length ran over a pack header, where reading went on: packetLength
  // and data end there.
  bool resynchronised = false;

  // Keeps the data's storage for the next packet.
  void reset() {
    streamId = 0;
    packetLength = 0;
    data.clear();
    resynchronised = false;
  }
};

// What readSystemItem met next.
enum class SystemItem {
  End,        // no further start code
  StartCode,  // a start code below 0x1BC (pack or system header, end code, video code)
  Packet,     // a packet read whole; a packet_length of 0 gives an empty one
  CutPacket,  // a packet the data ends inside; data holds the bytes there were
};

// Moves to the next start code and consumes it; when it starts a packet, the
// packet is read whole, so start codes inside payloads are never met.
SystemItem readSystemItem(SYS_READER& reader, std::uint32_t* code, PES_PACKET& packet);

// Passes over pack headers, system headers and anything below 0x1BC, then
// reads the next packet whole. Returns its packet_length, or 0 when no packet
// follows, the packet is cut short or its packet_length is 0 (which ends the
// packets).
int readPacket(PES_PACKET& packet, SYS_READER& reader);

// Tells where a further system stream joined end to end (as `cat` joins
// files) begins: at the first pack header after an end code, at a pack
// header whose clock reference goes back, or at the system header of a pack
// whose clock stands where the last one's did (a stream of a single pack
// leaves it at the next one's start).
class CSystemStreamJoins {
 public:
  // Takes each start code below the packets that readSystemItem gives, with
  // the reader just after it; true when it begins a further stream.
  bool Take(std::uint32_t code, SYS_READER& reader);
  // The same with a pack header's clock reference already read (-1 for
  // none, and for other codes).
  bool Take(std::uint32_t code, std::int64_t packClock);
  // The clock reference of the last pack header taken that held one; -1
  // before one.
  std::int64_t LastClock() const { return lastClock_; }

 private:
  bool afterEndCode_ = false;
  bool clockStood_ = false;
  std::int64_t lastClock_ = -1;
};

// The 33-bit time of a time stamp or MPEG-1 clock reference: 5 bytes of
// '00xx' or '0010', 3 bits, a marker, 15 bits, a marker, 15 bits, a marker.
std::int64_t timeStampAt(const std::uint8_t* bytes);

// What one pass over a system stream's packs and packets finds.
struct SYSTEM_STREAM_SURVEY {
  std::vector<std::int64_t> joins;  // file offsets of the pack headers that begin further streams
  // For each join, the frames of the streams before it: their pictures, or
  // where damage took pictures, as many as each one's own clock says.
  std::vector<std::int64_t> framesBeforeJoins;
  bool endsInsidePacket = false;  // the data ends inside a packet or header: the file was cut short
  // The file offset of the first damage: bytes that belong to no pack,
  // header or packet (a packet whose length was wrong) other than filler
  // (CPackGaps), a run of zeros longer than a muxer writes (kLongestFiller),
  // or a packet of length 0 (which ends the packets for every reader); -1
  // for none. A cut is no damage: it is said on its own.
  std::int64_t damagedAt = -1;
  // The file offset of each such damage, ascending: what lay there may be
  // lost.
  std::vector<std::int64_t> lostAt;
  bool endCode = false;  // the last start code is the end code
  // Ticks by which the last joined stream's sound ends before its pictures
  // (CStreamEndProbe); nothing when unknown.
  std::optional<std::int64_t> soundShortfall;
  // Zero bytes that end the file after its last item, when more than a
  // multiplexer's filler (a download allocated at its full size and never
  // finished); else 0.
  std::int64_t trailingZeros = 0;
};
// Reads the whole file once (until `stop` answers true); a file that cannot
// be read or is no system stream gives an empty survey.
SYSTEM_STREAM_SURVEY surveySystemStream(const char* path, const StopCheck& stop = {});

// 1 when a start code above 0x1B8 appears before 2 MiB of lower ones (the
// reader is then back at 0); 0 otherwise.
int isSystemStream(SYS_READER& reader);

// Length of the MPEG-1 packet header (stuffing, STD buffer size, time
// stamps) at the start of the data; false for the MPEG-2 form or a header
// longer than the data.
bool parsePacketHeader(const PES_PACKET& packet, int* headerLength);

// Where the elementary-stream bytes lie in packet.data. A header that cannot
// be parsed gives an empty payload.
struct PACKET_PAYLOAD {
  int offset = 0;
  int length = 0;
};
PACKET_PAYLOAD packetPayload(const PES_PACKET& packet);

// Stream classes of classifyPacket.
inline constexpr int kStreamKindOther = 0;
inline constexpr int kStreamKindVideo = 1;         // ids 0xE0 to 0xEF
inline constexpr int kStreamKindAudio = 2;         // ids 0xC0 to 0xDF
inline constexpr int kStreamKindPrivateOther = 3;  // id 0xBD, other sub-streams
inline constexpr int kStreamKindPrivate = 4;       // id 0xBD, sub-streams 0x80 to 0x8F

// Sets kind and number (-1 for classes that cannot be selected); returns 1
// for a selectable class (video, audio, private sub-streams 0x80 to 0x8F).
int classifyPacket(const PES_PACKET& packet, int* kind, int* number);

struct STREAM_HANDLE {
  std::unique_ptr<SYS_READER> reader;
  int kind = 0;                       // stream class (kStreamKind...)
  int number = 0;                     // the stream's number within its class
  std::vector<std::uint8_t> payload;  // the current packet's payload
  int next = 0;                       // next byte of the payload to deliver
  int remaining = 0;                  // payload bytes not yet delivered
  std::uint32_t packetCode = 0;       // 0x100 plus the selected stream id
};

// Opens a system stream and selects the first stream of the given kind met
// from the start; null when the file is missing, empty, not a system stream
// or holds no such stream. Once `stop` answers true, the file reads as ended.
STREAM_HANDLE* streamOpen(const char* path, int kind, const StopCheck& stop = {});
// Delivers at most the rest of the current packet's payload; 0 at the end of
// the selected stream.
int streamRead(STREAM_HANDLE* handle, void* destination, int count);
// Lands on the nearest packet of the stream whose start code begins no later
// than 2 bytes after the target (else its first packet). whence 0 from the
// start of the file, 1 from the end of the packet read last, 2 from the end.
// Returns streamTell.
std::int64_t streamSeek(STREAM_HANDLE* handle, std::int64_t offset, int whence);
// File offset of the next payload byte streamRead will deliver.
std::int64_t streamTell(const STREAM_HANDLE* handle);
// Accepts null; returns 1.
int streamClose(STREAM_HANDLE* handle);

}  // namespace reelpack
