// One movie frame as the player handles it each tick (taking the record from
// the read-ahead, decoding it, writing it into display memory): a 480 x 640
// movie decoded straight into the display and a 240 x 320 one doubled with
// smoothing. "x_period" is the time a frame takes over the frame period of a
// 15 per second movie; "rss_mb" the process's resident memory while the
// 480 x 640 movie plays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/rzm2_format.h"
#include "converter/jbp1/jbp1_record_writer.h"
#include "engine/display/raw_display_access.h"
#include "engine/movie/movie_player.h"
#include "engine/runtime/runtime_globals.h"
#include "host/time/time_api.h"

namespace {

// At 15 frames per second one period is about 66.7 ms. The 90 frames make six seconds of movie
// before it has to be reopened.
constexpr std::uint32_t kFramesPerSecond = 15;
constexpr std::uint32_t kFrames = 90;
constexpr double kFramePeriodSeconds = 1.0 / kFramesPerSecond;

// Stands in for display memory: 480 x 640 pixels of 16 bits, handed to the player by BeginDraw.
std::vector<std::uint16_t> gDisplay(480 * 640);

// Describes gDisplay: 480 wide, 640 tall, 2 bytes between pixels, 960 bytes (480 x 2) between
// rows, 16-bit 565 direct colour.
void ReadProperties(GXDisplayProperties* out) { *out = GXDisplayProperties{480, 640, 2, 960, 16, kfDirect565}; }
void* BeginDraw() { return gDisplay.data(); }
int EndDraw() { return 1; }
void DetectScreenMode(CScreenMode*) {}

// A record with the coefficient mix of a real picture: DC everywhere, a few
// low-frequency AC values per block, the odd larger one.
std::vector<std::uint8_t> BusyRecord(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  // Counts six 8 x 8 blocks per 16 x 16 macroblock, rounding up. 480 x 640 gives 30 x 40 x 6 =
  // 7200 blocks; 240 x 320 gives 1800.
  const std::size_t blocks = std::size_t{(width + 15) / 16} * ((height + 15) / 16) * 6;
  std::vector<std::int16_t> coefficients(blocks * 64, 0);
  std::uint32_t state = seed * 2654435761u + 1;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (std::size_t block = 0; block < blocks; ++block) {
    std::int16_t* c = &coefficients[block * 64];
    // The top six bits give 0..63, so DC lies in -32..31.
    c[0] = static_cast<std::int16_t>(static_cast<std::int32_t>(next() >> 26) - 32);
    for (int i = 1; i < 20; ++i) {
      // About a third of positions 1..19 get a value from the top three bits minus 4, that is
      // -4..3. The rest stay zero.
      if (next() % 3 == 0) c[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(next() >> 29) - 4);
    }
  }
  std::uint8_t quantiser[64];
  // One table for luma and chroma, rising from 4 at index 0 to 19 at index 63.
  for (int i = 0; i < 64; ++i) quantiser[i] = static_cast<std::uint8_t>(4 + i / 4);
  reelpack::JbpPictureSource source;
  source.width = static_cast<int>(width);
  source.height = static_cast<int>(height);
  source.quality = 75;
  source.blocks = coefficients.data();
  source.lumaQuantiser = quantiser;
  source.chromaQuantiser = quantiser;
  std::vector<std::uint8_t> record;
  reelpack::WriteJbpRecord(source, record);
  return record;
}

// Builds all 90 records first, because the index block needs their sizes ahead of the data. The
// file name carries the dimensions, so the two argument sets do not share a file.
std::string WriteMovie(std::uint32_t width, std::uint32_t height) {
  std::vector<std::vector<std::uint8_t>> records;
  std::vector<std::uint32_t> sizes;
  for (std::uint32_t frame = 0; frame < kFrames; ++frame) {
    records.push_back(BusyRecord(width, height, frame));
    sizes.push_back(static_cast<std::uint32_t>(records.back().size()));
  }
  Rzm2Header header;
  header.version2 = true;
  header.rateNumerator = kFramesPerSecond;
  header.timeBase = 1;
  header.storedWidth = width;
  header.storedHeight = height;
  std::vector<std::uint8_t> file = BuildRzm2IndexBlock(header, sizes);
  for (const auto& record : records) file.insert(file.end(), record.begin(), record.end());
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("bench_movie_" + std::to_string(width) + "x" + std::to_string(height) + ".rzm2"))
                               .string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return path;
}

// Reads the VmRSS line (in kB) from /proc/self/status, skipping up to 1024 characters of each
// other line. Returns 0 where that file or key is absent.
double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kilobytes = 0;
      status >> kilobytes;
      return kilobytes / 1024;
    }
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

void BM_MovieFrame(benchmark::State& state) {
  const auto width = static_cast<std::uint32_t>(state.range(0));
  const auto height = static_cast<std::uint32_t>(state.range(1));
  // With the virtual clock, time moves only through HostClockAdvance, so frame pacing does not
  // depend on real elapsed time.
  HostClockSetMode(HostClockMode::Virtual);
  SetScreenWidth(640);
  SetScreenHeight(480);
  SetDisplayAccess(DisplayAccess{&ReadProperties, &BeginDraw, &EndDraw, &DetectScreenMode});
  const std::string path = WriteMovie(width, height);
  auto player = std::make_unique<CMoviePlayer>();
  player->Open(path.c_str(), nullptr, 100, 1, 1);
  double peakMegabytes = 0;
  for (auto _ : state) {
    // Exactly one frame period later the next frame is due.
    HostClockAdvance(1000 / kFramesPerSecond - 1);
    // When Advance returns false, a fresh player reopens the movie with timing paused, so the 90
    // frames loop without counting the reopening.
    if (!player->Advance()) {
      state.PauseTiming();
      player = std::make_unique<CMoviePlayer>();
      player->Open(path.c_str(), nullptr, 100, 1, 1);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(gDisplay.data());
    // Samples resident memory only every 16th iteration, keeping the file read mostly out of the
    // per-frame time.
    if (state.iterations() % 16 == 0) peakMegabytes = std::max(peakMegabytes, ResidentMegabytes());
  }
  state.counters["frames_decoded"] = player->FramesDecoded();
  // The value is iterations x period; kIsRate divides it by elapsed time and kInvert flips that,
  // giving frame time over 1/15 s. For example, 10 ms per frame gives 0.15.
  state.counters["x_period"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFramePeriodSeconds,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rss_mb"] = std::max(peakMegabytes, ResidentMegabytes());
  state.SetLabel(player->IsDirect() ? "decoded into the display" : "doubled and smoothed");
  player.reset();
  std::filesystem::remove(path);
  // Restores the real display access that was replaced with the gDisplay functions above.
  SetDisplayAccess(RawDisplayAccess());
}
// Real time is used, so x_period compares wall time per frame with the frame period.
BENCHMARK(BM_MovieFrame)->Args({480, 640})->Args({240, 320})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
