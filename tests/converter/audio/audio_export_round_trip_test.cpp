// Tracks of a 10-second two-tone movie sound, decoded back by independent
// decoders and set against the WAVE image's PCM resampled by sox, and against
// ffmpeg's transcode of the same file with the same encoders.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "converter/audio/audio_decoder.h"
#include "host/memory/memory_api.h"
#include "tests/converter/audio/audio_export_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pcm_signal.h"

using reelpack::AudioExportResult;
using reelpack::AudioExportStatus;

using namespace layer2_test;

namespace {

// This must match the lt(t,9.9) switch in the aevalsrc expression in SetUpTestSuite.
constexpr double kClosingToneStart = 9.9;  // seconds; 3 kHz on both channels from here

// One parameter set. encoder 0 makes an MP3 track and 1 an Ogg track. The two indexes go to Job as
// they stand. minSnrDb is the floor for the worst channel's SNR.
struct Track {
  const char* name;
  int encoder;
  int bitRateIndex;
  int sampleRateIndex;
  bool stereo;
  const char* ffmpegCodec;  // the same encoder through ffmpeg
  double minSnrDb;
};

class AudioExportRoundTrip : public AudioExportTest, public ::testing::WithParamInterface<Track> {
 protected:
  // Makes the suite's shared input once: 10 s of 44.1 kHz stereo, 1 kHz on the left and 1.5 kHz on
  // the right, switching to 3 kHz on both at 9.9 s, encoded as 192k MP2 in an MPEG program stream.
  static void SetUpTestSuite() {
    folder_ = new ScopedTempDir("two_tone");
    input_ = folder_->HostPath("two_tone.mpg");
    ASSERT_TRUE(pcm_signal::Run(
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i \"aevalsrc='if(lt(t,9.9),0.5*sin(2*PI*1000*t),"
        "0.5*sin(2*PI*3000*t))|if(lt(t,9.9),0.5*sin(2*PI*1500*t),0.5*sin(2*PI*3000*t))':s=44100:d=10\" "
        "-c:a mp2 -b:a 192k -f mpeg " +
        input_));
    // The WAVE image's PCM, as the export starts from it.
    reelpack::CMpegAudioDecoder decoder(input_.c_str(), 1);
    std::uint32_t size = 0;
    std::uint8_t* image = reelpack::BuildWaveImage(&decoder, &size);
    ASSERT_NE(image, nullptr);
    // Ten seconds of 44.1 kHz 16-bit stereo is 1,764,000 bytes, so a full image passes 1 MiB.
    ASSERT_GT(size, 1u << 20);
    // Only the PCM after the WAVE header is stored, as raw input for sox.
    folder_->WriteFile("image.raw",
                       std::vector<std::uint8_t>(image + kWaveFileHeaderBytes, image + kWaveFileHeaderBytes + size));
    LocalFree(image);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // sampleRateIndex 1 gives 44100 and any other value gives 22050.
  static int Rate(const Track& t) { return t.sampleRateIndex == 1 ? 44100 : 22050; }
  static int Channels(const Track& t) { return t.stereo ? 2 : 1; }

  // The image's PCM brought to the track's format by sox.
  static std::vector<std::int16_t> Reference(const Track& t) {
    const std::string out =
        folder_->HostPath("reference_" + std::to_string(Rate(t)) + "_" + std::to_string(Channels(t)) + ".raw");
    // -D turns off dither and rate -h is high-quality resampling. Tracks of the same rate and
    // channel count write the same output file.
    EXPECT_TRUE(pcm_signal::Run("sox -D -t raw -r 44100 -e signed -b 16 -c 2 " + folder_->HostPath("image.raw") +
                                " -t raw -r " + std::to_string(Rate(t)) + " -e signed -b 16 -c " +
                                std::to_string(Channels(t)) + " " + out + " rate -h"));
    return pcm_signal::Samples(ReadFileBytes(out));
  }

  // The raw output goes beside the track, named after the decoder used.
  static std::vector<std::int16_t> Decode(const std::string& track, const std::string& decoder) {
    const std::string raw = track + "." + decoder + ".raw";
    std::string command;
    if (decoder == "mpg123") command = "mpg123 -q -e s16 -s '" + track + "' > '" + raw + "'";
    if (decoder == "ffmpeg")
      command = "ffmpeg -hide_banner -loglevel error -y -i '" + track + "' -f s16le '" + raw + "'";
    // The options ask for raw signed little-endian 16-bit output.
    if (decoder == "oggdec") command = "oggdec -Q -R -b 16 -e 0 -s 1 -o '" + raw + "' '" + track + "'";
    EXPECT_TRUE(pcm_signal::Run(command)) << command;
    return pcm_signal::Samples(ReadFileBytes(raw));
  }

  static ScopedTempDir* folder_;
  static std::string input_;
};

ScopedTempDir* AudioExportRoundTrip::folder_ = nullptr;
std::string AudioExportRoundTrip::input_;

const Track kTracks[] = {
    {"mp3_128_44k_stereo", 0, 7, 1, true, "libmp3lame", 20.0},
    {"mp3_32_22k_mono", 0, 3, 0, false, "libmp3lame", 20.0},
    {"mp3_320_44k_stereo", 0, 12, 1, true, "libmp3lame", 60.0},
    {"ogg_q6_44k_stereo", 1, 7, 1, true, "libvorbis", 30.0},
    // Half the rate leaves Vorbis fewer bits for the same tones.
    {"ogg_q6_22k_mono", 1, 7, 0, false, "libvorbis", 25.0},
};

// Lag, SNR of each channel and the closing tone's level for one decoding.
struct Measure {
  // Samples by which the decoding trails the reference, found on channel 0.
  long lag = 0;
  // Decoded frames per channel that remain once the lag is removed.
  long lengthAfterLag = 0;
  // Starts high so that the minimum over the channels replaces it.
  double snrDb = 1e9;
  // Stays at -200 when the decoding is too short to hold the measuring window.
  double closingToneDb = -200;
  double earlierToneDb = 0;  // 1 kHz in the closing tone's span
};

Measure MeasureAgainst(const std::vector<std::int16_t>& decoded, const std::vector<std::int16_t>& reference,
                       int channels, int rate, bool findLag) {
  Measure m;
  const auto ours0 = pcm_signal::Channel(decoded, channels, 0);
  const auto ref0 = pcm_signal::Channel(reference, channels, 0);
  // The search is limited to 4000 samples. Without findLag the lag is 0.
  m.lag = findLag ? pcm_signal::BestLag(ours0, ref0, 4000) : 0;
  m.lengthAfterLag = static_cast<long>(ours0.size()) - m.lag;
  for (int c = 0; c < channels; ++c) {
    m.snrDb = std::min(m.snrDb, pcm_signal::SnrDb(pcm_signal::Channel(decoded, channels, c),
                                                  pcm_signal::Channel(reference, channels, c), m.lag));
  }
  // The window runs from 9.92 s to 9.99 s after the lag, which skips the switch at 9.9 s. At 44100
  // Hz that is lag + 437,472 up to lag + 440,559.
  const auto from = static_cast<std::size_t>(m.lag + std::lround((kClosingToneStart + 0.02) * rate));
  const auto to = static_cast<std::size_t>(m.lag + std::lround((kClosingToneStart + 0.09) * rate));
  if (to <= ours0.size()) {
    const std::vector<double> closing(ours0.begin() + static_cast<long>(from), ours0.begin() + static_cast<long>(to));
    m.closingToneDb = pcm_signal::ToneLevelDb(closing, rate, 3000.0);
    // This measures the 1 kHz level in the same window of channel 0, where that tone has ended.
    m.earlierToneDb = pcm_signal::ToneLevelDb(closing, rate, 1000.0);
  }
  return m;
}

TEST_P(AudioExportRoundTrip, DecodedTrackMatchesTheSourceAndFfmpegsTranscode) {
  const Track& t = GetParam();
  const AudioExportResult result =
      Job(input_, t.encoder, t.bitRateIndex, t.sampleRateIndex, t.stereo)->ExportAudioTrack();
  ASSERT_EQ(result.status, AudioExportStatus::Written) << result.text;
  const auto reference = Reference(t);
  // The reference length in frames per channel.
  const long sourceFrames = static_cast<long>(reference.size()) / Channels(t);

  // ffmpeg's transcode of the same file: one thread, soxr, the same encoder,
  // one channel as the mean of two.
  const std::string mix = t.stereo ? "" : "pan=mono|c0=0.5*c0+0.5*c1,";
  const std::string peer = folder_->HostPath(std::string(t.name) + (t.encoder ? ".peer.ogg" : ".peer.mp3"));
  // The MP3 peer uses the kbps that the export reports, while the Vorbis peer uses -q:a 6.
  const std::string bitRate = t.encoder ? std::string("-q:a 6") : "-b:a " + std::to_string(result.kbps) + "k";
  ASSERT_TRUE(pcm_signal::Run("ffmpeg -hide_banner -loglevel error -y -threads 1 -i " + input_ + " -af '" + mix +
                              "aresample=resampler=soxr' -ar " + std::to_string(Rate(t)) + " -ac " +
                              std::to_string(Channels(t)) + " -c:a " + t.ffmpegCodec + " " + bitRate + " " + peer));

  const std::vector<std::string> decoders =
      t.encoder ? std::vector<std::string>{"oggdec"} : std::vector<std::string>{"mpg123", "ffmpeg"};
  for (const std::string& decoder : decoders) {
    SCOPED_TRACE(decoder);
    // The lag is searched only for MP3, where encoder and decoder add delay. Vorbis decodings are
    // compared as they stand.
    const Measure ours = MeasureAgainst(Decode(result.trackPath, decoder), reference, Channels(t), Rate(t), !t.encoder);
    const Measure theirs = MeasureAgainst(Decode(peer, decoder), reference, Channels(t), Rate(t), !t.encoder);
    RecordProperty(std::string(t.name) + "_" + decoder,
                   "lag " + std::to_string(ours.lag) + " length " + std::to_string(ours.lengthAfterLag) + "/" +
                       std::to_string(sourceFrames) + " snr " + std::to_string(ours.snrDb) + " peer " +
                       std::to_string(theirs.snrDb) + " closing " + std::to_string(ours.closingToneDb));
    if (t.encoder) {
      // A Vorbis decoding must hold exactly the source's frame count.
      EXPECT_EQ(ours.lengthAfterLag, sourceFrames);
    } else {
      // The encoder's and the decoder's delay: 576 + 529 samples.
      EXPECT_NEAR(ours.lag, 1105, 2);
      // The allowed difference is one MP3 frame: 1152 samples at 44.1 kHz and 576 at 22.05 kHz.
      EXPECT_NEAR(ours.lengthAfterLag, sourceFrames, Rate(t) == 44100 ? 1152 : 576);
    }
    EXPECT_GT(ours.snrDb, t.minSnrDb);
    // The track may trail ffmpeg's transcode by at most 1 dB of SNR.
    EXPECT_GT(ours.snrDb, theirs.snrDb - 1.0);
    EXPECT_GT(ours.closingToneDb, -12.0);
    // Leftover 1 kHz must lie at least 30 dB below the 3 kHz tone.
    EXPECT_LT(ours.earlierToneDb, ours.closingToneDb - 30.0);
  }
}

// Each test takes its name from Track::name.
INSTANTIATE_TEST_SUITE_P(Tracks, AudioExportRoundTrip, ::testing::ValuesIn(kTracks),
                         [](const ::testing::TestParamInfo<Track>& info) { return std::string(info.param.name); });

}  // namespace
