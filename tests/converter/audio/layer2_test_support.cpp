/*
 * Shared helpers of the Layer II tests: fixture paths, 16-bit little-endian PCM bytes to samples,
 * a decode of a whole elementary stream, a sample-by-sample comparison and a tone's frequency from
 * its zero crossings. DecodeElementaryStream walks the stream header by header with one synthesis
 * state and hands its PCM through Samples, so its result lines up with a reference PCM file read
 * by Samples too.
 */
#include "tests/converter/audio/layer2_test_support.h"

#include <cmath>

#include "converter/audio/layer2_decoder.h"

using reelpack::ClearSynthesisState;
using reelpack::DecodeFrame;
using reelpack::FindLayer2Header;
using reelpack::kLayer2FramePcmBytes;
using reelpack::MpegAudioHeader;
using reelpack::SynthesisState;

namespace layer2_test {

// NOVEL_TEST_DATA_DIR comes from the build; fixtures sit in its layer2 folder.
std::string FixturePath(const std::string& name) { return std::string(NOVEL_TEST_DATA_DIR) + "/layer2/" + name; }

std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Low byte first; the cast reinterprets, so bytes 0x00, 0x80 give -32768, and an odd last byte
    // is dropped by the halved size.
    samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return samples;
}

std::vector<std::int16_t> DecodeElementaryStream(const std::vector<std::uint8_t>& data,
                                                 const reelpack::Layer2Forms& forms) {
  SynthesisState state;
  // One state, cleared once, so the filter bank carries over from frame to frame as in a real
  // decode.
  ClearSynthesisState(&state);
  std::vector<std::uint8_t> pcm;
  MpegAudioHeader header;
  std::size_t position = 0;
  // FindLayer2Header gives the next header at or after position, or a position at or past the end
  // when there is none, which ends the loop.
  while ((position = FindLayer2Header(data.data(), data.size(), position, &header)) < data.size()) {
    // Four header bytes, then the body whose length the header gives.
    const std::size_t frameEnd = position + 4 + static_cast<std::size_t>(header.bodyLength);
    // A last frame cut short is left out.
    if (frameEnd > data.size()) break;
    const std::size_t start = pcm.size();
    // Room for a whole frame's PCM first, then trimmed to the byte count DecodeFrame returns.
    pcm.resize(start + kLayer2FramePcmBytes);
    pcm.resize(start + DecodeFrame(header, data.data() + position + 4, frameEnd - position - 4, pcm.data() + start,
                                   &state, forms));
    position = frameEnd;
  }
  return Samples(pcm);
}

Comparison Compare(const std::vector<std::int16_t>& ours, const std::vector<std::int16_t>& reference) {
  Comparison result;
  double squares = 0;
  double difference = 0;
  // Only the common length is compared.
  const std::size_t count = std::min(ours.size(), reference.size());
  for (std::size_t i = 0; i < count; ++i) {
    const int sampleDifference = ours[i] - reference[i];
    result.maxDifference = std::max(result.maxDifference, std::abs(sampleDifference));
    squares += static_cast<double>(sampleDifference) * sampleDifference;
    difference += sampleDifference;
  }
  // No samples: every field keeps its default.
  if (count == 0) return result;
  const auto n = static_cast<double>(count);
  result.meanDifference = difference / n;
  result.rmsDifference = std::sqrt(squares / n);
  // The variance is the mean square less the squared mean: differences 3 and 5 give 17 - 16 = 1;
  // max keeps rounding from making it slightly negative.
  result.rmsWithoutOffset = std::sqrt(std::max(0.0, squares / n - result.meanDifference * result.meanDifference));
  return result;
}

double ZeroCrossingFrequency(const std::vector<std::int16_t>& interleaved, int channel, int sampleRate) {
  // The middle half only: the track's start and end fade in and out.
  const std::size_t frames = interleaved.size() / 2;
  std::size_t first = 0;
  std::size_t last = 0;
  int crossings = 0;
  // Starts one past the quarter so that i - 1 lies in the middle half too.
  for (std::size_t i = frames / 4 + 1; i < frames * 3 / 4; ++i) {
    // Upward crossings only, one per period.
    if (interleaved[2 * (i - 1) + channel] < 0 && interleaved[2 * i + channel] >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  // Fewer than two crossings span no period; 0 fails any tone check.
  if (crossings < 2) return 0;
  // crossings - 1 periods lie between the first and last crossing: 11 crossings 441 frames apart
  // at 44100 Hz give 10 * 44100 / 441 = 1000 Hz.
  return static_cast<double>(crossings - 1) * sampleRate / static_cast<double>(last - first);
}

}  // namespace layer2_test
