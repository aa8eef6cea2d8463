// Makes the kept frames of a movie on a pool of worker threads and hands the
// records back in frame order. Each worker takes runs of consecutive frames
// and fetches them from its own source, so the decoding is shared out with
// the coding; every frame is made on its own from the same settings, so the
// records do not depend on which worker made them or how many there are.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace reelpack {

using MovieRecord = std::optional<std::vector<std::uint8_t>>;

// What the pool hands back for a frame, in frame order.
struct CodedFrame {
  MovieRecord record;  // nothing when the frame could not be coded
  // The frame's fetch failed, so it holds the same picture as the frame
  // before, whose record it repeats.
  bool samePicture = false;
  bool fetched = false;      // the source gave the frame's picture
  bool outOfMemory = false;  // no record because memory ran out
};

class CFrameCodingPool {
 public:
  // Makes movie frame `frame` with worker `worker`'s source and coder
  // (0 to the workers started less one; 0 also on the calling thread).
  // Frames of one run come to one worker in order.
  using Make = std::function<CodedFrame(int worker, std::uint32_t frame)>;

  // workers 0 or 1 makes each frame on the calling thread as it is taken;
  // so does a pool none of whose threads could be started (one that started
  // some runs with those). Runs are runFrames long (the last one up to the
  // end) and start at its multiples whatever the workers, so a maker that
  // starts its source afresh at each run's first frame makes the same frames
  // at every thread count. Past the oldest frame not taken, a worker starts a
  // frame only while the records made and waiting hold fewer than aheadBytes,
  // so they never hold more than that and a record for each worker.
  CFrameCodingPool(int workers, std::uint32_t frames, std::uint32_t runFrames, std::size_t aheadBytes, Make make);
  // Workers finish the frame in hand and end.
  ~CFrameCodingPool();
  CFrameCodingPool(const CFrameCodingPool&) = delete;
  CFrameCodingPool& operator=(const CFrameCodingPool&) = delete;

  // Threads making frames; 0 when the calling thread makes them.
  int Workers() const { return static_cast<int>(workers_.size()); }
  // Waits for the oldest frame not yet taken and takes it; frames are taken
  // from 0 up to the pool's frames less one.
  CodedFrame TakeNext();
  // Workers waiting for room ahead or for a run to claim.
  int WaitingWorkers();

 private:
  struct Slot {
    bool done = false;
    CodedFrame coded;
  };

  void Work(int worker);
  // Waits on changed_ until ready, counted among the waiting workers.
  template <typename Ready>
  void Await(std::unique_lock<std::mutex>& lock, Ready ready);

  const std::uint32_t frames_;
  const std::uint32_t runFrames_;
  Make make_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // The frames from taken_ up to claimed_, each waiting or made.
  std::deque<Slot> slots_;
  std::uint32_t taken_ = 0;
  std::uint32_t claimed_ = 0;
  // Frames past the oldest one not taken that may be claimed, so records
  // made ahead of a slow run stay few.
  std::uint32_t window_ = 0;
  const std::size_t aheadBytes_;
  // The bytes of the records made and not taken.
  std::size_t heldBytes_ = 0;
  int waiting_ = 0;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace reelpack
