// One coding thread's frame road from the source: its own handle of the
// video (so threads decode apart), the rows it decodes into and its coder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "converter/jbp1/bmp_image.h"
#include "converter/job/movie_frame_coding.h"
#include "converter/job/video_source.h"

namespace reelpack {

struct HandleCloser {
  void (*close)(MPEG_VIDEO_HANDLE*);
  void operator()(MPEG_VIDEO_HANDLE* handle) const { close(handle); }
};
using SourceHandle = std::unique_ptr<MPEG_VIDEO_HANDLE, HandleCloser>;

class CFrameMaker {
 public:
  explicit CFrameMaker(SourceHandle source);

  // Fetches the display-order frame into the rows; false leaves them as
  // they were (black before any fetch). afresh decodes it as a source just
  // opened would, whatever was fetched before.
  bool Fetch(const VideoSourceCalls& calls, std::int32_t frame, bool afresh);
  // The record of the rows as they are; nothing when they cannot be coded.
  std::optional<std::vector<std::uint8_t>> Code(const MovieFrameGeometry& frame, const FrameRateSettings& settings);
  // Where the damaged pictures this maker's source decoded begin.
  std::vector<std::int64_t> DamagedPictures(const VideoSourceCalls& calls) const;

 private:
  SourceHandle source_;
  // The frame as the source gives it, its rows top first (see
  // CodeMovieFrame).
  BmpImage decoded_;
  MovieFrameWorkspace work_;
};

// A maker for each of up to `threads` coding threads: the first with the
// opened source, each other with the input opened anew (reading as ended
// once `stop` answers true). Fewer when an opening fails (at least the
// first).
std::vector<std::unique_ptr<CFrameMaker>> OpenFrameMakers(const VideoSourceCalls& calls, const char* path,
                                                          SourceHandle source, int threads, const StopCheck& stop);

}  // namespace reelpack
