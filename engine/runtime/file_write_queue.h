// Whole-file writes (saves, "system.dat") done in order on a worker thread,
// so a frame only builds the bytes and never waits for the storage card.
// Reads of a file with a write still queued see the queued bytes; results
// come back on the thread that queued, when it asks for them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/win_thread_master.h"
#include "host/base/win_types.h"
#include "host/threads/thread_api.h"

class CFileWriteQueue : public CWinThreadMaster {
 public:
  // written is 1 when the file now holds the bytes; else failure names the
  // step that failed and the system's reason, and the previous file stays.
  using Finished = std::function<void(int written, const char* failure)>;

  CFileWriteQueue();
  // Finishes every queued write; their results are not delivered.
  ~CFileWriteQueue() override;

  // Replaces the file at path with bytes as ReplaceWholeFile does, after
  // every write queued before it. Without a worker thread it is written at
  // once. finished runs in DeliverFinished.
  void Queue(const std::string& path, std::vector<std::uint8_t> bytes, Finished finished);
  // The bytes of the newest write queued for path that has not finished yet.
  bool FindQueued(const std::string& path, std::vector<std::uint8_t>& bytes);
  // Waits until every queued write has finished.
  void Drain();
  // Runs the finished writes' callbacks in order; returns how many failed.
  int DeliverFinished();
  // Drain, then DeliverFinished: at exit, nothing queued is lost or unsaid.
  int Finish();

  std::int32_t Run() override;

 private:
  struct Write {
    std::string path;
    std::vector<std::uint8_t> bytes;
    Finished finished;
    int written = 0;
    std::string failure{};
  };

  void JoinWorker();

  // Shared with the worker: the worker writes the front of queued_ (which
  // stays there, readable, until it is done) and moves it to done_.
  CRITICAL_SECTION lock_;
  std::deque<Write> queued_;
  std::deque<Write> done_;
  bool workerBusy_ = false;
  bool workerStarted_ = false;
};

// The program's queue; in virtual-clock mode the thread that queues waits for
// it at each Sleep, so a run sees every write done at the next frame.
CFileWriteQueue& FileWriteQueue();
