// Marker segments as bytes: the converter's header against hand-checked
// bytes, the comment rules and the restart markers.
#include <gtest/gtest.h>

#include <cstring>

#include "jpeglib/base/jpeg_working_state.h"
#include "jpeglib/encode/jpeg_header.h"
#include "jpeglib/encode/jpeg_markers.h"
#include "tests/jpeglib/jpeg_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies a segment's bytes with its marker included, so the SOI segment comes out as FF D8.
Bytes Slice(const Bytes& stream, const Segment& segment) {
  return Bytes(stream.begin() + static_cast<std::ptrdiff_t>(segment.offset),
               stream.begin() + static_cast<std::ptrdiff_t>(segment.offset + segment.length));
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A default request on a 16 x 16 three-channel picture gives SOI, APP0, COM, two DQT, one DHT,
// SOF0 and SOS, each checked byte for byte.
TEST(HeaderBytes, ConverterHeaderMatchesHandCheckedBytes) {
  const TestPicture picture = MakePicture(16, 16, 3, 1, 0);
  EncodeRequest request;
  request.picture = &picture;
  const EncodeResult result = Encode(request);
  ASSERT_EQ(result.status, JPEG_SUCCESS);
  const auto segments = HeaderSegments(result.bytes);
  ASSERT_EQ(segments.size(), 8u);

  const int expectedMarkers[] = {0xD8, 0xE0, 0xFE, 0xDB, 0xDB, 0xC4, 0xC0, 0xDA};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(segments[i].marker, expectedMarkers[i]) << "segment " << i;
  EXPECT_EQ(Slice(result.bytes, segments[0]), (Bytes{0xFF, 0xD8}));
  // JFIF APP0: length 16, the identifier with its NUL, version 1.1, no units, 1:1 density and no
  // thumbnail.
  EXPECT_EQ(Slice(result.bytes, segments[1]),
            (Bytes{0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));

  const char banner[] = "Reelpack JPEG Library, version [2.10.17.44]";
  // The length field counts itself and the 44-byte banner with its NUL, 2 + 44 = 46, so the whole
  // segment is 48 bytes.
  Bytes comment{0xFF, 0xFE, 0, 46};
  comment.insert(comment.end(), banner, banner + sizeof banner);  // with its NUL
  EXPECT_EQ(comment.size(), 48u);
  EXPECT_EQ(Slice(result.bytes, segments[2]), comment);

  // Each DQT is 67 long: 2 length bytes, one byte (0x00 or 0x01) giving 8-bit precision and the
  // table number, then 64 entries in segment order.
  const Bytes luma{8,  6,  6,  7,  6,  5,  8,  7,  7,  7,  9,  9,  8,  10, 12, 20, 13, 12, 11, 11, 12, 25,
                   18, 19, 15, 20, 29, 26, 31, 30, 29, 26, 28, 28, 32, 36, 46, 39, 32, 34, 44, 35, 28, 28,
                   40, 55, 41, 44, 48, 49, 52, 52, 52, 31, 39, 57, 61, 56, 50, 60, 46, 51, 52, 50};
  Bytes chroma{9, 9, 9, 12, 11, 12, 24, 13, 13, 24, 50, 33, 28, 33, 50, 50};
  // The chroma table lists 16 entries and fills the other 48 with 50.
  chroma.resize(64, 50);
  EXPECT_EQ(Slice(result.bytes, segments[3]), Concat({{0xFF, 0xDB, 0, 67, 0x00}, luma}));
  EXPECT_EQ(Slice(result.bytes, segments[4]), Concat({{0xFF, 0xDB, 0, 67, 0x01}, chroma}));

  const Bytes dht = Slice(result.bytes, segments[5]);
  // All four Huffman tables share one DHT: 4 + (17 + 12) + (17 + 162) + (17 + 12) + (17 + 162) =
  // 420, so the length field is 418.
  ASSERT_EQ(dht.size(), 420u);
  EXPECT_EQ(dht[2] << 8 | dht[3], 418);
  // The first table's class/id byte and its 16 counts, which sum to 12 codes.
  EXPECT_EQ((Bytes(dht.begin() + 4, dht.begin() + 21)), (Bytes{0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
  // Each later table starts after the previous one's 17 header bytes and its values; 0x10, 0x01
  // and 0x11 are the headers of AC table 0, DC table 1 and AC table 1.
  EXPECT_EQ(dht[4 + 17 + 12], 0x10);
  EXPECT_EQ(dht[4 + 17 + 12 + 17 + 162], 0x01);
  EXPECT_EQ(dht[4 + 17 + 12 + 17 + 162 + 17 + 12], 0x11);

  // SOF0 for 16 x 16: component 1 samples 2 x 2 with table 0, and components 2 and 3 sample 1 x 1
  // with table 1, which is 4:2:0.
  EXPECT_EQ(Slice(result.bytes, segments[6]),
            (Bytes{0xFF, 0xC0, 0, 17, 8, 0, 16, 0, 16, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
  // SOS names DC/AC tables 0/0 for component 1 and 1/1 for the others, spectral range 0 to 63, and
  // no successive approximation.
  EXPECT_EQ(Slice(result.bytes, segments[7]), (Bytes{0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
  // The stream must end with EOI, FF D9.
  EXPECT_EQ(result.bytes[result.bytes.size() - 2], 0xFF);
  EXPECT_EQ(result.bytes.back(), 0xD9);
}

// One grey channel in and out at 4:4:4, shared by the single-component and restart tests.
EncodeRequest GreyRequest(const TestPicture& picture) {
  EncodeRequest request;
  request.picture = &picture;
  request.imageColor = JPEG_COLOR_GRAY;
  request.jpegColor = JPEG_COLOR_GRAY;
  request.jpegChannels = 1;
  request.jpegSampling = JPEG_SAMPLING_444;
  return request;
}

TEST(HeaderBytes, SingleComponentUsesIdentifierZeroAndTablesZero) {
  const TestPicture picture = MakePicture(9, 9, 1, 2, 0);
  const EncodeResult result = Encode(GreyRequest(picture));
  ASSERT_EQ(result.status, JPEG_SUCCESS);
  const auto segments = HeaderSegments(result.bytes);
  ASSERT_GE(segments.size(), 2u);
  const Segment& sof = segments[segments.size() - 2];
  const Segment& sos = segments.back();
  // A single component is numbered 0, not 1, samples 1 x 1, and uses table 0 for quantisation, DC
  // and AC.
  EXPECT_EQ(Slice(result.bytes, sof), (Bytes{0xFF, 0xC0, 0, 11, 8, 0, 9, 0, 9, 1, 0, 0x11, 0}));
  EXPECT_EQ(Slice(result.bytes, sos), (Bytes{0xFF, 0xDA, 0, 8, 1, 0, 0x00, 0, 63, 0}));
}

// A working state writing into a plain memory buffer, for the writers alone.
struct WriterFixture {
  JPEG_PROPERTIES props{};
  Bytes buffer = Bytes(200000, 0);
  WriterFixture() {
    jpegInit(&props);
    // Output goes straight into the 200000-byte buffer, so written() sees what the writers emitted
    // and nothing else.
    props.work->table.openOutput(props.work->output, buffer.data(), buffer.size());
  }
  // jpegFree releases what jpegInit set up, whatever the test's outcome.
  ~WriterFixture() { jpegFree(&props); }
  JpegWorkingState& work() { return *props.work; }
  // Only the first bytesWritten bytes count; the rest of the buffer stays zero.
  Bytes written() const { return Bytes(buffer.begin(), buffer.begin() + props.work->output.bytesWritten); }
};

TEST(HeaderBytes, CallerCommentIsCutAndEmptyCommentWritesNothing) {
  const Bytes text(70000, 'c');
  WriterFixture cut;
  cut.work().comment = text.data();
  cut.work().commentLength = 65535;  // the widest the field can say
  ASSERT_EQ(writeComment(cut.work()), JPEG_SUCCESS);
  const Bytes out = cut.written();
  // A 65535-byte request is cut to 65531 bytes of text, so the segment with its marker is 65535
  // bytes, the length field says 65533, and commentLength is rewritten to the cut size.
  ASSERT_EQ(out.size(), 65531u + 4);
  EXPECT_EQ(out[2] << 8 | out[3], 65533);
  EXPECT_EQ(cut.work().commentLength, 65531);

  WriterFixture empty;
  empty.work().comment = text.data();
  empty.work().commentLength = 0;
  // A zero-length comment is not an error and writes no marker at all.
  EXPECT_EQ(writeComment(empty.work()), JPEG_SUCCESS);
  EXPECT_TRUE(empty.written().empty());
}

TEST(HeaderBytes, RestartMarkerNumbers) {
  WriterFixture fixture;
  // Restart numbers 0 to 7 become markers D0 to D7; 8 is refused and adds nothing, so only FF D7
  // is in the buffer.
  EXPECT_EQ(writeRst(7, fixture.work()), JPEG_SUCCESS);
  EXPECT_EQ(writeRst(8, fixture.work()), JPEG_BAD_RST_MARKER);
  EXPECT_EQ(fixture.written(), (Bytes{0xFF, 0xD7}));
}

TEST(HeaderBytes, OversizedHuffmanTableIsRefusedAfterEarlierTables) {
  WriterFixture fixture;
  JpegWorkingState& work = fixture.work();
  // The defaults are installed first, so table 0 is valid and goes out before table 1 is refused.
  jpegInstallDefaultTables(work);
  std::uint8_t counts[16] = {};
  counts[15] = 255;
  counts[14] = 2;  // 257 values
  std::uint8_t values[257] = {};
  work.huffman[1] = {counts, values, 1, 0};
  EXPECT_EQ(writeDhtAll(work), JPEG_BAD_HUFFMAN_TABLE);
  // Marker, length and the first table are out; nothing of the refused one.
  EXPECT_EQ(fixture.written().size(), 4u + 17 + 12);
}

// Sampling 2 x 2 then 1 x 1 with tables 0, 1, 1 show as 0x22/0 and 0x11/1; the identifiers come
// out as 0, 1 and 2, and height 9 precedes width 17.
TEST(HeaderBytes, ProgressiveFrameScanAndTableSegments) {
  WriterFixture fixture;
  JpegWorkingState& work = fixture.work();
  work.frame.width = 17;
  work.frame.height = 9;
  work.frame.componentCount = 3;
  work.frame.components[0] = {2, 2, 0};
  work.frame.components[1] = {1, 1, 1};
  work.frame.components[2] = {1, 1, 1};
  ASSERT_EQ(writeSof2(work), JPEG_SUCCESS);

  JPEG_SCAN dc;  // every component, DC only, first pass at Al 1
  dc.componentCount = 3;
  dc.spectralStart = dc.spectralEnd = 0;
  dc.approxLow = 1;
  JPEG_SCAN ac;  // component 2 alone, refinement 1-63 from Ah 2 to Al 1
  ac.componentCount = 1;
  ac.component[0] = 2;
  ac.spectralStart = 1;
  ac.approxHigh = 2;
  ac.approxLow = 1;
  const std::uint8_t dcSelectors[4] = {0, 1, 1, 1}, acSelectors[4] = {0, 1, 2, 3};
  // Each component's selector byte joins dcSelectors and acSelectors at its index, so component 2
  // gets 0x12 even in the DC scan; the last byte is Ah << 4 | Al: 0x01 for the DC pass and 0x21
  // for the refinement.
  ASSERT_EQ(writeSosProgressive(work, dc, dcSelectors, acSelectors), JPEG_SUCCESS);
  ASSERT_EQ(writeSosProgressive(work, ac, dcSelectors, acSelectors), JPEG_SUCCESS);

  std::uint8_t counts[16] = {0, 2, 1};
  const std::uint8_t values[] = {0x00, 0x11, 0x42};
  // Counts 0, 2, 1 give three values, so the segment length is 2 + 17 + 3 = 22 and the class/id
  // byte reads 0x11.
  ASSERT_EQ(writeDhtTable(work, counts, values, 1, 1), JPEG_SUCCESS);

  EXPECT_EQ(fixture.written(),
            Concat({{0xFF, 0xC2, 0, 17, 8, 0, 9, 0, 17, 3, 0, 0x22, 0, 1, 0x11, 1, 2, 0x11, 1},
                    {0xFF, 0xDA, 0, 12, 3, 0, 0x00, 1, 0x11, 2, 0x12, 0, 0, 0x01},
                    {0xFF, 0xDA, 0, 8, 1, 2, 0x12, 1, 63, 0x21},
                    {0xFF, 0xC4, 0, 22, 0x11, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x11, 0x42}}));
}

TEST(HeaderBytes, OneTableSegmentRefusesMoreThan256Values) {
  WriterFixture fixture;
  std::uint8_t counts[16] = {};
  counts[15] = 255;
  counts[14] = 2;  // 257 values
  const std::uint8_t values[257] = {};
  // 255 + 2 = 257 values are refused before any byte is written; 256 values fit and give 4 + 17 +
  // 256 bytes.
  EXPECT_EQ(writeDhtTable(fixture.work(), counts, values, 1, 0), JPEG_BAD_HUFFMAN_TABLE);
  EXPECT_TRUE(fixture.written().empty());
  counts[14] = 1;  // 256 values
  EXPECT_EQ(writeDhtTable(fixture.work(), counts, values, 1, 0), JPEG_SUCCESS);
  EXPECT_EQ(fixture.written().size(), 4u + 17 + 256);
}

// Positions of the markers inside the entropy-coded data.
std::vector<int> DataMarkers(const Bytes& stream) {
  const auto segments = HeaderSegments(stream);
  std::vector<int> markers;
  // Scanning starts after the last header segment; FF 00 is a stuffed byte, so any other byte
  // after FF counts as a marker, EOI included.
  for (std::size_t i = segments.back().offset + segments.back().length; i + 1 < stream.size(); ++i) {
    if (stream[i] == 0xFF && stream[i + 1] != 0x00) markers.push_back(stream[i + 1]);
  }
  return markers;
}

TEST(HeaderBytes, RestartMarkersCycleAndNeverFollowTheLastMcu) {
  struct Case {
    int width;
    int interval;
    std::vector<int> markers;
  };
  // Grey pictures 8 high hold one MCU per 8 columns: width 80 has 10 MCUs, so interval 4 restarts
  // after MCUs 4 and 8 and interval 5 after 5 only; width 160 at interval 1 gives 19 restarts
  // cycling D0 to D7, then EOI.
  const Case cases[] = {
      {80, 4, {0xD0, 0xD1, 0xD9}},
      {160, 1, {0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD0, 0xD1,
                0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD0, 0xD1, 0xD2, 0xD9}},
      {80, 5, {0xD0, 0xD9}},
  };
  for (const Case& c : cases) {
    const TestPicture picture = MakePicture(c.width, 8, 1, 3, 0);
    EncodeRequest request = GreyRequest(picture);
    request.restartInterval = c.interval;
    const EncodeResult result = Encode(request);
    ASSERT_EQ(result.status, JPEG_SUCCESS);
    EXPECT_EQ(DataMarkers(result.bytes), c.markers) << c.width << " / " << c.interval;
    // DRI carries the interval.
    bool sawDri = false;
    for (const Segment& segment : HeaderSegments(result.bytes)) {
      if (segment.marker != 0xDD) continue;
      sawDri = true;
      // The two bytes after the DRI marker and its length hold the interval, big-endian.
      EXPECT_EQ(result.bytes[segment.offset + 4] << 8 | result.bytes[segment.offset + 5], c.interval);
    }
    EXPECT_TRUE(sawDri);
    // The reference decoder must read the stream with no messages and stay above 30 dB against the
    // grey source.
    const Decoded decoded = DecodeWithReference(result.bytes);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.messages, "");
    EXPECT_GT(Psnr(decoded.samples, RgbSamples(picture, JPEG_COLOR_GRAY)), 30.0);
  }
}

}  // namespace
