/*
 * Supports the conversion job tests with a stub frame source, ffmpeg-made source streams and
 * readers of the finished movie. The stub's three calls reach a job through Configure, read their
 * settings from the single StubVideo that SetUp and TearDown reset, and paint each frame a colour
 * that StubFrameOfColour turns back into its number. FixturePath makes each recipe's stream once,
 * into a folder kept for the whole program. Word, MovieRecord and DecodeRecord pick a record out
 * of a movie's index and decode it; FlashesShownMs and ClicksHeardMs turn its pictures and an MP3
 * track into event times.
 */
#include "tests/support/conversion_job_fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/pictures/picture_decoder.h"
#include "host/audio/wave_format.h"
#include "host/base/call_log.h"
#include "host/module/module_api.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pcm_signal.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/wave_samples.h"

namespace job_test {
namespace {

// A refusing stub reports kMpegNoVideo and gives no handle; otherwise the handle copies the stub's
// settings as they are at open time.
reelpack::MPEG_VIDEO_HANDLE* StubOpen(const char*, reelpack::MpegOpenResult* result, const reelpack::StopCheck&) {
  if (Stub().refuse) {
    *result = reelpack::kMpegNoVideo;
    return nullptr;
  }
  // Allocated with new here and freed with delete in StubClose, so each open needs one close.
  auto* handle = new reelpack::MPEG_VIDEO_HANDLE{};
  handle->frameCount = Stub().frameCount;
  handle->rateNumerator = Stub().rateNumerator;
  handle->rateDenominator = Stub().rateDenominator;
  handle->width = Stub().width;
  handle->height = Stub().height;
  handle->bitsPerPixel = 24;
  handle->pixelAspect = Stub().pixelAspect;
  handle->frameRateCode = Stub().frameRateCode;
  handle->wholeFramesIfCut = Stub().wholeFramesIfCut;
  handle->cutShort = Stub().cutShort;
  handle->soundEndsEarlyMs = Stub().soundEndsEarlyMs;
  handle->damagedAt = -1;
  return handle;
}

// Records the frame asked for, calls the test's hook, then fails or paints the whole frame in that
// frame's colour.
int StubGetFrame(reelpack::MPEG_VIDEO_HANDLE* handle) {
  const int frame = handle->frameNumber;
  {
    // Coding threads fetch at once, each from its own handle.
    static std::mutex fetchedLock;
    const std::lock_guard<std::mutex> hold(fetchedLock);
    // Failed fetches are recorded too, since the failure check comes after this.
    Stub().fetched.push_back(frame);
  }
  // The hook runs outside the lock, so it may block or touch the stub without holding up the other
  // threads' bookkeeping.
  if (Stub().onFetch) Stub().onFetch(frame);
  if (Stub().failingFrames.count(frame) != 0) return 0;
  const std::array<std::uint8_t, 3> colour = StubFrameColour(frame);
  for (int y = 0; y < handle->height; ++y) {
    // Rows advance by the handle's stride, which may be wider than width times 3; each pixel takes
    // 3 bytes, matching the 24 bits per pixel set at open.
    std::uint8_t* row = handle->buffer + static_cast<std::size_t>(y) * handle->stride;
    for (int x = 0; x < handle->width; ++x) std::memcpy(row + 3 * x, colour.data(), 3);
  }
  return 1;
}

void StubClose(reelpack::MPEG_VIDEO_HANDLE* handle) { delete handle; }

}  // namespace

// One stub for the whole program; tests reset it by assigning a fresh StubVideo.
StubVideo& Stub() {
  static StubVideo stub;
  return stub;
}

reelpack::VideoSourceCalls StubVideoSource() { return {StubOpen, StubGetFrame, StubClose}; }

// Blue and green carry the frame number in steps of 16, wide enough apart to
// survive the JPEG coding and RGB565.
std::array<std::uint8_t, 3> StubFrameColour(int frame) {
  // The +8 puts each value in the middle of its step of 16, so an error of up to 7 keeps it in the
  // same step. Frame 37 gives blue 5 * 16 + 8 = 88, green 2 * 16 + 8 = 40 and red 200; frames 256
  // apart share a colour.
  return {static_cast<std::uint8_t>(frame % 16 * 16 + 8), static_cast<std::uint8_t>(frame / 16 % 16 * 16 + 8), 200};
}

// Blue sits in the low 5 bits and green in the next 6; shifting them back up gives 8-bit values.
// For frame 37, blue 88 is stored as 11 and read back as 88, giving 5; green 40 is stored as 10
// and read back as 40, giving 2; the result is 5 + 16 * 2 = 37.
int StubFrameOfColour(std::uint16_t rgb565) {
  const int blue = (rgb565 & 0x1F) << 3;
  const int green = ((rgb565 >> 5) & 0x3F) << 2;
  return blue / 16 + 16 * (green / 16);
}

// The folder is made first because ffmpeg does not create it. The lavfi inputs and the output path
// are wrapped in single quotes for the shell.
std::string MakeStream(const std::string& path, const std::string& video, const std::string& audio,
                       const std::string& options) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i '" + video + "'";
  // With no sound source there is only one input, so the options must not map a second stream.
  if (!audio.empty()) command += " -f lavfi -i '" + audio + "'";
  command += " " + options + " '" + path + "'";
  return pcm_signal::Run(command) ? path : std::string();
}

namespace {

struct FixtureRecipe {
  SourceFixture fixture;
  const char* video;
  const char* audio;
  const char* options;
};

// Each recipe pairs its fixture with the lavfi video and sound filters and the ffmpeg options.
// "nob352" has no sound filter and no B pictures, and its fixture says so.
const std::vector<FixtureRecipe>& Recipes() {
  static const std::vector<FixtureRecipe> recipes = {
      {{"ntsc320", 320, 240, true},
       "testsrc2=size=320x240:rate=30000/1001",
       "sine=frequency=440:sample_rate=44100",
       "-t 2 -c:v mpeg1video -bf 2 -q:v 4 -c:a mp2 -ac 2 -b:a 192k -f mpeg"},
      {{"vga", 640, 480, true},
       "mandelbrot=size=640x480:rate=30000/1001",
       "sine=frequency=660:sample_rate=48000",
       "-t 2 -c:v mpeg1video -bf 2 -q:v 4 -c:a mp2 -ac 2 -b:a 192k -f mpeg"},
      {{"pal352", 352, 288, true},
       "testsrc2=size=352x288:rate=25",
       "sine=frequency=330:sample_rate=32000",
       "-t 2 -c:v mpeg1video -bf 2 -q:v 4 -c:a mp2 -ac 1 -b:a 96k -f mpeg"},
      {{"nob352", 352, 240, false},
       "testsrc2=size=352x240:rate=30000/1001",
       "",
       "-t 2 -c:v mpeg1video -bf 0 -q:v 4 -f mpeg"},
      {{"film640", 640, 448, true},
       "testsrc2=size=640x448:rate=24000/1001",
       "sine=frequency=500:sample_rate=44100",
       "-t 2 -c:v mpeg1video -bf 2 -q:v 4 -c:a mp2 -ac 2 -b:a 192k -f mpeg"},
      {{"qcif", 176, 144, true},
       "testsrc2=size=176x144:rate=25",
       "sine=frequency=550:sample_rate=44100",
       "-t 2 -c:v mpeg1video -bf 2 -q:v 4 -c:a mp2 -ac 2 -b:a 128k -f mpeg"},
  };
  return recipes;
}

}  // namespace

const std::vector<SourceFixture>& SourceFixtures() {
  // Built once from the recipes, keeping only the fixture parts for the parameterised tests.
  static const std::vector<SourceFixture> fixtures = [] {
    std::vector<SourceFixture> list;
    for (const FixtureRecipe& recipe : Recipes()) list.push_back(recipe.fixture);
    return list;
  }();
  return fixtures;
}

std::string FixtureTestName(const ::testing::TestParamInfo<SourceFixture>& info) { return info.param.name; }

std::string FixturePath(const std::string& name) {
  // One folder for the whole test program, so a stream made for one test is reused by the rest.
  static ScopedTempDir folder("job_sources_");
  const std::string path = folder.HostPath(name + ".mpg");
  if (std::filesystem::exists(path)) return path;
  for (const FixtureRecipe& recipe : Recipes()) {
    // A name with no recipe gives an empty path. When ffmpeg fails, the next call tries again
    // unless a file was left at the path.
    if (name == recipe.fixture.name) return MakeStream(path, recipe.video, recipe.audio, recipe.options);
  }
  return {};
}

std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  // A word that would run past the end reads as the fixed value 0xDEADBEEF instead of going out of
  // bounds.
  if (offset + 4 > bytes.size()) return 0xDEADBEEF;
  // The last byte is widened to 32 bits before its shift of 24, because a promoted int would
  // overflow for bytes of 0x80 and above.
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::vector<std::uint8_t> MovieRecord(const std::vector<std::uint8_t>& movie, std::uint32_t frame) {
  // Index entries are 24 bytes from offset 48: the word at +16 is the record's offset from the
  // base word at 0x2C, and the word at +4 is its size. For frame 2 the entry starts at 96, so the
  // offset word is at 112 and the size word at 100.
  const std::uint32_t start = Word(movie, 0x2C) + Word(movie, 48 + 24 * frame + 16);
  const std::uint32_t size = Word(movie, 48 + 24 * frame + 4);
  // Subtracting only after checking start keeps the check from wrapping; a record outside the file
  // gives an empty vector.
  if (start > movie.size() || size > movie.size() - start) return {};
  return {movie.begin() + start, movie.begin() + start + size};
}

DecodedFrame DecodeRecord(const std::vector<std::uint8_t>& record) {
  CPictureDecoder decoder;
  decoder.InitForMovie();
  decoder.SetInput(record.data(), record.size());
  DecodedFrame frame;
  if (decoder.ParseHeader() != 1) return frame;
  decoder.Reset();
  // The output buffer is rounded up to whole 16-pixel macroblocks in both directions, so a 100 x
  // 75 picture decodes into 112 x 80. SetOutput takes bytes, two for each pixel.
  const std::uint32_t alignedWidth = (decoder.Width() + 15) / 16 * 16;
  std::vector<std::uint16_t> aligned(alignedWidth * ((decoder.Height() + 15) / 16 * 16));
  decoder.SetOutput(aligned.data(), aligned.size() * 2);
  if (decoder.DecodeMovieFrame() != 1) return frame;
  frame.width = decoder.Width();
  frame.height = decoder.Height();
  // Only the visible width of each aligned row is copied, giving packed rows.
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    const auto row = aligned.begin() + y * alignedWidth;
    frame.pixels.insert(frame.pixels.end(), row, row + frame.width);
  }
  return frame;
}

void JobTest::SetUp() {
  // The MP3 encoder module is found beside the program.
  HostSetModulePath(NOVEL_BINARY_DIR "/bin/reelpack");
  // Clears any stub settings a previous test in this program left behind.
  Stub() = StubVideo{};
  std::filesystem::create_directories(dir_.HostPath("out"));
}

void JobTest::TearDown() {
  HostClearFailures();
  HostSetModulePath("");
  Stub() = StubVideo{};
}

std::unique_ptr<reelpack::CMpegFileConv> JobTest::Job(const std::string& input, bool real) {
  auto job = std::make_unique<reelpack::CMpegFileConv>(7, 0, 0);
  Configure(*job, input, real);
  return job;
}

void JobTest::Configure(reelpack::CMpegFileConv& job, const std::string& input, bool real) const {
  // snprintf cuts a path too long for the job's fixed buffer instead of overrunning it.
  std::snprintf(job.m_inputPath, sizeof(job.m_inputPath), "%s", input.c_str());
  std::snprintf(job.m_outputFolder, sizeof(job.m_outputFolder), "%s", dir_.HostPath("out").c_str());
  job.m_quality = 5;
  job.m_maxRateSetting = 45;
  job.m_threads = 1;
  if (!real) job.m_videoSource = StubVideoSource();
}

std::vector<double> FlashesShownMs(const std::vector<std::uint8_t>& movie) {
  // The header's word at 0x08 is the frame count, 0x0C the rate and 0x10 the time base, so frame i
  // is shown at 1000 * i * timeBase / rate ms; with 30000 and 1001, frame 30 is at 1001 ms.
  const std::uint32_t rate = Word(movie, 0x0C);
  const std::uint32_t timeBase = Word(movie, 0x10);
  std::vector<double> shown;
  bool bright = false;
  for (std::uint32_t i = 0; i < Word(movie, 0x08); ++i) {
    const DecodedFrame frame = DecodeRecord(MovieRecord(movie, i));
    // One undecodable frame makes the whole result empty.
    if (frame.pixels.empty()) return {};
    // The top 5 bits of an RGB565 pixel are red; above 24 of 31 counts as white.
    const bool white = (frame.At(frame.width / 2, frame.height / 2) >> 11) > 24;
    // Only the first frame of each bright run is recorded.
    if (white && !bright) shown.push_back(1000.0 * i * timeBase / rate);
    bright = white;
  }
  return shown;
}

std::vector<double> ClicksHeardMs(const std::string& track, std::uint32_t* sampleRate) {
  const std::string wave = track + ".wav";
  // mpg123 writes a WAV beside the track, which is removed after reading.
  if (!pcm_signal::Run("mpg123 -q -w '" + wave + "' '" + track + "'")) return {};
  const std::vector<std::uint8_t> bytes = ReadFileBytes(wave);
  std::filesystem::remove(wave);
  if (bytes.size() <= kWaveFileHeaderBytes) return {};
  *sampleRate = Word(bytes, 24);
  const std::uint32_t channels = bytes[22];
  const std::vector<std::int16_t> samples = WaveSamples(bytes);
  // A click rings for a few milliseconds; the next one is a second away.
  const std::size_t quiet = *sampleRate / 10 * channels;
  std::vector<double> heard;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) < 8000) continue;
    // Samples are interleaved, so dividing by the channel count gives the frame whose time is
    // reported.
    heard.push_back(1000.0 * static_cast<double>(i / channels) / *sampleRate);
    i += quiet;
  }
  return heard;
}

std::string JobTest::SoundStream(const std::string& name, double seconds) const {
  // The stream goes into the test's folder itself, not "out", so it does not show up in OutNames.
  return MakeStream(dir_.HostPath(name), "testsrc2=size=320x240:rate=30000/1001",
                    "sine=frequency=440:sample_rate=44100",
                    "-t " + std::to_string(seconds) + " -ac 2 -c:v mpeg1video -bf 2 -q:v 4 -c:a mp2 -b:a 192k -f mpeg");
}

std::vector<std::string> JobTest::OutNames() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.HostPath("out"))) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted because directory_iterator gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> JobTest::OutBytes(const std::string& name) const { return ReadFileBytes(Out(name)); }

}  // namespace job_test
