// The quality summary of a movie: its range, the frames lowered most, and
// the words for one frame or many.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "converter/job/frame_quality_range.h"

using reelpack::FrameQualityRange;
using reelpack::QualityRangeText;

namespace {

TEST(FrameQualityRange, TextNamesTheRangeAndTheFirstFramesAtTheLowest) {
  struct Case {
    std::vector<int> qualities;  // of movie frames 1, 2, ...
    const char* text;
  } cases[] = {
      {{}, ""},
      {{90, 90, 90}, "picture quality 90 on every frame"},
      {{90, 60, 90},
       "the bit-rate limit lowered the picture quality on 1 of 3 frames: it ranged from 60 to 90, lowest at movie "
       "frame 2"},
      // A lower quality met later replaces the frames named so far.
      {{88, 70, 26, 90, 26, 40, 26, 26, 26},
       "the bit-rate limit lowered the picture quality on 8 of 9 frames: it ranged from 26 to 90, lowest at movie "
       "frames 3, 5, 7 and 2 more"},
      {{50, 52},
       "the bit-rate limit lowered the picture quality on 2 of 2 frames: it ranged from 50 to 52, lowest at "
       "movie frame 1"},
  };
  for (const Case& c : cases) {
    FrameQualityRange range;
    range.baseQuality = 90;
    for (std::size_t i = 0; i < c.qualities.size(); ++i) range.Note(static_cast<std::int32_t>(i + 1), c.qualities[i]);
    EXPECT_EQ(QualityRangeText(range), c.text);
  }
}

}  // namespace
