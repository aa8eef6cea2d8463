#include "converter/audio/audio_export.h"

#include <limits>
#include <vector>

#include "converter/audio/audio_export_settings.h"
#include "converter/audio/mp3_encoder.h"
#include "converter/audio/target_pcm.h"
#include "host/codecs/ogg_encode_api.h"

namespace reelpack {
namespace {

// What the sound pass learnt of the source, and how it went.
void TakeTrackFacts(const CTargetPcm& pcm, AudioExportResult* result) {
  const CTrackPcm& source = pcm.Source();
  result->status = pcm.Status();
  result->soundKind = source.SoundKind();
  result->soundLosses = source.Losses();
  result->endsInsideFrame = source.EndsInsideFrame();
  result->cut = source.Cut();
}

// The bytes of the track in the target format: the MP3 module is told the
// length before it starts, so a first pass counts them.
std::uint64_t CountTargetBytes(CTargetPcm* pcm) {
  std::vector<std::uint8_t> scratch(65536);
  std::uint64_t total = 0;
  for (std::size_t got = scratch.size(); got == scratch.size(); total += got) {
    got = pcm->Read(scratch.data(), scratch.size());
  }
  return total;
}

AudioExportStatus StatusOf(Mp3Outcome outcome) {
  switch (outcome) {
    case Mp3Outcome::Encoded: return AudioExportStatus::Written;
    case Mp3Outcome::NotLoaded: return AudioExportStatus::LibraryMissing;
    case Mp3Outcome::Refused: return AudioExportStatus::ConfigurationRefused;
    case Mp3Outcome::Stopped: return AudioExportStatus::Stopped;
    case Mp3Outcome::NotTaken: return AudioExportStatus::WriteFailed;
    case Mp3Outcome::Failed: break;
  }
  return AudioExportStatus::EncoderFailed;
}

// The Ogg encoder's pieces: the track pulled, the file handed on.
struct OggPieces {
  CTargetPcm* pcm;
  TrackSink* track;
  const StopCheck* stop;
  bool refused = false;
};

DWORD ReadOggPcm(void* context, void* buffer, DWORD bytes) {
  return static_cast<DWORD>(static_cast<OggPieces*>(context)->pcm->Read(static_cast<std::uint8_t*>(buffer), bytes));
}

BOOL WriteOggFile(void* context, const void* data, DWORD bytes) {
  auto* pieces = static_cast<OggPieces*>(context);
  pieces->refused = !pieces->track->Put(static_cast<const std::uint8_t*>(data), bytes);
  return pieces->refused ? FALSE : TRUE;
}

bool AskOggStop(void* context) { return StopRequested(*static_cast<OggPieces*>(context)->stop); }

}  // namespace

void ExportMp3(const char* inputPath, const AudioExportChoice& choice, TrackSink* track, AudioExportResult* result,
               const StopCheck& stop) {
  const WAVEFORMATEX target = ExportTargetFormat(choice.sampleRateIndex, choice.stereo);
  std::uint64_t bytes = 0;
  {
    CTargetPcm counted(inputPath, target, stop);
    bytes = CountTargetBytes(&counted);
    TakeTrackFacts(counted, result);
  }
  if (result->status != AudioExportStatus::Written) return;
  if (!InBitRateList(choice.bitRateIndex)) {
    result->status = AudioExportStatus::ConfigurationRefused;
    return;
  }
  const std::uint32_t kbps = Mp3BitRateKbps(choice.bitRateIndex, choice.stereo);
  result->kbps = CarriedMp3BitRate(target.nSamplesPerSec, kbps);
  result->bitRateChanged = result->kbps != kbps;
  CMp3Encoder encoder(kbps);
  if (encoder.LoadMp3Encoder() != 0) {
    result->status = AudioExportStatus::LibraryMissing;
    return;
  }
  // The module's length is 32-bit: a longer track keeps its whole frames.
  constexpr std::uint64_t kLongest = std::numeric_limits<std::uint32_t>::max();
  if (bytes > kLongest) {
    bytes = kLongest - kLongest % target.nBlockAlign;
    result->cut = true;
  }
  CTargetPcm pcm(inputPath, target, stop);
  std::uint64_t given = 0;
  const Mp3PcmSource pull = [&pcm, &given](std::uint8_t* out, std::size_t wanted) {
    const std::size_t got = pcm.Read(out, wanted);
    given += got;
    return got;
  };
  result->status = StatusOf(encoder.EncodeMp3(pull, target, static_cast<std::uint32_t>(bytes), track, stop));
  // The second reading must give what the first counted (a source changed
  // or gone meanwhile would leave silence in the track).
  if (result->status == AudioExportStatus::Written && given != bytes) {
    result->status =
        pcm.Status() == AudioExportStatus::Stopped ? AudioExportStatus::Stopped : AudioExportStatus::EncoderFailed;
  }
}

void ExportOgg(const char* inputPath, const AudioExportChoice& choice, TrackSink* track, AudioExportResult* result,
               const StopCheck& stop) {
  if (!InBitRateList(choice.bitRateIndex)) {
    result->status = AudioExportStatus::ConfigurationRefused;
    return;
  }
  const WAVEFORMATEX target = ExportTargetFormat(choice.sampleRateIndex, choice.stereo);
  CTargetPcm pcm(inputPath, target, stop);
  OggPieces pieces{&pcm, track, &stop};
  const BOOL encoded = OggEncodeProcessStream(OggQuality(choice.bitRateIndex), &target,
                                              {&ReadOggPcm, &WriteOggFile, &AskOggStop, &pieces});
  TakeTrackFacts(pcm, result);
  if (pieces.refused) {
    result->status = AudioExportStatus::WriteFailed;
  } else if (!encoded && result->status == AudioExportStatus::Written) {
    result->status = AudioExportStatus::EncoderFailed;
  }
  // A stop before the track's end leaves it short of what it would have been.
  if (!encoded && StopRequested(stop)) result->status = AudioExportStatus::Stopped;
}

}  // namespace reelpack
