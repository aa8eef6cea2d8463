// Reads in sequence on one record: a parameter, thumbnail or header read
// followed by the image read of the same file or buffer, the tables each
// read starts from, the fields a read hands back, and how every read ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/jpeglib/jpeg_image_reader.h"
#include "tests/jpeglib/jpeg_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes the whole stream from memory in one image read into a 3-channel RGB picture of the given
// size; the tests use its pixels as the expected result of a read split in two. A failed read is
// only an EXPECT, so the picture is still returned.
Picture SingleRead(Bytes stream, int width, int height) {
  ImageReader reader;
  Picture picture;
  picture.width = width;
  picture.height = height;
  EXPECT_EQ(reader.Read(stream, JPEG_READ_IMAGE_BUFFER, picture, JPEG_COLOR_RGB, 3), JPEG_SUCCESS);
  return picture;
}

// Each case runs a first read (parameter, thumbnail or header, from file or buffer) and then an
// image or data read on the same reader and stream. The second read's pixels must equal
// SingleRead's, and the reader must hold no file afterwards. The what strings only label failures.
TEST(JpegReadSequence, SizeFirstThenPictureGivesTheSinglePicture) {
  const struct {
    const char* what;
    int sampling;
    bool progressive;
    // Restart interval handed to EncodeSynthetic: 0 in most cases, 3 in the restart-marker case.
    int restart;
    int first;
    int second;
  } cases[] = {
      {"0->2", JPEG_SAMPLING_420, false, 0, JPEG_READ_INFO_FILE, JPEG_READ_IMAGE_FILE},
      {"20->2", JPEG_SAMPLING_422, false, 0, JPEG_READ_THUMBNAIL_FILE, JPEG_READ_IMAGE_FILE},
      {"4->6", JPEG_SAMPLING_420, false, 0, JPEG_READ_HEADER_FILE, JPEG_READ_DATA_FILE},
      {"1->3", JPEG_SAMPLING_420, false, 0, JPEG_READ_INFO_BUFFER, JPEG_READ_IMAGE_BUFFER},
      {"0->2 restart markers", JPEG_SAMPLING_420, false, 3, JPEG_READ_INFO_FILE, JPEG_READ_IMAGE_FILE},
      {"0->2 progressive", JPEG_SAMPLING_420, true, 0, JPEG_READ_INFO_FILE, JPEG_READ_IMAGE_FILE},
      {"1->3 progressive", JPEG_SAMPLING_444, true, 0, JPEG_READ_INFO_BUFFER, JPEG_READ_IMAGE_BUFFER},
  };
  // Every case writes picture.jpg into this one directory, so each case's file replaces the
  // previous one before its reads.
  ScopedTempDir dir("jpeg_sequence");
  for (const auto& c : cases) {
    // Wider than one 4,096-byte file block, so the parameter read reads ahead.
    Bytes stream = EncodeSynthetic(240, 160, c.sampling, c.progressive, c.restart);
    // If the encoder's output shrank to 4,096 bytes or less, the case would stop covering the
    // read-ahead, so it fails instead of passing quietly.
    ASSERT_GT(stream.size(), 4096u) << c.what;
    const Picture expected = SingleRead(stream, 240, 160);
    const std::string path = dir.WriteFile("picture.jpg", stream);
    ImageReader reader;
    // The reader keeps only path's character pointer, so path must stay alive through both reads;
    // it is declared before the reader in the same loop body.
    reader.props.jpegFileName = path.c_str();
    Picture first, second;
    first.width = second.width = 240;
    first.height = second.height = 160;
    ASSERT_EQ(reader.Read(stream, c.first, first, JPEG_COLOR_RGB, 3), JPEG_SUCCESS) << c.what;
    // The width is checked after every first read except the header read from file.
    if (c.first != JPEG_READ_HEADER_FILE) {
      EXPECT_EQ(reader.props.jpegWidth, 240) << c.what;
    }
    ASSERT_EQ(reader.Read(stream, c.second, second, JPEG_COLOR_RGB, 3), JPEG_SUCCESS) << c.what;
    EXPECT_EQ(second.pixels, expected.pixels) << c.what;
    // The working state's file pointer must be null after the second read, whether or not the
    // first read opened the file.
    EXPECT_EQ(reader.props.work->read.input.file, nullptr) << c.what << ": the image read closes the file";
  }
}

// The stream's DQT and DHT segments, and the stream without them.
struct SplitTables {
  Bytes withoutTables;
  std::vector<Bytes> payloads;  // DQT then DHT payloads in stream order
  // Parallel to payloads: 0xDB or 0xC4 for the payload at the same index, which tells the test how
  // to parse it.
  std::vector<int> markers;
};

// Walks the header segments in stream order, with kept as the end of the last removed table
// segment. Bytes between removed segments go to withoutTables, and each table payload skips the 4
// bytes of marker and length. For a DQT at offset 20 with s.length 69, bytes from kept up to 20
// are copied, the payload is bytes 24 to 88 (65 bytes), and kept becomes 89.
SplitTables SplitOffTables(const Bytes& stream) {
  SplitTables split;
  std::size_t kept = 0;
  for (const Segment& s : HeaderSegments(stream)) {
    if (s.marker != 0xDB && s.marker != 0xC4) continue;
    split.withoutTables.insert(split.withoutTables.end(), stream.begin() + static_cast<std::ptrdiff_t>(kept),
                               stream.begin() + static_cast<std::ptrdiff_t>(s.offset));
    split.payloads.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(s.offset + 4),
                                stream.begin() + static_cast<std::ptrdiff_t>(s.offset + s.length));
    split.markers.push_back(s.marker);
    kept = s.offset + s.length;
  }
  // Everything after the last table segment, scan data included, is kept whole.
  split.withoutTables.insert(split.withoutTables.end(), stream.begin() + static_cast<std::ptrdiff_t>(kept),
                             stream.end());
  return split;
}

// Tables the caller loads into the working state let an image read decode a stream stripped of its
// DQT and DHT segments to the same pixels as the full stream.
TEST(JpegReadSequence, ImageReadsTakeTheCallersTablesAndHeaderReadsStartWithNone) {
  Bytes stream = EncodeSynthetic(48, 32, JPEG_SAMPLING_420, false);
  const Picture expected = SingleRead(stream, 48, 32);
  SplitTables split = SplitOffTables(stream);
  ASSERT_FALSE(split.payloads.empty());

  ImageReader reader;
  Picture picture;
  picture.width = 48;
  picture.height = 32;
  // The caller's tables, as the segments carry them (8-bit DQT values).
  JpegWorkingState& work = *reader.props.work;
  // Owns the widened quantisation tables whose data pointers go into work.quant, so it must
  // outlive both reads.
  std::vector<std::vector<std::uint16_t>> quant;
  quant.reserve(4);
  for (std::size_t i = 0; i < split.payloads.size(); ++i) {
    const Bytes& p = split.payloads[i];
    for (std::size_t at = 0; at < p.size();) {
      if (split.markers[i] == 0xDB) {
        // The high nibble of a DQT entry is its precision. Only 0, one byte per value, fits the
        // 65-byte step below, so a 16-bit table stops the test here; e.g. entry byte 0x01 is
        // precision 0, table id 1.
        ASSERT_EQ(p[at] >> 4, 0);
        quant.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(at + 1),
                           p.begin() + static_cast<std::ptrdiff_t>(at + 65));
        work.quant[work.quantCount].base = quant.back().data();
        work.quant[work.quantCount].id = p[at] & 15;
        ++work.quantCount;
        at += 65;
      } else {
        // Huffman slots point straight into split's payload bytes, which live until the test ends.
        // After the class/id byte come 16 code counts and then that many values, so counts summing
        // to 12 move at forward by 29 bytes.
        JpegHuffmanSlot& slot = work.huffman[work.huffmanCount++];
        slot.tableClass = p[at] >> 4;
        slot.id = p[at] & 15;
        slot.counts = p.data() + at + 1;
        slot.values = p.data() + at + 17;
        int total = 0;
        for (int k = 0; k < 16; ++k) total += slot.counts[k];
        at += 17 + static_cast<std::size_t>(total);
      }
    }
  }
  work.callerQuantTables = work.callerHuffmanTables = true;

  ASSERT_EQ(reader.Read(split.withoutTables, JPEG_READ_IMAGE_BUFFER, picture, JPEG_COLOR_RGB, 3), JPEG_SUCCESS);
  EXPECT_EQ(picture.pixels, expected.pixels);
  // A parameter read checks the scan against the stream's tables only, not
  // against those an earlier read left.
  EXPECT_EQ(reader.Read(split.withoutTables, JPEG_READ_INFO_BUFFER, picture, JPEG_COLOR_RGB, 3), JPEG_NO_HUFFMAN_TABLE);
}

TEST(JpegReadSequence, ConversionAndUpSamplingFollowTheColoursAndTheFactors) {
  const struct {
    const char* what;
    int sampling;
    int channels;
    int imageColor;
    int convertColor;
    int resample;
  } cases[] = {
      {"4:2:0 into RGB", JPEG_SAMPLING_420, 3, JPEG_COLOR_RGB, 1, 1},
      {"4:4:4 into BGR", JPEG_SAMPLING_444, 3, JPEG_COLOR_BGR, 1, 0},
      {"grey into RGB", JPEG_SAMPLING_444, 1, JPEG_COLOR_RGB, 0, 0},
      {"4:2:2 into packed YCbCr", JPEG_SAMPLING_422, 3, JPEG_COLOR_YCBCR, 0, 0},
      {"4:2:0 into grey", JPEG_SAMPLING_420, 3, JPEG_COLOR_GRAY, 0, 1},
  };
  for (const auto& c : cases) {
    Bytes stream = EncodeSynthetic(24, 16, c.sampling, false, 0, c.channels);
    ImageReader reader;
    reader.props.imageColor = c.imageColor;
    // Buffer channels follow the output colour: 1 for grey, 2 for packed YCbCr, 3 for RGB and BGR.
    reader.props.imageChannels = c.imageColor == JPEG_COLOR_GRAY ? 1 : c.imageColor == JPEG_COLOR_YCBCR ? 2 : 3;
    // Only the parameter stage runs; no pixels are read, and the flags it sets are what is
    // checked.
    ASSERT_EQ(reader.Parameters(stream), JPEG_SUCCESS) << c.what;
    EXPECT_EQ(reader.props.convertColor, c.convertColor) << c.what;
    EXPECT_EQ(reader.props.resample, c.resample) << c.what;
  }
}

// Counts calls of the end hook installed below; reset to 0 just before the reads.
int endSimdCalls = 0;
void CountEndSimd() { ++endSimdCalls; }

// A parameter read keeps the file open and calls the end hook once. An image read refused for its
// properties still calls the hook and releases the file.
TEST(JpegReadSequence, ARefusedReadStillEndsTheKernelsAndClosesTheHeldFile) {
  Bytes stream = EncodeSynthetic(24, 16, JPEG_SAMPLING_420, false);
  ScopedTempDir dir("jpeg_refused");
  const std::string path = dir.WriteFile("picture.jpg", stream);
  ImageReader reader;
  reader.props.jpegFileName = path.c_str();
  reader.props.work->table.endSimd = CountEndSimd;
  endSimdCalls = 0;
  // Calls jpegRead with the reader's properties alone, bypassing Read and its picture.
  ASSERT_EQ(jpegRead(&reader.props, JPEG_READ_INFO_FILE), JPEG_SUCCESS);
  EXPECT_EQ(endSimdCalls, 1);
  ASSERT_NE(reader.props.work->read.input.file, nullptr) << "the parameter read holds the file";
  // No picture to read into.
  EXPECT_EQ(jpegRead(&reader.props, JPEG_READ_IMAGE_FILE), JPEG_INVALID_PROPERTIES);
  EXPECT_EQ(endSimdCalls, 2);
  EXPECT_EQ(reader.props.work->read.input.file, nullptr);
}

// A JFIF thumbnail is reported by a parameter read (thumbWidth 2) but not by a data read, which
// leaves thumbWidth at 0.
TEST(JpegReadSequence, ADataReadLeavesTheJfifSegmentAlone) {
  Bytes stream = EncodeSynthetic(24, 16, JPEG_SAMPLING_420, false);
  // A 2 x 1 thumbnail in the JFIF segment.
  Segment app0{};
  // app0 is zero-initialised, so without an APP0 segment the marker check below fails.
  for (const Segment& s : HeaderSegments(stream)) {
    if (s.marker == 0xE0) app0 = s;
  }
  ASSERT_EQ(app0.marker, 0xE0);
  // Width 2, height 1, then 2 pixels of 3 bytes each.
  const Bytes thumbnail{2, 1, 10, 20, 30, 40, 50, 60};
  // Copies up to the APP0's last two bytes, which in JFIF are the thumbnail width and height. The
  // 8 thumbnail bytes take their place, so the segment grows by 6.
  Bytes withThumbnail(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(app0.offset + app0.length - 2));
  withThumbnail.insert(withThumbnail.end(), thumbnail.begin(), thumbnail.end());
  withThumbnail.insert(withThumbnail.end(), stream.begin() + static_cast<std::ptrdiff_t>(app0.offset + app0.length),
                       stream.end());
  // Bytes offset+2 and offset+3 hold the segment length, big-endian; only the low byte is raised
  // by those 6.
  withThumbnail[app0.offset + 3] = static_cast<std::uint8_t>(withThumbnail[app0.offset + 3] + 6);
  ScopedTempDir dir("jpeg_data_read");
  const std::string path = dir.WriteFile("picture.jpg", withThumbnail);
  // A fresh reader per mode, so neither read sees state left by the other.
  for (const int mode : {JPEG_READ_INFO_FILE, JPEG_READ_DATA_FILE}) {
    ImageReader reader;
    reader.props.jpegFileName = path.c_str();
    Picture picture;
    picture.width = 24;
    picture.height = 16;
    ASSERT_EQ(reader.Read(withThumbnail, mode, picture, JPEG_COLOR_RGB, 3), JPEG_SUCCESS) << mode;
    EXPECT_EQ(reader.props.thumbWidth, mode == JPEG_READ_INFO_FILE ? 2 : 0) << mode;
  }
}

}  // namespace
