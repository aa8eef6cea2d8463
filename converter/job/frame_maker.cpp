#include "converter/job/frame_maker.h"

#include <new>

namespace reelpack {

CFrameMaker::CFrameMaker(SourceHandle source)
    : source_(std::move(source)), decoded_(MakeBmpImage(source_->width, source_->height)) {}

bool CFrameMaker::Fetch(const VideoSourceCalls& calls, std::int32_t frame, bool afresh) {
  MPEG_VIDEO_HANDLE& handle = *source_;
  if (afresh && calls.resetDecoder != nullptr) calls.resetDecoder(&handle);
  handle.frameNumber = frame;
  // Straight into the image's pixel bytes, top row first, with its row
  // stride.
  handle.buffer = decoded_.data() + kBmpHeaderBytes;
  handle.stride = static_cast<std::uint32_t>(BmpRowBytes(handle.width));
  handle.bufferSize = static_cast<std::uint32_t>(decoded_.size() - kBmpHeaderBytes);
  return calls.getFrame(&handle) != 0;
}

std::optional<std::vector<std::uint8_t>> CFrameMaker::Code(const MovieFrameGeometry& frame,
                                                           const FrameRateSettings& settings) {
  // Row padding as a fresh image has it, whatever the decoder left there.
  ShapeBmpImage(decoded_, source_->width, source_->height);
  return CodeMovieFrame(work_, decoded_, frame, settings);
}

std::vector<std::int64_t> CFrameMaker::DamagedPictures(const VideoSourceCalls& calls) const {
  return calls.damagedPictures != nullptr ? calls.damagedPictures(source_.get()) : std::vector<std::int64_t>{};
}

std::vector<std::unique_ptr<CFrameMaker>> OpenFrameMakers(const VideoSourceCalls& calls, const char* path,
                                                          SourceHandle source, int threads, const StopCheck& stop) {
  const MPEG_VIDEO_HANDLE first = *source;
  std::vector<std::unique_ptr<CFrameMaker>> makers;
  makers.push_back(std::make_unique<CFrameMaker>(std::move(source)));
  while (static_cast<int>(makers.size()) < threads) {
    MpegOpenResult why = kMpegOpened;
    SourceHandle another(calls.open(path, &why, stop), HandleCloser{calls.close});
    // The file changed since it was planned: its frames are not the plan's.
    if (!another || another->width != first.width || another->height != first.height) break;
    try {
      makers.push_back(std::make_unique<CFrameMaker>(std::move(another)));
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  return makers;
}

}  // namespace reelpack
