// Every sound fixture decoded through our streams over the real plug-ins,
// against ffmpeg decoding the same file: same length, rate and channels, and
// samples within a small tolerance once the starts are aligned.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/sound/mp3_stream.h"
#include "engine/sound/ogg_stream.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sound_plugin_fixtures.h"

namespace {

// Interleaved 16-bit samples, with the channel count and rate taken from the stream's format.
struct Decoded {
  std::vector<std::int16_t> samples;
  int channels = 0;
  int rate = 0;
};

template <typename Stream>
Decoded ReadAll(Stream& stream, const WAVEFORMATEX& format) {
  Decoded out;
  out.channels = format.nChannels;
  out.rate = static_cast<int>(format.nSamplesPerSec);
  // The buffer holds 31232 bytes, more than the 10240 asked for in each read.
  std::vector<std::uint8_t> buffer(10240 + 4608 + 16384);
  while (!stream.IsEnded()) {
    const std::uint32_t n = stream.ReadPcm(buffer.data(), 10240, 0);
    const auto* samples = reinterpret_cast<const std::int16_t*>(buffer.data());
    // n is in bytes, so n / 2 samples are appended; for example, a 4000-byte read adds 2000
    // samples.
    out.samples.insert(out.samples.end(), samples, samples + n / 2);
    // A read shorter than the request is taken as the last, even if IsEnded is not yet set.
    if (n < 10240) break;
  }
  return out;
}

// lagFrames is how many frames later our output starts, maxDifference is the largest absolute
// sample difference, and snrDb is the reference's power over the error power.
struct Comparison {
  long lagFrames = 0;
  int maxDifference = 0;
  double snrDb = 0;
};

// The lag (ours later by lag frames) that fits best, then the error over the
// overlapping samples.
Comparison Compare(const Decoded& ours, const ReferencePcm& reference) {
  const int ch = ours.channels;
  const long oursFrames = static_cast<long>(ours.samples.size()) / ch;
  const long refFrames = static_cast<long>(reference.samples.size()) / ch;
  // Over the first `window` frames, every third one.
  auto error = [&](long lag, long* count, long window) {
    double sum = 0;
    *count = 0;
    // f starts at max(0, −lag) so both indices stay at 0 or above: with lag −5, our frame 0 is
    // compared with reference frame 5. Only every third frame within the window is used.
    for (long f = std::max(0L, -lag); f + lag < oursFrames && f < refFrames && f < window; f += 3) {
      for (int c = 0; c < ch; ++c) {
        const double d = ours.samples[(f + lag) * ch + c] - reference.samples[f * ch + c];
        sum += d * d;
      }
      ++*count;
    }
    // Mean squared error per compared frame; with no overlap at all it gives 1e300, so such a lag
    // can never be chosen.
    return *count ? sum / *count : 1e300;
  };
  Comparison result;
  double best = 1e300;
  // Lags from −2400 to 2400 are scored over the first 6000 frames; the strict < keeps the most
  // negative lag when scores tie.
  for (long lag = -2400; lag <= 2400; ++lag) {
    long count;
    const double e = error(lag, &count, 6000);
    if (e < best) {
      best = e;
      result.lagFrames = lag;
    }
  }
  double signal = 0, noise = 0;
  const long lag = result.lagFrames;
  // At the chosen lag the error is measured over every overlapping frame, not just every third
  // one.
  for (long f = std::max(0L, -lag); f + lag < oursFrames && f < refFrames; ++f) {
    for (int c = 0; c < ch; ++c) {
      const int a = ours.samples[(f + lag) * ch + c];
      const int b = reference.samples[f * ch + c];
      result.maxDifference = std::max(result.maxDifference, std::abs(a - b));
      signal += double(b) * b;
      noise += double(a - b) * (a - b);
    }
  }
  // When the samples match exactly, as the silence fixtures must, the SNR is 999 instead of a
  // division by zero.
  result.snrDb = noise > 0 ? 10 * std::log10(signal / noise) : 999;
  return result;
}

struct Case {
  const char* file;
  bool ogg;
  int maxDifference;  // the tolerance, in 16-bit steps
  double minSnrDb;
};

// Silence fixtures allow no difference at all, and their minimum SNR of 0 means the SNR is not
// checked.
const Case kCases[] = {
    {"sine44_stereo.mp3", false, 4, 60}, {"sine44_mono.mp3", false, 4, 60},   {"sine22_stereo.mp3", false, 4, 60},
    {"sine22_mono.mp3", false, 4, 60},   {"sine48_stereo.mp3", false, 4, 60}, {"vbr44.mp3", false, 4, 60},
    {"tagged44.mp3", false, 4, 60},      {"silence22.mp3", false, 0, 0},      {"sine44_stereo.ogg", true, 2, 70},
    {"sine44_mono.ogg", true, 2, 70},    {"sine22_stereo.ogg", true, 2, 70},  {"sine48_stereo.ogg", true, 2, 70},
    {"silence22.ogg", true, 0, 0},
};

class StreamReference : public ::testing::TestWithParam<Case> {};

TEST_P(StreamReference, MatchesAnIndependentDecoder) {
  RealPlugins plugins;
  ASSERT_TRUE(plugins.Loaded());
  {
    const Case& c = GetParam();
    const std::string path = kSoundFixtures + c.file;
    const std::vector<std::uint8_t> image = ReadFileBytes(path);
    Decoded ours;
    if (c.ogg) {
      COggStream stream;
      stream.OpenMemory(image.data(), static_cast<std::uint32_t>(image.size()));
      ours = ReadAll(stream, stream.GetFormat());
    } else {
      CMp3Stream stream;
      // The MP3 stream must open with result 0.
      ASSERT_EQ(stream.OpenMemory(image.data(), static_cast<std::uint32_t>(image.size())), 0);
      ours = ReadAll(stream, stream.GetFormat());
    }
    const ReferencePcm reference = DecodeWithFfmpeg(path);
    // An empty reference fails the test rather than passing with nothing compared.
    ASSERT_FALSE(reference.samples.empty()) << "ffmpeg is needed as the reference decoder";
    EXPECT_EQ(ours.channels, reference.channels);
    EXPECT_EQ(ours.rate, reference.rate);
    // ffmpeg's Vorbis decoding does not end at the stream's declared length;
    // the container's length is the reference there.
    const std::size_t expectedSamples =
        c.ogg ? static_cast<std::size_t>(reference.declaredFrames * reference.channels) : reference.samples.size();
    EXPECT_EQ(ours.samples.size(), expectedSamples);
    const Comparison result = Compare(ours, reference);
    // The printout shows the measured margins even when every check passes.
    std::printf("%-20s %zu samples (ffmpeg %zu), lag %ld frames, max difference %d, SNR %.1f dB\n", c.file,
                ours.samples.size(), reference.samples.size(), result.lagFrames, result.maxDifference, result.snrDb);
    EXPECT_LE(result.maxDifference, c.maxDifference);
    // SNR is checked only where a minimum is set, which skips the silence cases.
    if (c.minSnrDb > 0) {
      EXPECT_GE(result.snrDb, c.minSnrDb);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StreamReference, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // Names are built from file names with every character that is not a
                           // letter or digit turned into an underscore, so "sine44_stereo.mp3"
                           // becomes "sine44_stereo_mp3", which gtest accepts.
                           std::string name = info.param.file;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
