/*
 * Finds how far the sound of one system stream ends short of its pictures. Take sends sound-track
 * packets to TakeSound and keeps the latest stamp of the first video stream. TakeSound learns
 * ticks per payload byte from consecutive stamped sound packets, so SoundShortfall can turn the
 * bytes after the last sound stamp into time.
 */
#include "converter/mpeg/stream_end_probe.h"

#include "converter/mpeg/stream_start_probe.h"

namespace reelpack {

void CStreamEndProbe::Take(const PES_PACKET& packet) {
  const int id = packet.streamId;
  if (id == kSoundTrackStreamId) {
    TakeSound(packet);
    return;
  }
  if (!IsFirstVideoStream(id, videoStreamId_)) return;
  const std::optional<std::int64_t> stamp = packetPresentationTime(packet);
  // Pictures come in coding order: a stamp may lie before an earlier one.
  if (stamp && (!lastPicture_ || StampDifference(*stamp, *lastPicture_) > 0)) lastPicture_ = stamp;
}

void CStreamEndProbe::TakeSound(const PES_PACKET& packet) {
  const std::optional<std::int64_t> stamp = packetPresentationTime(packet);
  if (stamp) {
    // The rate spans the last two stamped packets: stamps 3,600 ticks apart with 2,000 bytes
    // between give 1.8 ticks per byte.
    if (soundStamp_ && soundBytesSince_ > 0) {
      const std::int64_t ticks = StampDifference(*stamp, *soundStamp_);
      if (ticks > 0) ticksPerSoundByte_ = static_cast<double>(ticks) / static_cast<double>(soundBytesSince_);
    }
    soundStamp_ = stamp;
    soundBytesSince_ = 0;
  }
  soundBytesSince_ += packetPayload(packet).length;
}

std::optional<std::int64_t> CStreamEndProbe::SoundShortfall() const {
  if (!lastPicture_ || !soundStamp_ || ticksPerSoundByte_ <= 0.0) return std::nullopt;
  // At 1.8 ticks per byte, 1,000 bytes since the stamp reach 1,800 ticks past it.
  const auto soundAfterStamp = static_cast<std::int64_t>(static_cast<double>(soundBytesSince_) * ticksPerSoundByte_);
  return StampDifference(*lastPicture_, *soundStamp_) - soundAfterStamp;
}

}  // namespace reelpack
