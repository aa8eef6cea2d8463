// What the bit-rate limit did to a movie's picture quality: the range of
// the qualities its frames were coded at and the frames lowered most, for
// the summary at the end of a conversion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reelpack {

struct FrameQualityRange {
  // The most frames named as lowered most.
  static constexpr std::size_t kNamedFrames = 3;

  int baseQuality = 0;
  int lowest = 0;
  int highest = 0;
  std::int32_t codedFrames = 0;           // frames coded (repeated records not counted)
  std::int32_t loweredFrames = 0;         // frames coded below the base quality
  std::int32_t lowestFrames = 0;          // frames coded at the lowest quality
  std::vector<std::int32_t> namedFrames;  // the first of those, movie frames from 1

  // Movie frame `frame` (from 1) was coded at `quality`.
  void Note(std::int32_t frame, int quality);
};

// "picture quality 60 on every frame", or, when the limit lowered it, "the
// bit-rate limit lowered the picture quality on 12 of 150 frames: it ranged
// from 26 to 90, lowest at movie frames 40, 41, 97 and 2 more"; empty when no
// frame was coded.
std::string QualityRangeText(const FrameQualityRange& range);

}  // namespace reelpack
