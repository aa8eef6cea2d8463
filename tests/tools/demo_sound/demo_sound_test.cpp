// The demo game's sound maker, run as the data build runs it: every sound the
// engine names is among its sources; the WAVs have the scored length, rate and
// channels at a level neither silent nor clipping, even music, a voice and an
// effect together; two runs give the same bytes; the engine's own streams over
// the real plug-ins decode what lame and oggenc wrote; broken sources fail with
// a message that says what is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/sound/decoder_plugins.h"
#include "engine/sound/mp3_stream.h"
#include "engine/sound/ogg_stream.h"
#include "host/module/module_api.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/shell_command.h"

namespace {

// The tool's script is looked for two folders above the test data folder, and it is started
// through python3, so the script need not be executable.
const std::string kSourceDir = std::string(NOVEL_TEST_DATA_DIR) + "/../..";
const std::string kTool = "python3 " + kSourceDir + "/tools/demo_sound/demo_sound.py";

// Little-endian. The top byte is cast before its 24-bit shift because the bytes promote to int,
// where a high bit shifted that far does not fit. For example, the bytes 44 AC 00 00 give 44100.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// The caller casts the result to int16_t, so for example FF FF becomes the sample -1.
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A 16-bit PCM WAV as the tool writes it: one "fmt " and one "data" chunk.
struct Wav {
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::vector<std::int16_t> samples;
};
// A file under 44 bytes, or one without the RIFF and WAVE marks, gives a default Wav with format 0
// and no samples. Tests then fail on the field checks instead of reading past the buffer. Chunks
// are walked from offset 12, just after the RIFF header.
Wav ReadWav(const std::string& path) {
  std::vector<std::uint8_t> b = ReadFileBytes(path);
  Wav wav;
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVE", 4) != 0) return wav;
  // The loop continues only while a whole 8-byte chunk header (id and size) remains to be read.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = Le32(b, at + 4);
    if (std::memcmp(&b[at], "fmt ", 4) == 0) {
      wav.format = Le16(b, at + 8);
      wav.channels = Le16(b, at + 10);
      wav.rate = Le32(b, at + 12);
      // The fmt body starts 8 bytes into the chunk: the format tag is at body offset 0, channels
      // at 2, rate at 4 and bits per sample at 14, which gives at+22.
      wav.bits = Le16(b, at + 22);
    } else if (std::memcmp(&b[at], "data", 4) == 0 && at + 8 + size <= b.size()) {
      // A data chunk is read only when it fits in the file. Two bytes make one sample, so an odd
      // last byte is dropped.
      wav.samples.resize(size / 2);
      for (std::size_t i = 0; i < wav.samples.size(); ++i)
        wav.samples[i] = static_cast<std::int16_t>(Le16(b, at + 8 + 2 * i));
    }
    // RIFF pads each chunk to an even length. A chunk of size 5 therefore moves the walk on by
    // 8+5+1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  return wav;
}

// The mean square is divided by full scale squared (32768²), and 10·log10 turns that into dB below
// full scale. A steady level of 3277 gives about -20 dB. The 1e-20 keeps silence at -200 dB
// instead of minus infinity.
double RmsDbfs(const std::int16_t* samples, std::size_t count) {
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return 10 * std::log10(sum / static_cast<double>(count) / (32768.0 * 32768.0) + 1e-20);
}

// The sounds one run makes: each kind of encoding, both rates, both channel
// counts, a derived score, an effect and voices of both speakers.
struct Made {
  const char* name;
  const char* file;
  std::uint32_t rate;
  std::uint16_t channels;
  double seconds;  // 0 for a voice: its length follows the text
};
constexpr Made kMade[] = {
    {"05", "bgm/05.mp3", 22050, 1, 20},
    {"12", "bgm/12.mp3", 22050, 2, 20},
    {"se_chime", "se/se_chime.ogg", 44100, 2, 2},
    {"se_loop", "se/se_loop.ogg", 44100, 1, 4},
    {"va_0001", "voice/va_0001.ogg", 22050, 1, 0},
    {"vb_0001", "voice/vb_0001.ogg", 22050, 1, 0},
};

// The suffix is swapped for .wav under wav/. For example, "bgm/05.mp3" becomes "wav/bgm/05.wav".
std::string WavPath(const ScopedTempDir& dir, const Made& made) {
  const std::string file = made.file;
  return dir.HostPath("wav/" + file.substr(0, file.rfind('.')) + ".wav");
}

class DemoSoundRun : public ::testing::Test {
 protected:
  // The tool runs once for the whole suite, into two folders with the same command, so every test
  // shares the output and two runs can be compared. The statuses are added together and the output
  // of both runs is kept.
  static void SetUpTestSuite() {
    first_ = new ScopedTempDir("demo_sound_a");
    second_ = new ScopedTempDir("demo_sound_b");
    std::string names;
    for (const Made& made : kMade) names += std::string(" ") + made.name;
    for (ScopedTempDir* dir : {first_, second_}) {
      std::string output;
      status_ += RunShell(kTool + " --jobs 3 --out " + dir->Path() + names, output);
      output_ += output;
    }
  }
  static void TearDownTestSuite() {
    delete first_;
    delete second_;
  }
  // Each test stops here with both runs' output when the status sum is not zero, before it reads
  // files that may never have been made.
  void SetUp() override { ASSERT_EQ(status_, 0) << output_; }

  static ScopedTempDir* first_;
  static ScopedTempDir* second_;
  static int status_;
  static std::string output_;
};
ScopedTempDir* DemoSoundRun::first_ = nullptr;
ScopedTempDir* DemoSoundRun::second_ = nullptr;
int DemoSoundRun::status_ = 0;
std::string DemoSoundRun::output_;

TEST(DemoSoundSources, ListEverySoundTheEngineAsksForInEveryFormTheMixerTakes) {
  std::string listing;
  // With --list the tool prints one line per sound: file, rate, channels and encoding.
  ASSERT_EQ(RunShell(kTool + " --list", listing), 0) << listing;
  std::set<std::string> files, forms, encodings;
  char file[64], encoding[16];
  unsigned rate = 0, channels = 0;
  // The loop ends at the first line that does not yield four fields. The widths 63 and 15 keep the
  // reads inside the buffers.
  for (const char* line = listing.c_str(); std::sscanf(line, "%63s %u %u %15s", file, &rate, &channels, encoding) == 4;
       line = std::strchr(line, '\n') + 1) {
    // The suffix is dropped so that names compare with the wanted list whatever the encoding.
    files.insert(std::string(file).substr(0, std::string(file).rfind('.')));
    EXPECT_TRUE(rate == 22050 || rate == 44100) << file;
    forms.insert(std::to_string(rate) + "/" + std::to_string(channels));
    encodings.insert(encoding);
    // On a last line without a newline, strchr gives null, so the loop breaks here before stepping
    // to null+1.
    if (std::strchr(line, '\n') == nullptr) break;
  }
  std::vector<std::string> wanted = {"se/se_chime", "se/se_loop", "voice/va_0001", "voice/vb_0001"};
  // The names are padded to two digits: n = 0 gives "bgm/00" and n = 27 gives "bgm/27", 28 names
  // in all.
  for (int n = 0; n <= 27; ++n) wanted.push_back((n < 10 ? "bgm/0" : "bgm/") + std::to_string(n));
  for (const char* call : {"voice/logo_se00", "voice/title_se00"})
    for (int n = 1; n <= 8; ++n) wanted.push_back(call + std::to_string(n));
  for (const std::string& name : wanted) EXPECT_EQ(files.count(name), 1u) << name;
  // The set must equal exactly these four rate/channel forms: no more and none missing.
  EXPECT_EQ(forms, (std::set<std::string>{"22050/1", "22050/2", "44100/1", "44100/2"}));
  EXPECT_EQ(encodings, (std::set<std::string>{"ogg", "mp3", "mp3-vbr"}));
}

TEST_F(DemoSoundRun, WavsHaveTheScoredShapeAndAHealthyLevel) {
  for (const Made& made : kMade) {
    SCOPED_TRACE(made.name);
    const Wav wav = ReadWav(WavPath(*first_, made));
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.rate, made.rate);
    EXPECT_EQ(wav.channels, made.channels);
    ASSERT_FALSE(wav.samples.empty());
    // Seconds are frames divided by rate, where frames are samples divided by channels.
    const double seconds = static_cast<double>(wav.samples.size()) / made.channels / made.rate;
    if (made.seconds > 0) {
      // A scored sound has an exact length. For "12" that is 20 × 22050 × 2 = 882000 samples.
      EXPECT_EQ(wav.samples.size(), static_cast<std::size_t>(made.seconds * made.rate) * made.channels);
    } else {
      // A voice's length depends on its text, so it is only bounded between 1 and 10 seconds.
      EXPECT_GT(seconds, 1.0);
      EXPECT_LT(seconds, 10.0);
    }
    int peak = 0;
    for (std::int16_t s : wav.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // Below half scale, as the game mixes several at once, yet well heard.
    EXPECT_LT(peak, 16384);
    EXPECT_GT(peak, 6000);
    // Above -30 dBFS means the mean square is above one thousandth of full scale squared.
    EXPECT_GT(RmsDbfs(wav.samples.data(), wav.samples.size()), -30.0);
  }
}

TEST_F(DemoSoundRun, TwoRunsWriteTheSameBytes) {
  for (const Made& made : kMade) {
    SCOPED_TRACE(made.name);
    // Both the encoded file and the intermediate WAV must match byte for byte between the two
    // runs.
    const std::vector<std::uint8_t> encoded = ReadFileBytes(first_->HostPath(made.file));
    ASSERT_FALSE(encoded.empty());
    EXPECT_TRUE(encoded == ReadFileBytes(second_->HostPath(made.file)));
    EXPECT_TRUE(ReadFileBytes(WavPath(*first_, made)) == ReadFileBytes(WavPath(*second_, made)));
  }
}

TEST_F(DemoSoundRun, MusicFileFormsAreTaggedAndVariableRateWhereScored) {
  const std::vector<std::uint8_t> tagged = ReadFileBytes(first_->HostPath("bgm/05.mp3"));
  ASSERT_GT(tagged.size(), 256u);
  // "05" must begin with an ID3v2 tag and end with a 128-byte ID3v1 block that starts with "TAG".
  EXPECT_EQ(std::memcmp(tagged.data(), "ID3", 3), 0);
  EXPECT_EQ(std::memcmp(&tagged[tagged.size() - 128], "TAG", 3), 0);
  const std::vector<std::uint8_t> variable = ReadFileBytes(first_->HostPath("bgm/12.mp3"));
  // At most the first 400 bytes are searched, and min keeps a short file from being read past its
  // end. "12" must carry a Xing header and no leading ID3 tag.
  const std::string head(variable.begin(), variable.begin() + std::min<std::size_t>(variable.size(), 400));
  EXPECT_NE(head.find("Xing"), std::string::npos);
  EXPECT_NE(std::memcmp(variable.data(), "ID3", 3), 0);
}

class EngineDecoders : public DemoSoundRun {
 protected:
  void SetUp() override {
    // The base check runs first, so a failed tool run stops the test before the plugins are
    // loaded.
    DemoSoundRun::SetUp();
    HostSetModulePath(NOVEL_BINARY_DIR "/bin/novel_ce5");
    // Each loader returns 0 on success. The Ready checks then confirm that both plugins can
    // decode.
    ASSERT_EQ(LoadMp3Plugin(), 0);
    ASSERT_EQ(LoadOggPlugin(), 0);
    ASSERT_TRUE(Mp3PluginReady() && OggPluginReady());
  }
  void TearDown() override {
    FreeMp3Plugin();
    FreeOggPlugin();
    // The plugins are freed and the module path cleared, so tests after this fixture start without
    // either.
    HostSetModulePath("");
  }
};

// Reads a stream to its end; the PCM samples it gave.
template <typename Stream>
std::vector<std::int16_t> ReadAll(Stream& stream) {
  std::vector<std::int16_t> pcm;
  // The buffer holds more than the 16384 bytes asked for in each read.
  std::vector<std::uint8_t> block(16384 + 4608);
  // The guard caps the loop at 100000 reads, so a stream that never reports its end still stops.
  for (int guard = 0; guard < 100000 && !stream.IsEnded(); ++guard) {
    const std::uint32_t got = stream.ReadPcm(block.data(), 16384, 0);
    const std::size_t at = pcm.size();
    pcm.resize(at + got / 2);
    // Only whole 16-bit samples are copied, and an odd trailing byte is masked off. A read of zero
    // bytes ends the loop.
    std::memcpy(pcm.data() + at, block.data(), got & ~1u);
    if (got == 0) break;
  }
  return pcm;
}

// One made sound as the engine's stream decodes it (nothing when it does
// not open).
struct Decoded {
  bool ogg = false;
  WAVEFORMATEX format{};
  std::vector<std::int16_t> pcm;
};
// The stream type is picked by ".ogg" in the file name, and anything else goes to MP3. If
// OpenMemory returns nonzero, pcm is left empty, which callers assert against.
Decoded Decode(const ScopedTempDir& dir, const Made& made) {
  const std::vector<std::uint8_t> encoded = ReadFileBytes(dir.HostPath(made.file));
  const auto size = static_cast<std::uint32_t>(encoded.size());
  Decoded decoded;
  decoded.ogg = std::string(made.file).find(".ogg") != std::string::npos;
  if (decoded.ogg) {
    COggStream stream;
    if (stream.OpenMemory(encoded.data(), size) != 0) return decoded;
    decoded.format = stream.GetFormat();
    decoded.pcm = ReadAll(stream);
  } else {
    CMp3Stream stream;
    if (stream.OpenMemory(encoded.data(), size) != 0) return decoded;
    decoded.format = stream.GetFormat();
    decoded.pcm = ReadAll(stream);
  }
  return decoded;
}

TEST_F(EngineDecoders, OpenEachEncodingAtItsRateAndChannelsAndDecodeItsSound) {
  for (const Made& made : kMade) {
    SCOPED_TRACE(made.name);
    const Wav wav = ReadWav(WavPath(*first_, made));
    const Decoded decoded = Decode(*first_, made);
    const std::vector<std::int16_t>& pcm = decoded.pcm;
    const WAVEFORMATEX& format = decoded.format;
    ASSERT_FALSE(pcm.empty()) << "did not open or decode";
    if (decoded.ogg) {
      EXPECT_EQ(pcm.size(), wav.samples.size());  // Vorbis keeps the exact length
    } else {
      // the encoder's delay and padding add at most a few frames
      EXPECT_GE(pcm.size(), wav.samples.size());
      // The allowance is 4 × 1152 samples per channel. For stereo "12" that is up to 9215 extra
      // samples.
      EXPECT_LT(pcm.size(), wav.samples.size() + 4u * 1152 * made.channels);
    }
    EXPECT_EQ(format.nSamplesPerSec, made.rate);
    EXPECT_EQ(format.nChannels, made.channels);
    EXPECT_EQ(format.wBitsPerSample, 16);
    // The decoded level must stay within 1.5 dB of the WAV that was encoded.
    EXPECT_NEAR(RmsDbfs(pcm.data(), pcm.size()), RmsDbfs(wav.samples.data(), wav.samples.size()), 1.5);
  }
}

// The game plays music, a voice and an effect at once, and its mixer adds
// them and saturates at full scale: decoded as the mixer reads them, the
// loudest of each kind together stay below it.
TEST_F(EngineDecoders, MusicAVoiceAndAnEffectTogetherStayBelowFullScale) {
  std::map<std::string, int> loudest;  // by kind, the folder of the file
  for (const Made& made : kMade) {
    const Decoded decoded = Decode(*first_, made);
    ASSERT_FALSE(decoded.pcm.empty()) << made.name;
    // The text before the first '/' gives "bgm", "se" or "voice".
    const std::string kind = std::string(made.file).substr(0, std::string(made.file).find('/'));
    for (std::int16_t s : decoded.pcm) loudest[kind] = std::max(loudest[kind], std::abs(static_cast<int>(s)));
  }
  // All three kinds must appear, or the sum below would count a missing kind as 0.
  ASSERT_EQ(loudest.size(), 3u);
  // Adding the peaks assumes the worst case, where all three peaks land on the same sample.
  EXPECT_LT(loudest["bgm"] + loudest["voice"] + loudest["se"], 32767)
      << "music " << loudest["bgm"] << ", voice " << loudest["voice"] << ", effect " << loudest["se"];
}

// A small demo source folder with one fault at a time.
struct BrokenSource {
  const char* fault;
  const char* score;     // demo/scores/m1.txt
  const char* speakers;  // demo/voices/speakers.txt
  const char* lines;     // demo/voices/lines.txt
  const char* message;
};
// These sources are valid. Each fault in a voice or speaker file below is written next to this
// score, so that only one file is wrong at a time.
constexpr const char* kScore = "tempo 100\nseconds 1\nvoice a bell 0.5 1\nnotes a c5:1 f#4:1/2\n";
constexpr const char* kSpeakers = "mio 250 8 1.1\n";
constexpr const char* kLines = "va_0001 mio ほしの、しらべ？\n";
// Each entry makes exactly one fault and names part of the message the tool must print for it.
const BrokenSource kBroken[] = {
    {"unknown instrument", "voice a kazoo 0.5 1\nnotes a c5:1\n", kSpeakers, kLines, "unknown instrument 'kazoo'"},
    {"note without length", "voice a bell 0.5 1\nnotes a c5\n", kSpeakers, kLines, "needs a length"},
    {"note without octave", "voice a bell 0.5 1\nnotes a c:1\n", kSpeakers, kLines, "needs an octave"},
    {"rate the mixer cannot convert", "rate 32000\nvoice a bell 0.5 1\nnotes a c5:1\n", kSpeakers, kLines,
     "rate must be 22050 or 44100"},
    {"score that is its own base", "base m1\n", kSpeakers, kLines, "its own base"},
    {"score without notes", "tempo 90\n", kSpeakers, kLines, "no notes"},
    {"notes for an undeclared voice", "notes b c5:1\n", kSpeakers, kLines, "undeclared voice 'b'"},
    {"kanji in a voice line", kScore, kSpeakers, "va_0001 mio 星\n", "'星' is not kana"},
    {"voice name over 23 bytes", kScore, kSpeakers, "va_0001_and_a_long_tail1 mio あ\n", "at most 23 bytes"},
    {"unknown speaker", kScore, kSpeakers, "va_0001 tobaru あ\n", "unknown speaker 'tobaru'"},
    {"voice listed twice", kScore, kSpeakers, "va_0001 mio あ\nva_0001 mio い\n", "listed twice"},
    {"speaker pitch not a number", kScore, "mio high 8 1\n", kLines, "are numbers"},
};

TEST(DemoSoundSources, BrokenSourcesFailWithAMessageNamingTheFault) {
  for (const BrokenSource& broken : kBroken) {
    SCOPED_TRACE(broken.fault);
    ScopedTempDir demo("demo_sound_broken");
    demo.WriteFile("scores/m1.txt", std::string(broken.score));
    demo.WriteFile("voices/speakers.txt", std::string(broken.speakers));
    demo.WriteFile("voices/lines.txt", std::string(broken.lines));
    std::string output;
    // With --demo the tool reads the given folder instead of the game's own sources, and --list
    // only lists what it would make.
    const int status = RunShell(kTool + " --list --demo " + demo.Path(), output);
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find(broken.message), std::string::npos) << output;
    // The fault must be reported as a message, not as a Python exception trace.
    EXPECT_EQ(output.find("Traceback"), std::string::npos) << output;
  }
  ScopedTempDir good("demo_sound_good");
  good.WriteFile("scores/m1.txt", std::string(kScore));
  good.WriteFile("voices/speakers.txt", std::string(kSpeakers));
  good.WriteFile("voices/lines.txt", std::string(kLines));
  std::string output;
  EXPECT_EQ(RunShell(kTool + " --list --demo " + good.Path(), output), 0) << output;
  // The good sources list exactly the score m1 as music and the one voice line, both as 22050 Hz
  // mono Ogg.
  EXPECT_EQ(output, "bgm/m1.ogg 22050 1 ogg\nvoice/va_0001.ogg 22050 1 ogg\n");
}

}  // namespace
