#include "engine/runtime/file_write_queue.h"

#include <atomic>
#include <utility>

#include "engine/runtime/file_helpers.h"
#include "host/time/time_api.h"

namespace {

std::atomic<DWORD> queueingThread{0};

// Only the thread that queues may join the worker; others pass.
void DrainBeforeVirtualSleep() {
  const DWORD owner = queueingThread.load();
  if (owner != 0 && GetCurrentThreadId() == owner) FileWriteQueue().Drain();
}

}  // namespace

CFileWriteQueue::CFileWriteQueue() {
  InitializeCriticalSection(&lock_);
  HostClockAddBeforeVirtualSleep(DrainBeforeVirtualSleep);
}

CFileWriteQueue::~CFileWriteQueue() {
  Drain();
  DeleteCriticalSection(&lock_);
}

void CFileWriteQueue::Queue(const std::string& path, std::vector<std::uint8_t> bytes, Finished finished) {
  queueingThread = GetCurrentThreadId();
  bool start = false;
  {
    CriticalSectionLock lock(&lock_);
    queued_.push_back({path, std::move(bytes), std::move(finished)});
    start = !workerBusy_;
    workerBusy_ = true;
  }
  if (!start) return;
  JoinWorker();
  workerStarted_ = BeginThread(StartCall::Kernel) == 1;
  // Without a thread the write is done here and now.
  if (!workerStarted_) Run();
}

bool CFileWriteQueue::FindQueued(const std::string& path, std::vector<std::uint8_t>& bytes) {
  CriticalSectionLock lock(&lock_);
  for (auto write = queued_.rbegin(); write != queued_.rend(); ++write) {
    if (write->path != path) continue;
    bytes = write->bytes;
    return true;
  }
  return false;
}

void CFileWriteQueue::Drain() { JoinWorker(); }

void CFileWriteQueue::JoinWorker() {
  if (!workerStarted_) return;
  WaitThread(INFINITE);
  CloseThreadHandle();
  workerStarted_ = false;
}

int CFileWriteQueue::DeliverFinished() {
  std::deque<Write> finished;
  {
    CriticalSectionLock lock(&lock_);
    finished.swap(done_);
  }
  int failed = 0;
  for (Write& write : finished) {
    if (!write.written) ++failed;
    if (write.finished) write.finished(write.written, write.failure.c_str());
  }
  return failed;
}

int CFileWriteQueue::Finish() {
  Drain();
  return DeliverFinished();
}

std::int32_t CFileWriteQueue::Run() {
  for (;;) {
    const Write* write = nullptr;
    {
      CriticalSectionLock lock(&lock_);
      if (queued_.empty()) {
        workerBusy_ = false;
        return 0;
      }
      // The front stays queued, so reads see it, until it is on the medium;
      // later pushes leave it where it is.
      write = &queued_.front();
    }
    std::string failure;
    const int written = ReplaceWholeFile(write->path.c_str(), write->bytes.data(),
                                         static_cast<std::uint32_t>(write->bytes.size()), &failure);
    CriticalSectionLock lock(&lock_);
    done_.push_back(std::move(queued_.front()));
    queued_.pop_front();
    done_.back().written = written;
    done_.back().failure = std::move(failure);
  }
}

CFileWriteQueue& FileWriteQueue() {
  // Never destroyed: a game held in a static may finish its writes after
  // every other static has gone.
  static CFileWriteQueue* const queue = new CFileWriteQueue;
  return *queue;
}
