// Decoding 640 x 480 JPEGs against libjpeg-turbo decoding the same bytes with
// its integer transform and chroma repeated, both in the same run. x_peer is
// our time over the peer's.
//  - best case: the converter's frame (our writer's 4:2:0 quality 75) to BGR,
//    in the plain class and in this processor's class, also against the
//    peer's smoothed chroma;
//  - layouts: a photograph-like picture made by libjpeg-turbo's compressor
//    as cjpeg makes it by default (quality 75, Huffman tables of the
//    standard; progressive with the standard script and fitted tables) as
//    baseline 4:2:0, 4:2:2 and 4:4:4, grey and progressive 4:2:0, into RGB
//    (grey into grey) in this processor's class.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "jpeglib/base/jpeg_api.h"
#include "jpeglib/base/jpeg_working_state.h"

#include "jpeg_bench_picture.h"
#include "libjpeg_encode.h"
#include "peer_ratio.h"

// Defines TRUE and FALSE as macros: after the project's headers.
#include <jpeglib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes& OwnStream() {
  static const Bytes stream = [] {
    Bytes output(static_cast<std::size_t>(kBenchStride) * kBenchHeight);
    JPEG_PROPERTIES props{};
    jpegInit(&props);
    output.resize(WriteBenchPicture(props, output));
    jpegFree(&props);
    return output;
  }();
  return stream;
}

enum class Layout { Baseline420, Baseline422, Baseline444, Grey, Progressive420 };

Bytes CjpegStream(Layout layout) {
  return EncodeWithLibjpeg(BenchPhoto().data(), kBenchWidth, kBenchHeight, JCS_EXT_BGR, [&](jpeg_compress_struct& c) {
    jpeg_set_quality(&c, 75, TRUE);
    if (layout == Layout::Grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
    if (layout == Layout::Baseline422) c.comp_info[0].v_samp_factor = 1;
    if (layout == Layout::Baseline444) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    if (layout == Layout::Progressive420) jpeg_simple_progression(&c);
  });
}

const Bytes& LayoutStream(Layout layout) {
  static const Bytes streams[] = {CjpegStream(Layout::Baseline420), CjpegStream(Layout::Baseline422),
                                  CjpegStream(Layout::Baseline444), CjpegStream(Layout::Grey),
                                  CjpegStream(Layout::Progressive420)};
  return streams[static_cast<int>(layout)];
}

struct Target {
  bool grey = false;
  bool bgr = false;

  int channels() const { return grey ? 1 : 3; }
  std::size_t bytes() const { return static_cast<std::size_t>(kBenchWidth) * kBenchHeight * channels(); }
};

// The stream as it stands: a read leaves its input untouched, as the peer's
// does, so neither pays for a copy.
void DecodeOurs(const Bytes& stream, Target target, int forcedClass, Bytes& pixels) {
  JPEG_PROPERTIES props{};
  jpegInit(&props);
  if (forcedClass >= 0) jpegFillProcessorTable(props.work->table, forcedClass);
  props.imagePixels = pixels.data();
  props.imageWidth = kBenchWidth;
  props.imageHeight = kBenchHeight;
  props.imageChannels = target.channels();
  props.imageColor = target.grey ? JPEG_COLOR_GRAY : target.bgr ? JPEG_COLOR_BGR : JPEG_COLOR_RGB;
  props.jpegChannels = target.channels();
  props.jpegColor = target.grey ? JPEG_COLOR_GRAY : JPEG_COLOR_YCBCR;
  props.jpegBuffer = const_cast<std::uint8_t*>(stream.data());
  props.jpegBufferSize = static_cast<std::uint32_t>(stream.size());
  if (jpegRead(&props, JPEG_READ_IMAGE_BUFFER) != JPEG_SUCCESS) std::fprintf(stderr, "decode failed\n");
  jpegFree(&props);
}

void DecodePeer(const Bytes& stream, Target target, bool smooth, Bytes& pixels) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = target.grey ? JCS_GRAYSCALE : target.bgr ? JCS_EXT_BGR : JCS_RGB;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = smooth ? TRUE : FALSE;
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = static_cast<std::size_t>(kBenchWidth) * target.channels();
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

void Measure(benchmark::State& state, const Bytes& stream, Target target, int forcedClass, bool smoothPeer) {
  Bytes ours(target.bytes()), peer(target.bytes());
  for (auto _ : state) DecodeOurs(stream, target, forcedClass, ours);
  ReportPeerRatio(
      state, [&] { DecodeOurs(stream, target, forcedClass, ours); },
      [&] { DecodePeer(stream, target, smoothPeer, peer); }, 10);
  state.counters["bytes"] = static_cast<double>(stream.size());
}

void BestCase(benchmark::State& state, int forcedClass, bool smoothPeer) {
  Measure(state, OwnStream(), Target{false, true}, forcedClass, smoothPeer);
}

void Peer(benchmark::State& state, bool smooth) {
  Bytes pixels(Target{}.bytes());
  for (auto _ : state) DecodePeer(OwnStream(), Target{false, true}, smooth, pixels);
}

void Photo(benchmark::State& state, Layout layout) {
  Measure(state, LayoutStream(layout), Target{layout == Layout::Grey, false}, -1, false);
}

void PhotoPeer(benchmark::State& state, Layout layout) {
  const Target target{layout == Layout::Grey, false};
  Bytes pixels(target.bytes());
  for (auto _ : state) DecodePeer(LayoutStream(layout), target, false, pixels);
}

}  // namespace

BENCHMARK_CAPTURE(BestCase, plain_class_vs_repeated_chroma, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BestCase, this_processor_vs_repeated_chroma, -1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BestCase, this_processor_vs_smoothed_chroma, -1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, repeated_chroma, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, smoothed_chroma, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Photo, baseline_420_rgb, Layout::Baseline420)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Photo, baseline_422_rgb, Layout::Baseline422)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Photo, baseline_444_rgb, Layout::Baseline444)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Photo, grey_grey, Layout::Grey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Photo, progressive_420_rgb, Layout::Progressive420)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PhotoPeer, baseline_420_rgb, Layout::Baseline420)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PhotoPeer, baseline_422_rgb, Layout::Baseline422)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PhotoPeer, baseline_444_rgb, Layout::Baseline444)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PhotoPeer, grey_grey, Layout::Grey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PhotoPeer, progressive_420_rgb, Layout::Progressive420)->Unit(benchmark::kMillisecond);
