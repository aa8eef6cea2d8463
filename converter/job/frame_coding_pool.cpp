#include "converter/job/frame_coding_pool.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace reelpack {
namespace {

// What a record holds, room to spare included.
std::size_t RecordBytes(const CodedFrame& coded) { return coded.record ? coded.record->capacity() : 0; }

CodedFrame MakeGuarded(const CFrameCodingPool::Make& make, int worker, std::uint32_t frame) {
  try {
    return make(worker, frame);
  } catch (const std::bad_alloc&) {
    CodedFrame none;
    none.outOfMemory = true;
    return none;
  }
}

}  // namespace

CFrameCodingPool::CFrameCodingPool(int workers, std::uint32_t frames, std::uint32_t runFrames, std::size_t aheadBytes,
                                   Make make)
    : frames_(frames),
      runFrames_(std::max<std::uint32_t>(runFrames, 1)),
      make_(std::move(make)),
      aheadBytes_(aheadBytes) {
  if (workers <= 1) return;
  // Set before any worker starts, which reads it.
  window_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{runFrames_} * (workers + 1), UINT32_MAX));
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back([this, i] { Work(i); });
    } catch (const std::system_error&) {
      // Fewer workers make the same bytes; with none the caller's thread does.
      break;
    }
  }
}

CFrameCodingPool::~CFrameCodingPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

CodedFrame CFrameCodingPool::TakeNext() {
  if (workers_.empty()) return MakeGuarded(make_, 0, taken_++);
  CodedFrame coded;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !slots_.empty() && slots_.front().done; });
    coded = std::move(slots_.front().coded);
    slots_.pop_front();
    ++taken_;
    heldBytes_ -= RecordBytes(coded);
  }
  // The window moved on and room was made: a worker may claim the next run
  // or make its next frame.
  changed_.notify_all();
  return coded;
}

int CFrameCodingPool::WaitingWorkers() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

template <typename Ready>
void CFrameCodingPool::Await(std::unique_lock<std::mutex>& lock, Ready ready) {
  ++waiting_;
  changed_.wait(lock, ready);
  --waiting_;
}

void CFrameCodingPool::Work(int worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Await(lock, [this] { return closing_ || claimed_ >= frames_ || claimed_ - taken_ < window_; });
    if (closing_ || claimed_ >= frames_) return;
    const std::uint32_t first = claimed_;
    const std::uint32_t end = first + std::min(frames_ - first, runFrames_);
    claimed_ = end;
    slots_.resize(slots_.size() + (end - first));
    for (std::uint32_t frame = first; frame < end; ++frame) {
      // The oldest frame goes ahead whatever is held, so the records move.
      Await(lock, [this, frame] { return closing_ || frame == taken_ || heldBytes_ < aheadBytes_; });
      if (closing_) return;
      lock.unlock();
      CodedFrame coded = MakeGuarded(make_, worker, frame);
      lock.lock();
      // Slots leave only from the front once made, and this one is not, so
      // it is still frame - taken_ from the front.
      Slot& slot = slots_[frame - taken_];
      heldBytes_ += RecordBytes(coded);
      slot.coded = std::move(coded);
      slot.done = true;
      changed_.notify_all();
      if (closing_) return;
    }
  }
}

}  // namespace reelpack
