#include "converter/mpeg/sound_parts.h"

#include <algorithm>

#include "converter/mpeg/mpeg_headers.h"

namespace reelpack {

namespace {

// Frames by the clock that pass the counted pictures by no more than this
// are the stamps' rounding, not lost pictures.
constexpr std::int64_t kClockFramesSlack = 1;
// Stamps further from the first picture than this are damaged.
constexpr std::int64_t kLongestPartTicks = std::int64_t{24} * 3600 * kSystemClockTicksPerSecond;

}  // namespace

std::int64_t CSoundParts::Part::Frames() const {
  return framesByClock > pictures + kClockFramesSlack ? framesByClock : pictures;
}

void CSoundParts::TakeStartCode(std::uint32_t code, SYS_READER& reader, std::int64_t soundBytes) {
  if (joins_.Take(code, reader)) Join(soundBytes);
}

void CSoundParts::TakeStartCode(std::uint32_t code, std::int64_t packClock, std::int64_t soundBytes) {
  if (joins_.Take(code, packClock)) Join(soundBytes);
}

void CSoundParts::Join(std::int64_t soundBytes) {
  Part part;
  part.firstSoundByte = soundBytes;
  part.framesBefore = parts_.back().framesBefore + parts_.back().Frames();
  parts_.push_back(part);
  recentBytes_ = 0xFFFFFFFF;
}

void CSoundParts::TakePacket(const PES_PACKET& packet) {
  parts_.back().probe.Take(packet);
  const int id = packet.streamId;
  if (id < 0xE0 || id > 0xEF) return;
  if (videoStreamId_ == 0) videoStreamId_ = id;
  if (id != videoStreamId_) return;
  CountPictures(packet);
  ClockPictures(packet);
}

void CSoundParts::CountPictures(const PES_PACKET& packet) {
  const PACKET_PAYLOAD payload = packetPayload(packet);
  const std::uint8_t* data = packet.data.data() + payload.offset;
  for (int i = 0; i < payload.length; ++i) {
    recentBytes_ = (recentBytes_ << 8) | data[i];
    if (recentBytes_ == kPictureStartCode) ++parts_.back().pictures;
  }
}

void CSoundParts::ClockPictures(const PES_PACKET& packet) {
  Part& part = parts_.back();
  const std::optional<std::int64_t> first = part.probe.FirstPictureShown();
  const std::optional<std::int64_t> stamp = packetPresentationTime(packet);
  const MpegFrameRate rate = mpegFrameRate(parts_.front().probe.FrameRateCode());
  if (!first || !stamp || rate.numerator == 0) return;
  const std::int64_t ticks = StampDifference(*stamp, *first);
  if (ticks < 0 || ticks > kLongestPartTicks) return;
  // The stamp is the display time of the first picture that starts in the
  // packet, to the nearest frame.
  const std::int64_t frameTicks = kSystemClockTicksPerSecond * rate.denominator;
  const std::int64_t shown = (ticks * rate.numerator + frameTicks / 2) / frameTicks;
  part.framesByClock = std::max(part.framesByClock, shown + 1);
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
    sound.framesBefore = part.framesBefore;
    sound.picturesTicks = TicksOf(part.framesBefore);
    sound.lead = part.probe.SoundLead();
    parts.push_back(sound);
  }
  return parts;
}

std::int64_t CSoundParts::PicturesTicks() const { return TicksOf(parts_.back().framesBefore + parts_.back().Frames()); }

}  // namespace reelpack
