// The audio pass: the track's format for each setting, what is written and
// what is removed, and every way it can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "converter/audio/audio_export_settings.h"
#include "converter/audio/mp3_encoder.h"
#include "converter/job/job_output_path.h"
#include "host/base/call_log.h"
#include "host/codecs/ogg_encode_api.h"
#include "host/memory/memory_api.h"
#include "tests/converter/audio/audio_export_test_support.h"
#include "tests/converter/audio/system_stream_builder.h"
#include "tests/support/file_bytes.h"

using reelpack::AudioExportResult;
using reelpack::AudioExportStatus;
using reelpack::JobOutputPath;

using namespace layer2_test;

namespace {

TEST(JobOutputPath, FolderBaseNameAndExtension) {
  struct Case {
    const char* folder;
    const char* input;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"C:\\work", "D:\\clips\\intro.mpg", ".mp3", "C:\\work\\intro.mp3"},
      {"C:\\work", "D:\\clips\\intro.mpg", ".ogg", "C:\\work\\intro.ogg"},
      {"/tmp/out", "/data/clips/intro.mpg", ".mp3", "/tmp/out/intro.mp3"},
      {"C:\\work", "D:\\clips\\intro.final.mpeg", ".rzm2", "C:\\work\\intro.final.rzm2"},
      // A dot in a folder name is not an extension.
      {"C:\\work", "D:\\clips.old\\intro", ".mp3", "C:\\work\\intro.mp3"},
      {"C:\\w.x", "D:\\clips\\intro", ".ogg", "C:\\w.x\\intro.ogg"},
      // No folder in the input: a separator is put between.
      {"C:\\work", "intro.mpg", ".mp3", "C:\\work\\intro.mp3"},
      {"C:\\work\\", "intro.mpg", ".mp3", "C:\\work\\intro.mp3"},
      // "\x83\x5C" is one double-byte character whose trail byte is '\'.
      {"C:\\work", "D:\\\x83\x5C.x\\a\x83\x5C", ".mp3", "C:\\work\\a\x83\x5C.mp3"},
      {"C:\\work", "D:\\clips\\\x83\x5C.mpg", ".mp3", "C:\\work\\\x83\x5C.mp3"},
  };
  for (const Case& c : cases) EXPECT_EQ(JobOutputPath(c.folder, c.input, c.extension), c.expected) << c.input;
}

// Takes every byte, or refuses once it holds `room`.
class BytesSink : public reelpack::TrackSink {
 public:
  explicit BytesSink(std::size_t room = SIZE_MAX) : room_(room) {}
  bool Put(const std::uint8_t* data, std::size_t n) override {
    if (bytes.size() + n > room_) return false;
    bytes.insert(bytes.end(), data, data + n);
    return true;
  }
  std::vector<std::uint8_t> bytes;

 private:
  std::size_t room_;
};

TEST(Mp3Callbacks, InputIsPulledAndPaddedWithZerosOnceAndOutputIsHandedOn) {
  const std::uint8_t pcm[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::size_t pulled = 0;
  const reelpack::Mp3PcmSource source = [&pcm, &pulled](std::uint8_t* out, std::size_t bytes) {
    const std::size_t count = std::min(bytes, sizeof(pcm) - pulled);
    std::memcpy(out, pcm + pulled, count);
    pulled += count;
    return count;
  };
  BytesSink sink;
  reelpack::BeginMp3Run(source, sizeof(pcm), &sink);
  std::uint8_t buffer[8];
  EXPECT_EQ(reelpack::Mp3ReadInput(buffer, 8), 0);
  EXPECT_EQ(std::memcmp(buffer, pcm, 8), 0);
  std::memset(buffer, 0xEE, sizeof(buffer));
  EXPECT_EQ(reelpack::Mp3ReadInput(buffer, 8), 0);
  const std::uint8_t padded[8] = {9, 10, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(buffer, padded, 8), 0);
  EXPECT_EQ(reelpack::Mp3ReadInput(buffer, 8), 1);
  EXPECT_EQ(pulled, sizeof(pcm));
  EXPECT_EQ(reelpack::Mp3WriteOutput("ab", 2), 0);
  EXPECT_EQ(reelpack::Mp3WriteOutput(nullptr, 5), 0);
  EXPECT_EQ(reelpack::Mp3WriteOutput("cde", 3), 0);
  EXPECT_TRUE(reelpack::EndMp3Run());
  EXPECT_EQ(sink.bytes, (std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e'}));

  // An output that refuses ends the run as not taken.
  BytesSink full(3);
  reelpack::BeginMp3Run(source, 0, &full);
  EXPECT_EQ(reelpack::Mp3WriteOutput("ab", 2), 0);
  EXPECT_EQ(reelpack::Mp3WriteOutput("cd", 2), 0);
  EXPECT_FALSE(reelpack::EndMp3Run());
}

// The dialog's bit-rate list, item by item: MP3 kbit/s in stereo and mono,
// and the Ogg Vorbis quality.
struct BitRateItem {
  std::uint32_t stereoKbps, monoKbps;
  float oggQuality;
};
// clang-format off
constexpr BitRateItem kBitRateList[] = {
    {16, 8, -0.1f},  {32, 16, 0.0f},  {48, 24, 0.1f},   {64, 32, 0.2f},   {80, 40, 0.3f},
    {96, 48, 0.4f},  {112, 56, 0.5f}, {128, 64, 0.6f},  {160, 80, 0.7f},  {192, 96, 0.8f},
    {224, 112, 0.9f}, {256, 128, 1.0f}, {320, 160, 1.0f},
};
// clang-format on

// The nominal bit rate of a Vorbis file's identification header, which the
// encoder derives from the quality, the rate and the channels alone; -1 when
// the file does not start with one.
std::int64_t VorbisNominalBitRate(const std::vector<std::uint8_t>& file) {
  // One page header of 27 bytes and a one-entry segment table, then the packet.
  constexpr std::size_t kPacket = 28;
  if (file.size() < kPacket + 30 || file[kPacket] != 1 || std::memcmp(&file[kPacket + 1], "vorbis", 6) != 0) return -1;
  const std::uint8_t* field = &file[kPacket + 20];
  return static_cast<std::int32_t>(field[0] | field[1] << 8 | field[2] << 16 |
                                   static_cast<std::uint32_t>(field[3]) << 24);
}

// What the encoder writes for a moment of silence at this quality and format.
std::int64_t NominalBitRateAt(float quality, WORD channels, DWORD rate) {
  const WAVEFORMATEX format{
      WAVE_FORMAT_PCM, channels, rate, rate * channels * 2u, static_cast<WORD>(channels * 2), 16, 0};
  std::vector<std::uint8_t> silence(rate / 10 * channels * 2u, 0);
  DWORD size = static_cast<DWORD>(silence.size());
  void* encoded = GetOggEncodeProcessMemory(quality, &format, silence.data(), &size);
  if (encoded == nullptr) return -1;
  const auto* bytes = static_cast<const std::uint8_t*>(encoded);
  const std::int64_t nominal = VorbisNominalBitRate(std::vector<std::uint8_t>(bytes, bytes + size));
  LocalFree(encoded);
  return nominal;
}

// Every item of the bit-rate list at 44,100 Hz stereo and 22,050 Hz mono, as
// an independent prober reads the tracks.
TEST_F(AudioExportTest, EverySettingGivesItsRateChannelsAndBitRate) {
  static_assert(std::size(kBitRateList) == reelpack::kAudioBitRateItems);
  const std::string input = StreamOf("sine_stereo_44k.mp2", "clip.mpg");
  struct Format {
    int sampleRateIndex;
    bool stereo;
    DWORD rate;
    WORD channels;
  } formats[] = {{1, true, 44100, 2}, {0, false, 22050, 1}};
  for (const Format& f : formats) {
    std::vector<std::uint8_t> previousOgg;
    for (int index = 0; index < reelpack::kAudioBitRateItems; ++index) {
      SCOPED_TRACE(testing::Message() << f.rate << " Hz, item " << index);
      const BitRateItem& item = kBitRateList[index];
      const AudioExportResult mp3 = Job(input, 0, index, f.sampleRateIndex, f.stereo)->ExportAudioTrack();
      ASSERT_EQ(mp3.status, AudioExportStatus::Written) << mp3.text;
      const std::string probe = Probe(OutPath("clip.mp3"));
      EXPECT_EQ(ProbeValue(probe, "codec_name"), "mp3");
      EXPECT_EQ(ProbeValue(probe, "sample_rate"), std::to_string(f.rate));
      EXPECT_EQ(ProbeValue(probe, "channels"), std::to_string(f.channels));
      const std::uint32_t asked = f.stereo ? item.stereoKbps : item.monoKbps;
      // Beyond what the frame carries: 16 and 8 to 24 kbit/s at 44,100 Hz, over 160 at 22,050.
      const std::uint32_t carried = f.sampleRateIndex == 1 ? std::max(asked, 32u) : std::min(asked, 160u);
      EXPECT_EQ(ProbeValue(probe, "bit_rate"), std::to_string(carried * 1000));
      EXPECT_EQ(mp3.kbps, carried);
      EXPECT_EQ(mp3.bitRateChanged, carried != asked);
      EXPECT_EQ(mp3.text.find("nearest") != std::string::npos, carried != asked) << mp3.text;

      const AudioExportResult ogg = Job(input, 1, index, f.sampleRateIndex, f.stereo)->ExportAudioTrack();
      ASSERT_EQ(ogg.status, AudioExportStatus::Written) << ogg.text;
      const std::string oggProbe = Probe(OutPath("clip.ogg"));
      EXPECT_EQ(ProbeValue(oggProbe, "codec_name"), "vorbis");
      EXPECT_EQ(ProbeValue(oggProbe, "sample_rate"), std::to_string(f.rate));
      EXPECT_EQ(ProbeValue(oggProbe, "channels"), std::to_string(f.channels));
      const auto oggBytes = ReadFileBytes(OutPath("clip.ogg"));
      const std::int64_t nominal = NominalBitRateAt(item.oggQuality, f.channels, f.rate);
      ASSERT_GT(nominal, 0);
      EXPECT_EQ(VorbisNominalBitRate(oggBytes), nominal) << "quality " << item.oggQuality;
      // Items 11 and 12 share quality 1.0; every other step changes the file.
      if (index == 12) {
        EXPECT_EQ(oggBytes, previousOgg);
      } else if (index > 0) {
        EXPECT_NE(oggBytes, previousOgg);
      }
      previousOgg = oggBytes;
    }
  }
}

TEST_F(AudioExportTest, PcmAlreadyInTheTargetFormatOpensNoConversion) {
  const std::string input = StreamOf("sine_stereo_44k.mp2", "clip.mpg");
  // MP3 reads the track twice: its first reading counts the bytes the
  // module is told before it starts.
  struct Case {
    int encoder, sampleRateIndex;
    bool stereo;
    long conversions;
  } cases[] = {{0, 1, true, 0}, {1, 1, true, 0}, {0, 1, false, 2}, {1, 0, true, 1}};
  for (const Case& c : cases) {
    HostCallLogEnable(true);
    EXPECT_EQ(Job(input, c.encoder, 7, c.sampleRateIndex, c.stereo)->ExportAudioTrack().status,
              AudioExportStatus::Written);
    const auto log = HostCallLogTake();
    EXPECT_EQ(std::count(log.begin(), log.end(), "acmStreamOpen"), c.conversions)
        << c.encoder << " " << c.sampleRateIndex << " " << c.stereo;
  }
}

TEST_F(AudioExportTest, EachSourceRateAndModeBecomesATrack) {
  for (const char* fixture :
       {"sine_stereo_32k.mp2", "sine_joint_44k.mp2", "sine_stereo_48k.mp2", "sine_mono_44k.mp2"}) {
    const std::string input = StreamOf(fixture, "clip.mpg");
    for (int encoder : {0, 1}) {
      const AudioExportResult result = Job(input, encoder, 7, 0, false)->ExportAudioTrack();
      EXPECT_EQ(result.status, AudioExportStatus::Written) << fixture << ": " << result.text;
      EXPECT_EQ(ProbeValue(Probe(OutPath(encoder ? "clip.ogg" : "clip.mp3")), "sample_rate"), "22050") << fixture;
    }
  }
}

}  // namespace
