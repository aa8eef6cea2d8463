// The pool's records made ahead of the one taken next stay within its byte
// budget, and the records still come back in frame order.
#include "converter/job/frame_coding_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using reelpack::CFrameCodingPool;
using reelpack::CodedFrame;

// A record of `bytes` bytes that starts with its frame's number.
CodedFrame RecordOf(std::uint32_t frame, std::size_t bytes) {
  CodedFrame coded;
  coded.fetched = true;
  coded.record.emplace(bytes, std::uint8_t{0});
  std::memcpy(coded.record->data(), &frame, sizeof frame);
  return coded;
}

// Takes every frame and checks each is the record of its frame.
void TakeAllInOrder(CFrameCodingPool& pool, std::uint32_t frames) {
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    const CodedFrame coded = pool.TakeNext();
    ASSERT_TRUE(coded.record.has_value());
    std::uint32_t number = 0;
    std::memcpy(&number, coded.record->data(), sizeof number);
    ASSERT_EQ(number, frame);
  }
}

struct AheadCase {
  int workers;
  std::uint32_t runFrames;
  std::size_t recordBytes;
  std::size_t aheadBytes;
};

class FrameCodingPoolAhead : public testing::TestWithParam<AheadCase> {};

// Frame 0 is held back until every other worker waits: what they made by then
// is all the pool lets them make ahead, and it has to fit the budget and a
// record for each of them. Without the budget they would fill the window of
// runs instead.
TEST_P(FrameCodingPoolAhead, RecordsMadeAheadStayWithinTheBudget) {
  const AheadCase& c = GetParam();
  // More frames than the window of runs, so no worker runs out of work.
  const std::uint32_t frames = c.runFrames * static_cast<std::uint32_t>(c.workers + 2) * 4;
  std::atomic<std::uint32_t> madeAhead{0};
  CFrameCodingPool* poolSeen = nullptr;
  std::atomic<bool> poolReady{false};
  std::size_t mostAheadBytes = 0;
  const CFrameCodingPool::Make make = [&](int, std::uint32_t frame) {
    if (frame == 0) {
      while (!poolReady) std::this_thread::yield();
      while (poolSeen->WaitingWorkers() < c.workers - 1) std::this_thread::yield();
      mostAheadBytes = madeAhead * c.recordBytes;
    } else {
      ++madeAhead;
    }
    return RecordOf(frame, c.recordBytes);
  };
  CFrameCodingPool pool(c.workers, frames, c.runFrames, c.aheadBytes, make);
  ASSERT_EQ(pool.Workers(), c.workers);
  poolSeen = &pool;
  poolReady = true;
  TakeAllInOrder(pool, frames);
  const std::size_t others = static_cast<std::size_t>(c.workers - 1);
  EXPECT_GT(mostAheadBytes, 0u);
  EXPECT_LE(mostAheadBytes, c.aheadBytes + others * c.recordBytes);
}

INSTANTIATE_TEST_SUITE_P(Budgets, FrameCodingPoolAhead,
                         testing::Values(AheadCase{4, 10, 1000, 5000},    // a few records
                                         AheadCase{3, 20, 700, 1},        // one record each
                                         AheadCase{8, 5, 30000, 100000},  // many workers, short runs
                                         AheadCase{2, 50, 64, 1000}));    // records smaller than a run

// A budget that holds no record still lets the oldest frame through, so every
// frame comes back.
TEST(FrameCodingPool, AZeroBudgetStillMakesEveryFrame) {
  const std::uint32_t frames = 100;
  CFrameCodingPool pool(4, frames, 7, 0, [](int, std::uint32_t frame) { return RecordOf(frame, 10); });
  TakeAllInOrder(pool, frames);
}

}  // namespace
