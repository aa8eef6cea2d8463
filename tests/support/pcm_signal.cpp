/*
 * Builds and measures 16-bit PCM for the sound tests. Tones writes interleaved sines, and Bytes
 * and Samples convert samples to and from little-endian byte pairs. Channel splits one channel out
 * as doubles scaled by 1/32768. ToneLevelDb, SnrDb and BestLag all work on those doubles, so a
 * test usually goes Samples, then Channel, then BestLag to find the delay, then SnrDb at that lag.
 * Run and Output launch shell commands through the C library.
 */
#include "tests/support/pcm_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pcm_signal {

std::vector<std::int16_t> Tones(const std::vector<double>& frequencies, int rate, std::size_t frames,
                                double amplitude) {
  // With no frequencies the channel count is 0 and the result is empty; frame i of channel c is
  // stored at i * channels + c.
  const std::size_t channels = frequencies.size();
  std::vector<std::int16_t> samples(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    for (std::size_t c = 0; c < channels; ++c) {
      const double value = amplitude * std::sin(2 * M_PI * frequencies[c] * static_cast<double>(i) / rate);
      // Scaled by 32767 and rounded, so amplitude 0.5 at a peak gives lround(16383.5) = 16384.
      samples[i * channels + c] = static_cast<std::int16_t>(std::lround(value * 32767));
    }
  }
  return samples;
}

std::vector<std::uint8_t> Bytes(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Low byte first, then high byte: -2 (0xFFFE) becomes 0xFE, 0xFF.
    bytes[2 * i] = static_cast<std::uint8_t>(samples[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>((samples[i] >> 8) & 0xFF);
  }
  return bytes;
}

std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& bytes) {
  // A trailing odd byte is dropped, and 0xFF, 0xFF reassembles to -1.
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return samples;
}

std::vector<double> Channel(const std::vector<std::int16_t>& interleaved, int channels, int channel) {
  std::vector<double> out;
  out.reserve(interleaved.size() / static_cast<std::size_t>(channels));
  for (std::size_t i = static_cast<std::size_t>(channel); i < interleaved.size();
       i += static_cast<std::size_t>(channels)) {
    // Divided by 32768, so -32768 maps to exactly -1.0.
    out.push_back(interleaved[i] / 32768.0);
  }
  return out;
}

double ToneLevelDb(const std::vector<double>& signal, int rate, double frequency) {
  // Goertzel recurrence at angular step w. After the loop, s1 and s2 hold the last two states, and
  // power is the squared magnitude of the signal's correlation with that frequency.
  const double w = 2 * M_PI * frequency / rate;
  const double coefficient = 2 * std::cos(w);
  double s1 = 0;
  double s2 = 0;
  for (double x : signal) {
    const double s0 = x + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  // A sine of amplitude A over N samples gives a magnitude near A * N / 2, so this recovers A. A
  // full-scale sine reads 0 dB, and silence is floored at 1e-12, which is -240 dB.
  const double amplitude = 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(signal.size());
  return 20 * std::log10(std::max(amplitude, 1e-12));
}

double SnrDb(const std::vector<double>& ours, const std::vector<double>& reference, long lag) {
  double signal = 0;
  double noise = 0;
  // Starts where both indexes are valid and stops at the end of either signal. With no overlap,
  // signal stays 0 and the result is negative infinity.
  for (long i = std::max(0L, lag); i < static_cast<long>(ours.size()); ++i) {
    const long j = i - lag;
    if (j >= static_cast<long>(reference.size())) break;
    signal += reference[static_cast<std::size_t>(j)] * reference[static_cast<std::size_t>(j)];
    const double d = ours[static_cast<std::size_t>(i)] - reference[static_cast<std::size_t>(j)];
    noise += d * d;
  }
  return 10 * std::log10(signal / std::max(noise, 1e-30));
}

long BestLag(const std::vector<double>& ours, const std::vector<double>& reference, long maxLag) {
  constexpr long kSilenceBefore = 2048;
  const long span = std::min<long>(static_cast<long>(reference.size()), 1L << 13);
  const long length = static_cast<long>(ours.size());
  long best = 0;
  double bestDifference = 1e300;
  // Each lag is scored over the 2048 samples before the reference starts, counted as silence, plus
  // up to 8192 of the reference. Samples of ours outside its length count as 0. The strict
  // less-than keeps the smallest lag on ties.
  for (long lag = 0; lag <= maxLag; ++lag) {
    double difference = 0;
    for (long j = -kSilenceBefore; j < span; ++j) {
      const long i = j + lag;
      const double our = i >= 0 && i < length ? ours[static_cast<std::size_t>(i)] : 0.0;
      const double their = j >= 0 ? reference[static_cast<std::size_t>(j)] : 0.0;
      difference += (our - their) * (our - their);
    }
    if (difference < bestDifference) {
      bestDifference = difference;
      best = lag;
    }
  }
  return best;
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// The exit status is ignored; the result is whatever was read, and it is empty when popen fails.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe)) text += buffer;
    pclose(pipe);
  }
  return text;
}

}  // namespace pcm_signal
