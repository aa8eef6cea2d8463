/*
 * Supplies the images and the independent JPEG path that the frame tests compare against. Test
 * frames from ffmpeg's lavfi sources are made once into the build folder under a file lock, and a
 * process-wide map behind SourceFrame serves them. Synthetic noise comes from a linear
 * congruential generator through MakeImage. libjpeg-turbo is called directly to encode, read
 * coefficients and decode. Each call installs an error manager whose error_exit longjmps back to a
 * setjmp point, so a library error becomes an empty or false result instead of ending the process.
 * The remaining helpers flatten BMP rows, mimic an RGB565 round trip and score the difference as
 * PSNR.
 */
#include "tests/converter/jbp1/frame_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "converter/jbp1/frame_coder.h"
#include "converter/jbp1/frame_scaler.h"
#include "converter/jbp1/frame_turn.h"
#include "tests/support/file_bytes.h"

// After our headers: it defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace {

// The same name is used when ffmpeg writes a frame and when it is read back, so both sides agree;
// for example "noise", 100, 100 gives "noise_100x100.bmp".
std::string FrameName(const std::string& source, int width, int height) {
  return source + "_" + std::to_string(width) + "x" + std::to_string(height) + ".bmp";
}

// Noise has no sized source of its own, so it is a grey colour source passed through the noise
// filter. Every other source takes a size and one frame per second; for example testsrc2 at
// 352x288 gives "testsrc2=size=352x288:rate=1".
std::string LavfiInput(const std::string& source, int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (source == "noise") return "color=c=gray:s=" + size + ",noise=alls=100:allf=t+u";
  return source + "=size=" + size + ":rate=1";
}

// The frames are made once per build folder and kept there: every test runs
// in a process of its own, and ffmpeg takes seconds to start. A lock keeps
// parallel tests from making them twice.
std::map<std::string, BmpImage> LoadAllFrames() {
  const std::filesystem::path folder = std::filesystem::path(NOVEL_BINARY_DIR) / "test_frames";
  std::filesystem::create_directories(folder);
  // The lock is held from here until every frame has been read, so a process never reads a frame
  // that another process is still writing. flock with LOCK_EX blocks until the holder releases it.
  const int lock = open((folder / "lock").c_str(), O_CREAT | O_RDWR, 0644);
  EXPECT_GE(lock, 0);
  flock(lock, LOCK_EX);
  // The "complete" file is written only after ffmpeg exits with status 0, so a failed or
  // interrupted run is made again by the next test process.
  if (!std::filesystem::exists(folder / "complete")) {
    std::string inputs;
    std::string outputs;
    int index = 0;
    for (const char* source : kFrameSources) {
      for (const FrameSize& size : kFrameSizes) {
        // Inputs are numbered in the order they are added. index follows that order, so "-map N"
        // sends input N to its own output file. With 4 sources and 5 sizes this gives maps 0 to
        // 19.
        inputs += " -f lavfi -i '" + LavfiInput(source, size.width, size.height) + "'";
        // "-frames:v 1" keeps a single frame, and bgr24 makes the .bmp file a 24-bit image.
        outputs += " -map " + std::to_string(index++) + " -frames:v 1 -pix_fmt bgr24 '" +
                   (folder / FrameName(source, size.width, size.height)).string() + "'";
      }
    }
    const std::string command = "ffmpeg -nostdin -v error -y" + inputs + outputs;
    if (std::system(command.c_str()) == 0) {
      std::ofstream(folder / "complete") << "made by: " << command << "\n";
    } else {
      // A failed run records the command as a test failure. The files are still read below.
      ADD_FAILURE() << command;
    }
  }
  // Reading happens while the lock is still held, right after any generation.
  std::map<std::string, BmpImage> frames;
  for (const char* source : kFrameSources) {
    for (const FrameSize& size : kFrameSizes) {
      const std::string name = FrameName(source, size.width, size.height);
      frames[name] = ReadFileBytes((folder / name).string());
    }
  }
  flock(lock, LOCK_UN);
  close(lock);
  return frames;
}

// base must stay the first member. libjpeg hands back only &base through cinfo->err, and ErrorExit
// casts that pointer to ErrorManager to reach jump.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit never returns, so this jumps straight back to the setjmp of the
// call that is running.
void ErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
// Drops warning and trace messages so the library prints nothing.
void Silence(j_common_ptr, int) {}

// jpeg_std_error fills in the default handlers first, and then two of them are replaced. This has
// to run before jpeg_create_*, because creation already reports errors through cinfo->err.
void InstallErrors(j_common_ptr cinfo, ErrorManager& errors) {
  cinfo->err = jpeg_std_error(&errors.base);
  errors.base.error_exit = ErrorExit;
  errors.base.emit_message = Silence;
}

// Runs body on a decompressor over the stream with its header read, then
// finishes; false when libjpeg-turbo reports an error.
template <typename Body>
bool WithDecompressor(const std::vector<std::uint8_t>& jpeg, Body body) {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors;
  InstallErrors(reinterpret_cast<j_common_ptr>(&cinfo), errors);
  // setjmp returns 0 on the first pass. It returns nonzero only when ErrorExit jumps back from
  // anywhere inside the library calls below.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  // TRUE makes a stream that holds only tables an error, which then arrives here as a false
  // result.
  jpeg_read_header(&cinfo, TRUE);
  // body must leave the decompressor in a state where jpeg_finish_decompress is allowed. Both
  // callers do this, one by reading every scanline and one by reading all coefficients.
  body(cinfo);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

// The first call loads every frame. Later calls only look up the name. An unknown source or size
// returns a reference to the empty image none rather than throwing.
const BmpImage& SourceFrame(const std::string& source, int width, int height) {
  static const std::map<std::string, BmpImage> frames = LoadAllFrames();
  static const BmpImage none;
  const auto found = frames.find(FrameName(source, width, height));
  return found == frames.end() ? none : found->second;
}

// The results of both the scale and the turn are dereferenced, so the source must be an image that
// both steps accept.
BmpImage StoredFrame(const BmpImage& source, int outWidth, int outHeight) {
  auto scaled = reelpack::ScaleFrame(source, outWidth, outHeight);
  return *reelpack::RotateBmpImage(std::move(*scaled));
}

// Rows are addressed as stored and pixels are 3 bytes each, so c must be 0 to 2 and x must be
// below the width.
int PixelAt(const BmpImage& image, int x, int y, int c) {
  const auto info = reelpack::ReadBmpInfo(image);
  return reelpack::BmpRow(std::span<const std::uint8_t>(image), y, info->rowBytes)[3 * x + c];
}

// seed is captured by reference and advanced three times per pixel, so the picture depends on the
// order in which MakeImage visits pixels. Starting from seed 0, the first step gives 1013904223.
// Its top byte is 60 in normal mode, and its top bit is 0, giving 0, with extremes.
BmpImage MakeNoiseImage(int width, int height, std::uint32_t seed, bool extremes) {
  return MakeImage(width, height, [&](int, int) {
    const auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return extremes ? static_cast<int>(seed >> 31) * 255 : static_cast<int>(seed >> 24);
    };
    return std::tuple{next(), next(), next()};
  });
}

std::vector<std::uint8_t> LibraryJpeg(const BmpImage& image, int quality) {
  std::vector<std::uint8_t> jpeg;
  // jpeg starts empty and is passed to the frame coder to fill.
  reelpack::EncodeDibToJpeg(image, quality, jpeg);
  return jpeg;
}

std::vector<std::uint8_t> LibjpegEncode(const BmpImage& image, const LibjpegOptions& options) {
  const auto info = reelpack::ReadBmpInfo(image);
  jpeg_compress_struct cinfo{};
  ErrorManager errors;
  InstallErrors(reinterpret_cast<j_common_ptr>(&cinfo), errors);
  // jpeg_mem_dest allocates the buffer when output is null, and the code releases it with
  // std::free on both the error path and the success path.
  unsigned char* output = nullptr;
  unsigned long size = 0;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(output);
    return {};
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &output, &size);
  cinfo.image_width = static_cast<JDIMENSION>(info->width);
  cinfo.image_height = static_cast<JDIMENSION>(info->height);
  cinfo.input_components = 3;
  // This colour space lets libjpeg-turbo take the BMP row bytes as they are, blue first.
  cinfo.in_color_space = JCS_EXT_BGR;
  // Defaults depend on in_color_space, so they must follow it. The quality setting then replaces
  // the tables, and TRUE keeps every table entry within 1 to 255.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  if (options.grey) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  // The defaults sample luma 2x2 against chroma 1x1, which is 4:2:0. Setting luma to 1x1 gives
  // 4:4:4. A grey stream has no chroma, so it is left alone.
  if (!options.grey && !options.chroma420) cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
  if (options.progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_interval = static_cast<unsigned>(options.restartInterval);
  jpeg_start_compress(&cinfo, TRUE);
  // Extra markers can only be written between jpeg_start_compress, which emits SOI and the
  // standard headers, and the first scanline.
  for (const auto& [marker, body] : options.markers) {
    jpeg_write_marker(&cinfo, marker, reinterpret_cast<const JOCTET*>(body.data()), static_cast<unsigned>(body.size()));
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    // Stored row next_scanline becomes JPEG row next_scanline. The const_cast is needed only
    // because JSAMPROW is non-const; the compressor reads input rows.
    JSAMPROW row = const_cast<std::uint8_t*>(
        reelpack::BmpRow(std::span<const std::uint8_t>(image), static_cast<int>(cinfo.next_scanline), info->rowBytes));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> jpeg(output, output + size);
  std::free(output);
  return jpeg;
}

ReferenceBlocks LibjpegCoefficients(const std::vector<std::uint8_t>& jpeg) {
  ReferenceBlocks reference;
  reference.ok = WithDecompressor(jpeg, [&](jpeg_decompress_struct& cinfo) {
    // All scans are decoded into one virtual block array per component, and the header's sizes and
    // tables stay readable on cinfo.
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
    reference.width = static_cast<int>(cinfo.image_width);
    reference.height = static_cast<int>(cinfo.image_height);
    for (int c = 0; c < cinfo.num_components; ++c) {
      const JQUANT_TBL* table = cinfo.comp_info[c].quant_table;
      // libjpeg keeps quantval in natural order, so the entries line up with the natural-order
      // coefficients pushed below.
      reference.quantTables.emplace_back(table->quantval, table->quantval + 64);
    }
    // MCU columns are the width divided by 8 times the largest horizontal factor, rounded up. For
    // width 100 in 4:2:0 that is (100 + 15) / 16 = 7.
    const int columns =
        static_cast<int>((cinfo.image_width + 8 * cinfo.max_h_samp_factor - 1) / (8 * cinfo.max_h_samp_factor));
    for (JDIMENSION mcuRow = 0; mcuRow < cinfo.total_iMCU_rows; ++mcuRow) {
      for (int mcu = 0; mcu < columns; ++mcu) {
        for (int c = 0; c < cinfo.num_components; ++c) {
          const jpeg_component_info& component = cinfo.comp_info[c];
          // Fetches this component's block rows for the MCU row, v_samp_factor rows at a time.
          // FALSE asks for read-only access.
          JBLOCKARRAY rows = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c],
                                                              mcuRow * component.v_samp_factor,
                                                              static_cast<JDIMENSION>(component.v_samp_factor), FALSE);
          for (int v = 0; v < component.v_samp_factor; ++v) {
            for (int h = 0; h < component.h_samp_factor; ++h) {
              // Within an MCU, blocks go component by component and then row by row, which is the
              // interleaved order. 4:2:0 gives four luma blocks followed by Cb and Cr.
              const JCOEF* block = rows[v][mcu * component.h_samp_factor + h];
              for (int i = 0; i < 64; ++i) {
                // libjpeg stores quantised values, so multiplying by the table entry dequantises
                // them.
                reference.coefficients.push_back(block[i] * reference.quantTables[static_cast<std::size_t>(c)][i]);
              }
            }
          }
        }
      }
    }
  });
  return reference;
}

std::vector<std::uint8_t> LibjpegDecodeBgr(const std::vector<std::uint8_t>& jpeg, bool fancyUpsampling) {
  std::vector<std::uint8_t> pixels;
  const bool ok = WithDecompressor(jpeg, [&](jpeg_decompress_struct& cinfo) {
    cinfo.out_color_space = JCS_EXT_BGR;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = fancyUpsampling ? TRUE : FALSE;
    jpeg_start_decompress(&cinfo);
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(cinfo.output_width);
    pixels.resize(rowBytes * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
      // Each scanline is written at its own offset in the packed buffer, one row per call.
      JSAMPROW row = pixels.data() + cinfo.output_scanline * rowBytes;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
  });
  // A stream that fails partway gives an empty result, not partial pixels.
  return ok ? pixels : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> PackedBgr(const BmpImage& image) {
  const auto info = reelpack::ReadBmpInfo(image);
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < info->height; ++y) {
    const std::uint8_t* row = reelpack::BmpRow(std::span<const std::uint8_t>(image), y, info->rowBytes);
    // Only 3 * width bytes of each stored row are copied, which drops the row padding.
    pixels.insert(pixels.end(), row, row + 3 * info->width);
  }
  return pixels;
}

std::vector<std::uint8_t> ThroughRgb565(const std::vector<std::uint8_t>& bgr) {
  std::vector<std::uint8_t> out(bgr.size());
  for (std::size_t i = 0; i < bgr.size(); i += 3) {
    // Taking the top bits and repeating them maps 0 to 0 and 255 to 255. Blue 200 becomes 25 and
    // then 200 | 6 = 206. Green 200 becomes 50 and then 200 | 3 = 203.
    const int blue = bgr[i] >> 3, green = bgr[i + 1] >> 2, red = bgr[i + 2] >> 3;
    out[i] = static_cast<std::uint8_t>(blue << 3 | blue >> 2);
    out[i + 1] = static_cast<std::uint8_t>(green << 2 | green >> 4);
    out[i + 2] = static_cast<std::uint8_t>(red << 3 | red >> 2);
  }
  return out;
}

double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double total = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double difference = static_cast<double>(a[i]) - b[i];
    total += difference * difference;
  }
  // The mean runs over a's length, so b must hold at least as many bytes.
  const double mse = total / static_cast<double>(a.size());
  // Identical inputs have an infinite PSNR, so 99 is returned instead. An MSE of 1 gives 10 *
  // log10(65025), about 48.1 dB.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// <jpeglib.h> defines TRUE and FALSE as macros: they end with this file, so
// that the platform's constants of those names still compile in the test files
// built in one unit with it.
#undef TRUE
#undef FALSE
