#include "converter/mpeg/sound_parts.h"

#include "converter/mpeg/mpeg_headers.h"

namespace reelpack {

void CSoundParts::TakeStartCode(std::uint32_t code, SYS_READER& reader, std::int64_t soundBytes) {
  if (!joins_.Take(code, reader)) return;
  Part part;
  part.firstSoundByte = soundBytes;
  part.picturesBefore = pictures_;
  parts_.push_back(part);
  recentBytes_ = 0xFFFFFFFF;
}

void CSoundParts::TakePacket(const PES_PACKET& packet) {
  parts_.back().probe.Take(packet);
  const int id = packet.streamId;
  if (id < 0xE0 || id > 0xEF) return;
  if (videoStreamId_ == 0) videoStreamId_ = id;
  if (id == videoStreamId_) CountPictures(packet);
}

void CSoundParts::CountPictures(const PES_PACKET& packet) {
  const PACKET_PAYLOAD payload = packetPayload(packet);
  const std::uint8_t* data = packet.data.data() + payload.offset;
  for (int i = 0; i < payload.length; ++i) {
    recentBytes_ = (recentBytes_ << 8) | data[i];
    if (recentBytes_ == kPictureStartCode) ++pictures_;
  }
}

std::int64_t CSoundParts::TicksOf(std::int64_t pictures) const {
  // Every stream plays at the first one's rate: the movie has one.
  const MpegFrameRate rate = mpegFrameRate(parts_.front().probe.FrameRateCode());
  return rate.numerator > 0 ? pictures * kSystemClockTicksPerSecond * rate.denominator / rate.numerator : 0;
}

std::vector<SOUND_PART> CSoundParts::Parts() const {
  std::vector<SOUND_PART> parts;
  for (const Part& part : parts_) {
    SOUND_PART sound;
    sound.firstSoundByte = part.firstSoundByte;
    sound.picturesTicks = TicksOf(part.picturesBefore);
    sound.lead = part.probe.SoundLead();
    parts.push_back(sound);
  }
  return parts;
}

std::int64_t CSoundParts::PicturesTicks() const { return TicksOf(pictures_); }

}  // namespace reelpack
