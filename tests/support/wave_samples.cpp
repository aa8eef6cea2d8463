/*
 * Copies the 16-bit samples that follow a WAV file's fixed header.
 */
#include "tests/support/wave_samples.h"

#include <cstring>

#include "host/audio/wave_format.h"

std::vector<std::int16_t> WaveSamples(const std::vector<std::uint8_t>& wave) {
  // Halving the remaining byte count drops an odd trailing byte, so the header plus 3 bytes gives
  // one sample.
  std::vector<std::int16_t> samples(wave.size() > kWaveFileHeaderBytes ? (wave.size() - kWaveFileHeaderBytes) / 2 : 0);
  if (!samples.empty()) std::memcpy(samples.data(), wave.data() + kWaveFileHeaderBytes, samples.size() * 2);
  return samples;
}
