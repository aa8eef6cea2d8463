/*
 * Test helpers that make pictures, encode them through the library's property record, and take the
 * resulting streams apart. Seeded synthetic gradients or ffmpeg frames go into Encode or
 * EncodeSynthetic. The resulting streams are either walked marker by marker to pull out
 * quantisation tables and selectors, or handed to djpeg in a scratch directory and read back as
 * PNM samples. EncodeWithReference runs cjpeg on raw samples with caller-given tables so tests can
 * compare streams. ReferenceDct and Psnr give double-precision yardsticks for transform and
 * round-trip accuracy. Each external-tool helper works only inside its own temporary directory.
 */
#include "tests/jpeglib/jpeg_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "jpeglib/base/jpeg_tables.h"
#include "jpeglib/base/jpeg_working_state.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

// Parses a binary PGM/PPM.
bool ParsePnm(const std::vector<std::uint8_t>& file, Decoded& out) {
  std::size_t pos = 0;
  // pos is shared with this lambda, which skips whitespace and then collects one run of
  // non-whitespace bytes; at the end of the file it returns an empty string.
  auto token = [&]() {
    while (pos < file.size() && std::isspace(file[pos])) ++pos;
    std::string text;
    while (pos < file.size() && !std::isspace(file[pos])) text += static_cast<char>(file[pos++]);
    return text;
  };
  // Only binary grey (P5) and binary colour (P6) pass; an empty file gives an empty first token
  // and returns false before any size is read.
  const std::string magic = token();
  if (magic != "P5" && magic != "P6") return false;
  out.components = magic == "P5" ? 1 : 3;
  // std::stoi throws on a non-numeric token rather than making this return false.
  out.width = std::stoi(token());
  out.height = std::stoi(token());
  token();  // maximum value
  // Steps over the single whitespace byte that ends the header, so the sample bytes start right
  // after it.
  ++pos;
  out.samples.assign(file.begin() + static_cast<std::ptrdiff_t>(pos), file.end());
  // Succeeds only when the rest is exactly width*height*components bytes, e.g. a 17x9 P6 needs
  // 17*9*3 = 459 bytes.
  return out.samples.size() == static_cast<std::size_t>(out.width) * out.height * out.components;
}

}  // namespace

// Found by gtest through argument lookup when it prints a PictureSize test parameter.
void PrintTo(const PictureSize& size, std::ostream* out) { *out << size.width << "x" << size.height; }

TestPicture MakePicture(int width, int height, int channels, unsigned seed, int padding) {
  TestPicture picture;
  picture.width = width;
  picture.height = height;
  picture.channels = channels;
  picture.padding = padding;
  // Every byte, padding included, starts as 0xA5; the loops write only the width*channels sample
  // bytes of each row, so padding keeps the fill.
  picture.pixels.assign(static_cast<std::size_t>(picture.stride()) * height, 0xA5);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-6, 6);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // Two waves whose phases depend on the channel make channels differ; at x=y=c=0 the wave
        // is 60*sin 0 + 40*cos 0 = 40, so the sample is 168 plus noise. The same seed always gives
        // the same picture.
        const double wave =
            60.0 * std::sin((x + 7 * c) * 0.11 + y * 0.05 * (c + 1)) + 40.0 * std::cos(y * 0.09 - x * 0.03 * c);
        const int value = 128 + static_cast<int>(wave) + noise(random);
        // With |wave| at most 100 and noise within ±6, values stay in 22..234, so the clamp only
        // guards the narrowing to a byte.
        picture.at(x, y)[c] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
      }
    }
  }
  return picture;
}

TestPicture FlipRows(const TestPicture& picture) {
  TestPicture flipped = picture;
  const auto stride = static_cast<std::size_t>(picture.stride());
  // Whole strides are copied, padding included, so row y lands at height-1-y with its padding;
  // with height 17, row 0 goes to row 16.
  for (int y = 0; y < picture.height; ++y) {
    std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y * stride), stride,
                flipped.pixels.begin() + static_cast<std::ptrdiff_t>((picture.height - 1 - y) * stride));
  }
  return flipped;
}

EncodeResult Encode(const EncodeRequest& request) {
  const TestPicture& picture = *request.picture;
  JPEG_PROPERTIES props{};
  EncodeResult result;
  result.status = jpegInit(&props);
  if (result.status != JPEG_SUCCESS) return result;
  // A zero bufferSize picks three times the pixel bytes plus 4096; e.g. 131x77x3 with padding 3
  // holds 396*77 = 30492 bytes, giving 95572.
  std::vector<std::uint8_t> buffer(request.bufferSize != 0 ? request.bufferSize : picture.pixels.size() * 3 + 4096);
  props.imagePixels = const_cast<std::uint8_t*>(picture.pixels.data());
  props.imageWidth = picture.width;
  // A negative image height tells the library the rows are stored bottom-up; the JPEG height below
  // stays positive.
  props.imageHeight = request.bottomUp ? -picture.height : picture.height;
  props.imageRowPadding = picture.padding;
  // Packed 4:2:2 input is declared as three channels whatever the picture's own channel count is.
  props.imageChannels = request.imageSampling == JPEG_IMAGE_PACKED_422 ? 3 : picture.channels;
  props.imageSampling = request.imageSampling;
  props.imageColor = request.imageColor;
  props.jpegBuffer = buffer.data();
  props.jpegBufferSize = static_cast<std::uint32_t>(buffer.size());
  props.jpegWidth = picture.width;
  props.jpegHeight = picture.height;
  props.jpegChannels = request.jpegChannels;
  props.jpegColor = request.jpegColor;
  props.jpegSampling = request.jpegSampling;
  props.quality = request.quality;
  props.work->restartInterval = request.restartInterval;
  props.work->progressive = request.progressive;
  // A negative class leaves the table jpegInit filled; otherwise the table is refilled for the
  // requested class before the write.
  if (request.processorClass >= 0) jpegFillProcessorTable(props.work->table, request.processorClass);
  result.status = jpegWrite(&props, JPEG_WRITE_IMAGE_BUFFER);
  if (result.status == JPEG_SUCCESS) {
    // A successful write leaves jpegBufferSize at the stream length, so the buffer is trimmed to
    // exactly the stream; on failure bytes stays empty.
    buffer.resize(props.jpegBufferSize);
    result.bytes = std::move(buffer);
  }
  // Reached after success or failure of jpegWrite, but not when jpegInit itself failed.
  jpegFree(&props);
  return result;
}

std::vector<std::uint8_t> EncodeSynthetic(int width, int height, int sampling, bool progressive, int restart,
                                          int channels) {
  // Always a three-channel picture with seed 11 and no padding, even for one channel: the JPEG
  // channel count and colour decide grey output.
  const TestPicture picture = MakePicture(width, height, 3, 11);
  EncodeRequest request;
  request.picture = &picture;
  request.jpegSampling = sampling;
  request.jpegChannels = channels;
  request.jpegColor = channels == 1 ? JPEG_COLOR_GRAY : JPEG_COLOR_YCBCR;
  request.progressive = progressive;
  request.restartInterval = restart;
  const EncodeResult result = Encode(request);
  // A failure is recorded without stopping the test, and the empty bytes are still returned to the
  // caller.
  EXPECT_EQ(result.status, JPEG_SUCCESS);
  return result.bytes;
}

namespace {

std::vector<Segment> WalkSegments(const std::vector<std::uint8_t>& stream, bool throughScans) {
  std::vector<Segment> segments;
  std::size_t pos = 0;
  // The walk stops at the first position that does not hold 0xFF, so a stream not starting with a
  // marker yields no segments.
  while (pos + 1 < stream.size() && stream[pos] == 0xFF) {
    const int marker = stream[pos + 1];
    // SOI, EOI and RST0-7 have no length field, so each is a two-byte segment.
    if (marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7)) {
      segments.push_back({marker, pos, 2});
      pos += 2;
    } else {
      // A marker with a length needs both length bytes; when they lie past the end, the walk
      // stops.
      if (pos + 3 >= stream.size()) break;
      // The big-endian length counts itself but not FF and the marker, hence the added 2; length
      // bytes 00 43 give a 69-byte segment.
      const std::size_t length = 2 + (stream[pos + 2] << 8 | stream[pos + 3]);
      segments.push_back({marker, pos, length});
      pos += length;
    }
    // Only SOS and RST are followed by entropy-coded data; any other segment leads straight to the
    // next marker.
    if (marker != 0xDA && (marker < 0xD0 || marker > 0xD7)) continue;
    // HeaderSegments stops here, so its list ends at the first SOS or RST; a stream with no SOS,
    // such as a tables-only one, is walked on to EOI.
    if (!throughScans) break;
    // Entropy-coded data ends at the first 0xFF not followed by 0x00.
    while (pos + 1 < stream.size() && !(stream[pos] == 0xFF && stream[pos + 1] != 0x00)) ++pos;
  }
  return segments;
}

}  // namespace

std::vector<Segment> HeaderSegments(const std::vector<std::uint8_t>& stream) { return WalkSegments(stream, false); }

std::vector<Segment> StreamSegments(const std::vector<std::uint8_t>& stream) { return WalkSegments(stream, true); }

std::vector<std::vector<int>> QuantTablesOf(const std::vector<std::uint8_t>& stream) {
  std::vector<std::vector<int>> tables;
  for (const Segment& segment : HeaderSegments(stream)) {
    if (segment.marker != 0xDB) continue;
    // The low nibble of the byte after the length is the table id; the list grows so that id
    // indexes it, leaving unseen ids empty. The 64 table bytes follow at offset+5.
    const int id = stream[segment.offset + 4] & 15;
    if (static_cast<int>(tables.size()) <= id) tables.resize(id + 1);
    tables[id].assign(64, 0);
    // Bytes arrive in zigzag order; kZigzagToNatural gives each one's row-major position.
    for (int i = 0; i < 64; ++i) tables[id][kZigzagToNatural[i]] = stream[segment.offset + 5 + i];
  }
  return tables;
}

std::string QuantSelectorsOf(const std::vector<std::uint8_t>& stream) {
  std::string selectors;
  for (const Segment& segment : HeaderSegments(stream)) {
    if (segment.marker != 0xC0) continue;
    // In SOF0, FF C0, two length bytes, precision, height and width put the component count at
    // offset 9; each component has id, sampling and selector, so three components have selectors
    // at offsets 12, 15 and 18. Only SOF0 is read, so a progressive stream gives an empty string.
    const int count = stream[segment.offset + 9];
    for (int c = 0; c < count; ++c) {
      if (c > 0) selectors += ",";
      selectors += std::to_string(stream[segment.offset + 10 + 3 * c + 2]);
    }
  }
  return selectors;
}

Decoded DecodeWithReference(const std::vector<std::uint8_t>& stream) {
  const ScopedTempDir scratch("jpeglib_djpeg_");
  // Gives the path stem in the scratch directory; djpeg reads the .jpg and writes the image to
  // .pnm and its stderr to .txt beside it.
  const std::string base = scratch.HostPath("decode");
  scratch.WriteFile("decode.jpg", stream);
  const std::string command = "djpeg -pnm -outfile '" + base + ".pnm' '" + base + ".jpg' 2> '" + base + ".txt'";
  Decoded decoded;
  const int exitCode = std::system(command.c_str());
  // Messages are kept even when decoding fails, so a failing assertion can print them; ok needs
  // both a zero exit code and a PNM of the declared size.
  decoded.messages = scratch.ReadFile("decode.txt").value_or("");
  decoded.ok = exitCode == 0 && ParsePnm(ReadFileBytes(base + ".pnm"), decoded);
  return decoded;
}

std::vector<std::uint8_t> EncodeWithReference(const std::vector<std::uint8_t>& samples, int width, int height,
                                              int components, const std::vector<std::vector<int>>& tables,
                                              const std::string& sampling, const std::string& extra) {
  const ScopedTempDir scratch("jpeglib_cjpeg_");
  const std::string base = scratch.HostPath("encode");
  std::ostringstream header;
  // A binary PNM header with maxval 255 is built by hand; samples must already be
  // width*height*components bytes, RGB-ordered for colour.
  header << (components == 1 ? "P5" : "P6") << "\n" << width << " " << height << "\n255\n";
  const std::string head = header.str();
  std::vector<std::uint8_t> pnm(head.begin(), head.end());
  pnm.insert(pnm.end(), samples.begin(), samples.end());
  scratch.WriteFile("encode.pnm", pnm);
  std::ostringstream tableText;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    // Each table is written as eight lines of eight values in the order held, then a blank line
    // separating it from the next table.
    for (int i = 0; i < 64; ++i) tableText << tables[t][i] << (i % 8 == 7 ? "\n" : " ");
    tableText << "\n";
  }
  scratch.WriteFile("encode.qt", tableText.str());
  // Integer DCT and baseline output; extra is spliced in unquoted, so it can carry further cjpeg
  // switches.
  const std::string command = "cjpeg -dct int -baseline -qtables '" + base + ".qt' -sample " + sampling + " " + extra +
                              " -outfile '" + base + ".jpg' '" + base + ".pnm'";
  // A nonzero exit code gives an empty vector rather than whatever file was left.
  if (std::system(command.c_str()) != 0) return {};
  return ReadFileBytes(base + ".jpg");
}

std::vector<TestPicture> NaturalFrames(int width, int height) {
  // Some sources only make even sizes: make the next even size and crop.
  const int madeWidth = (width + 1) & ~1, madeHeight = (height + 1) & ~1;
  const std::string size = std::to_string(madeWidth) + "x" + std::to_string(madeHeight);
  const char* const sources[] = {"testsrc2=size=", "mandelbrot=maxiter=256:size=", "smptebars=size="};
  const ScopedTempDir scratch("jpeglib_ffmpeg_");
  std::string command = "ffmpeg -nostdin -loglevel error";
  // One ffmpeg run opens the three lavfi sources as inputs 0-2; the next loop maps each to its own
  // raw BGR file, one frame each.
  for (const char* source : sources) command += " -f lavfi -i " + std::string(source) + size;
  for (int i = 0; i < 3; ++i) {
    command += " -map " + std::to_string(i) + " -frames:v 1 -pix_fmt bgr24 -f rawvideo -y '" +
               scratch.HostPath("frame" + std::to_string(i)) + "'";
  }
  if (std::system(command.c_str()) != 0) return {};
  std::vector<TestPicture> frames;
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::uint8_t> made = ReadFileBytes(scratch.HostPath("frame" + std::to_string(i)));
    // Any frame of the wrong size empties the whole result, as a failed run does.
    if (made.size() != static_cast<std::size_t>(madeWidth) * madeHeight * 3) return {};
    TestPicture picture;
    picture.width = width;
    picture.height = height;
    // Rows are read with the even-sized stride madeWidth*3 and only their first width*3 bytes
    // kept, cropping the extra column and row; channels stays 3 and padding 0 by default.
    for (int y = 0; y < height; ++y) {
      const auto row = made.begin() + static_cast<std::ptrdiff_t>(y) * madeWidth * 3;
      picture.pixels.insert(picture.pixels.end(), row, row + width * 3);
    }
    frames.push_back(std::move(picture));
  }
  return frames;
}

void ReferenceDct(const std::int16_t in[64], double out[64]) {
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      double sum = 0.0;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          // A direct sum over all 64 samples for each output, row-major in and out; out[v*8+u]
          // holds vertical frequency v and horizontal frequency u.
          sum += in[y * 8 + x] * std::cos((2 * x + 1) * u * M_PI / 16) * std::cos((2 * y + 1) * v * M_PI / 16);
        }
      }
      // The 1/4 factor and 1/√2 on zero frequencies make the transform orthonormal: a block of all
      // 8s sums to 512 at (0,0), giving out[0] = 0.25*0.5*512 = 64 and zeros elsewhere.
      out[v * 8 + u] = 0.25 * (u == 0 ? M_SQRT1_2 : 1.0) * (v == 0 ? M_SQRT1_2 : 1.0) * sum;
    }
  }
}

double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // Arrays of different sizes, or empty ones, give 0.
  if (a.size() != b.size() || a.empty()) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  // Identical arrays give 99 instead of an infinite ratio.
  if (sum == 0.0) return 99.0;
  // 10·log10(255²/MSE) with the mean folded in; 100 samples with a squared-error sum of 650 (MSE
  // 6.5) give about 40.0 dB.
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

std::vector<std::uint8_t> RgbSamples(const TestPicture& picture, int imageColor) {
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* pixel = picture.at(x, y);
      // Grey copies one byte; BGR swaps the first and third bytes; any other colour copies the
      // first three bytes as stored. Padding and any fourth byte are never copied.
      if (picture.channels == 1) {
        samples.push_back(pixel[0]);
      } else if (imageColor == JPEG_COLOR_BGR) {
        samples.insert(samples.end(), {pixel[2], pixel[1], pixel[0]});
      } else {
        samples.insert(samples.end(), {pixel[0], pixel[1], pixel[2]});
      }
    }
  }
  return samples;
}
