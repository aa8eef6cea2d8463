// Parameter, table and thumbnail reads through jpegRead: the marker loop,
// the segment parsers' refusals and file input matching memory input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/jpeglib/jpeg_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a marker segment from 0xFF, the code and a big-endian length that counts its own two
// bytes plus the payload. A 65-byte payload gives length 67, written as 0x00 0x43.
Bytes SegmentBytes(std::uint8_t code, const Bytes& payload) {
  Bytes out{0xFF, code, static_cast<std::uint8_t>((payload.size() + 2) >> 8),
            static_cast<std::uint8_t>(payload.size() + 2)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const Bytes kSoi{0xFF, 0xD8};
const Bytes kEoi{0xFF, 0xD9};

// The spec byte comes first (high nibble precision, low nibble table id), followed by 64 values of
// 1. The default 0x00 is an 8-bit table 0.
Bytes Dqt(std::uint8_t spec = 0x00) {
  Bytes payload{spec};
  payload.resize(65, 1);
  return SegmentBytes(0xDB, payload);
}

// One DC and one AC table, both id 0, each a single 1-bit code.
Bytes Dht() {
  // Each table is one class/id byte (class shifted into the high nibble, id 0), 16 length counts
  // with a single code of length 1, and one symbol value 0.
  Bytes payload;
  for (int tableClass = 0; tableClass < 2; ++tableClass) {
    payload.push_back(static_cast<std::uint8_t>(tableClass << 4));
    Bytes counts(16, 0);
    counts[0] = 1;
    payload.insert(payload.end(), counts.begin(), counts.end());
    payload.push_back(0);
  }
  return SegmentBytes(0xC4, payload);
}

// The payload follows the frame header order: precision, height and width as big-endian pairs,
// then the component count. The count is components.size() / 3 because each component is an (id,
// factors, table) triple.
Bytes Sof(std::uint8_t code, int precision, int width, int height, const Bytes& components) {
  Bytes payload{static_cast<std::uint8_t>(precision), static_cast<std::uint8_t>(height >> 8),
                static_cast<std::uint8_t>(height),    static_cast<std::uint8_t>(width >> 8),
                static_cast<std::uint8_t>(width),     static_cast<std::uint8_t>(components.size() / 3)};
  payload.insert(payload.end(), components.begin(), components.end());
  return SegmentBytes(code, payload);
}

// A one-component 8-bit 17 x 9 frame with id 1, factors 1x1 and table 0; the code can be changed
// to other frame markers.
Bytes Grey(std::uint8_t code = 0xC0) { return Sof(code, 8, 17, 9, {1, 0x11, 0}); }
// Selectors come in (component id, table byte) pairs, so the count is size / 2. The spectral range
// 0..63 and approximation 0 follow them.
Bytes Sos(const Bytes& selectors) {
  Bytes payload{static_cast<std::uint8_t>(selectors.size() / 2)};
  payload.insert(payload.end(), selectors.begin(), selectors.end());
  payload.insert(payload.end(), {0, 63, 0});
  return SegmentBytes(0xDA, payload);
}

// Init runs in the constructor and free in the destructor. ReadBuffer points the record at the
// caller's bytes without copying them, so the stream must outlive the read. The default mode is a
// buffer info read.
struct Reader {
  JPEG_PROPERTIES props{};
  Reader() { jpegInit(&props); }
  ~Reader() { jpegFree(&props); }
  JPEG_STATUS ReadBuffer(Bytes& stream, int mode = JPEG_READ_INFO_BUFFER) {
    props.jpegBuffer = stream.data();
    props.jpegBufferSize = static_cast<std::uint32_t>(stream.size());
    return jpegRead(&props, mode);
  }
};

TEST(JpegReadMarkers, RefusesEachFaultWithItsStatus) {
  const Bytes tables = Join({Dqt(), Dht()});
  struct Case {
    const char* name;
    Bytes stream;
    JPEG_STATUS status;
  };
  // 517 bytes is not a whole number of 65-byte 8-bit tables, so the segment ends inside a table.
  Bytes longDqt{0x00};
  longDqt.resize(517, 1);
  // Spec 0x10 marks a 16-bit table, which needs 128 value bytes, but only 64 follow.
  Bytes wideCut{0x10};
  wideCut.resize(65, 1);
  Bytes pastCounts{0x00};
  pastCounts.resize(17, 0);
  pastCounts[1] = 3;  // three values announced, none follow
  // Class 2 in the high nibble is neither DC (0) nor AC (1); one code is announced.
  Bytes classTwo(18, 0);
  classTwo[0] = 0x20;
  classTwo[1] = 1;
  // Only two 1-bit codes exist, 0 and 1, so three codes of length 1 cannot be assigned.
  Bytes overfull{0x00};
  overfull.resize(17, 0);
  overfull[1] = 3;  // three 1-bit codes
  overfull.insert(overfull.end(), {0, 1, 2});
  // Each stream carries one fault and is read in info mode on a fresh Reader. Height 0 and width 0
  // give different statuses. Factor nibbles 0 and 5 fall outside 1..4, and factors 3 against 2
  // give a 3:2 ratio that is not whole.
  const std::vector<Case> cases = {
      {"no SOI", Join({Grey(), kEoi}), JPEG_NOT_JPEG},
      {"lossless frame", Join({kSoi, Grey(0xC3), kEoi}), JPEG_UNSUPPORTED_FRAME},
      {"arithmetic frame", Join({kSoi, Grey(0xC9), kEoi}), JPEG_UNSUPPORTED_FRAME},
      {"scan before frame", Join({kSoi, tables, Sos({1, 0}), kEoi}), JPEG_NO_FRAME},
      {"12-bit frame", Join({kSoi, Sof(0xC0, 12, 8, 8, {1, 0x11, 0}), kEoi}), JPEG_UNSUPPORTED_FRAME},
      {"height 0", Join({kSoi, Sof(0xC0, 8, 8, 0, {1, 0x11, 0}), kEoi}), JPEG_ERROR_DNL},
      {"width 0", Join({kSoi, Sof(0xC0, 8, 0, 8, {1, 0x11, 0}), kEoi}), JPEG_ERROR_SOF},
      {"five components",
       Join({kSoi, Sof(0xC0, 8, 8, 8, {1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0, 4, 0x11, 0, 5, 0x11, 0}), kEoi}),
       JPEG_ERROR_COMP},
      {"no components", Join({kSoi, Sof(0xC0, 8, 8, 8, {}), kEoi}), JPEG_ERROR_COMP},
      {"factor 0", Join({kSoi, Sof(0xC0, 8, 8, 8, {1, 0x01, 0}), kEoi}), JPEG_ERROR_SOF},
      {"factor 5", Join({kSoi, Sof(0xC0, 8, 8, 8, {1, 0x51, 0}), kEoi}), JPEG_ERROR_SOF},
      {"MCU of 12 blocks", Join({kSoi, Sof(0xC0, 8, 8, 8, {1, 0x44, 0, 2, 0x11, 0}), kEoi}), JPEG_ERROR_SOF},
      {"ratio not whole", Join({kSoi, Sof(0xC0, 8, 8, 8, {1, 0x31, 0, 2, 0x21, 0}), kEoi}), JPEG_NOT_SUPPORTED},
      {"second frame", Join({kSoi, Grey(), Grey(0xC2), kEoi}), JPEG_MULTIPLE_FRAMES},
      {"DQT id 4", Join({kSoi, Dqt(0x04), Grey(), kEoi}), JPEG_BAD_QUANT_TABLE},
      {"DQT of 517 bytes", Join({kSoi, SegmentBytes(0xDB, longDqt), Grey(), kEoi}), JPEG_DATA_ERROR},
      {"DQT 16-bit table cut", Join({kSoi, SegmentBytes(0xDB, wideCut), Grey(), kEoi}), JPEG_DATA_ERROR},
      {"DHT class 2", Join({kSoi, SegmentBytes(0xC4, classTwo), Grey(), kEoi}), JPEG_BAD_HUFFMAN_TABLE},
      {"DHT counts past the segment", Join({kSoi, SegmentBytes(0xC4, pastCounts), Grey(), kEoi}),
       JPEG_BAD_HUFFMAN_TABLE},
      {"DHT over-full code", Join({kSoi, SegmentBytes(0xC4, overfull), Grey(), kEoi}), JPEG_BAD_HUFFMAN_TABLE},
      {"segment cut by the data's end", Join({kSoi, Bytes{0xFF, 0xDB, 0x00, 0x43, 0x00, 1, 1}}), JPEG_DATA_ERROR},
      {"length below 2", Join({kSoi, Bytes{0xFF, 0xDB, 0x00, 0x01}, Grey(), kEoi}), JPEG_DATA_ERROR},
      {"scan of unknown component", Join({kSoi, tables, Grey(), Sos({7, 0})}), JPEG_DATA_ERROR},
      {"scan table id 4", Join({kSoi, tables, Grey(), Sos({1, 0x40})}), JPEG_DATA_ERROR},
      {"scan component twice", Join({kSoi, tables, Sof(0xC0, 8, 8, 8, {1, 0x11, 0, 2, 0x11, 0}), Sos({1, 0, 1, 0})}),
       JPEG_DATA_ERROR},
      {"scan without Huffman tables", Join({kSoi, Dqt(), Grey(), Sos({1, 0})}), JPEG_NO_HUFFMAN_TABLE},
      {"scan without quantisation table", Join({kSoi, Dht(), Grey(), Sos({1, 0})}), JPEG_NO_QUANT_TABLE},
      {"EOI before a frame, then no SOI", Join({kSoi, kEoi, Grey(), kEoi}), JPEG_NO_IMAGE},
      {"data end before a frame", Join({kSoi, tables}), JPEG_NO_IMAGE},
  };
  // Each case is copied because ReadBuffer takes a non-const reference.
  for (Case c : cases) {
    Reader reader;
    EXPECT_EQ(reader.ReadBuffer(c.stream), c.status) << c.name;
  }
}

// Every accepted stream carries Grey's 17 x 9 frame. The width and height checks show the frame
// was parsed, not merely that no error was reported.
TEST(JpegReadMarkers, AcceptsWellFormedMarkerSequences) {
  const Bytes tables = Join({Dqt(), Dht()});
  Bytes app14Short = SegmentBytes(0xEE, Bytes(11, 'A'));
  // The scan covers component 1 with spectral range 0..0 and approximation byte 0x01, a DC-only
  // progressive scan.
  Bytes progressiveAcLater =
      Join({kSoi, Dqt(), Dht(), Sof(0xC2, 8, 17, 9, {1, 0x11, 0}), SegmentBytes(0xDA, {1, 1, 0x00, 0, 0, 0x01})});
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"fill bytes and stuffed zeros", Join({kSoi, Bytes{0x12, 0xFF, 0x00, 0xFF, 0xFF, 0xFF}, tables, Grey(), kEoi})},
      {"restart markers between segments", Join({kSoi, Bytes{0xFF, 0xD0}, tables, Grey(), Sos({1, 0})})},
      {"short APP14 passed over", Join({kSoi, app14Short, Grey(), kEoi})},
      {"frame then data end", Join({kSoi, Grey()})},
      {"EOI, SOI, then a frame", Join({kSoi, kEoi, kSoi, Grey(), kEoi})},
      {"progressive DC scan needs no AC table", progressiveAcLater},
  };
  // The binding copies each stream because ReadBuffer needs a mutable one.
  for (auto [name, stream] : cases) {
    Reader reader;
    EXPECT_EQ(reader.ReadBuffer(stream), JPEG_SUCCESS) << name;
    EXPECT_EQ(reader.props.jpegWidth, 17) << name;
    EXPECT_EQ(reader.props.jpegHeight, 9) << name;
  }
}

// Streams from the support Encode are read back in info mode, and the reported size, colour,
// channels and sampling must match the request.
TEST(JpegReadMarkers, ReportsTheParametersOfEncodedStreams) {
  const TestPicture picture = MakePicture(41, 23, 3, 5);
  struct Case {
    int jpegColor, jpegChannels, sampling;
    bool progressive;
  };
  for (Case c :
       {Case{JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_420, false}, Case{JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_422, false},
        Case{JPEG_COLOR_YCBCR, 3, JPEG_SAMPLING_444, true}, Case{JPEG_COLOR_GRAY, 1, JPEG_SAMPLING_444, false}}) {
    EncodeRequest request;
    request.picture = &picture;
    request.jpegColor = c.jpegColor;
    request.jpegChannels = c.jpegChannels;
    request.jpegSampling = c.sampling;
    request.progressive = c.progressive;
    EncodeResult encoded = Encode(request);
    ASSERT_EQ(encoded.status, JPEG_SUCCESS);
    Reader reader;
    ASSERT_EQ(reader.ReadBuffer(encoded.bytes), JPEG_SUCCESS);
    EXPECT_EQ(reader.props.jpegWidth, 41);
    EXPECT_EQ(reader.props.jpegHeight, 23);
    EXPECT_EQ(reader.props.jpegChannels, c.jpegChannels);
    EXPECT_EQ(reader.props.jpegColor, c.jpegColor);
    EXPECT_EQ(reader.props.jpegSampling, c.sampling);
    // The table read stops at the frame, ahead of it.
    Reader tables;
    // A header read stops with the input at a marker byte pair 0xFF then 0xCx, the frame header,
    // leaving that marker unread.
    ASSERT_EQ(tables.ReadBuffer(encoded.bytes, JPEG_READ_HEADER_BUFFER), JPEG_SUCCESS);
    EXPECT_EQ(tables.props.work->read.input.position[0], 0xFF);
    EXPECT_EQ(tables.props.work->read.input.position[1] & 0xF0, 0xC0);
  }
}

// The caller offers 4 bytes of a 6-byte buffer. Only "0123" is copied, the two 'x' guards stay,
// and commentSize is raised to the full length 10 alongside the access-error status.
TEST(JpegReadMarkers, CommentLongerThanTheBufferIsCutAndReported) {
  Bytes stream = Join({kSoi, SegmentBytes(0xFE, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}), Grey(), kEoi});
  Reader reader;
  std::uint8_t buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  reader.props.work->read.commentBuffer = buffer;
  reader.props.work->read.commentSize = 4;
  EXPECT_EQ(reader.ReadBuffer(stream), JPEG_COMMENT_ACCESS_ERROR);
  EXPECT_EQ(reader.props.work->read.commentSize, 10);
  EXPECT_EQ(std::string(buffer, buffer + 6), "0123xx");
}

// The JFIF payload ends its fixed header with the thumbnail width and height. Then come width *
// height three-byte pixels 10, 20, n, where n is the pixel's index.
Bytes JfifWithThumbnail(int width, int height) {
  Bytes payload{
      'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height)};
  for (int n = 0; n < width * height; ++n) payload.insert(payload.end(), {10, 20, static_cast<std::uint8_t>(n)});
  return Join({kSoi, SegmentBytes(0xE0, payload), Grey(), kEoi});
}

TEST(JpegReadMarkers, ThumbnailIsWrittenInsideThePicture) {
  Bytes stream = JfifWithThumbnail(2, 2);
  struct Case {
    int width, height, channels;
    JPEG_STATUS status;
  };
  // The 2 x 2 thumbnail must fit within the caller's picture. 3 x 3 takes it, while a picture 1
  // pixel wide or high is refused.
  for (Case c : {Case{3, 3, 3, JPEG_SUCCESS}, Case{1, 3, 3, JPEG_THUMBNAIL_TOO_SMALL},
                 Case{3, 1, 3, JPEG_THUMBNAIL_TOO_SMALL}}) {
    Reader reader;
    const std::size_t size = static_cast<std::size_t>(c.width * c.height * c.channels);
    // The 16 extra bytes hold 0xAA as guards; the loop below fails on any write past the picture,
    // whether the read succeeded or was refused.
    std::vector<std::uint8_t> pixels(size + 16, 0xAA);
    reader.props.imagePixels = pixels.data();
    reader.props.imageWidth = c.width;
    reader.props.imageHeight = c.height;
    reader.props.imageChannels = c.channels;
    reader.props.imageColor = JPEG_COLOR_BGR;
    EXPECT_EQ(reader.ReadBuffer(stream, JPEG_READ_THUMBNAIL_BUFFER), c.status) << c.width << "x" << c.height;
    for (std::size_t i = size; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], 0xAA);
    if (c.status == JPEG_SUCCESS) {
      EXPECT_EQ(reader.props.thumbWidth, 2);
      EXPECT_EQ(reader.props.thumbHeight, 2);
      // Second row, second pixel: blue, green, red.
      const std::uint8_t* pixel = pixels.data() + 9 + 3;
      EXPECT_EQ(pixel[0], 3);
      EXPECT_EQ(pixel[1], 20);
      EXPECT_EQ(pixel[2], 10);
      // pixels[6] starts the third column of row one, which the 2-wide thumbnail never reaches.
      EXPECT_EQ(pixels[6 + 0], 0xAA);  // the third column stays
    }
  }
}

// Every seventh prefix of an encoded stream, up to 700 bytes, is written to a temporary file. An
// info read of the file must give the same status and width as the same bytes read from memory.
TEST(JpegReadMarkers, FileInputMatchesMemoryInputOnEveryTruncation) {
  const TestPicture picture = MakePicture(33, 17, 3, 9);
  EncodeRequest request;
  request.picture = &picture;
  EncodeResult encoded = Encode(request);
  ASSERT_EQ(encoded.status, JPEG_SUCCESS);
  ScopedTempDir dir("jpeg_read");
  const std::string path = dir.HostPath("cut.jpg");
  for (std::size_t length = 1; length <= 700 && length <= encoded.bytes.size(); length += 7) {
    Bytes cut(encoded.bytes.begin(), encoded.bytes.begin() + static_cast<std::ptrdiff_t>(length));
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(cut.data(), 1, cut.size(), file);
    std::fclose(file);
    Reader fromMemory;
    const JPEG_STATUS memoryStatus = fromMemory.ReadBuffer(cut);
    Reader fromFile;
    const std::string name = dir.HostPath("cut.jpg");
    fromFile.props.jpegFileName = name.c_str();
    EXPECT_EQ(jpegRead(&fromFile.props, JPEG_READ_INFO_FILE), memoryStatus) << length;
    EXPECT_EQ(fromFile.props.jpegWidth, fromMemory.props.jpegWidth) << length;
  }
}

// Caller-supplied copy targets must receive each table's bytes as they stand in the segment,
// without reordering or widening.
TEST(JpegReadMarkers, TableCopiesReceiveTheSegmentsAsTheyStand) {
  // Table 0 of 8-bit values, table 2 of 16-bit ones.
  Bytes narrow(65), wide(129);
  narrow[0] = 0x00;
  wide[0] = 0x12;
  for (int k = 1; k <= 64; ++k) narrow[k] = static_cast<std::uint8_t>(k);
  // Odd-indexed bytes are 0 and even ones 201 - k, so the values differ from each other and a
  // shifted copy would show.
  for (int k = 1; k <= 128; ++k) wide[k] = static_cast<std::uint8_t>(k % 2 ? 0 : 201 - k);
  // DC table 1 with three codes, AC table 0 with one.
  const Bytes huffman = {0x01, 0,    3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 5,
                         6,    0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11};
  Bytes stream = Join({kSoi, SegmentBytes(0xDB, Join({narrow, wide})), SegmentBytes(0xC4, huffman),
                       Sof(0xC0, 8, 17, 9, {1, 0x11, 0}), Sos({1, 0x10}), kEoi});
  Reader reader;
  JpegRawQuantCopy quant[4] = {};
  JpegRawHuffmanCopy dc1{}, ac0{}, unused{};
  JpegReadState& read = reader.props.work->read;
  // rawQuant has one slot per table id, and rawHuffman is indexed [class][id]. Slot [0][0] gets a
  // target with no matching table in the stream, so it must stay zero.
  for (int id = 0; id < 4; ++id) read.rawQuant[id] = &quant[id];
  read.rawHuffman[0][1] = &dc1;
  read.rawHuffman[1][0] = &ac0;
  read.rawHuffman[0][0] = &unused;
  ASSERT_EQ(reader.ReadBuffer(stream), JPEG_SUCCESS);
  EXPECT_EQ(quant[0].id, 0);
  EXPECT_EQ(quant[0].size, 64);
  EXPECT_EQ(Bytes(quant[0].bytes, quant[0].bytes + 64), Bytes(narrow.begin() + 1, narrow.end()));
  EXPECT_EQ(quant[2].id, 2);
  EXPECT_EQ(quant[2].size, 128);
  EXPECT_EQ(Bytes(quant[2].bytes, quant[2].bytes + 128), Bytes(wide.begin() + 1, wide.end()));
  // quant[1] starts zeroed, and a size still 0 shows nothing was copied into it.
  EXPECT_EQ(quant[1].size, 0) << "no table 1 in the stream";
  EXPECT_EQ(dc1.tableClass, 0);
  EXPECT_EQ(dc1.id, 1);
  EXPECT_EQ(Bytes(dc1.counts, dc1.counts + 16), Bytes(huffman.begin() + 1, huffman.begin() + 17));
  EXPECT_EQ(Bytes(dc1.values, dc1.values + 3), (Bytes{4, 5, 6}));
  EXPECT_EQ(ac0.tableClass, 1);
  EXPECT_EQ(ac0.id, 0);
  EXPECT_EQ(ac0.counts[0], 1);
  EXPECT_EQ(ac0.values[0], 0x11);
  EXPECT_EQ(unused.counts[1], 0) << "no DC table 0 in the stream";
}

}  // namespace
