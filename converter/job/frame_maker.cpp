#include "converter/job/frame_maker.h"

#include <new>

namespace reelpack {

CFrameMaker::CFrameMaker(SourceHandle source)
    : source_(std::move(source)),
      stride_(static_cast<std::uint32_t>(BmpRowBytes(source_->width))),
      decoded_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(source_->height), 0) {}

bool CFrameMaker::Fetch(const VideoSourceCalls& calls, std::int32_t frame, bool afresh) {
  MPEG_VIDEO_HANDLE& handle = *source_;
  if (afresh && calls.resetDecoder != nullptr) calls.resetDecoder(&handle);
  handle.frameNumber = frame;
  handle.buffer = decoded_.data();
  handle.stride = stride_;
  handle.bufferSize = static_cast<std::uint32_t>(decoded_.size());
  return calls.getFrame(&handle) != 0;
}

std::optional<std::vector<std::uint8_t>> CFrameMaker::Code(const MovieFrameGeometry& frame,
                                                           const FrameRateSettings& settings) {
  BmpFromDecodedRows(decoded_.data(), stride_, source_->width, source_->height, image_);
  return CodeMovieFrame(work_, image_, frame, settings);
}

std::vector<std::int64_t> CFrameMaker::DamagedPictures(const VideoSourceCalls& calls) const {
  return calls.damagedPictures != nullptr ? calls.damagedPictures(source_.get()) : std::vector<std::int64_t>{};
}

std::vector<std::unique_ptr<CFrameMaker>> OpenFrameMakers(const VideoSourceCalls& calls, const char* path,
                                                          SourceHandle source, int threads) {
  const MPEG_VIDEO_HANDLE first = *source;
  std::vector<std::unique_ptr<CFrameMaker>> makers;
  makers.push_back(std::make_unique<CFrameMaker>(std::move(source)));
  while (static_cast<int>(makers.size()) < threads) {
    MpegOpenResult why = kMpegOpened;
    SourceHandle another(calls.open(path, &why), HandleCloser{calls.close});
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
