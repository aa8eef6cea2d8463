#include "converter/audio/audio_stream.h"

#include "converter/base/file_helpers.h"
#include "converter/mpeg/mpeg_headers.h"

namespace reelpack {

namespace {

constexpr int kAudioStream0 = 0xC0;
constexpr int kLastAudioStream = 0xDF;

}  // namespace

CMpegAudioStream::CMpegAudioStream(const char* path) { Open(path); }

CMpegAudioStream::~CMpegAudioStream() { Close(); }

int CMpegAudioStream::Open(const char* path) {
  Close();
  m_ended = 1;
  if (FileSize(path) < 0) return 0;
  m_reader = std::make_unique<SYS_READER>(fileSourceOpen(path));
  m_ended = 0;
  m_delivered = 0;
  m_otherSoundStream = 0;
  m_parts = CSoundParts();
  return 1;
}

int CMpegAudioStream::Read(std::vector<std::uint8_t>* destination, std::uint32_t* copied, int count) {
  m_destination = destination;
  m_copied = 0;
  *copied = 0;
  for (int i = 0; i < count; ++i) {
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
        m_parts.TakeStartCode(code, *m_reader, m_delivered);
        break;
      case SystemItem::Packet:
        m_parts.TakePacket(packet);
        if (packet.streamId == kAudioStream0) {
          TakePayload(packet);
          return;
        }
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
  if (payload.length <= 0) return;
  const auto begin = packet.data.begin() + payload.offset;
  m_destination->insert(m_destination->end(), begin, begin + payload.length);
  m_copied += static_cast<std::uint32_t>(payload.length);
  m_delivered += payload.length;
}

}  // namespace reelpack
