// Where an encoder's bytes go as they are made.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reelpack {

class TrackSink {
 public:
  virtual ~TrackSink() = default;
  // False when the bytes cannot be taken: the encoding then ends.
  virtual bool Put(const std::uint8_t* data, std::size_t bytes) = 0;
};

}  // namespace reelpack
