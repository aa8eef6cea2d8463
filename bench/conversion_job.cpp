// The whole conversion job on 20 seconds of 640 x 480 MPEG-1 at 29.97 frames
// per second with 48 kHz Layer II sound, beside ffmpeg doing the same work
// (the same kept frames, area scaling and a quarter turn, MJPEG at -q:v 5,
// LAME at the same MP3 settings) in the same run. Both are timed in wall
// seconds on 1, 2, 4 and all of the machine's threads (ffmpeg as a child
// process told the same thread count); the counters give each wall time, the
// speed-up over one thread and the ratio to ffmpeg at each count. The input
// is made once beside the build.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/sjis_string.h"
#include "converter/job/conversion_job_record.h"
#include "host/module/module_api.h"

namespace {

const std::string kFolder = NOVEL_BINARY_DIR "/bench_conversion_job";

const std::string& Input() {
  static const std::string input = [] {
    std::filesystem::create_directories(kFolder);
    const std::string path = kFolder + "/vga_20s.mpg";
    if (!std::filesystem::exists(path)) {
      const std::string command =
          "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=30000/1001 "
          "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 20 -ac 2 -c:v mpeg1video -q:v 4 -bf 2 "
          "-c:a mp2 -b:a 192k -f mpeg " +
          path;
      if (std::system(command.c_str()) != 0) std::abort();
    }
    return path;
  }();
  return input;
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

double WallSeconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Wall seconds of the job, or a negative value when it failed.
double RunJob(int sizeIndex, int frameRateMode, int threads) {
  reelpack::CMpegFileConv job(7, 1, 1);  // MP3 128 kbit/s, 44,100 Hz stereo
  StrCopy(job.m_inputPath, sizeof(job.m_inputPath), Input().c_str());
  StrCopy(job.m_outputFolder, sizeof(job.m_outputFolder), kFolder.c_str());
  job.m_sizeIndex = sizeIndex;
  job.m_frameRateMode = frameRateMode;
  job.m_quality = 5;  // JPEG quality 75
  job.m_maxRateSetting = 45;
  job.m_threads = threads;
  const auto start = std::chrono::steady_clock::now();
  job.Run();
  const double wall = WallSeconds(start);
  const bool written = job.m_video.status == reelpack::VideoPassStatus::Written &&
                       job.m_audioExport.status == reelpack::AudioExportStatus::Written;
  return written ? wall : -1.0;
}

// ffmpeg's nearest job: decode, keep the same frames, scale by area, turn,
// MJPEG at a like quality, the sound through LAME; threads 0 is its own
// choice, all the machine's threads.
std::string PeerCommand(int sizeIndex, int frameRateMode, int threads) {
  const std::string size = sizeIndex == 1 ? "640:480" : "320:240";
  const std::string select = frameRateMode == 0 ? "select='eq(mod(n\\,2)\\,1)'," : "";
  const std::string count = std::to_string(threads);
  return "ffmpeg -nostdin -hide_banner -loglevel error -y -threads " + count + " -filter_threads " + count + " -i " +
         Input() + " -map 0:v -vf \"" + select + "scale=" + size +
         ":flags=area,transpose=2\" -fps_mode passthrough -threads " + count + " -c:v mjpeg -q:v 5 -f mjpeg " +
         kFolder + "/peer.mjpeg -map 0:a -c:a libmp3lame -b:a 128k -ar 44100 -ac 2 " + kFolder + "/peer.mp3";
}

// args: size index (1 640 x 480, 0 320 x 240), frame-rate mode (1 every frame, 0 every second one).
void BM_ConversionJobTwentySeconds(benchmark::State& state) {
  const int sizeIndex = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  HostSetModulePath(NOVEL_BINARY_DIR "/bin/reelpack");
  struct Count {
    int threads;  // 0 all
    const char* name;
    double ours = 0;
    double theirs = 0;
  } counts[] = {{1, "1"}, {2, "2"}, {4, "4"}, {0, "all"}};
  // The first run in a process pays for first use (the file cache, the
  // page memory of the sound pass); it is not counted.
  RunJob(sizeIndex, mode, 1);
  for (auto _ : state) {
    for (Count& count : counts) {
      count.ours = RunJob(sizeIndex, mode, count.threads);
      if (count.ours < 0) state.SkipWithError("the job failed");
      const auto start = std::chrono::steady_clock::now();
      if (std::system(PeerCommand(sizeIndex, mode, count.threads).c_str()) != 0) state.SkipWithError("ffmpeg failed");
      count.theirs = WallSeconds(start);
    }
  }
  for (const Count& count : counts) {
    const std::string name = count.name;
    state.counters["wall_s_" + name] = count.ours;
    state.counters["ffmpeg_wall_s_" + name] = count.theirs;
    state.counters["x_peer_" + name] = count.theirs > 0 ? count.ours / count.theirs : 0;
    state.counters["speedup_" + name] = count.ours > 0 ? counts[0].ours / count.ours : 0;
  }
  state.counters["peak_mb"] = PeakMegabytes();
  HostSetModulePath("");
}
BENCHMARK(BM_ConversionJobTwentySeconds)
    ->ArgNames({"size", "mode"})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
