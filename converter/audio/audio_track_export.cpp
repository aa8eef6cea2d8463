#include "converter/audio/audio_track_export.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "converter/audio/audio_decoder.h"
#include "converter/audio/wave_image_buffer.h"

namespace reelpack {
namespace {

enum class Decoded { Whole, Stopped, OutOfMemory };

// The whole sound track as a WAVE image, decoded frame by frame.
Decoded DecodeTrack(const char* inputPath, std::unique_ptr<CWaveImageBuffer>* image, WAVEFORMATEX* format,
                    const StopCheck& stop) {
  CMpegAudioDecoder decoder(inputPath, 1);
  *image = std::make_unique<CWaveImageBuffer>(decoder.PcmBytesEstimate());
  std::vector<std::uint8_t> frame;
  frame.reserve(kLayer2FramePcmBytes);
  for (int ended = 0; !ended;) {
    if (StopRequested(stop)) return Decoded::Stopped;
    frame.clear();
    ended = decoder.DecodeFrames(&frame, 1);
    if (!(*image)->Append(frame.data(), frame.size())) return Decoded::OutOfMemory;
  }
  *format = decoder.Format();
  return Decoded::Whole;
}

std::string Describe(const AudioExportResult& result, const char* encoderName) {
  switch (result.status) {
    case AudioExportStatus::Written: return "sound track written: " + result.trackPath;
    case AudioExportStatus::NoSound: return "the source has no sound: no sound track";
    case AudioExportStatus::LibraryMissing:
      return "the MP3 encoder \"gogo.dll\" is missing or incomplete: no sound track";
    case AudioExportStatus::ConfigurationRefused:
      return std::string("the ") + encoderName + " encoder refused the sound settings: no sound track";
    case AudioExportStatus::ConversionRefused:
      return "the sound could not be converted to the chosen rate and channels: no sound track";
    case AudioExportStatus::EncoderFailed: return std::string("the ") + encoderName + " encoder failed: no sound track";
    case AudioExportStatus::WriteFailed: return "the sound track could not be written: " + result.trackPath;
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
  const Decoded decoded = DecodeTrack(inputPath, &buffer, &format, stop);
  if (decoded != Decoded::Whole) {
    result->status = decoded == Decoded::Stopped ? AudioExportStatus::Stopped : AudioExportStatus::EncoderFailed;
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
