/*
 * Tests CMovieReadAhead, which opens an rzm2 movie, fills two buffers with runs of consecutive
 * frame records and serves frames by number through GetFrame. After Start, a reader thread refills
 * the buffers as frames are asked for. The tests cover buffer sizing and run length by movie size
 * and rate, runs capped by buffer bytes, sequential and jumping delivery, records too large for a
 * buffer, the thread ending, Close, and files Open refuses. Threaded cases run under
 * WithinSeconds, so a reader that hangs fails the program instead of stalling it.
 */
#include "engine/movie/movie_read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "common/byte_order.h"
#include "engine/runtime/thread_ctrl.h"
#include "tests/support/movie_fixture.h"
#include "tests/support/temp_dir_test.h"

namespace {

// The size the player offers to Open; BufferBytes can report more, 262144 for the 480 x 640 movie.
constexpr std::uint32_t kPlayerBufferBytes = 65536;

// The payload number of a delivered frame, or -1 when none was delivered.
std::int64_t FramePayload(CMovieReadAhead& reader, std::uint32_t frame) {
  std::uint32_t size = 0;
  const std::uint8_t* record = reader.GetFrame(frame, &size);
  // A missing frame, or a record too short to hold its number, gives -1, which no uint32 payload
  // can equal.
  if (!record || size < 4) return -1;
  // The records carry their frame number little-endian in their first four bytes, which is what
  // the comparisons rely on.
  return ReadLe32(record);
}

// Runs `body` and ends the test program when it does not finish in time, so a
// reader that spins fails instead of hanging the suite.
template <typename Body>
void WithinSeconds(int seconds, Body body) {
  // Runs on its own thread, so the test thread can give up waiting.
  auto done = std::async(std::launch::async, body);
  if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
    ADD_FAILURE() << "the movie reader did not finish in time";
    // Ends at once without unwinding, because destroying the future would block until the stuck
    // body returns.
    std::_Exit(1);
  }
  // Rethrows anything the body threw.
  done.get();
}

class MovieReadAheadTest : public TempDirTest {
 protected:
  // Every call writes the same file name, so each case replaces the previous movie.
  std::u16string WriteMovie(const Rzm2Header& header, const std::vector<std::vector<std::uint8_t>>& records) {
    dir_.WriteFile("movie.rzm2", MovieFileBytes(header, records));
    return dir_.WidePath("movie.rzm2");
  }
};

struct ChunkCase {
  const char* what;
  std::uint32_t storedWidth, storedHeight, numerator, timeBase;
  std::uint32_t bufferBytes, framesPerRead;
};

TEST_F(MovieReadAheadTest, ChunkRulesFillBothBuffersWithRunsOfTheMovieSize) {
  const ChunkCase cases[] = {
      {"480 x 640", 480, 640, 30, 1, 262144, 8},
      {"240 x 320 at 24", 240, 320, 24, 1, 65536, 4},
      {"240 x 320 at 15", 240, 320, 15, 1, 65536, 2},
      {"240 x 320 at 30000/2002", 240, 320, 30000, 2002, 65536, 4},
  };
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = WriteMovie(MovieHeader(true, c.storedWidth, c.storedHeight, c.numerator, c.timeBase),
                                 NumberedRecords(40, 1000));
    CMovieReadAhead reader;
    // Open returns 1 on success and 0 on refusal.
    ASSERT_EQ(reader.Open(path.c_str(), kPlayerBufferBytes), 1);
    EXPECT_EQ(reader.BufferBytes(), c.bufferBytes);
    // Not started: exactly two runs are in the buffers.
    for (std::uint32_t frame = 0; frame < 2 * c.framesPerRead; ++frame) EXPECT_EQ(FramePayload(reader, frame), frame);
    // Without Start nothing more is read: for 240 x 320 at 15, two runs of 2 hold frames 0 to 3,
    // so frame 4 gives -1.
    EXPECT_EQ(FramePayload(reader, 2 * c.framesPerRead), -1);
  }
}

TEST_F(MovieReadAheadTest, RunsStopAtTheBufferSize) {
  // Three 30,000-byte records do not fit 65,536 bytes: two per run.
  const auto path = WriteMovie(MovieHeader(true, 240, 320, 30, 1), NumberedRecords(10, 30000));
  CMovieReadAhead reader;
  ASSERT_EQ(reader.Open(path.c_str(), kPlayerBufferBytes), 1);
  // Two records take 60000 bytes, and a third would make 90000, over 65536, so frames 0 to 3 fill
  // the two runs.
  for (std::uint32_t frame = 0; frame < 4; ++frame) EXPECT_EQ(FramePayload(reader, frame), frame);
  EXPECT_EQ(FramePayload(reader, 4), -1);
}

TEST_F(MovieReadAheadTest, DeliversEveryFrameOfASequentialRunAndAJumpAhead) {
  const auto path = WriteMovie(MovieHeader(true, 240, 320, 15, 1), NumberedRecords(300, 700));
  WithinSeconds(30, [&] {
    CMovieReadAhead reader;
    ASSERT_EQ(reader.Open(path.c_str(), kPlayerBufferBytes), 1);
    reader.Start();
    // Eighteen frames in order outrun both buffers several times, so this depends on the thread
    // refilling them.
    for (std::uint32_t frame = 0; frame < 18; ++frame) ASSERT_EQ(FramePayload(reader, frame), frame);
    // Far beyond both buffers: the reader starts over from there.
    for (std::uint32_t frame = 100; frame < 300; ++frame) ASSERT_EQ(FramePayload(reader, frame), frame);
    // Asking past the last record gives -1 instead of waiting.
    EXPECT_EQ(FramePayload(reader, 300), -1);
    reader.Close();
  });
}

TEST_F(MovieReadAheadTest, SkipsARecordLargerThanABufferAndDeliversTheFramesAfterIt) {
  auto records = NumberedRecords(40, 900);
  // Both sizes exceed the 65536-byte buffer; 65537 is the smallest size that does.
  records[5].resize(70000);
  records[22].resize(65537);
  const auto path = WriteMovie(MovieHeader(true, 240, 320, 24, 1), records);
  WithinSeconds(30, [&] {
    CMovieReadAhead reader;
    ASSERT_EQ(reader.Open(path.c_str(), kPlayerBufferBytes), 1);
    reader.Start();
    for (std::uint32_t frame = 0; frame < 40; ++frame) {
      // Only the two oversized frames are missing; the frames on each side of them still arrive.
      EXPECT_EQ(FramePayload(reader, frame), frame == 5 || frame == 22 ? -1 : std::int64_t{frame}) << frame;
    }
  });
}

// Reports when its thread has ended.
class WatchedReadAhead : public CMovieReadAhead {
 public:
  // Called when the reader thread ends; the flag is atomic because it is set there and read on the
  // test thread.
  void OnThreadEnd() override { ended = true; }
  std::atomic<bool> ended{false};
};

TEST_F(MovieReadAheadTest, AOneFrameMovieEndsItsThreadAtOnce) {
  const auto path = WriteMovie(MovieHeader(true, 240, 320, 15, 1), NumberedRecords(1, 100));
  WatchedReadAhead reader;
  ASSERT_EQ(reader.Open(path.c_str(), kPlayerBufferBytes), 1);
  reader.Start();
  // With a single record there is nothing left to read, so the thread must end on its own and the
  // wait succeeds.
  EXPECT_EQ(CThreadCtrl(&reader).Wait(5000), 1);
  EXPECT_TRUE(reader.ended);
  // Frame 0 stays in its buffer after the thread has ended.
  EXPECT_EQ(FramePayload(reader, 0), 0);
}

TEST_F(MovieReadAheadTest, CloseMidRunReturnsAfterTheThreadEnded) {
  const auto path = WriteMovie(MovieHeader(true, 240, 320, 15, 1), NumberedRecords(500, 500));
  WatchedReadAhead reader;
  ASSERT_EQ(reader.Open(path.c_str(), kPlayerBufferBytes), 1);
  reader.Start();
  for (std::uint32_t frame = 0; frame < 6; ++frame) ASSERT_EQ(FramePayload(reader, frame), frame);
  // Close returns only after the thread has ended, so the flag is already set when it is read.
  reader.Close();
  EXPECT_TRUE(reader.ended);
  EXPECT_EQ(reader.ThreadHandle(), nullptr);
  // After Close no frame is served, not even the next one in order.
  EXPECT_EQ(FramePayload(reader, 6), -1);
}

TEST_F(MovieReadAheadTest, RefusesMissingAndBrokenFiles) {
  // Each broken file is a copy of this valid one with one change, so each change alone must make
  // Open refuse it.
  const auto good = MovieFileBytes(MovieHeader(true, 240, 320, 15, 1), NumberedRecords(8, 100));
  auto absurdCount = good;
  // Overwrites the 32-bit little-endian field at byte 8.
  WriteLe32(absurdCount.data() + 8, 0xFFFFFFFFu);
  auto recordPastEnd = good;
  // Changes the field 4 bytes into the last of the eight index entries.
  WriteLe32(recordPastEnd.data() + kRzm2HeaderBytes + 7 * kRzm2IndexEntryBytes + 4, 0x7FFFFFFFu);
  auto zeroTimeBase = good;
  // Zeroes the 32-bit field at byte 16.
  WriteLe32(zeroTimeBase.data() + 16, 0);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
      {"absurd frame count", absurdCount},
      {"record past the end", recordPastEnd},
      {"time base 0", zeroTimeBase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.WriteFile("broken.rzm2", c.bytes);
    CMovieReadAhead reader;
    EXPECT_EQ(reader.Open(dir_.WidePath("broken.rzm2").c_str(), kPlayerBufferBytes), 0);
    // A refused Open leaves no frame to read.
    EXPECT_EQ(FramePayload(reader, 0), -1);
  }
  CMovieReadAhead reader;
  // A path with no file behind it is refused in the same way.
  EXPECT_EQ(reader.Open(dir_.WidePath("none.rzm2").c_str(), kPlayerBufferBytes), 0);
}

}  // namespace
