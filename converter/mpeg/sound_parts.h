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
  std::int64_t picturesTicks = 0;   // ticks (90 kHz) the pictures of the streams before it last
  // Ticks from its first picture shown to its first sound; nothing while unknown.
  std::optional<std::int64_t> lead;
};

class CSoundParts {
 public:
  // Takes the file's items in order as readSystemItem gives them, with the
  // sound stream's bytes delivered before each.
  void TakeStartCode(std::uint32_t code, SYS_READER& reader, std::int64_t soundBytes);
  void TakePacket(const PES_PACKET& packet);
  // The streams met so far, the first one first.
  std::vector<SOUND_PART> Parts() const;
  // Ticks (90 kHz) the pictures met so far last, every stream's together.
  std::int64_t PicturesTicks() const;

 private:
  struct Part {
    std::int64_t firstSoundByte = 0;
    std::int64_t picturesBefore = 0;
    CStreamStartProbe probe;
  };
  void CountPictures(const PES_PACKET& packet);
  std::int64_t TicksOf(std::int64_t pictures) const;

  CSystemStreamJoins joins_;
  std::vector<Part> parts_ = std::vector<Part>(1);
  std::int64_t pictures_ = 0;
  std::uint32_t recentBytes_ = 0xFFFFFFFF;  // a picture start code may span two packets
  int videoStreamId_ = 0;
};

}  // namespace reelpack
