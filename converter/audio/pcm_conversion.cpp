/*
 * Converts source PCM through a compression manager stream one second of source at a time. Open
 * sets up the stream and the block size. Put gathers bytes in held_ and converts every complete
 * block except the newest. End converts whatever is left with no block alignment, so the resampler
 * gives up what it holds. Each conversion writes straight into the caller's vector, sized by
 * acmStreamSize and then trimmed to what was used; Put and End need a successful Open first.
 */
#include "converter/audio/pcm_conversion.h"

namespace reelpack {

bool SamePcmLayout(const WAVEFORMATEX& source, const WAVEFORMATEX& target) {
  return source.nSamplesPerSec == target.nSamplesPerSec && source.nChannels == target.nChannels &&
         source.wBitsPerSample == target.wBitsPerSample;
}

CPcmConversion::~CPcmConversion() {
  if (stream_ != nullptr) acmStreamClose(stream_, 0);
}

bool CPcmConversion::Open(const WAVEFORMATEX& source, const WAVEFORMATEX& target) {
  const MMRESULT opened = acmStreamOpen(&stream_, nullptr, &source, &target, nullptr, 0, 0, 0);
  if (opened != MMSYSERR_NOERROR) {
    // A failed open leaves stream_ null, so the destructor closes nothing, and records only
    // whether the failure was for want of memory.
    outOfMemory_ = opened == MMSYSERR_NOMEM;
    stream_ = nullptr;
    return false;
  }
  target_ = target;
  // One second of source: 22050 Hz mono 16-bit (block align 2) gives 44100 bytes.
  blockBytes_ = source.nSamplesPerSec * source.nBlockAlign;
  held_.reserve(2 * blockBytes_);
  return true;
}

bool CPcmConversion::Put(const std::uint8_t* data, std::size_t bytes, std::vector<std::uint8_t>* out) {
  held_.insert(held_.end(), data, data + bytes);
  std::size_t at = 0;
  bool converted = true;
  // The test is strictly greater, so a last full block waits for End. With 176400-byte blocks and
  // 400000 held, blocks at 0 and 176400 convert and 47200 bytes stay.
  for (; converted && held_.size() - at > blockBytes_; at += blockBytes_) {
    converted = ConvertPcmFormat(at, false, out);
  }
  // The increment runs even after a failed block, so a block that failed is erased along with
  // those converted.
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(at));
  return converted;
}

bool CPcmConversion::End(std::vector<std::uint8_t>* out) {
  // Converts from 0 even when nothing is held, so the resampler is flushed; held_ is cleared
  // whatever the result.
  const bool converted = ConvertPcmFormat(0, true, out);
  held_.clear();
  return converted;
}

// Converts the block of held_ at `at` (the rest when last).
bool CPcmConversion::ConvertPcmFormat(std::size_t at, bool last, std::vector<std::uint8_t>* out) {
  // The last call takes everything held; every other call takes exactly one block.
  const auto count = static_cast<DWORD>(last ? held_.size() - at : blockBytes_);
  DWORD size = 0;
  if (acmStreamSize(stream_, count, &size, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR) return false;
  // The last block also gives what the resampler still holds: well under a
  // second of the target.
  const std::size_t room = size + (last ? target_.nAvgBytesPerSec : 0);
  const std::size_t start = out->size();
  // Output lands in place at the end of *out, so the vector grows by the room first and shrinks
  // back after.
  out->resize(start + room);
  ACMSTREAMHEADER header{};
  header.cbStruct = sizeof(header);
  header.pbSrc = held_.data() + at;
  header.cbSrcLength = count;
  header.pbDst = out->data() + start;
  header.cbDstLength = static_cast<DWORD>(room);
  bool converted = acmStreamPrepareHeader(stream_, &header, 0) == MMSYSERR_NOERROR;
  if (converted) {
    // Non-final blocks convert with block alignment; the final call drops it so no source stays
    // behind.
    const MMRESULT result = acmStreamConvert(stream_, &header, last ? 0 : ACM_STREAMCONVERTF_BLOCKALIGN);
    converted = result == MMSYSERR_NOERROR;
    outOfMemory_ = result == MMSYSERR_NOMEM;
  }
  // Unprepares only when the status flag shows the prepare took effect.
  if (header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) acmStreamUnprepareHeader(stream_, &header, 0);
  // On failure nothing is appended; on success only cbDstLengthUsed bytes stay.
  out->resize(start + (converted ? header.cbDstLengthUsed : 0));
  return converted;
}

}  // namespace reelpack
