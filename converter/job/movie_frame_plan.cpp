#include "converter/job/movie_frame_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace reelpack {

int BaseJpegQuality(int qualityIndex) {
  const int index = std::clamp(qualityIndex, 0, 20);
  return index == 20 ? 1 : 100 - 5 * index;
}

std::uint32_t FrameStep(int frameRateMode, double sourceFps) {
  if (frameRateMode == 0 && sourceFps >= 14.0) return 2;
  if (frameRateMode == 2 && sourceFps >= 9.0) return 3;
  return 1;
}

namespace {

// A height or width within this share of the box's is the box's: shapes
// meant to fill it (a 4:3 picture of 352 x 240 pixels) miss it by a little.
constexpr double kBoxSnap = 0.02;

int Snapped(double exact, int box) {
  const int rounded = static_cast<int>(std::lround(exact));
  return std::abs(rounded - box) <= box * kBoxSnap ? box : rounded;
}

}  // namespace

MovieFrameGeometry FitMovieFrame(int sizeIndex, int width, int height, double pixelAspect) {
  const bool large = sizeIndex == 1;
  const bool square = pixelAspect == 1.0;
  MovieFrameGeometry frame;
  frame.boxWidth = large ? 640 : 320;
  frame.boxHeight = large ? 480 : 240;
  int outWidth = frame.boxWidth;
  int outHeight = frame.boxHeight;
  // The picture's width in square pixels of its height.
  const double shownWidth = width * pixelAspect;
  if (square && width == 640 && height == 448) outHeight = large ? 448 : 224;
  const double across = static_cast<double>(outWidth) / shownWidth;
  if (static_cast<double>(outHeight) / height != across) {
    const double exact = height * across;
    outHeight = std::max(1, square ? static_cast<int>(exact) : Snapped(exact, frame.boxHeight));
  }
  if (outHeight > frame.boxHeight) {
    // Taller than the box: the engine's size rules know only frames that
    // keep the box's long side, so the picture is narrowed and centred.
    outHeight = frame.boxHeight;
    const double exact = shownWidth * (static_cast<double>(outHeight) / height);
    outWidth = std::max(1, square ? static_cast<int>(exact) : std::min(Snapped(exact, frame.boxWidth), frame.boxWidth));
    frame.pictureLeft = (frame.boxWidth - outWidth) / 2;
  } else {
    frame.boxHeight = outHeight;
  }
  frame.pictureWidth = outWidth;
  frame.pictureHeight = outHeight;
  return frame;
}

}  // namespace reelpack
