// Encoding one 640 x 480 BGR picture to baseline 4:2:0 JPEG at quality 75,
// the converter's frame: our library (as selected for this processor, forced
// to the plain class and to each SIMD class) against libjpeg-turbo with the
// same settings (accurate integer DCT, default tables, no optimisation), on
// the smooth synthetic picture and on the photo-like one. x_peer is our time
// over the peer's, measured in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "jpeglib/base/jpeg_api.h"
#include "jpeglib/base/jpeg_working_state.h"

#include "jpeg_bench_picture.h"
#include "libjpeg_encode.h"
#include "peer_ratio.h"

namespace {

using Picture = const std::vector<std::uint8_t>& (*)();

std::size_t EncodeOurs(int forcedClass, const std::vector<std::uint8_t>& picture, std::vector<std::uint8_t>& output) {
  JPEG_PROPERTIES props{};
  jpegInit(&props);
  if (forcedClass >= 0) jpegFillProcessorTable(props.work->table, forcedClass);
  const std::size_t bytes = WriteBenchPicture(props, output, picture);
  jpegFree(&props);
  return bytes;
}

std::size_t EncodeReference(const std::vector<std::uint8_t>& picture) {
  return EncodeWithLibjpeg(picture.data(), kBenchWidth, kBenchHeight, JCS_EXT_BGR,
                           [](jpeg_compress_struct& cinfo) {
                             jpeg_set_quality(&cinfo, 75, TRUE);
                             cinfo.dct_method = JDCT_ISLOW;
                             cinfo.optimize_coding = FALSE;
                           })
      .size();
}

void Encode(benchmark::State& state, int forcedClass, Picture picture) {
  std::vector<std::uint8_t> output(static_cast<std::size_t>(kBenchStride) * kBenchHeight);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = EncodeOurs(forcedClass, picture(), output);
    if (bytes == 0) state.SkipWithError("encode failed");
  }
  if (forcedClass < 0) {
    ReportPeerRatio(
        state, [&] { EncodeOurs(forcedClass, picture(), output); }, [&] { EncodeReference(picture()); }, 10);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void Reference(benchmark::State& state, Picture picture) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = EncodeReference(picture());
  state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK_CAPTURE(Encode, this_processor, -1, BenchPicture)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, plain_class, 0, BenchPicture)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, mmx_class, 3, BenchPicture)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, sse_class, 5, BenchPicture)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, sse2_class, 6, BenchPicture)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reference, libjpeg_turbo, BenchPicture)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, photo_this_processor, -1, BenchPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, photo_sse2_class, 6, BenchPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reference, photo_libjpeg_turbo, BenchPhoto)->Unit(benchmark::kMillisecond);
