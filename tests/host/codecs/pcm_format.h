// The platform's format record of PCM as the codec tests hand it in: 16-bit
// PCM unless told otherwise, blocks and byte rate following from the rest.
#pragma once

#include "host/audio/wave_format.h"

inline WAVEFORMATEX PcmFormat(WORD channels, DWORD rate, WORD bits = 16, WORD tag = WAVE_FORMAT_PCM) {
  WAVEFORMATEX format{};
  format.wFormatTag = tag;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = format.nBlockAlign * rate;
  return format;
}
