#include "converter/audio/mpeg_audio_kind.h"

#include <cstdio>

#include "converter/audio/layer2_decoder.h"

namespace reelpack {
namespace {

// The version field of a header: 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1.
constexpr std::uint32_t kReservedVersion = 1;
constexpr const char* kVersionNames[4] = {"MPEG-2.5", "", "MPEG-2", "MPEG-1"};
constexpr int kRateDivisor[4] = {4, 0, 2, 1};
constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};
constexpr const char* kLayerNames[4] = {"", "Layer III", "Layer II", "Layer I"};

// A header of any version and layer whose fields hold no reserved value.
bool PlausibleHeader(std::uint32_t word) {
  if ((word >> 21) != 0x7FF) return false;
  const std::uint32_t version = (word >> 19) & 3;
  const std::uint32_t layer = (word >> 17) & 3;
  const std::uint32_t bitRateIndex = (word >> 12) & 15;
  const std::uint32_t rateIndex = (word >> 10) & 3;
  return version != kReservedVersion && layer != 0 && bitRateIndex != 15 && rateIndex != 3;
}

std::string Describe(std::uint32_t word) {
  const std::uint32_t version = (word >> 19) & 3;
  const int rate = kMpeg1Rates[(word >> 10) & 3] / kRateDivisor[version];
  const bool freeFormat = ((word >> 12) & 15) == 0;
  char text[160];
  MpegAudioHeader header;
  ParseAudioHeader(&header, word);
  if (version == 3 && header.layer == 2 && header.bitRate > 0) {
    // Only the mode and bit rate can have kept a Layer II header of MPEG-1
    // from the decoder: the standard's table of what each mode allows.
    std::snprintf(text, sizeof(text),
                  "MPEG-1 Layer II at %g kHz in stereo at %d kbit/s, which cannot be read (that bit rate is not "
                  "allowed for stereo)",
                  rate / 1000.0, header.bitRate / 1000);
    return text;
  }
  std::snprintf(text, sizeof(text), "%s %s at %g kHz%s, which cannot be read (only MPEG-1 Layer II)",
                kVersionNames[version], kLayerNames[(word >> 17) & 3], rate / 1000.0,
                freeFormat ? " in free format" : "");
  return text;
}

}  // namespace

std::string UnreadableSoundKind(const std::uint8_t* data, std::size_t size, bool wholeStream) {
  if (size == 0) return {};
  for (std::size_t p = 0; p + 4 <= size; ++p) {
    if (data[p] != 0xFF) continue;
    const std::uint32_t word =
        (std::uint32_t{data[p]} << 24) | (std::uint32_t{data[p + 1]} << 16) | (data[p + 2] << 8) | data[p + 3];
    if (!PlausibleHeader(word)) continue;
    MpegAudioHeader header;
    if (ParseAudioHeader(&header, word) && header.layer == 2) return {};
    return Describe(word);
  }
  return wholeStream ? "a sound stream without MPEG audio frames, which cannot be read (only MPEG-1 Layer II)"
                     : std::string();
}

}  // namespace reelpack
