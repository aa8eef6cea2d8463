// One kept source frame through the frame road: scaled to the movie's
// picture, placed in its frame, turned and coded as a "JBP1" record.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "converter/jbp1/bmp_image.h"
#include "converter/jbp1/frame_coder.h"
#include "converter/jbp1/frame_rate_control.h"
#include "converter/jbp1/frame_scaler.h"
#include "converter/job/movie_frame_plan.h"

namespace reelpack {

// One thread's frame road: its coder and the images it reuses from frame to
// frame (fresh pages for each frame's pictures cost more than the coding).
struct MovieFrameWorkspace {
  CFrameCoder coder;
  FrameScaleWorkspace scale;
  BmpImage scaled;
  BmpImage placed;
  BmpImage turned;
};

// Turns an image's stored rows over in place: a decoder writes a picture's
// rows top first into the pixel bytes, and a BMP stores them bottom first.
void TurnBmpRowsOver(BmpImage& image);

// The record of an image whose stored rows run top first (as a decoder
// writes them), which the road may turn over; nothing when the road cannot
// code it. Coding straight from the decoder's rows spares a second picture
// on every coding thread.
std::optional<std::vector<std::uint8_t>> CodeMovieFrame(MovieFrameWorkspace& work, BmpImage& decoded,
                                                        const MovieFrameGeometry& frame,
                                                        const FrameRateSettings& settings);

}  // namespace reelpack
