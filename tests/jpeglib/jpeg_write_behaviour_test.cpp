// jpegWrite as a whole: interruption and resumption, file and memory output,
// the output-room rule, processor classes, bottom-up pictures and the
// refusal of bad calls, for sequential and progressive images.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "jpeglib/base/jpeg_working_state.h"
#include "tests/jpeglib/jpeg_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Output room is three times the pixel bytes plus 4096, as in Encode's default; the class is
// always set explicitly, and colour, sampling and quality stay as jpegInit set them.
Bytes EncodeWhole(const TestPicture& picture, int processorClass, bool progressive = false) {
  Writer writer(picture, picture.pixels.size() * 3 + 4096);
  writer.UseClass(processorClass);
  writer.props.work->progressive = progressive;
  EXPECT_EQ(jpegWrite(&writer.props, JPEG_WRITE_IMAGE_BUFFER), JPEG_SUCCESS);
  // A successful write sets jpegBufferSize to the stream length, so Output returns exactly the
  // stream.
  return writer.Output();
}

TEST(WriteBehaviour, ClassesSharingTheirArithmeticWriteTheSameBytes) {
  // The plain classes 0-2 and the SIMD classes 3-6 each share one
  // arithmetic; the two transforms may differ by one unit in a coefficient.
  const TestPicture picture = MakePicture(131, 77, 3, 11, 3);
  // Odd sizes and padding 3 leave partial MCUs at the right and bottom edges, and class 0 and
  // class 3 are the references for their groups.
  const Bytes plain = EncodeWhole(picture, 0);
  const Bytes simd = EncodeWhole(picture, 3);
  for (int processorClass = 1; processorClass <= 6; ++processorClass) {
    // Compared byte for byte: a one-unit difference in any coefficient would change the
    // Huffman-coded stream.
    EXPECT_EQ(EncodeWhole(picture, processorClass), processorClass < 3 ? plain : simd) << "class " << processorClass;
  }
}

TEST(WriteBehaviour, InterruptedAfterEveryMcuGivesTheSameBytes) {
  // 128x64 at 4:2:0 gives 16x16 MCUs, 8 across and 4 down, which is where the count of 8*4+1 calls
  // below comes from.
  const TestPicture picture = MakePicture(128, 64, 3, 5, 0);
  for (int processorClass : {0, 6}) {
    for (int restartInterval : {0, 3}) {
      // The reference write uses the same room as the interrupted one, so only the stopping
      // differs.
      Writer whole(picture, picture.pixels.size() * 3);
      whole.UseClass(processorClass);
      whole.props.work->restartInterval = restartInterval;
      ASSERT_EQ(jpegWrite(&whole.props, JPEG_WRITE_IMAGE_BUFFER), JPEG_SUCCESS);

      Writer writer(picture, picture.pixels.size() * 3);
      writer.UseClass(processorClass);
      writer.props.work->restartInterval = restartInterval;
      JPEG_STATUS status;
      int calls = 0;
      do {
        // Raised again before each call, so every call codes one MCU and returns; with restart
        // interval 3 the RST markers must also come out right across these stops.
        writer.props.work->interruptRequest = 1;
        status = jpegWrite(&writer.props, JPEG_WRITE_IMAGE_BUFFER);
        if (calls == 0) {
          // The first stop is after MCU (0, 0): its right and bottom edges in pixels.
          EXPECT_EQ(writer.props.work->regionOfInterest[2], 16);
          EXPECT_EQ(writer.props.work->regionOfInterest[3], 16);
        }
        ++calls;
      } while (status == JPEG_INTERRUPT_SUCCESS);
      EXPECT_EQ(status, JPEG_SUCCESS);
      EXPECT_EQ(calls, 8 * 4 + 1);  // one stop per MCU, then the EOI call
      // The resumed stream must equal the one-call stream byte for byte, for both classes and both
      // restart settings.
      EXPECT_EQ(writer.Output(), whole.Output()) << "class " << processorClass << " restart " << restartInterval;
    }
  }
}

TEST(WriteBehaviour, FileOutputMatchesMemoryOutputAcrossStagingBuffers) {
  // The ASSERT below requires a stream over 3*4096 bytes, so the file write crosses several
  // 4096-byte boundaries; padding 2 also exercises the stride.
  const TestPicture picture = MakePicture(400, 300, 3, 9, 2);
  const ScopedTempDir scratch("jpeglib_write_");
  const std::string name = scratch.HostPath("file_output.jpg");
  for (int processorClass : {0, 6}) {
    for (bool progressive : {false, true}) {
      const std::string label = "class " + std::to_string(processorClass) + (progressive ? " progressive" : "");
      const Bytes memory = EncodeWhole(picture, processorClass, progressive);
      ASSERT_GT(memory.size(), 3 * 4096u);
      // Zero room: in file mode the stream goes to jpegFileName, and afterwards jpegBufferSize
      // reports the bytes written.
      Writer writer(picture, 0);
      writer.UseClass(processorClass);
      writer.props.work->progressive = progressive;
      writer.props.jpegFileName = name.c_str();
      ASSERT_EQ(jpegWrite(&writer.props, JPEG_WRITE_IMAGE_FILE), JPEG_SUCCESS);
      EXPECT_EQ(writer.props.jpegBufferSize, memory.size());
      EXPECT_EQ(ReadFileBytes(name), memory) << label;
      // Only sequential writes are interrupted here; a progressive write ignores the request, as a
      // later test checks.
      if (progressive) continue;

      // Interrupted file writes resume into the same file.
      Writer resumed(picture, 0);
      resumed.UseClass(processorClass);
      resumed.props.jpegFileName = name.c_str();
      JPEG_STATUS status;
      do {
        resumed.props.work->interruptRequest = 1;
        status = jpegWrite(&resumed.props, JPEG_WRITE_IMAGE_FILE);
      } while (status == JPEG_INTERRUPT_SUCCESS);
      EXPECT_EQ(status, JPEG_SUCCESS);
      EXPECT_EQ(ReadFileBytes(name), memory);
    }
  }
}

TEST(WriteBehaviour, ProgressiveWritesIgnoreAndClearAnInterruptRequest) {
  const TestPicture picture = MakePicture(64, 48, 3, 5, 0);
  const Bytes whole = EncodeWhole(picture, 0, true);
  Writer writer(picture, 100000);
  writer.UseClass(0);
  writer.props.work->progressive = true;
  // Raised before the only call: a progressive write must still finish in that call, return plain
  // success and leave the request at 0.
  writer.props.work->interruptRequest = 1;
  EXPECT_EQ(jpegWrite(&writer.props, JPEG_WRITE_IMAGE_BUFFER), JPEG_SUCCESS);
  EXPECT_EQ(writer.props.work->interruptRequest, 0);
  // Equal to an uninterrupted progressive stream, so the ignored request changed nothing in the
  // output.
  EXPECT_EQ(writer.Output(), whole);
}

// A write the file system cuts short, here at a file-size limit (only regular
// files open, so a full device cannot stand in), is a file error.
TEST(WriteBehaviour, ShortFileWriteIsAFileError) {
  const TestPicture picture = MakePicture(200, 120, 3, 9, 0);
  const ScopedTempDir scratch("jpeglib_write_");
  const std::string name = scratch.HostPath("cut_short.jpg");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  // The limit of 1000 bytes is low enough that writing this picture's stream reaches it partway.
  limited.rlim_cur = 1000;
  // With SIGXFSZ ignored, a write past the limit fails or falls short with EFBIG instead of ending
  // the process with that signal.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // Both the sequential and progressive paths must report the short write as JPEG_FILE_ERROR.
  for (bool progressive : {false, true}) {
    Writer writer(picture, 0);
    writer.props.work->progressive = progressive;
    writer.props.jpegFileName = name.c_str();
    EXPECT_EQ(jpegWrite(&writer.props, JPEG_WRITE_IMAGE_FILE), JPEG_FILE_ERROR) << progressive;
  }
  // The limit applies to the whole test process, so it is put back, and then the previous signal
  // handler.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
}

TEST(WriteBehaviour, BufferMustExceedTheStreamByOneByteInEveryClass) {
  const TestPicture picture = MakePicture(37, 29, 3, 4, 1);
  // 32 bytes after the declared room are filled with 0xCD and must stay untouched after every
  // write, whether it succeeds or not.
  constexpr std::size_t kCanary = 32;
  for (bool progressive : {false, true}) {
    for (int processorClass = 0; processorClass <= 6; ++processorClass) {
      // Classes 3 to 6 compute their own DCT: each is held to its own stream.
      const Bytes whole = EncodeWhole(picture, processorClass, progressive);
      const std::size_t exact = whole.size();
      // Room runs from 16 under the stream length to one over, and only exact+1 succeeds: for a
      // 1000-byte stream, 984..1000 fail and 1001 succeeds.
      for (std::size_t size = exact - 16; size <= exact + 1; ++size) {
        Writer writer(picture, size, kCanary);
        writer.UseClass(processorClass);
        writer.props.work->progressive = progressive;
        const JPEG_STATUS status = jpegWrite(&writer.props, JPEG_WRITE_IMAGE_BUFFER);
        if (size <= exact) {
          EXPECT_EQ(status, JPEG_OUTPUT_TOO_SMALL)
              << "size " << size << " class " << processorClass << " progressive " << progressive;
        } else {
          EXPECT_EQ(status, JPEG_SUCCESS);
          EXPECT_EQ(writer.Output(), whole);
        }
        // The canary starts at the declared size, so a write past jpegBufferSize is caught even
        // when the status is an error.
        for (std::size_t i = size; i < size + kCanary; ++i) {
          ASSERT_EQ(writer.buffer[i], 0xCD) << "written past the end, size " << size;
        }
      }
    }
  }
}

TEST(WriteBehaviour, BottomUpPictureGivesTheTopDownStream) {
  // Widths 1, 17 and 33 with height 17 and padding 2 leave partial MCUs and odd strides, so
  // bottom-up reading must step rows with padding.
  for (int width : {1, 17, 33}) {
    const TestPicture picture = MakePicture(width, 17, 3, 21, 2);
    const TestPicture flipped = FlipRows(picture);
    EncodeRequest topDown;
    topDown.picture = &picture;
    // Copied from topDown so the two requests differ only in the picture and the flag that makes
    // Encode pass a negative height.
    EncodeRequest bottomUp = topDown;
    bottomUp.picture = &flipped;
    bottomUp.bottomUp = true;
    const EncodeResult a = Encode(topDown), b = Encode(bottomUp);
    ASSERT_EQ(a.status, JPEG_SUCCESS);
    EXPECT_EQ(a.bytes, b.bytes) << "width " << width;
  }
}

TEST(WriteBehaviour, HeaderOnlyAndAbbreviatedDataWrites) {
  const TestPicture picture = MakePicture(24, 24, 3, 8, 0);
  Writer writer(picture, 100000);
  // The header write gives a tables-only stream; HeaderSegments lists all seven because with no
  // SOS it walks on to EOI.
  ASSERT_EQ(jpegWrite(&writer.props, JPEG_WRITE_HEADER_BUFFER), JPEG_SUCCESS);
  const Bytes header = writer.Output();
  const auto headerSegments = HeaderSegments(header);
  ASSERT_EQ(headerSegments.size(), 7u);  // SOI APP0 COM DQT DQT DHT EOI
  EXPECT_EQ(headerSegments.back().marker, 0xD9);

  // The header write left jpegBufferSize at its output length, so the room is restored before the
  // data write reuses the buffer.
  writer.props.jpegBufferSize = static_cast<std::uint32_t>(writer.buffer.size());
  ASSERT_EQ(jpegWrite(&writer.props, JPEG_WRITE_DATA_BUFFER), JPEG_SUCCESS);
  const Bytes data = writer.Output();
  const auto dataSegments = HeaderSegments(data);
  ASSERT_EQ(dataSegments.size(), 3u);  // SOI SOF0 SOS
  EXPECT_EQ(dataSegments[1].marker, 0xC0);

  // Tables, then the abbreviated image, decode as one stream.
  Bytes joined(header.begin(), header.end() - 2);
  // Dropping the header's EOI, its last two bytes, and the data's SOI, its first two, joins the
  // table segments and the frame into one stream.
  joined.insert(joined.end(), data.begin() + 2, data.end());
  const Decoded decoded = DecodeWithReference(joined);
  ASSERT_TRUE(decoded.ok) << decoded.messages;
  // Compared with the picture's samples in RGB order, which is how djpeg writes colour.
  EXPECT_GT(Psnr(decoded.samples, RgbSamples(picture, JPEG_COLOR_BGR)), 30.0);
}

TEST(WriteBehaviour, ProgressiveHeaderOnlyAndAbbreviatedDataWrites) {
  const TestPicture picture = MakePicture(40, 24, 3, 8, 0);
  Writer writer(picture, 100000);
  writer.props.work->progressive = true;
  ASSERT_EQ(jpegWrite(&writer.props, JPEG_WRITE_HEADER_BUFFER), JPEG_SUCCESS);
  const Bytes header = writer.Output();
  std::vector<int> markers;
  for (const Segment& segment : StreamSegments(header)) markers.push_back(segment.marker);
  EXPECT_EQ(markers, (std::vector<int>{0xD8, 0xE0, 0xFE, 0xDB, 0xDB, 0xD9}));  // tables come per scan

  // The room is restored again, as the header write left jpegBufferSize at its output length.
  writer.props.jpegBufferSize = static_cast<std::uint32_t>(writer.buffer.size());
  ASSERT_EQ(jpegWrite(&writer.props, JPEG_WRITE_DATA_BUFFER), JPEG_SUCCESS);
  const Bytes data = writer.Output();
  markers.clear();
  for (const Segment& segment : StreamSegments(data)) markers.push_back(segment.marker);
  // At least SOI, the frame and one scan.
  ASSERT_GE(markers.size(), 3u);
  EXPECT_EQ(markers[0], 0xD8);
  EXPECT_EQ(markers[1], 0xC2);  // one SOI, then the frame: no APP, COM or DQT
  EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xD8), 1);
  // Quantisation tables come only from the header stream.
  EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xDB), 0);

  // Tables, then the abbreviated image, give the whole-image stream's picture.
  Bytes joined(header.begin(), header.end() - 2);
  joined.insert(joined.end(), data.begin() + 2, data.end());
  const Decoded decoded = DecodeWithReference(joined);
  ASSERT_TRUE(decoded.ok) << decoded.messages;
  // djpeg must print nothing, so the joined stream gives no warnings.
  EXPECT_EQ(decoded.messages, "");
  // Encoded whole with the class the Writer actually used, read back from work->processorClass, so
  // both streams share arithmetic.
  const Decoded whole = DecodeWithReference(EncodeWhole(picture, writer.props.work->processorClass, true));
  EXPECT_EQ(decoded.samples, whole.samples);
}

// Whether this process holds the file open, by its open descriptors.
bool HeldOpen(const std::string& path) {
  // canonical resolves symlinks so the path can equal the /proc link targets; it throws when the
  // file does not exist.
  const std::filesystem::path file = std::filesystem::canonical(path);
  // Each entry of /proc/self/fd is a symlink to what that descriptor has open, so this check works
  // only where /proc is mounted.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor that closes during the walk makes read_symlink fail; this overload then returns
    // an empty path, which never equals file.
    std::error_code error;
    if (std::filesystem::read_symlink(fd.path(), error) == file) return true;
  }
  return false;
}

TEST(WriteBehaviour, FreeReleasesAnInterruptedFileWrite) {
  const TestPicture picture = MakePicture(64, 64, 3, 8, 0);
  const ScopedTempDir scratch("jpeglib_write_");
  const std::string name = scratch.HostPath("interrupted.jpg");
  {
    Writer writer(picture, 0);
    writer.props.jpegFileName = name.c_str();
    writer.props.work->interruptRequest = 1;
    // An interrupted file write returns after its first MCU with the file still open for the
    // resuming call.
    ASSERT_EQ(jpegWrite(&writer.props, JPEG_WRITE_IMAGE_FILE), JPEG_INTERRUPT_SUCCESS);
    EXPECT_TRUE(HeldOpen(name));  // the write waits to be resumed
    // Called while writer is in scope, so the destructor's jpegFree then runs on a record whose
    // work is already null.
    EXPECT_EQ(jpegFree(&writer.props), JPEG_SUCCESS);
    EXPECT_EQ(writer.props.work, nullptr);
    EXPECT_FALSE(HeldOpen(name));
  }
}

// Each case changes one thing of a valid mode-9 call.
struct BadCall {
  const char* name;
  // Edits the otherwise valid record, or the mode through its reference, before the call.
  void (*change)(JPEG_PROPERTIES&, int& mode);
  // The one status jpegWrite must return for this change.
  JPEG_STATUS expected;
};

// Width cases change image and JPEG width together so that only the size rule, and not the
// jpeg-wider rule, is broken.
const BadCall kBadCalls[] = {
    {"no pixels", [](JPEG_PROPERTIES& p, int&) { p.imagePixels = nullptr; }, JPEG_INVALID_PROPERTIES},
    {"width 0", [](JPEG_PROPERTIES& p, int&) { p.imageWidth = p.jpegWidth = 0; }, JPEG_INVALID_PROPERTIES},
    {"width 65536", [](JPEG_PROPERTIES& p, int&) { p.imageWidth = p.jpegWidth = 65536; }, JPEG_INVALID_PROPERTIES},
    {"height 0", [](JPEG_PROPERTIES& p, int&) { p.imageHeight = 0; }, JPEG_INVALID_PROPERTIES},
    {"height -65536", [](JPEG_PROPERTIES& p, int&) { p.imageHeight = -65536; }, JPEG_INVALID_PROPERTIES},
    {"jpeg wider than picture", [](JPEG_PROPERTIES& p, int&) { p.jpegWidth += 1; }, JPEG_INVALID_PROPERTIES},
    {"jpeg taller than picture", [](JPEG_PROPERTIES& p, int&) { p.jpegHeight += 16; }, JPEG_INVALID_PROPERTIES},
    {"jpeg height 0", [](JPEG_PROPERTIES& p, int&) { p.jpegHeight = 0; }, JPEG_INVALID_PROPERTIES},
    {"negative padding", [](JPEG_PROPERTIES& p, int&) { p.imageRowPadding = -1; }, JPEG_INVALID_PROPERTIES},
    {"channels 0", [](JPEG_PROPERTIES& p, int&) { p.imageChannels = 0; }, JPEG_INVALID_PROPERTIES},
    {"channels 256", [](JPEG_PROPERTIES& p, int&) { p.imageChannels = 256; }, JPEG_INVALID_PROPERTIES},
    {"image sampling 1", [](JPEG_PROPERTIES& p, int&) { p.imageSampling = 1; }, JPEG_UNSUPPORTED_SUBSAMPLING},
    {"packed BGR", [](JPEG_PROPERTIES& p, int&) { p.imageSampling = 2; }, JPEG_UNSUPPORTED_SUBSAMPLING},
    {"sampling before buffer rule",
     [](JPEG_PROPERTIES& p, int&) {
       // Two invalid fields at once: the expected status shows the sampling check runs before the
       // buffer check.
       p.imageSampling = 1;
       p.jpegBuffer = nullptr;
     },
     JPEG_UNSUPPORTED_SUBSAMPLING},
    {"no buffer", [](JPEG_PROPERTIES& p, int&) { p.jpegBuffer = nullptr; }, JPEG_INVALID_PROPERTIES},
    {"buffer size 0", [](JPEG_PROPERTIES& p, int&) { p.jpegBufferSize = 0; }, JPEG_INVALID_PROPERTIES},
    {"jpeg channels 0", [](JPEG_PROPERTIES& p, int&) { p.jpegChannels = 0; }, JPEG_INVALID_PROPERTIES},
    {"jpeg channels 257", [](JPEG_PROPERTIES& p, int&) { p.jpegChannels = 257; }, JPEG_INVALID_PROPERTIES},
    {"3 channels sampling 3", [](JPEG_PROPERTIES& p, int&) { p.jpegSampling = 3; }, JPEG_UNSUPPORTED_SUBSAMPLING},
    {"grey sampling 1",
     [](JPEG_PROPERTIES& p, int&) {
       // Grey output keeps the default subsampled layout, which is refused; the next cases set
       // jpegSampling 0 so that only the colour pair is wrong.
       p.jpegChannels = 1;
       p.jpegColor = JPEG_COLOR_GRAY;
     },
     JPEG_UNSUPPORTED_SUBSAMPLING},
    {"BGR to YCbCrA",
     [](JPEG_PROPERTIES& p, int&) {
       p.jpegChannels = 4;
       p.jpegColor = JPEG_COLOR_YCBCRA;
       p.jpegSampling = 0;
     },
     JPEG_INVALID_PROPERTIES},
    {"YCbCr to grey",
     [](JPEG_PROPERTIES& p, int&) {
       p.imageColor = JPEG_COLOR_YCBCR;
       p.jpegChannels = 1;
       p.jpegColor = JPEG_COLOR_GRAY;
       p.jpegSampling = 0;
     },
     JPEG_INVALID_PROPERTIES},
    {"five components",
     [](JPEG_PROPERTIES& p, int&) {
       // Five components with a matching colour pair reach the component-count rule, which has a
       // status of its own.
       p.imageColor = p.jpegColor = JPEG_COLOR_OTHER;
       p.jpegChannels = 5;
       p.imageChannels = 5;
       p.jpegSampling = 0;
     },
     JPEG_ERROR_COMP},
    {"dct method 2", [](JPEG_PROPERTIES& p, int&) { p.work->dctMethod = 2; }, JPEG_INVALID_PROPERTIES},
    {"mode 22", [](JPEG_PROPERTIES&, int& mode) { mode = 22; }, JPEG_INVALID_PROPERTIES},
    {"mode -1", [](JPEG_PROPERTIES&, int& mode) { mode = -1; }, JPEG_INVALID_PROPERTIES},
    {"read mode", [](JPEG_PROPERTIES&, int& mode) { mode = JPEG_READ_IMAGE_BUFFER; }, JPEG_INVALID_PROPERTIES},
    {"file mode without name", [](JPEG_PROPERTIES&, int& mode) { mode = JPEG_WRITE_IMAGE_FILE; },
     JPEG_INVALID_PROPERTIES},
    {"unopenable file",
     [](JPEG_PROPERTIES& p, int& mode) {
       mode = JPEG_WRITE_IMAGE_FILE;
       p.jpegFileName = "no_such_folder_here\\out.jpg";
     },
     JPEG_INVALID_FILE_NAME},
    {"keep state that was never filled", [](JPEG_PROPERTIES& p, int&) { p.keepWorkingState = 1; },
     JPEG_INVALID_PROPERTIES},
};

TEST(WriteBehaviour, BadCallsAreRefusedWithTheirStatus) {
  const TestPicture picture = MakePicture(20, 20, 3, 1, 0);
  for (const BadCall& bad : kBadCalls) {
    // 16 canary bytes after 100000 bytes of room; the loop below checks the whole buffer, room
    // included, so a refused call must write nothing.
    Writer writer(picture, 100000, 16);
    int mode = JPEG_WRITE_IMAGE_BUFFER;
    bad.change(writer.props, mode);
    EXPECT_EQ(jpegWrite(&writer.props, mode), bad.expected) << bad.name;
    for (std::size_t i = 0; i < writer.buffer.size(); ++i) {
      ASSERT_EQ(writer.buffer[i], 0xCD) << bad.name << ": output written before refusal";
    }
  }
}

}  // namespace

namespace {

std::string SelectorsFor(int imageColor, int jpegColor, int sampling, int convertColor) {
  const TestPicture picture = MakePicture(16, 16, 3, 2, 0);
  Writer writer(picture, 100000);
  writer.props.imageColor = imageColor;
  writer.props.jpegColor = jpegColor;
  writer.props.jpegSampling = sampling;
  // The selectors are read from the SOF0 components of the resulting stream.
  writer.props.convertColor = convertColor;
  EXPECT_EQ(jpegWrite(&writer.props, JPEG_WRITE_IMAGE_BUFFER), JPEG_SUCCESS);
  return QuantSelectorsOf(writer.Output());
}

TEST(WriteBehaviour, ChromaQuantTableChoice) {
  // Subsampled layouts follow the caller's convertColor; 4:4:4 follows the
  // colour conversion and otherwise keeps the components' earlier tables.
  EXPECT_EQ(SelectorsFor(JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, JPEG_SAMPLING_420, 1), "0,1,1");
  // Without conversion requested, a subsampled layout puts all three components on table 0.
  EXPECT_EQ(SelectorsFor(JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, JPEG_SAMPLING_420, 0), "0,0,0");
  // 4:4:4 with convertColor 0 still gets chroma table 1, since BGR to YCbCr converts colour.
  EXPECT_EQ(SelectorsFor(JPEG_COLOR_BGR, JPEG_COLOR_YCBCR, JPEG_SAMPLING_444, 0), "0,1,1");
  EXPECT_EQ(SelectorsFor(JPEG_COLOR_BGR, JPEG_COLOR_RGB, JPEG_SAMPLING_444, 1), "0,1,1");
}

TEST(WriteBehaviour, FailedResumeAbandonsThePendingWrite) {
  const TestPicture picture = MakePicture(64, 32, 3, 8, 0);
  const Bytes whole = EncodeWhole(picture, 0);
  Writer writer(picture, 100000);
  writer.UseClass(0);
  writer.props.work->interruptRequest = 1;
  // The write stops after its first MCU, leaving a scan pending on the record.
  ASSERT_EQ(jpegWrite(&writer.props, JPEG_WRITE_IMAGE_BUFFER), JPEG_INTERRUPT_SUCCESS);
  // Another mode while a write is pending is refused, and the pending scan is dropped.
  EXPECT_EQ(jpegWrite(&writer.props, JPEG_WRITE_HEADER_BUFFER), JPEG_INVALID_PROPERTIES);
  EXPECT_EQ(writer.props.work->scan, nullptr);
  // The next write starts a fresh image.
  writer.props.jpegBufferSize = static_cast<std::uint32_t>(writer.buffer.size());
  ASSERT_EQ(jpegWrite(&writer.props, JPEG_WRITE_IMAGE_BUFFER), JPEG_SUCCESS);
  // Equal to the uninterrupted class-0 stream, so nothing of the abandoned write carries into the
  // new one.
  EXPECT_EQ(writer.Output(), whole);
}

}  // namespace

namespace {

// Reads `stream` into RGB on the record; the status.
JPEG_STATUS ReadRgbInto(JPEG_PROPERTIES& props, Bytes& stream, int width, int height, Bytes& pixels) {
  pixels.assign(static_cast<std::size_t>(width) * height * 3, 0xA5);
  props.imagePixels = pixels.data();
  props.imageWidth = width;
  props.imageHeight = height;
  props.imageChannels = 3;
  props.imageColor = JPEG_COLOR_RGB;
  props.jpegColor = JPEG_COLOR_YCBCR;
  props.jpegChannels = 3;
  // The stream is taken by non-const reference because jpegBuffer holds a non-const pointer.
  props.jpegBuffer = stream.data();
  props.jpegBufferSize = static_cast<std::uint32_t>(stream.size());
  // The record keeps whatever work state it holds, so the read runs on the state an earlier write
  // left.
  return jpegRead(&props, JPEG_READ_IMAGE_BUFFER);
}

// A write that stops names the part it has coded in the record's region;
// whether it is then given up for a read, run to its end, or ends at once
// with a stop asked for, the next read on the record gets the whole picture
// in one call and the region the caller set before the write.
TEST(WriteBehaviour, AWriteLeavesNoRegionOrStopRequestToTheNextRead) {
  const TestPicture picture = MakePicture(64, 48, 3, 6, 0);
  // The stream comes from a 48x40 picture, not the 64x48 one the Writer writes, so the read's size
  // and region are the stream's own.
  Bytes stream = EncodeWhole(MakePicture(48, 40, 3, 9, 0), 0);
  Bytes expected;
  {
    Writer fresh(picture, 0);
    // The expected pixels come from a read on a freshly initialised record, with no write before
    // it.
    ASSERT_EQ(ReadRgbInto(fresh.props, stream, 48, 40, expected), JPEG_SUCCESS);
  }
  enum class Before { StoppedWrite, ResumedWrite, HeaderWriteAskedToStop };
  for (Before before : {Before::StoppedWrite, Before::ResumedWrite, Before::HeaderWriteAskedToStop}) {
    SCOPED_TRACE(static_cast<int>(before));
    Writer writer(picture, 100000);
    writer.props.work->interruptRequest = 1;
    // With a stop asked for, the header-only write still finishes in one call with plain success.
    if (before == Before::HeaderWriteAskedToStop) {
      ASSERT_EQ(jpegWrite(&writer.props, JPEG_WRITE_HEADER_BUFFER), JPEG_SUCCESS);
    } else {
      ASSERT_EQ(jpegWrite(&writer.props, JPEG_WRITE_IMAGE_BUFFER), JPEG_INTERRUPT_SUCCESS);
      // After one MCU the region's right edge is 16; after the second stop it is 32, the next MCU
      // across.
      EXPECT_EQ(writer.props.work->regionOfInterest[2], 16);
    }
    if (before == Before::ResumedWrite) {
      writer.props.work->interruptRequest = 1;
      ASSERT_EQ(jpegWrite(&writer.props, JPEG_WRITE_IMAGE_BUFFER), JPEG_INTERRUPT_SUCCESS);
      EXPECT_EQ(writer.props.work->regionOfInterest[2], 32);
      JPEG_STATUS status;
      // The request is not raised again here, so the loop runs until the write returns anything
      // but an interrupt.
      while ((status = jpegWrite(&writer.props, JPEG_WRITE_IMAGE_BUFFER)) == JPEG_INTERRUPT_SUCCESS) {
      }
      ASSERT_EQ(status, JPEG_SUCCESS);
    }
    // Every path must leave the stop request cleared.
    EXPECT_EQ(writer.props.work->interruptRequest, 0);
    Bytes pixels;
    // One call must succeed, and equality with the fresh read shows no part of the picture was
    // skipped.
    ASSERT_EQ(ReadRgbInto(writer.props, stream, 48, 40, pixels), JPEG_SUCCESS);
    EXPECT_EQ(pixels, expected);
    // After the read all four region entries are 0.
    for (int edge : writer.props.work->regionOfInterest) EXPECT_EQ(edge, 0);
    EXPECT_EQ(writer.props.work->scan, nullptr);
  }
}

}  // namespace
