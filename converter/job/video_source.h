// The conversion job's frame source: the MPEG video decoder by default,
// any source with its calls in tests.
#pragma once

#include <cstdint>
#include <vector>

#include "converter/base/stop_check.h"
#include "converter/mpeg/mpeg_video.h"

namespace reelpack {

struct VideoSourceCalls {
  // Once `stop` answers true, the source reads as ended (see mpegOpen).
  MPEG_VIDEO_HANDLE* (*open)(const char* path, MpegOpenResult* result, const StopCheck& stop);
  int (*getFrame)(MPEG_VIDEO_HANDLE* handle);
  void (*close)(MPEG_VIDEO_HANDLE* handle);
  // Where the damaged pictures the handle decoded begin; none when null.
  std::vector<std::int64_t> (*damagedPictures)(const MPEG_VIDEO_HANDLE* handle) = nullptr;
  // Makes the next fetch decode as on a handle just opened; nothing when null.
  void (*resetDecoder)(MPEG_VIDEO_HANDLE* handle) = nullptr;
};

inline VideoSourceCalls MpegVideoSource() {
  return {mpegOpen, mpegGetFrame, mpegClose, mpegDamagedPictures, mpegResetDecoder};
}

}  // namespace reelpack
