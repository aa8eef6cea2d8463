#include "converter/audio/audio_track_export.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "converter/audio/audio_decoder.h"
#include "converter/audio/wave_image_buffer.h"

namespace reelpack {
namespace {

enum class Decoded { Whole, Stopped, OutOfMemory, JoinedRatesDiffer };

// A lead past this is taken for a damaged stamp and left out.
constexpr std::int64_t kMaxSoundLeadTicks = 60 * kSystemClockTicksPerSecond;
constexpr std::size_t kSilenceBlockBytes = 65536;

bool AppendSilence(CWaveImageBuffer* image, std::int64_t bytes) {
  const std::vector<std::uint8_t> silence(kSilenceBlockBytes, 0);
  for (; bytes > 0; bytes -= static_cast<std::int64_t>(kSilenceBlockBytes)) {
    const auto block = static_cast<std::size_t>(std::min<std::int64_t>(bytes, kSilenceBlockBytes));
    if (!image->Append(silence.data(), block)) return false;
  }
  return true;
}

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

// Places the sound of each joined stream where it belongs: silence fills
// the track up to its start, or the head of its sound is dropped when the
// track already reaches past it.
class CTrackPlacement {
 public:
  explicit CTrackPlacement(const CMpegAudioDecoder& decoder) : parts_(decoder.SoundParts()) {}

  // Before each frame is decoded. A joined stream whose sound has another
  // sampling rate than the first one's cannot join the track: *rates says
  // which.
  Decoded PlaceNextFrame(const CMpegAudioDecoder& decoder, CWaveImageBuffer* image, std::string* rates) {
    while (next_ < parts_.size() &&
           parts_[next_].firstSoundByte <= static_cast<std::int64_t>(decoder.ConsumedBytes())) {
      const WAVEFORMATEX& format = decoder.Format();
      MpegAudioHeader header;
      if (next_ > 0 && decoder.NextFrameHeader(&header) &&
          static_cast<DWORD>(header.sampleRate) != format.nSamplesPerSec) {
        *rates = std::to_string(format.nSamplesPerSec) + " Hz, then " + std::to_string(header.sampleRate) + " Hz";
        return Decoded::JoinedRatesDiffer;
      }
      const std::optional<std::int64_t> start = PartStartBytes(parts_[next_++], format);
      if (!start) continue;
      const std::int64_t missing = *start - static_cast<std::int64_t>(image->PcmBytes());
      toDrop_ = std::max<std::int64_t>(-missing, 0);
      if (!AppendSilence(image, missing)) return Decoded::OutOfMemory;
    }
    return Decoded::Whole;
  }
  // Appends a decoded frame less what is to be dropped.
  bool Append(const std::vector<std::uint8_t>& frame, CWaveImageBuffer* image) {
    const auto dropped = static_cast<std::size_t>(std::min<std::int64_t>(toDrop_, frame.size()));
    toDrop_ -= static_cast<std::int64_t>(dropped);
    return image->Append(frame.data() + dropped, frame.size() - dropped);
  }

 private:
  std::vector<SOUND_PART> parts_;
  std::size_t next_ = 0;
  std::int64_t toDrop_ = 0;  // PCM bytes of decoded sound still to be left out
};

// The whole sound track as a WAVE image, decoded frame by frame.
// *soundKind gets what the sound is when the decoder cannot read it (or
// that it lies on a stream the decoder does not read), or how the rates of
// joined streams differ; *losses the sound damage took, left silent;
// *endsInsideFrame whether the data ends inside a frame.
Decoded DecodeTrack(const char* inputPath, std::unique_ptr<CWaveImageBuffer>* image, WAVEFORMATEX* format,
                    std::string* soundKind, std::vector<SoundLoss>* losses, bool* endsInsideFrame,
                    const StopCheck& stop) {
  CMpegAudioDecoder decoder(inputPath, 1);
  *soundKind = decoder.UnreadableKind();
  *image = std::make_unique<CWaveImageBuffer>(decoder.PcmBytesEstimate());
  CTrackPlacement placement(decoder);
  std::vector<std::uint8_t> frame;
  frame.reserve(kLayer2FramePcmBytes);
  for (int ended = 0; !ended;) {
    if (StopRequested(stop)) return Decoded::Stopped;
    const Decoded placed = placement.PlaceNextFrame(decoder, image->get(), soundKind);
    if (placed != Decoded::Whole) return placed;
    frame.clear();
    ended = decoder.DecodeFrames(&frame, 1);
    // The silence of a loss leads the frame after it.
    if (decoder.Losses().size() > losses->size()) {
      const WAVEFORMATEX& pcm = decoder.Format();
      const double bytesPerSecond = static_cast<double>(pcm.nAvgBytesPerSec);
      losses->push_back({static_cast<double>((*image)->PcmBytes()) / bytesPerSecond,
                         static_cast<double>(decoder.Losses().back().pcmBytes) / bytesPerSecond});
    }
    if (!placement.Append(frame, image->get())) return Decoded::OutOfMemory;
  }
  *format = decoder.Format();
  // The engine ends a movie when its track ends: silence after the sound
  // carries the track to the last picture's end.
  const std::int64_t picturesBytes = PcmBytesOfTicks(decoder.PicturesTicks(), *format);
  const auto soundBytes = static_cast<std::int64_t>((*image)->PcmBytes());
  if (soundBytes > 0 && !AppendSilence(image->get(), picturesBytes - soundBytes)) return Decoded::OutOfMemory;
  *endsInsideFrame = decoder.EndsInsideFrame();
  if (format->nChannels == 0 && soundKind->empty() && decoder.OtherSoundStream() != 0) {
    char stream[96];
    std::snprintf(stream, sizeof stream, "on stream 0x%02X, which the converter does not read (only stream 0xC0)",
                  static_cast<unsigned>(decoder.OtherSoundStream()));
    *soundKind = stream;
  }
  return Decoded::Whole;
}

std::string Describe(const AudioExportResult& result, const char* encoderName) {
  switch (result.status) {
    case AudioExportStatus::Written: return "sound track written: " + result.trackPath;
    case AudioExportStatus::NoSound: return "the source has no sound: no sound track";
    case AudioExportStatus::JoinedRatesDiffer:
      return "the joined streams' sound differs (" + result.soundKind + "): no sound track";
    case AudioExportStatus::Unreadable: return "the sound is " + result.soundKind + ": no sound track";
    case AudioExportStatus::LibraryMissing:
      return "the MP3 encoder \"gogo.dll\" is missing or incomplete: no sound track";
    case AudioExportStatus::ConfigurationRefused:
      return std::string("the ") + encoderName + " encoder refused the sound settings: no sound track";
    case AudioExportStatus::ConversionRefused:
      return "the sound could not be converted to the chosen rate and channels: no sound track";
    case AudioExportStatus::EncoderFailed: return std::string("the ") + encoderName + " encoder failed: no sound track";
    case AudioExportStatus::OutOfMemory: return "memory ran out while the sound track was made: no sound track";
    case AudioExportStatus::WriteFailed: return "the sound track could not be written: " + result.trackPath;
    case AudioExportStatus::NotMade: return "the movie was not written: no sound track";
    case AudioExportStatus::Stopped: break;
  }
  return "stopped: no sound track";
}

std::string Notes(const AudioExportResult& result, const std::string& otherPath) {
  std::string notes;
  char line[128];
  if (result.bitRateChanged) {
    std::snprintf(line, sizeof(line), "; MP3 at %u kbit/s, the nearest this rate allows", result.kbps);
    notes += line;
  }
  if (result.cut) notes += "; cut to the longest track a WAVE image holds";
  if (result.otherTrackKept) notes += "; an older track is kept beside it: " + otherPath;
  return notes;
}

}  // namespace

void MakeAudioTrack(const char* inputPath, bool mp3, const AudioExportChoice& choice, const StopCheck& stop,
                    std::vector<std::uint8_t>* track, AudioExportResult* result) {
  std::unique_ptr<CWaveImageBuffer> buffer;
  WAVEFORMATEX format{};
  const Decoded decoded = DecodeTrack(inputPath, &buffer, &format, &result->soundKind, &result->soundLosses,
                                      &result->endsInsideFrame, stop);
  switch (decoded) {
    case Decoded::Whole: break;
    case Decoded::Stopped: result->status = AudioExportStatus::Stopped; return;
    case Decoded::OutOfMemory: result->status = AudioExportStatus::OutOfMemory; return;
    case Decoded::JoinedRatesDiffer: result->status = AudioExportStatus::JoinedRatesDiffer; return;
  }
  if (!result->soundKind.empty()) {
    result->status = AudioExportStatus::Unreadable;
    return;
  }
  if (format.nChannels == 0 || buffer->PcmBytes() == 0) {
    result->status = AudioExportStatus::NoSound;
    return;
  }
  std::uint32_t dataSize = 0;
  const std::uint8_t* image = buffer->Finish(format, &dataSize);
  result->cut = dataSize < buffer->PcmBytes();
  const auto imageLength = static_cast<std::uint32_t>(kWaveFileHeaderBytes + dataSize);
  if (mp3) {
    ExportMp3(image, imageLength, choice, track, result, stop);
  } else {
    ExportOgg(image, imageLength, choice, track, result, stop);
  }
}

std::string DescribeAudioExport(const AudioExportResult& result, const char* encoderName,
                                const std::string& otherPath) {
  return Describe(result, encoderName) + Notes(result, otherPath);
}

}  // namespace reelpack
