/*
 * Takes one decoded frame, its rows stored top first, to a coded record. A picture already at its
 * movie size and filling the box is rotated straight from those rows; any other is turned over,
 * scaled, centred on a black box when narrower than it, then rotated. Either way the rotated image
 * is fitted to the bit rate, and every intermediate image lives in the caller's workspace so it is
 * reused across frames.
 */
#include "converter/job/movie_frame_coding.h"

#include <cstring>
#include <span>
#include <vector>

#include "converter/jbp1/frame_turn.h"

namespace reelpack {
namespace {

// The scaled picture (top row first) centred on a black frame of the box.
void PlaceOnBlack(const BmpImage& picture, const MovieFrameGeometry& frame, BmpImage& box) {
  // The box starts black, so the columns either side of the copied picture stay black.
  ResetBmpImage(box, frame.boxWidth, frame.boxHeight);
  const std::size_t pictureRow = BmpRowBytes(frame.pictureWidth);
  const std::size_t boxRow = BmpRowBytes(frame.boxWidth);
  // Three bytes per pixel: a picture 40 columns in starts 120 bytes into each box row.
  const std::size_t left = static_cast<std::size_t>(frame.pictureLeft) * 3;
  for (int row = 0; row < frame.pictureHeight; ++row) {
    std::memcpy(BmpRow(box, row, boxRow) + left, BmpRow(std::span<const std::uint8_t>(picture), row, pictureRow),
                static_cast<std::size_t>(frame.pictureWidth) * 3);
  }
}

}  // namespace

void TurnBmpRowsOver(BmpImage& image) {
  const std::optional<BmpInfo> info = ReadBmpInfo(image);
  // An image whose header cannot be read is left as it is.
  if (!info) return;
  std::vector<std::uint8_t> row(info->rowBytes);
  // Rows swap in pairs from the ends inward; with 5 rows, 0 and 4 swap, then 1 and 3, and the
  // middle row stays.
  for (int top = 0, bottom = info->height - 1; top < bottom; ++top, --bottom) {
    std::memcpy(row.data(), BmpRow(image, top, info->rowBytes), info->rowBytes);
    std::memcpy(BmpRow(image, top, info->rowBytes), BmpRow(image, bottom, info->rowBytes), info->rowBytes);
    std::memcpy(BmpRow(image, bottom, info->rowBytes), row.data(), info->rowBytes);
  }
}

std::optional<std::vector<std::uint8_t>> CodeMovieFrame(MovieFrameWorkspace& work, BmpImage& decoded,
                                                        const MovieFrameGeometry& frame,
                                                        const FrameRateSettings& settings) {
  // A picture kept at its size and filling the box is turned straight from
  // the decoder's rows, which the scaler would only turn the right way up.
  const std::optional<BmpInfo> info = ReadBmpInfo(decoded);
  // Only this case skips the scaler, since the rotation accepts the decoder's top-first rows
  // directly.
  if (info && info->width == frame.pictureWidth && info->height == frame.pictureHeight && !frame.Padded()) {
    if (!RotateBmpImageInto(decoded, work.turned)) return std::nullopt;
  } else {
    // This turns the caller's image over in place, so its rows are bottom first once this returns.
    TurnBmpRowsOver(decoded);
    if (!ScaleFrameInto(decoded, frame.pictureWidth, frame.pictureHeight, work.scaled, work.scale)) return std::nullopt;
    const BmpImage* picture = &work.scaled;
    if (frame.Padded()) {
      PlaceOnBlack(work.scaled, frame, work.placed);
      picture = &work.placed;
    }
    if (!RotateBmpImageInto(*picture, work.turned)) return std::nullopt;
  }
  // Any failure of the scaler, the rotation or the bit-rate fit yields no record.
  std::optional<FittedRecord> fitted = FitFrameToBitrate(work.coder, work.turned, settings);
  if (!fitted) return std::nullopt;
  return std::move(fitted->bytes);
}

}  // namespace reelpack
