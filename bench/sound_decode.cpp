// Decoding three minutes of 44.1 kHz stereo MP3 and Ogg Vorbis through the
// engine's streams (over the plug-ins), beside mpg123 and oggdec decoding the
// same files as whole processes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/sound/decoder_plugins.h"
#include "engine/sound/mp3_stream.h"
#include "engine/sound/ogg_stream.h"
#include "host/module/module_api.h"
#include "tests/support/file_bytes.h"

namespace {

// 180 s of 44.1 kHz stereo input for both encoders.
constexpr int kSeconds = 180;

// The two files, made once by ffmpeg beside the build.
const std::string& Source(const char* extension) {
  static const std::string base = std::string(NOVEL_BINARY_DIR) + "/bench_sound_" + std::to_string(kSeconds);
  // Encodes both files once per process; made is false if either ffmpeg run fails.
  static const bool made = [] {
    // A 440 Hz sine and pink noise, merged into the two channels.
    const std::string input =
        " -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=" + std::to_string(kSeconds) +
        "' -f lavfi -i 'anoisesrc=color=pink:sample_rate=44100:duration=" + std::to_string(kSeconds) +
        "' -filter_complex amerge=inputs=2 -ac 2";
    const std::string ffmpeg = "ffmpeg -nostdin -loglevel error -y" + input;
    return std::system((ffmpeg + " -c:a libmp3lame -b:a 192k '" + base + ".mp3'").c_str()) == 0 &&
           std::system((ffmpeg + " -c:a libvorbis -q:a 5 '" + base + ".ogg'").c_str()) == 0;
  }();
  // One slot per format: 'm' selects the MP3 slot, anything else the Ogg slot. An empty path marks
  // a failed build.
  static std::string paths[2];
  const int index = extension[0] == 'm' ? 0 : 1;
  paths[index] = made ? base + "." + extension : std::string();
  return paths[index];
}

void LoadPlugins() {
  // Sets the module path before loading the plug-ins, once per process.
  static const bool loaded = [] {
    HostSetModulePath((std::string(NOVEL_BINARY_DIR) + "/bin/novel_ce5").c_str());
    LoadMp3Plugin();
    LoadOggPlugin();
    return true;
  }();
  (void)loaded;
}

template <typename Stream>
void DecodeOurs(benchmark::State& state, const char* extension) {
  LoadPlugins();
  const std::vector<std::uint8_t> file = ReadFileBytes(Source(extension));
  if (file.empty()) {
    state.SkipWithError("no source file");
    return;
  }
  // A read may write one decoded frame (4,608 bytes) past what it was asked for.
  constexpr std::uint32_t kAsk = 16384;
  std::vector<std::uint8_t> pcm(kAsk + 4608);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    // A fresh stream on each iteration, so every iteration decodes the whole file from the start.
    Stream stream;
    stream.OpenMemory(file.data(), static_cast<std::uint32_t>(file.size()));
    // Zero channels is treated as a failed open.
    if (stream.GetFormat().nChannels == 0) {
      state.SkipWithError("cannot open");
      return;
    }
    bytes = 0;
    // Stops at the end flag or at a read that yields nothing.
    while (!stream.IsEnded()) {
      const std::uint32_t got = stream.ReadPcm(pcm.data(), kAsk, 0);
      if (got == 0) break;
      bytes += got;
    }
  }
  // Divides by 4 bytes per stereo 16-bit sample frame: 180 s gives 31,752,000 bytes, which reads
  // back as 180.
  state.counters["pcm_seconds"] = static_cast<double>(bytes) / (44100.0 * 4);
}

// Wall time around each whole process, start-up included, reported as manual time.
void WholeProcess(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the decoder failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_Mp3Ours(benchmark::State& state) { DecodeOurs<CMp3Stream>(state, "mp3"); }
// -s writes raw samples to stdout, which is discarded.
void BM_Mp3Mpg123(benchmark::State& state) { WholeProcess(state, "mpg123 -q -s '" + Source("mp3") + "' > /dev/null"); }
void BM_OggOurs(benchmark::State& state) { DecodeOurs<COggStream>(state, "ogg"); }
void BM_OggOggdec(benchmark::State& state) { WholeProcess(state, "oggdec -Q -o /dev/null '" + Source("ogg") + "'"); }

// Our decoders use real time to match the wall-clock manual times of the external tools.
BENCHMARK(BM_Mp3Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mp3Mpg123)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_OggOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OggOggdec)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
