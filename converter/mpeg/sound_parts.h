// Where the sound of each system stream joined end to end in one file (as
// `cat` joins them) belongs: the streams play one after another, and each
// one's sound starts against its own first picture.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "converter/mpeg/mpeg_system_stream.h"
#include "converter/mpeg/stream_start_probe.h"

namespace reelpack {

struct SOUND_PART {
  std::int64_t firstSoundByte = 0;  // where its sound begins in the sound stream's bytes
  std::int64_t framesBefore = 0;    // the frames before its first picture read
  std::int64_t picturesTicks = 0;   // ticks (90 kHz) those frames last
  // Ticks from its first picture shown to its first sound; nothing while unknown.
  std::optional<std::int64_t> lead;
};

class CSoundParts {
 public:
  // Takes the file's items in order as readSystemItem gives them, with the
  // sound stream's bytes delivered before each.
  void TakeStartCode(std::uint32_t code, SYS_READER& reader, std::int64_t soundBytes);
  // The same with a pack header's clock reference already read (-1 for
  // none, and for other codes).
  void TakeStartCode(std::uint32_t code, std::int64_t packClock, std::int64_t soundBytes);
  void TakePacket(const PES_PACKET& packet);
  // The streams met so far, the first one first.
  std::vector<SOUND_PART> Parts() const;
  // Ticks (90 kHz) the frames met so far last, every stream's together.
  std::int64_t PicturesTicks() const;

 private:
  // A stream's frames are its pictures, or, where damage took pictures, as
  // many as its own clock says: the last picture shown by the time stamps,
  // counted from its first.
  struct Part {
    std::int64_t firstSoundByte = 0;
    std::int64_t firstClock = -1;  // the clock reference of its first pack read
    bool gopMet = false;           // pictures before its first GOP header are no frames
    std::int64_t pictures = 0;
    std::int64_t framesByClock = 0;
    // Where damage took the next stream's pack headers, its first pictures
    // come in this one: the pictures before the first GOP time code or
    // video time stamp that fell back (-1 for none).
    std::int64_t picturesBeforeFallBack = -1;
    std::int64_t lastTimeCode = -1;
    std::int64_t highestStamp = -1;
    CStreamStartProbe probe;
  };
  void Join(std::int64_t soundBytes);
  void CountPictures(const PES_PACKET& packet);
  void TakeGopTimeCode(const std::uint8_t* timeCode);
  void TakeVideoStamp(const PES_PACKET& packet);
  void ClockPictures(const PES_PACKET& packet);
  std::int64_t TicksOf(std::int64_t pictures) const;
  std::int64_t FramesLostAtStart(std::size_t part) const;
  std::int64_t Frames(std::size_t part) const;
  // For each stream, the frames before its first picture read.
  std::vector<std::int64_t> FramesBeforeFirstPictures() const;

  CSystemStreamJoins joins_;
  std::vector<Part> parts_ = std::vector<Part>(1);
  std::uint32_t recentBytes_ = 0xFFFFFFFF;  // a picture start code may span two packets
  int videoStreamId_ = 0;
};

}  // namespace reelpack
