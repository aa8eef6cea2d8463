// A movie's sound track in the export's PCM format, pulled by the encoder a
// piece at a time: decoded and placed (CTrackPcm), then brought to the
// target's rate and channels when they differ (CPcmConversion).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "converter/audio/audio_export_result.h"
#include "converter/audio/pcm_conversion.h"
#include "converter/audio/track_pcm.h"

namespace reelpack {

class CTargetPcm {
 public:
  CTargetPcm(const char* inputPath, const WAVEFORMATEX& target, const StopCheck& stop);

  // Copies up to `bytes` of the track to out and returns how many; fewer only
  // once the track has ended or cannot go on.
  std::size_t Read(std::uint8_t* out, std::size_t bytes);
  // Once Read has given less than asked: Written for a whole track, else
  // why there is none (stopped, joined rates differ, unreadable sound, no
  // sound, a conversion that failed or had no memory).
  AudioExportStatus Status() const;
  const CTrackPcm& Source() const { return source_; }

 private:
  // Fills ready_ with the next converted bytes; false at the end.
  bool Refill();
  void NoteConversionFailed();

  CTrackPcm source_;
  WAVEFORMATEX target_;
  std::optional<CPcmConversion> conversion_;  // only when the layouts differ
  bool conversionFailed_ = false;
  bool conversionOutOfMemory_ = false;  // it failed for want of memory
  bool ended_ = false;
  std::vector<std::uint8_t> piece_;
  std::vector<std::uint8_t> ready_;
  std::size_t readyAt_ = 0;
};

}  // namespace reelpack
