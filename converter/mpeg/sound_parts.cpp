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
// A muxer sends a picture no more than this before the stream's clock
// shows it.
constexpr std::int64_t kLongestSendingLead = kSystemClockTicksPerSecond;

}  // namespace

void CSoundParts::TakeStartCode(std::uint32_t code, SYS_READER& reader, std::int64_t soundBytes) {
  if (joins_.Take(code, reader)) Join(soundBytes);
}

void CSoundParts::TakeStartCode(std::uint32_t code, std::int64_t packClock, std::int64_t soundBytes) {
  if (joins_.Take(code, packClock)) Join(soundBytes);
}

void CSoundParts::Join(std::int64_t soundBytes) {
  Part part;
  part.firstSoundByte = soundBytes;
  part.firstClock = joins_.LastClock();
  parts_.push_back(part);
  recentBytes_ = 0xFFFFFFFF;
}

void CSoundParts::TakePacket(const PES_PACKET& packet) {
  parts_.back().probe.Take(packet);
  const int id = packet.streamId;
  if (id < 0xE0 || id > 0xEF) return;
  if (videoStreamId_ == 0) videoStreamId_ = id;
  if (id != videoStreamId_) return;
  TakeVideoStamp(packet);
  CountPictures(packet);
  ClockPictures(packet);
}

void CSoundParts::CountPictures(const PES_PACKET& packet) {
  const PACKET_PAYLOAD payload = packetPayload(packet);
  const std::uint8_t* data = packet.data.data() + payload.offset;
  Part& part = parts_.back();
  for (int i = 0; i < payload.length; ++i) {
    recentBytes_ = (recentBytes_ << 8) | data[i];
    if (recentBytes_ == kGroupStartCode) {
      part.gopMet = true;
      // A time code split between packets is passed over.
      if (i + 4 < payload.length) TakeGopTimeCode(data + i + 1);
    }
    if (recentBytes_ == kPictureStartCode && part.gopMet) ++part.pictures;
  }
}

void CSoundParts::TakeGopTimeCode(const std::uint8_t* timeCode) {
  Part& part = parts_.back();
  const MpegFrameRate rate = mpegFrameRate(parts_.front().probe.FrameRateCode());
  if (rate.numerator == 0) return;
  const std::int64_t frame = gopTimeCodeFrames(timeCode, rate);
  if (part.picturesBeforeFallBack < 0 && frame < part.lastTimeCode) part.picturesBeforeFallBack = part.pictures;
  part.lastTimeCode = frame;
}

void CSoundParts::TakeVideoStamp(const PES_PACKET& packet) {
  Part& part = parts_.back();
  const std::optional<std::int64_t> stamp = packetPresentationTime(packet);
  if (!stamp) return;
  if (part.highestStamp < 0 || StampDifference(*stamp, part.highestStamp) > 0) {
    part.highestStamp = *stamp;
  } else if (part.picturesBeforeFallBack < 0 && StampDifference(*stamp, part.highestStamp) < -kLongestSendingLead) {
    // Pictures come out of order by a few frames only.
    part.picturesBeforeFallBack = part.pictures;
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

// Damage that took a later stream's start took the frames before its first
// GOP read: its time code counts them, as every stream's time codes start
// from its own start, when the stream's clock at its first pack read has
// come as far.
std::int64_t CSoundParts::FramesLostAtStart(std::size_t part) const {
  const std::optional<std::int64_t> timeCode = parts_[part].probe.FirstGopTimeCode();
  if (part == 0 || !timeCode || *timeCode <= 0 || parts_[part].firstClock < 0) return 0;
  return TicksOf(*timeCode) <= parts_[part].firstClock + kLongestSendingLead ? *timeCode : 0;
}

std::int64_t CSoundParts::Frames(std::size_t part) const {
  const Part& own = parts_[part];
  std::int64_t pictures = own.pictures;
  // Pictures after a time that fell back are the next stream's when its
  // start lost as many.
  if (own.picturesBeforeFallBack >= 0 && part + 1 < parts_.size() &&
      own.pictures - own.picturesBeforeFallBack <= FramesLostAtStart(part + 1)) {
    pictures = own.picturesBeforeFallBack;
  }
  return own.framesByClock > pictures + kClockFramesSlack ? own.framesByClock : pictures;
}

std::vector<std::int64_t> CSoundParts::FramesBeforeFirstPictures() const {
  std::vector<std::int64_t> before;
  std::int64_t frames = 0;
  for (std::size_t part = 0; part < parts_.size(); ++part) {
    before.push_back(frames + FramesLostAtStart(part));
    frames = before.back() + Frames(part);
  }
  return before;
}

std::vector<SOUND_PART> CSoundParts::Parts() const {
  const std::vector<std::int64_t> before = FramesBeforeFirstPictures();
  std::vector<SOUND_PART> parts;
  for (std::size_t part = 0; part < parts_.size(); ++part) {
    SOUND_PART sound;
    sound.firstSoundByte = parts_[part].firstSoundByte;
    sound.framesBefore = before[part];
    sound.picturesTicks = TicksOf(before[part]);
    sound.lead = parts_[part].probe.SoundLead();
    parts.push_back(sound);
  }
  return parts;
}

std::int64_t CSoundParts::PicturesTicks() const {
  return TicksOf(FramesBeforeFirstPictures().back() + Frames(parts_.size() - 1));
}

}  // namespace reelpack
