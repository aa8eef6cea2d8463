#include "converter/audio/track_pcm.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace reelpack {
namespace {

// A lead past this is taken for a damaged stamp and left out.
constexpr std::int64_t kMaxSoundLeadTicks = 60 * kSystemClockTicksPerSecond;
constexpr std::uint64_t kSilencePieceBytes = 65536;

// PCM bytes of `ticks` (90 kHz), to the nearest sample.
std::int64_t PcmBytesOfTicks(std::int64_t ticks, const WAVEFORMATEX& format) {
  const std::int64_t samples = (ticks * format.nSamplesPerSec + (ticks < 0 ? -1 : 1) * kSystemClockTicksPerSecond / 2) /
                               kSystemClockTicksPerSecond;
  return samples * format.nBlockAlign;
}

// Where in the track (PCM bytes, negative before its start) a joined
// stream's sound starts: after the pictures of the streams before it, as far
// from its own first picture as in the source. Nothing when unknown.
std::optional<std::int64_t> PartStartBytes(const SOUND_PART& part, const WAVEFORMATEX& format) {
  const std::optional<std::int64_t> lead = part.lead;
  if (!lead || format.nChannels == 0 || *lead > kMaxSoundLeadTicks || *lead < -kMaxSoundLeadTicks) return {};
  return PcmBytesOfTicks(part.picturesTicks + *lead, format);
}

// The most PCM a track may hold: whole frames within 32-bit sizes.
const std::uint64_t kLongestTrackBytes = WaveImagePcmBytes(std::numeric_limits<std::size_t>::max());

}  // namespace

// The decoder refills as it goes (mode 0): a track of hours never lies whole
// in memory, and its window reaches further than any look past a loss.
CTrackPcm::CTrackPcm(const char* inputPath, const StopCheck& stop)
    : decoder_(inputPath, 0, stop), stop_(stop), soundKind_(decoder_.UnreadableKind()) {}

bool CTrackPcm::Next(std::vector<std::uint8_t>* piece) {
  piece->clear();
  while (piece->empty()) {
    if (silence_ > 0) {
      const std::uint64_t bytes = std::min(silence_, kSilencePieceBytes);
      piece->assign(static_cast<std::size_t>(bytes), 0);
      silence_ -= bytes;
    } else if (!frame_.empty()) {
      piece->swap(frame_);
      frame_.clear();
    } else if (!Step()) {
      return false;
    }
  }
  if (given_ + piece->size() > kLongestTrackBytes) {
    cut_ = true;
    phase_ = Phase::Done;
    silence_ = 0;
    frame_.clear();
    piece->resize(static_cast<std::size_t>(kLongestTrackBytes - given_));
    if (piece->empty()) return false;
  }
  given_ += piece->size();
  return true;
}

bool CTrackPcm::Step() {
  if (phase_ == Phase::Tail) {
    EndSound();
    return true;
  }
  if (phase_ == Phase::Done) return false;
  if (StopRequested(stop_)) {
    end_ = TrackPcmEnd::Stopped;
    phase_ = Phase::Done;
    return false;
  }
  if (!PlaceJoinedStreams()) {
    end_ = TrackPcmEnd::JoinedRatesDiffer;
    phase_ = Phase::Done;
    return false;
  }
  std::vector<std::uint8_t> frame;
  std::size_t lostBytes = 0;
  if (!decoder_.DecodeNextFrame(&frame, &lostBytes)) {
    phase_ = Phase::Tail;
    return true;
  }
  // The gap damage left at a join may show only in the frames after it.
  SayJoinLoss();
  if (static_cast<std::int64_t>(decoder_.ConsumedBytes()) - joinSoundByte_ > decoder_.SecondOfSoundBytes()) {
    joinSoundByte_ = -1;
  }
  // The silence of a loss leads the frame after it.
  if (lostBytes > 0) {
    const auto bytesPerSecond = static_cast<double>(decoder_.Format().nAvgBytesPerSec);
    losses_.push_back({static_cast<double>(queued_) / bytesPerSecond, static_cast<double>(lostBytes) / bytesPerSecond});
  }
  Queue(lostBytes, &frame);
  return true;
}

bool CTrackPcm::PlaceJoinedStreams() {
  const std::vector<SOUND_PART> parts = decoder_.SoundParts();
  while (nextPart_ < parts.size() &&
         parts[nextPart_].firstSoundByte <= static_cast<std::int64_t>(decoder_.ConsumedBytes())) {
    const WAVEFORMATEX& format = decoder_.Format();
    MpegAudioHeader header;
    if (nextPart_ > 0 && decoder_.NextFrameHeader(&header) &&
        static_cast<DWORD>(header.sampleRate) != format.nSamplesPerSec) {
      soundKind_ = std::to_string(format.nSamplesPerSec) + " Hz, then " + std::to_string(header.sampleRate) + " Hz";
      return false;
    }
    const SOUND_PART& part = parts[nextPart_++];
    const std::optional<std::int64_t> start = PartStartBytes(part, format);
    if (!start) continue;
    const std::int64_t missing = *start - static_cast<std::int64_t>(queued_);
    toDrop_ = static_cast<std::uint64_t>(std::max<std::int64_t>(-missing, 0));
    if (missing > 0) {
      const auto bytesPerSecond = static_cast<double>(format.nAvgBytesPerSec);
      joinSilence_ = {static_cast<double>(queued_) / bytesPerSecond, static_cast<double>(missing) / bytesPerSecond};
      joinSoundByte_ = part.firstSoundByte;
      SayJoinLoss();
      silence_ += static_cast<std::uint64_t>(missing);
      queued_ += static_cast<std::uint64_t>(missing);
    }
  }
  return true;
}

// Damage across a join took the sound the silence placing the stream after
// it stands in for.
void CTrackPcm::SayJoinLoss() {
  if (joinSoundByte_ < 0 || !decoder_.LostNear(joinSoundByte_)) return;
  losses_.push_back(joinSilence_);
  joinSoundByte_ = -1;
}

// Queues a frame led by `silence`, less what is still to be dropped.
void CTrackPcm::Queue(std::uint64_t silence, std::vector<std::uint8_t>* frame) {
  const std::uint64_t silenceDropped = std::min(toDrop_, silence);
  toDrop_ -= silenceDropped;
  const auto frameDropped = static_cast<std::size_t>(std::min<std::uint64_t>(toDrop_, frame->size()));
  toDrop_ -= frameDropped;
  frame->erase(frame->begin(), frame->begin() + static_cast<std::ptrdiff_t>(frameDropped));
  silence_ += silence - silenceDropped;
  queued_ += silence - silenceDropped + frame->size();
  frame_.swap(*frame);
}

void CTrackPcm::EndSound() {
  phase_ = Phase::Done;
  const WAVEFORMATEX& format = decoder_.Format();
  // The engine ends a movie when its track ends: silence after the sound
  // carries the track to the last picture's end.
  const std::int64_t picturesBytes = PcmBytesOfTicks(decoder_.PicturesTicks(), format);
  if (queued_ > 0 && picturesBytes > static_cast<std::int64_t>(queued_)) {
    silence_ += static_cast<std::uint64_t>(picturesBytes) - queued_;
    queued_ = static_cast<std::uint64_t>(picturesBytes);
  }
  if (format.nChannels == 0 && soundKind_.empty() && decoder_.OtherSoundStream() != 0) {
    char stream[96];
    std::snprintf(stream, sizeof stream, "on stream 0x%02X, which the converter does not read (only stream 0xC0)",
                  static_cast<unsigned>(decoder_.OtherSoundStream()));
    soundKind_ = stream;
  }
}

}  // namespace reelpack
