// When a system stream's sound and picture start, from the time stamps of
// their first packets: the sound of audio stream 0xC0 against the first
// picture the first video stream shows.
#pragma once

#include <cstdint>
#include <optional>

#include "converter/mpeg/mpeg_headers.h"
#include "converter/mpeg/mpeg_system_stream.h"

namespace reelpack {

inline constexpr std::int64_t kSystemClockTicksPerSecond = 90000;
// The sound track is made from this audio stream.
inline constexpr int kSoundTrackStreamId = 0xC0;

// Whether stream `id` is the first video stream of the stream; `firstId`
// remembers which one that is (0 before one is seen).
bool IsFirstVideoStream(int id, int& firstId);

// The presentation time stamp of a packet's MPEG-1 header, in 90 kHz ticks.
std::optional<std::int64_t> packetPresentationTime(const PES_PACKET& packet);
// The frames a GOP header's time code counts, from its 4 bytes after the
// start code.
std::int64_t gopTimeCodeFrames(const std::uint8_t* timeCode, const MpegFrameRate& rate);
// a - b for two 33-bit stamps, across the stamps' wrap.
std::int64_t StampDifference(std::int64_t a, std::int64_t b);

// Takes the packets of a stream in file order and keeps what it needs of the
// first ones.
class CStreamStartProbe {
 public:
  void Take(const PES_PACKET& packet);
  // Ticks from the first picture shown to the first sound (negative when the
  // sound starts first); nothing while either start is unknown.
  std::optional<std::int64_t> SoundLead() const;
  // The time stamp of the first picture shown: the first of the first GOP
  // whose header was read; nothing while unknown.
  std::optional<std::int64_t> FirstPictureShown() const { return picture_; }
  // The time code, in frames, of the GOP that picture begins; nothing while
  // unknown.
  std::optional<std::int64_t> FirstGopTimeCode() const { return picture_ ? gopTimeCode_ : std::nullopt; }
  // The first sequence header's frame_rate_code; 0 before one is seen.
  int FrameRateCode() const { return frameRateCode_; }

 private:
  void TakeVideo(const PES_PACKET& packet, std::int64_t stamp);

  std::optional<std::int64_t> sound_;
  std::optional<std::int64_t> picture_;
  std::optional<std::int64_t> gopTimeCode_;
  int videoStreamId_ = 0;
  int frameRateCode_ = 0;
  bool gopSeen_ = false;
};

}  // namespace reelpack
