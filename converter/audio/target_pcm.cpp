/*
 * Hands the track to the encoder through Read, pulling pieces from CTrackPcm. Pieces pass through
 * a CPcmConversion only when the first piece shows that the source's layout differs from the
 * target. ready_ holds the bytes awaiting Read, and readyAt_ marks how far they have been copied.
 * ended_ stops further pulls once the source ends or a conversion fails.
 */
#include "converter/audio/target_pcm.h"

#include <algorithm>
#include <cstring>

namespace reelpack {

CTargetPcm::CTargetPcm(const char* inputPath, const WAVEFORMATEX& target, const StopCheck& stop)
    : source_(inputPath, stop), target_(target) {}

std::size_t CTargetPcm::Read(std::uint8_t* out, std::size_t bytes) {
  std::size_t given = 0;
  while (given < bytes) {
    // Refills only when ready_ is used up; a false Refill means no more bytes will come.
    if (readyAt_ == ready_.size() && !Refill()) break;
    const std::size_t count = std::min(bytes - given, ready_.size() - readyAt_);
    std::memcpy(out + given, ready_.data() + readyAt_, count);
    readyAt_ += count;
    given += count;
  }
  return given;
}

bool CTargetPcm::Refill() {
  ready_.clear();
  readyAt_ = 0;
  // Loops because a Put may convert nothing yet (its block waits), which leaves ready_ empty.
  while (ready_.empty() && !ended_) {
    if (!source_.Next(&piece_)) {
      ended_ = true;
      if (conversion_ && !conversion_->End(&ready_)) NoteConversionFailed();
      break;
    }
    // The source's format is known from its first piece on.
    if (source_.BytesGiven() == piece_.size() && !SamePcmLayout(source_.Format(), target_)) {
      conversion_.emplace();
      if (!conversion_->Open(source_.Format(), target_)) {
        NoteConversionFailed();
        conversion_.reset();
        ended_ = true;
        break;
      }
    }
    if (!conversion_) {
      // With no conversion the piece is swapped in rather than copied.
      ready_.swap(piece_);
    } else if (!conversion_->Put(piece_.data(), piece_.size(), &ready_)) {
      NoteConversionFailed();
      ended_ = true;
    }
  }
  return !ready_.empty();
}

void CTargetPcm::NoteConversionFailed() {
  conversionFailed_ = true;
  conversionOutOfMemory_ = conversion_->OutOfMemory();
}

AudioExportStatus CTargetPcm::Status() const {
  switch (source_.End()) {
    case TrackPcmEnd::Whole: break;
    case TrackPcmEnd::Stopped: return AudioExportStatus::Stopped;
    case TrackPcmEnd::JoinedRatesDiffer: return AudioExportStatus::JoinedRatesDiffer;
  }
  if (!source_.SoundKind().empty()) return AudioExportStatus::Unreadable;
  // Zero channels means no frame was ever decoded.
  if (source_.Format().nChannels == 0 || source_.BytesGiven() == 0) return AudioExportStatus::NoSound;
  if (conversionFailed_) {
    return conversionOutOfMemory_ ? AudioExportStatus::OutOfMemory : AudioExportStatus::ConversionRefused;
  }
  return AudioExportStatus::Written;
}

}  // namespace reelpack
