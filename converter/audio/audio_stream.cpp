/*
 * Pulls the payload of audio stream 0xC0 out of an MPEG-1 system stream packet by packet, and
 * records where each time-stamped packet lies so frames can be matched to presentation times. Open
 * resets all per-file state. Read then calls NextPacket once per packet asked for; NextPacket
 * walks system items until it appends one 0xC0 payload. TakePayload advances the delivered count,
 * which gives the byte positions that stamps, sound parts and StampOf work in. Stamps are appended
 * in byte order, so StampOf can binary-search them and DropStampsBefore trims from the front.
 */
#include "converter/audio/audio_stream.h"

#include <algorithm>

#include "converter/base/file_helpers.h"
#include "converter/mpeg/mpeg_headers.h"
#include "converter/mpeg/stream_start_probe.h"

namespace reelpack {

namespace {

constexpr int kAudioStream0 = 0xC0;
constexpr int kLastAudioStream = 0xDF;

}  // namespace

CMpegAudioStream::CMpegAudioStream(const char* path, const StopCheck& stop) { Open(path, stop); }

CMpegAudioStream::~CMpegAudioStream() { Close(); }

int CMpegAudioStream::Open(const char* path, const StopCheck& stop) {
  Close();
  // The stream counts as ended until the file is known to exist, so a failed Open leaves IsEnded
  // answering 1.
  m_ended = 1;
  if (FileSize(path) < 0) return 0;
  m_reader = std::make_unique<SYS_READER>(fileSourceOpen(path, stop));
  m_ended = 0;
  m_delivered = 0;
  m_otherSoundStream = 0;
  m_parts = CSoundParts();
  m_stamps.clear();
  return 1;
}

int CMpegAudioStream::Read(std::vector<std::uint8_t>* destination, std::uint32_t* copied, int count) {
  m_destination = destination;
  m_copied = 0;
  *copied = 0;
  for (int i = 0; i < count; ++i) {
    // The end is checked before each packet, so a read that ends part-way returns 1 with *copied
    // still holding the bytes appended by the packets before.
    if (IsEnded()) return 1;
    NextPacket();
    *copied = m_copied;
  }
  return 0;
}

// The reader holds no look-ahead once every byte of the file is consumed.
int CMpegAudioStream::IsEnded() const { return m_ended || !m_reader || m_reader->lookAheadBits() == 0 ? 1 : 0; }

void CMpegAudioStream::Close() { m_reader.reset(); }

void CMpegAudioStream::NextPacket() {
  PES_PACKET packet;
  for (;;) {
    std::uint32_t code = 0;
    switch (readSystemItem(*m_reader, &code, packet)) {
      case SystemItem::End: m_ended = 1; return;
      case SystemItem::StartCode:
        // A sequence header outside any packet ends this read with nothing.
        if (code == kSequenceHeaderCode) return;
        // A further stream joined end to end may follow an end code, from
        // its pack header on; anything else ends the sound there.
        if (code == kSystemEndCode && !(m_reader->nextStartCode() && m_reader->peekBits(32) == kPackStartCode)) {
          m_ended = 1;
          return;
        }
        // Every other start code goes to the sound parts with the bytes delivered so far, which
        // places each join in the sound stream's bytes.
        m_parts.TakeStartCode(code, *m_reader, m_delivered);
        break;
      case SystemItem::Packet:
        m_parts.TakePacket(packet);
        if (packet.streamId == kAudioStream0) {
          TakePayload(packet);
          return;
        }
        // Only the first id in 0xC1 to 0xDF is kept; later ones are not recorded.
        if (m_otherSoundStream == 0 && packet.streamId > kAudioStream0 && packet.streamId <= kLastAudioStream) {
          m_otherSoundStream = packet.streamId;
        }
        break;
      case SystemItem::CutPacket:
        // The file ends inside this packet; the bytes it still has count.
        if (packet.streamId == kAudioStream0) TakePayload(packet);
        m_ended = 1;
        return;
    }
  }
}

void CMpegAudioStream::TakePayload(const PES_PACKET& packet) {
  const PACKET_PAYLOAD payload = packetPayload(packet);
  // An empty payload adds no bytes and no stamp.
  if (payload.length <= 0) return;
  if (const std::optional<std::int64_t> stamp = packetPresentationTime(packet)) {
    m_stamps.push_back({m_delivered, payload.length, *stamp});
  }
  const auto begin = packet.data.begin() + payload.offset;
  m_destination->insert(m_destination->end(), begin, begin + payload.length);
  m_copied += static_cast<std::uint32_t>(payload.length);
  m_delivered += payload.length;
}

std::optional<std::int64_t> CMpegAudioStream::StampOf(std::int64_t frameAt, std::int64_t previousAt) const {
  const auto after = std::upper_bound(m_stamps.begin(), m_stamps.end(), frameAt,
                                      [](std::int64_t at, const SOUND_STAMP& stamp) { return at < stamp.at; });
  // The upper bound is the first packet starting after frameAt, so the one before it is the last
  // packet starting at or before the frame; if there is none, the frame lies before every stamp
  // still held.
  if (after == m_stamps.begin()) return std::nullopt;
  const SOUND_STAMP& packet = *std::prev(after);
  // For a packet at 1000 of length 500, a frame at 1200 whose previous frame is at 900 gets the
  // stamp. A previous frame at 1100 also started in this packet and owns the stamp, so the answer
  // is nothing.
  if (frameAt >= packet.at + packet.length || previousAt >= packet.at) return std::nullopt;
  return packet.stamp;
}

void CMpegAudioStream::DropStampsBefore(std::int64_t at) {
  while (!m_stamps.empty() && m_stamps.front().at + m_stamps.front().length <= at) m_stamps.pop_front();
}

}  // namespace reelpack
