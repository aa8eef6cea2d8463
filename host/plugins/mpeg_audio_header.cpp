/*
 * Decodes the four-byte header of an MPEG audio frame into version, layer, bit rate, sample rate,
 * channel count, samples per frame and frame length in bytes. SameMpegAudioStream compares two
 * decoded headers on the fields that must stay fixed within one stream.
 */
#include "host/plugins/mpeg_audio_header.h"

namespace {

// kbit/s by bit-rate index 1..14.
constexpr std::uint16_t kMpeg1Rates[3][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
};
constexpr std::uint16_t kMpeg2Rates[2][14] = {
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr std::uint32_t kSampleRates[3] = {44100, 48000, 32000};

}  // namespace

bool ParseMpegAudioHeader(const unsigned char* b, MpegAudioHeader* header) {
  // b must give four readable bytes. The first eleven bits must all be set, which is the frame
  // sync.
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  const int versionBits = (b[1] >> 3) & 3;
  const int layerBits = (b[1] >> 1) & 3;
  const int rateIndex = b[2] >> 4;
  const int frequencyIndex = (b[2] >> 2) & 3;
  // Rejects the reserved version value, the reserved layer value, the free and bad bit-rate
  // indices, and the reserved sample-rate index.
  if (versionBits == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || frequencyIndex == 3) return false;
  MpegAudioHeader h{};
  // 25 stands for version 2.5.
  h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  h.layer = 4 - layerBits;
  h.bitRateKbps =
      h.version == 1 ? kMpeg1Rates[h.layer - 1][rateIndex - 1] : kMpeg2Rates[h.layer == 1 ? 0 : 1][rateIndex - 1];
  // For example, index 0 gives 44100 for version 1, 22050 for version 2 and 11025 for version 2.5.
  h.sampleRate = kSampleRates[frequencyIndex] / (h.version == 1 ? 1 : h.version == 2 ? 2 : 4);
  h.channels = (b[3] >> 6) == 3 ? 1 : 2;
  const std::uint32_t padding = (b[2] >> 1) & 1;
  const std::uint32_t bitsPerSecond = h.bitRateKbps * 1000;
  if (h.layer == 1) {
    h.samples = 384;
    h.frameBytes = (12 * bitsPerSecond / h.sampleRate + padding) * 4;
  } else if (h.layer == 2 || h.version == 1) {
    h.samples = 1152;
    // For example, version 1 layer III at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417
    // bytes, or 418 with padding.
    h.frameBytes = 144 * bitsPerSecond / h.sampleRate + padding;
  } else {
    h.samples = 576;
    h.frameBytes = 72 * bitsPerSecond / h.sampleRate + padding;
  }
  *header = h;
  return true;
}

bool SameMpegAudioStream(const MpegAudioHeader& a, const MpegAudioHeader& b) {
  // Bit rate and padding are left out of the comparison, because both may differ from frame to
  // frame.
  return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate && a.channels == b.channels;
}
