// A movie's sound track as the decoder's PCM, given piece by piece so that
// no more than a frame or a block of silence is held at once: each joined
// stream's sound placed against its own first picture (led by silence, or
// its head cut), silence where damage took sound, silence after the sound up
// to the last picture's end, and the whole cut to what 32-bit sizes hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converter/audio/audio_decoder.h"
#include "converter/audio/audio_export_result.h"
#include "converter/base/stop_check.h"

namespace reelpack {

enum class TrackPcmEnd { Whole, Stopped, JoinedRatesDiffer };

class CTrackPcm {
 public:
  // A stop check is asked before each Layer II frame.
  CTrackPcm(const char* inputPath, const StopCheck& stop);

  // The next piece of the track, replacing what *piece held; false once the
  // track has ended or cannot go on (End says which).
  bool Next(std::vector<std::uint8_t>* piece);
  TrackPcmEnd End() const { return end_; }
  // The PCM's format; zero channels while no frame has been seen.
  const WAVEFORMATEX& Format() const { return decoder_.Format(); }
  // Once ended: what the sound is when the decoder cannot read it (or that
  // it lies on a stream the decoder does not read), or how the rates of
  // joined streams differ; empty otherwise.
  const std::string& SoundKind() const { return soundKind_; }
  // The sound damage took, each where its silence starts in the track.
  const std::vector<SoundLoss>& Losses() const { return losses_; }
  // Once ended: the data ends inside a frame, as a file cut short leaves it.
  bool EndsInsideFrame() const { return decoder_.EndsInsideFrame(); }
  // The track was longer than 32-bit sizes hold, and is cut to them.
  bool Cut() const { return cut_; }
  std::uint64_t BytesGiven() const { return given_; }

 private:
  enum class Phase { Sound, Tail, Done };

  // Decodes the next frame with what stands before it, or ends the sound.
  bool Step();
  // Before each frame: where each joined stream met by now belongs.
  bool PlaceJoinedStreams();
  void SayJoinLoss();
  void Queue(std::uint64_t silence, std::vector<std::uint8_t>* frame);
  void EndSound();

  CMpegAudioDecoder decoder_;
  StopCheck stop_;
  std::string soundKind_;
  std::vector<SoundLoss> losses_;
  Phase phase_ = Phase::Sound;
  TrackPcmEnd end_ = TrackPcmEnd::Whole;
  std::size_t nextPart_ = 0;  // joined streams placed so far
  // The silence placing the last joined stream put in, and where its sound
  // begins in the sound stream's bytes: sound lost when damage met the join.
  SoundLoss joinSilence_;
  std::int64_t joinSoundByte_ = -1;
  std::uint64_t toDrop_ = 0;         // PCM bytes of decoded sound still to be left out
  std::uint64_t silence_ = 0;        // queued silence, given before frame_
  std::vector<std::uint8_t> frame_;  // a queued frame
  std::uint64_t queued_ = 0;         // the track's bytes so far, queued ones included
  std::uint64_t given_ = 0;          // bytes handed out
  bool cut_ = false;
};

}  // namespace reelpack
