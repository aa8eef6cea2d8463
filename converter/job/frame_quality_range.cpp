/*
 * Keeps a running tally of the qualities a movie's frames were coded at and turns it into the
 * summary sentence; Note takes each coded frame in frame order, and QualityRangeText reads the
 * fields afterwards.
 */
#include "converter/job/frame_quality_range.h"

namespace reelpack {

void FrameQualityRange::Note(std::int32_t frame, int quality) {
  if (codedFrames == 0 || quality > highest) highest = quality;
  // The first frame sets both ends; a new lowest restarts the count and the named frames, so they
  // only ever name frames at the current lowest (qualities 80, 60, 50, 50 at frames 1 to 4 leave
  // lowestFrames 2 and frames 3, 4 named).
  if (codedFrames == 0 || quality < lowest) {
    lowest = quality;
    lowestFrames = 0;
    namedFrames.clear();
  }
  ++codedFrames;
  if (quality < baseQuality) ++loweredFrames;
  if (quality == lowest) {
    ++lowestFrames;
    if (namedFrames.size() < kNamedFrames) namedFrames.push_back(frame);
  }
}

std::string QualityRangeText(const FrameQualityRange& range) {
  if (range.codedFrames == 0) return {};
  if (range.loweredFrames == 0) return "picture quality " + std::to_string(range.highest) + " on every frame";
  std::string text = "the bit-rate limit lowered the picture quality on " + std::to_string(range.loweredFrames) +
                     " of " + std::to_string(range.codedFrames) + " frames: it ranged from " +
                     std::to_string(range.lowest) + " to " + std::to_string(range.highest) + ", lowest at movie frame" +
                     (range.lowestFrames > 1 ? "s " : " ");
  for (std::size_t i = 0; i < range.namedFrames.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(range.namedFrames[i]);
  }
  // Lowest frames beyond the named ones are only counted: lowestFrames 5 with 3 named adds " and 2
  // more".
  const auto unnamed = range.lowestFrames - static_cast<std::int32_t>(range.namedFrames.size());
  if (unnamed > 0) text += " and " + std::to_string(unnamed) + " more";
  return text;
}

}  // namespace reelpack
