#include "engine/runtime/file_write_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/file_helpers.h"
#include "host/base/call_log.h"
#include "host/memory/memory_api.h"
#include "host/time/time_api.h"
#include "tests/support/temp_dir_test.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

class FileWriteQueueTest : public TempDirTest {
 protected:
  void TearDown() override {
    FileWriteQueue().Finish();
    HostClearFailures();
    HostClockSetMode(HostClockMode::Real);
  }
  std::string ReadBack(const std::string& path) {
    std::uint32_t size = 0;
    void* block = ReadWholeFile(path.c_str(), &size, 0);
    if (block == nullptr) return "(none)";
    std::string text(static_cast<const char*>(block), size);
    LocalFree(block);
    return text;
  }
};

// Writes of one file end in the order queued, each reported once, and the
// file holds the last; a failed one is reported with its step and reason and leaves
// the file as the write before it made it.
TEST_F(FileWriteQueueTest, WritesEndInOrderAndFailuresAreReported) {
  const std::string path = dir_.EnginePath("a.dat");
  std::vector<std::string> ends;
  const auto note = [&ends](const char* name) {
    return [&ends, name](int written, const char* failure) {
      ends.push_back(std::string(name) + (written ? " written" : std::string(" failed: ") + failure));
    };
  };
  FileWriteQueue().Queue(path, BytesOf("first"), note("first"));
  FileWriteQueue().Queue(path, BytesOf("second"), note("second"));
  EXPECT_EQ(FileWriteQueue().Finish(), 0);
  EXPECT_EQ(dir_.ReadFile("a.dat").value_or(""), "second");
  HostFailWritesAfter(2);
  FileWriteQueue().Queue(path, BytesOf("third"), note("third"));
  EXPECT_EQ(FileWriteQueue().Finish(), 1);
  HostClearFailures();
  EXPECT_EQ(dir_.ReadFile("a.dat").value_or(""), "second");
  EXPECT_FALSE(dir_.ReadFile("a.dat.tmp").has_value());
  EXPECT_EQ(ends,
            (std::vector<std::string>{"first written", "second written",
                                      "third failed: writing the temporary file failed: No space left on device"}));
  EXPECT_EQ(FileWriteQueue().DeliverFinished(), 0);  // each reported once
}

// Under the virtual clock the thread that queued waits for the writer at its
// next Sleep, however slow the medium: a run sees the write done at the next
// frame, whatever the machine.
TEST_F(FileWriteQueueTest, AVirtualSleepWaitsForTheQueuedWrites) {
  HostClockSetMode(HostClockMode::Virtual);
  const std::string path = dir_.EnginePath("slow.dat");
  HostRunAtCall("MoveFileW", [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
  FileWriteQueue().Queue(path, BytesOf("slow"), nullptr);
  // Still queued: a read is answered with the queued bytes.
  EXPECT_EQ(ReadBack(path), "slow");
  Sleep(16);
  EXPECT_EQ(dir_.ReadFile("slow.dat").value_or(""), "slow");
}

}  // namespace
