/*
 * Finds when a system stream's first sound and first shown picture fall, and holds the stamp
 * helpers the end probe and sound parts share. Take passes sound-track packets and the first video
 * stream's packets on until both starts are known. TakeVideo reads the frame rate from sequence
 * headers and the first GOP's time code. It then backs the first usable picture's stamp off by
 * that picture's temporal reference. StampDifference compares stamps across the 33-bit wrap.
 */
#include "converter/mpeg/stream_start_probe.h"

#include "converter/mpeg/mpeg_headers.h"
#include "converter/mpeg/mpeg_stream_index.h"

namespace reelpack {
namespace {

// Stamps are 33 bits and wrap.
constexpr std::int64_t kStampRange = std::int64_t{1} << 33;

// The position of the start code 00 00 01 `code` in the bytes, or size.
std::size_t FindCode(const std::uint8_t* data, std::size_t size, std::uint8_t code) {
  // Testing p + 4 <= size, not p < size - 4, keeps sizes under 4 from wrapping.
  for (std::size_t p = 0; p + 4 <= size; ++p) {
    if (data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 1 && data[p + 3] == code) return p;
  }
  // Callers test a found position plus the bytes they read against size, so not found fails those
  // tests.
  return size;
}

}  // namespace

std::int64_t gopTimeCodeFrames(const std::uint8_t* timeCode, const MpegFrameRate& rate) {
  // The 25 time code bits lead the 4 bytes; shifting right by 7 drops the bits after them.
  const std::uint32_t bits = ((std::uint32_t{timeCode[0]} << 24) | (std::uint32_t{timeCode[1]} << 16) |
                              (std::uint32_t{timeCode[2]} << 8) | timeCode[3]) >>
                             7;
  MPEG_TIME_CODE fields{};
  fields.drop_frame_flag = static_cast<int>(bits >> 24);
  fields.hours = static_cast<int>((bits >> 19) & 31);
  fields.minutes = static_cast<int>((bits >> 13) & 63);
  // Bit 12, a marker between minutes and seconds, is skipped.
  fields.seconds = static_cast<int>((bits >> 6) & 63);
  fields.pictures = static_cast<int>(bits & 63);
  // Frames per second are rounded up, so 30000/1001 counts as 30.
  return timeCodeToFrame(fields, (rate.numerator + rate.denominator - 1) / rate.denominator);
}

std::optional<std::int64_t> packetPresentationTime(const PES_PACKET& packet) {
  int headerLength = 0;
  if (!parsePacketHeader(packet, &headerLength)) return std::nullopt;
  // The header ends with the stamps: 5 bytes of PTS, or 10 of PTS and DTS.
  const std::uint8_t* data = packet.data.data();
  for (const int stampBytes : {5, 10}) {
    if (headerLength < stampBytes) continue;
    const std::uint8_t* stamp = data + headerLength - stampBytes;
    const int prefix = stamp[0] >> 4;
    // A PTS alone starts with 0x2; with a DTS the PTS comes first and starts with 0x3.
    if ((stampBytes == 5 && prefix == 0x2) || (stampBytes == 10 && prefix == 0x3)) return timeStampAt(stamp);
  }
  return std::nullopt;
}

bool IsFirstVideoStream(int id, int& firstId) {
  if (id < 0xE0 || id > 0xEF) return false;
  // The first video id met is kept, so a later 0xE1 after 0xE0 returns false.
  if (firstId == 0) firstId = id;
  return id == firstId;
}

void CStreamStartProbe::Take(const PES_PACKET& packet) {
  if (sound_ && picture_) return;
  const int id = packet.streamId;
  const bool video = IsFirstVideoStream(id, videoStreamId_);
  if (id != kSoundTrackStreamId && !video) return;
  const std::optional<std::int64_t> stamp = packetPresentationTime(packet);
  if (video) {
    // With no stamp the packet is still scanned for sequence and GOP headers.
    TakeVideo(packet, stamp.value_or(-1));
  } else if (stamp && !sound_) {
    // Only the first stamped sound packet sets the start.
    sound_ = stamp;
  }
}

void CStreamStartProbe::TakeVideo(const PES_PACKET& packet, std::int64_t stamp) {
  const PACKET_PAYLOAD payload = packetPayload(packet);
  const std::uint8_t* data = packet.data.data() + payload.offset;
  const auto size = static_cast<std::size_t>(payload.length);
  const std::size_t sequence = FindCode(data, size, static_cast<std::uint8_t>(kSequenceHeaderCode));
  // frame_rate_code is the low 4 bits of the header's eighth byte, after the 12-bit width, 12-bit
  // height and 4-bit aspect ratio.
  if (sequence + 8 <= size) frameRateCode_ = data[sequence + 7] & 15;
  if (picture_) return;
  // The stamp belongs to the first picture that starts in the packet, in
  // coding order; the picture shown first comes its temporal reference
  // frames before it. Pictures before the first GOP header read (damage
  // took it) are no GOP's the video shows.
  const std::size_t picture = FindCode(data, size, static_cast<std::uint8_t>(kPictureStartCode));
  const std::size_t gop = FindCode(data, size, static_cast<std::uint8_t>(kGroupStartCode));
  const MpegFrameRate rate = mpegFrameRate(frameRateCode_);
  if (gop + 8 <= size && rate.numerator > 0) gopTimeCode_ = gopTimeCodeFrames(data + gop + 4, rate);
  // Only the bytes before the first picture are searched, so a GOP after it in the packet does not
  // count for that picture.
  const bool gopBefore = gopSeen_ || FindCode(data, picture, static_cast<std::uint8_t>(kGroupStartCode)) < picture;
  if (gop < size) gopSeen_ = true;
  if (stamp < 0 || !gopBefore) return;
  if (picture + 6 > size) return;
  // The temporal reference is 10 bits: byte 4 and the top two bits of byte 5.
  const int temporalReference = (data[picture + 4] << 2) | (data[picture + 5] >> 6);
  if (rate.numerator == 0) return;
  // At 25 frames per second, temporal reference 2 moves the stamp back 7,200 ticks.
  picture_ = stamp - temporalReference * kSystemClockTicksPerSecond * rate.denominator / rate.numerator;
}

std::int64_t StampDifference(std::int64_t a, std::int64_t b) {
  // For a = 100 and b = 2^33 - 100, a - b is 200 - 2^33; adding 2^33 gives 200.
  std::int64_t difference = (a - b) % kStampRange;
  if (difference >= kStampRange / 2) difference -= kStampRange;
  if (difference < -kStampRange / 2) difference += kStampRange;
  return difference;
}

std::optional<std::int64_t> CStreamStartProbe::SoundLead() const {
  if (!sound_ || !picture_) return std::nullopt;
  // Positive when the sound starts after the first shown picture.
  return StampDifference(*sound_, *picture_);
}

}  // namespace reelpack
