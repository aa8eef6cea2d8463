// The movie a job writes from the stub source: header, index, records, the
// frames kept, the padding of tall sources and the bit-rate figures.
#include <gtest/gtest.h>

#include "converter/jbp1/frame_rate_control.h"
#include "tests/support/conversion_job_fixtures.h"

using reelpack::JobPhase;
using reelpack::VideoPassStatus;

namespace job_test {
namespace {

// Fixture for jobs over the stub source. RunAtRate returns the finished job, so each case can read
// its status and figures alongside the bytes written to clip.rzm2.
class MovieContainer : public JobTest {
 protected:
  // A job of `frames` stub frames at numerator / denominator fps in a
  // frame-rate mode, run to its end.
  std::unique_ptr<reelpack::CMpegFileConv> RunAtRate(int mode, std::uint32_t numerator, std::uint32_t denominator,
                                                     std::int32_t frames) {
    // Resetting the stub clears the previous case's fetch list and sizes; otherwise a loop of
    // cases would compare `fetched` against frames taken by an earlier run.
    Stub() = StubVideo{};
    Stub().frameCount = frames;
    Stub().rateNumerator = numerator;
    Stub().rateDenominator = denominator;
    auto job = Job(dir_.HostPath("clip.mpg"));
    job->m_frameRateMode = mode;
    job->Run();
    return job;
  }
};

TEST_F(MovieContainer, HeaderIndexAndRecordsOfA2997Source) {
  // With the stub's default rate (30000/1001, as the header words below show) and the default mode
  // halving, 300 source frames give 150 movie frames.
  Stub().frameCount = 300;
  auto job = Job(dir_.HostPath("clip.mpg"));
  job->Run();
  ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
  EXPECT_EQ(job->m_done, 1);
  EXPECT_EQ(job->m_phase, JobPhase::Finished);
  EXPECT_EQ(OutNames(), std::vector<std::string>{"clip.rzm2"});
  const std::vector<std::uint8_t> movie = OutBytes("clip.rzm2");
  constexpr std::uint32_t kFrames = 150;
  // The file must hold more than the 48-byte header plus one 24-byte index entry per frame: 48 +
  // 24 x 150 = 3648 bytes.
  ASSERT_GT(movie.size(), 48 + 24 * kFrames);
  EXPECT_EQ(std::string(movie.begin(), movie.begin() + 4), "RZM2");
  // Each pair is a header offset and its expected word. 0x10 is 2002, the rate's denominator times
  // the step of 2. The sides are stored complemented, 240 wide and 320 tall. 0x1C matches the
  // 24-byte entry stride. 0x20 is the whole file's size, and 0x2C is (150 + 2) x 24.
  const std::pair<std::size_t, std::uint32_t> words[] = {{0x04, 0},
                                                         {0x08, kFrames},
                                                         {0x0C, 30000},
                                                         {0x10, 2002},
                                                         {0x14, ~240u},
                                                         {0x18, ~320u},
                                                         {0x1C, 24},
                                                         {0x20, static_cast<std::uint32_t>(movie.size())},
                                                         {0x24, 0},
                                                         {0x28, 0},
                                                         {0x2C, (kFrames + 2) * 24}};
  for (const auto& [offset, value] : words) EXPECT_EQ(Word(movie, offset), value) << "word " << offset;
  std::uint32_t offset = 0;
  std::uint64_t bits = 0;
  // Walks the index: each entry holds its frame number, the record's byte size at +4, 320 x 240 x
  // 3 at +8, the value 2 at +12 and the record's offset at +16. That offset counts from the first
  // record and grows by each earlier size.
  for (std::uint32_t k = 0; k < kFrames; ++k) {
    SCOPED_TRACE(k);
    const std::size_t entry = 48 + 24 * k;
    EXPECT_EQ(Word(movie, entry), k);
    EXPECT_EQ(Word(movie, entry + 8), 320u * 240 * 3);
    EXPECT_EQ(Word(movie, entry + 12), 2u);
    EXPECT_EQ(Word(movie, entry + 16), offset);
    EXPECT_EQ(Word(movie, entry + 20), 0u);
    const std::vector<std::uint8_t> record = MovieRecord(movie, k);
    ASSERT_GE(record.size(), 4u);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "JBP1");
    offset += Word(movie, entry + 4);
    bits += Word(movie, entry + 4) * 8ull;
  }
  // Records follow the index back to back and end the file, so header, index and summed record
  // sizes add up exactly to its length.
  EXPECT_EQ(48 + 24 * kFrames + offset, movie.size());
  EXPECT_EQ(job->m_framesWritten, 150);
  EXPECT_EQ(job->m_framesTotal, 150);
  EXPECT_EQ(job->m_totalBits, bits);
  // 30000/1001 is about 29.97 fps; halving gives about 14.985, or 15000/1001.
  EXPECT_DOUBLE_EQ(job->m_sourceFps, 30000.0 / 1001);
  EXPECT_DOUBLE_EQ(job->m_outputFps, 15000.0 / 1001);
}

TEST_F(MovieContainer, KeepsTheLastFrameOfEachGroupAndFetchesOnlyIt) {
  struct Case {
    int mode;
    std::uint32_t numerator, denominator;
    std::int32_t frames;
    std::uint32_t step;
  } cases[] = {{1, 25, 1, 7, 1}, {0, 25, 1, 301, 2}, {2, 25, 1, 20, 3}, {0, 15, 1, 9, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.frames << " frames");
    const auto job = RunAtRate(c.mode, c.numerator, c.denominator, c.frames);
    ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
    const std::vector<std::uint8_t> movie = OutBytes("clip.rzm2");
    const std::uint32_t frames = static_cast<std::uint32_t>(c.frames) / c.step;
    ASSERT_EQ(Word(movie, 0x08), frames);
    // The time base is the source denominator times the step, so 25/1 in mode 2 stores 3.
    EXPECT_EQ(Word(movie, 0x10), c.denominator * c.step);
    std::vector<int> kept;
    for (std::uint32_t i = 0; i < frames; ++i) kept.push_back(static_cast<int>(i * c.step + c.step - 1));
    EXPECT_EQ(Stub().fetched, kept);
    for (std::uint32_t i = 0; i < frames; ++i) {
      // Records are turned: 240 wide and 320 tall. The colour at the centre (120, 160) names the
      // stub frame it came from, modulo 256.
      const DecodedFrame frame = DecodeRecord(MovieRecord(movie, i));
      ASSERT_EQ(frame.width, 240u);
      ASSERT_EQ(frame.height, 320u);
      EXPECT_EQ(StubFrameOfColour(frame.At(120, 160)), kept[i] % 256) << "frame " << i;
    }
  }
}

TEST_F(MovieContainer, OutputRateOfEachMpeg1SourceRate) {
  // The standard mode halves every MPEG-1 rate, so a 59.94 fps source gives
  // 29.97, not about 15.
  struct Case {
    std::uint32_t numerator, denominator;
    int mode;
    std::uint32_t timeBase;  // header word 0x10
    double outputFps;
  } cases[] = {
      {24000, 1001, 0, 2002, 11.988},
      {24, 1, 0, 2, 12.0},
      {25, 1, 0, 2, 12.5},
      {30000, 1001, 0, 2002, 14.985},
      {30, 1, 0, 2, 15.0},
      {50, 1, 0, 2, 25.0},
      {60000, 1001, 0, 2002, 29.970},
      {60, 1, 0, 2, 30.0},
      {24000, 1001, 2, 3003, 7.992},
      {24, 1, 2, 3, 8.0},
      {25, 1, 2, 3, 8.333},
      {30000, 1001, 2, 3003, 9.990},
      {30, 1, 2, 3, 10.0},
      {50, 1, 2, 3, 16.667},
      {60000, 1001, 2, 3003, 19.980},
      {60, 1, 2, 3, 20.0},
      {24000, 1001, 1, 1001, 23.976},
      {60000, 1001, 1, 1001, 59.940},
  };
  // Six frames are enough for a step of 3 to keep two frames. The output rate is numerator /
  // denominator / step: 60000/1001/2 is about 29.970, and 25/1/3 is about 8.333.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator << " mode " << c.mode);
    const auto job = RunAtRate(c.mode, c.numerator, c.denominator, 6);
    ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
    const std::vector<std::uint8_t> movie = OutBytes("clip.rzm2");
    EXPECT_EQ(Word(movie, 0x0C), c.numerator);
    EXPECT_EQ(Word(movie, 0x10), c.timeBase);
    EXPECT_NEAR(job->m_outputFps, c.outputFps, 0.0005);
  }
}

TEST_F(MovieContainer, AFrameCapEndsTheMovieEarlyAndFetchesNoMore) {
  struct Case {
    std::uint32_t cap;
    std::uint32_t frames;
  } cases[] = {{0, 150}, {4, 4}, {150, 150}, {500, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cap " << c.cap);
    Stub() = StubVideo{};
    Stub().frameCount = 300;
    auto job = Job(dir_.HostPath("clip.mpg"));
    job->m_frameCap = c.cap;
    job->Run();
    ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
    const std::vector<std::uint8_t> movie = OutBytes("clip.rzm2");
    EXPECT_EQ(Word(movie, 0x08), c.frames);
    EXPECT_EQ(job->m_framesTotal, static_cast<std::int32_t>(c.frames));
    EXPECT_EQ(Stub().fetched.size(), c.frames);
    // The last record holds the last frame kept before the cap.
    const DecodedFrame last = DecodeRecord(MovieRecord(movie, c.frames - 1));
    ASSERT_FALSE(last.pixels.empty());
    // Movie frame i is source frame 2i + 1, so the last kept frame is 2 x frames - 1. A cap of 4
    // ends on frame 7, and 150 frames end on frame 299, colour 43.
    EXPECT_EQ(StubFrameOfColour(last.At(last.width / 2, last.height / 2)), static_cast<int>(c.frames * 2 - 1) % 256);
  }
}

TEST_F(MovieContainer, StoredSizesOfWideAndTallSources) {
  struct Case {
    int index, width, height;
    std::uint32_t storedWidth, storedHeight;  // the turned frame's sides
    std::uint32_t blackRows;                  // rows of black at each end of the turned frame
  } cases[] = {{0, 640, 448, 224, 320, 0},
               {1, 640, 448, 448, 640, 0},
               {0, 352, 240, 218, 320, 0},
               {0, 352, 288, 240, 320, 13},
               {1, 176, 144, 480, 640, 27}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << ": " << c.width << " x " << c.height);
    Stub() = StubVideo{};
    Stub().frameCount = 2;
    Stub().rateNumerator = 25;
    Stub().rateDenominator = 1;
    Stub().width = c.width;
    Stub().height = c.height;
    auto job = Job(dir_.HostPath("clip.mpg"));
    job->m_frameRateMode = 1;
    // Mode 1 keeps every frame, so record 1 is stub frame 1, whose colour the checks below expect.
    job->m_sizeIndex = c.index;
    job->Run();
    ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
    const std::vector<std::uint8_t> movie = OutBytes("clip.rzm2");
    EXPECT_EQ(Word(movie, 0x14), ~c.storedWidth);
    EXPECT_EQ(Word(movie, 0x18), ~c.storedHeight);
    // The first index entry's +8 word is three bytes for each stored pixel.
    EXPECT_EQ(Word(movie, 48 + 8), c.storedWidth * c.storedHeight * 3);
    const DecodedFrame frame = DecodeRecord(MovieRecord(movie, 1));
    ASSERT_EQ(frame.width, c.storedWidth);
    ASSERT_EQ(frame.height, c.storedHeight);
    const std::uint32_t x = c.storedWidth / 2;
    EXPECT_EQ(StubFrameOfColour(frame.At(x, c.storedHeight / 2)), 1);
    if (c.blackRows != 0) {
      // Rows are picture columns: black bars left and right of the picture.
      EXPECT_LE(frame.At(x, 2), 0x0841u);
      EXPECT_LE(frame.At(x, c.storedHeight - 3), 0x0841u);
      // Probes sit three rows inside each edge of the picture: with 13 black rows, rows 16 and 303
      // must show the source frame.
      EXPECT_EQ(StubFrameOfColour(frame.At(x, c.blackRows + 3)), 1);
      EXPECT_EQ(StubFrameOfColour(frame.At(x, c.storedHeight - c.blackRows - 4)), 1);
    }
  }
}

TEST_F(MovieContainer, StoredSizesFollowThePicturesShapeOnScreen) {
  struct Case {
    const char* name;
    const char* size;
    const char* aspect;  // ffmpeg's -aspect; empty: square pixels
    std::uint32_t storedWidth, storedHeight;
  } cases[] = {{"vcd_ntsc", "352x240", "4:3", 240, 320},
               {"vcd_pal", "352x288", "4:3", 240, 320},
               {"wide_pal", "720x576", "16:9", 180, 320},
               {"square", "352x240", "", 218, 320}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Streams are made with ffmpeg at 25 fps for 0.2 s. The -aspect flag sets the displayed shape,
    // so a 352 x 240 picture at 4:3 fills the 320 x 240 box, while square pixels give 320 x 240 /
    // 352 = 218 rows.
    const std::string aspect = *c.aspect ? std::string(" -aspect ") + c.aspect : std::string();
    const std::string input =
        MakeStream(dir_.HostPath(std::string(c.name) + ".mpg"), std::string("testsrc2=size=") + c.size + ":rate=25", "",
                   "-t 0.2 -c:v mpeg1video -q:v 8" + aspect + " -f mpeg");
    ASSERT_FALSE(input.empty());
    auto job = Job(input, true);
    job->m_frameRateMode = 1;
    job->Run();
    ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
    const std::vector<std::uint8_t> movie = OutBytes(std::string(c.name) + ".rzm2");
    EXPECT_EQ(Word(movie, 0x14), ~c.storedWidth);
    EXPECT_EQ(Word(movie, 0x18), ~c.storedHeight);
  }
}

TEST_F(MovieContainer, FiguresFollowTheRecordsAndRestartForEachJob) {
  Stub().frameCount = 40;
  Stub().rateNumerator = 30;
  Stub().rateDenominator = 1;
  // The starting values are deliberately nonzero, so the checks prove the job resets both figures
  // rather than leaving the caller's values.
  std::atomic<std::int32_t> average{12345};
  std::atomic<std::int32_t> maximum{999999};
  auto job = Job(dir_.HostPath("clip.mpg"));
  job->m_avgKbpsOut = &average;
  job->m_maxKbpsOut = &maximum;
  job->m_frameRateMode = 1;
  // The maximum as the dialog would poll it: it never falls.
  std::vector<std::int32_t> seen;
  // Samples the maximum at every fetch, as a poller would. The first sample is 0, and the sorted
  // check shows it only ever rises.
  Stub().onFetch = [&](int) { seen.push_back(maximum); };
  job->Run();
  ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
  EXPECT_EQ(seen.front(), 0);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  const std::vector<std::uint8_t> movie = OutBytes("clip.rzm2");
  std::uint64_t bits = 0;
  std::uint32_t largest = 0;
  for (std::uint32_t k = 0; k < 40; ++k) {
    const std::uint32_t bytes = Word(movie, 48 + 24 * k + 4);
    bits += bytes * 8ull;
    // Mode 1 at 30 fps keeps all 40 frames. The expected maximum is the largest per-record rate,
    // shifted right by 10.
    largest = std::max(largest, reelpack::FrameBitRate(bytes, 30.0) >> 10);
  }
  // The average is total bits over 40 frames times 30 fps, truncated to an unsigned integer and
  // shifted right by 10.
  EXPECT_EQ(average,
            static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<double>(bits) / 40 * 30.0) >> 10));
  EXPECT_EQ(maximum, static_cast<std::int32_t>(largest));
  EXPECT_GT(maximum, 0);

  // A refused job restarts them too.
  Stub().frameCount = 0;
  auto refused = Job(dir_.HostPath("clip.mpg"));
  refused->m_avgKbpsOut = &average;
  refused->m_maxKbpsOut = &maximum;
  refused->Run();
  EXPECT_EQ(refused->m_video.status, VideoPassStatus::Refused);
  EXPECT_EQ(average, 0);
  EXPECT_EQ(maximum, 0);
}

}  // namespace
}  // namespace job_test
