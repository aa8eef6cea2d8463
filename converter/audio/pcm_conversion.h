// Changing 16-bit PCM's rate and channel count through the platform's audio
// compression manager, as the PCM comes: in blocks of a second of source.
#pragma once

#include <cstdint>
#include <vector>

#include "host/audio/wave_format.h"
#include "host/codecs/acm_api.h"

namespace reelpack {

// True when the PCM already has the target's rate, channels and sample size.
bool SamePcmLayout(const WAVEFORMATEX& source, const WAVEFORMATEX& target);

class CPcmConversion {
 public:
  CPcmConversion() = default;
  ~CPcmConversion();
  CPcmConversion(const CPcmConversion&) = delete;
  CPcmConversion& operator=(const CPcmConversion&) = delete;

  // False when the conversion cannot be opened.
  bool Open(const WAVEFORMATEX& source, const WAVEFORMATEX& target);
  // Takes bytes of source PCM and appends to *out what the blocks they
  // complete convert to. A complete block waits for the next bytes, so that
  // the source's last block is the one End flushes. False when a block
  // cannot be converted.
  bool Put(const std::uint8_t* data, std::size_t bytes, std::vector<std::uint8_t>* out);
  // The source has ended: converts the rest, with what the resampler holds.
  bool End(std::vector<std::uint8_t>* out);
  // After a failure: whether it was for want of memory.
  bool OutOfMemory() const { return outOfMemory_; }

 private:
  bool ConvertPcmFormat(std::size_t at, bool last, std::vector<std::uint8_t>* out);

  HACMSTREAM stream_ = nullptr;
  WAVEFORMATEX target_{};
  std::size_t blockBytes_ = 0;
  std::vector<std::uint8_t> held_;  // source not yet converted
  bool outOfMemory_ = false;
};

}  // namespace reelpack
