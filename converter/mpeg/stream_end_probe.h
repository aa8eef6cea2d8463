// Where a system stream's sound and pictures end in time, from the time
// stamps of their last packets. A file cut between two packets shows no
// other sign: the multiplexer carries the sound behind the pictures, so a
// cut stream's sound ends well before its pictures, a whole one's with them.
#pragma once

#include <cstdint>
#include <optional>

#include "converter/mpeg/mpeg_system_stream.h"

namespace reelpack {

class CStreamEndProbe {
 public:
  // Takes the packets of one stream in file order.
  void Take(const PES_PACKET& packet);
  // Ticks (90 kHz) from the sound's end to the last picture's stamp, negative
  // when the sound ends later; nothing while either end is unknown.
  std::optional<std::int64_t> SoundShortfall() const;

 private:
  void TakeSound(const PES_PACKET& packet);

  int videoStreamId_ = 0;
  std::optional<std::int64_t> lastPicture_;  // the latest video stamp
  std::optional<std::int64_t> soundStamp_;   // the last stamped sound packet's
  std::int64_t soundBytesSince_ = 0;         // sound payload bytes from that packet on
  double ticksPerSoundByte_ = 0.0;           // between the last two stamped sound packets; 0 before two
};

}  // namespace reelpack
