/*
 * Reads a movie file's frame records ahead of playback on a thread of its own, into two buffers
 * that take turns. Open checks the header and frame index, sizes the buffers and fills both before
 * Start launches the thread. Run then refills the buffer the player has read past, or both buffers
 * from the requested frame after a jump. GetFrame publishes the requested frame, waits until the
 * reader has passed it and returns a pointer into the buffer whose run holds it. The runs are
 * shared under runLock_ and the frame counters through atomics. Close stops and awaits the thread
 * before the buffers are freed.
 */
#include "engine/movie/movie_read_ahead.h"

#include <utility>

#include "common/last_error_text.h"
#include "engine/runtime/thread_ctrl.h"
#include "host/files/file_api.h"
#include "host/time/time_api.h"

namespace {

constexpr std::uint32_t kLargeDimension = 640;
constexpr std::uint32_t kLargeBufferFactor = 4;
constexpr std::uint32_t kMostFramesPerSecond = 1000;
constexpr DWORD kReaderPauseMs = 5;
constexpr DWORD kPlayerPauseMs = 1;

}  // namespace

CMovieReadAhead::CMovieReadAhead() { InitializeCriticalSection(&runLock_); }

CMovieReadAhead::~CMovieReadAhead() {
  Close();
  DeleteCriticalSection(&runLock_);
}

std::int32_t CMovieReadAhead::Open(LPCWSTR path, std::uint32_t bufferBytes) {
  // Reopening first drops any earlier file, thread and buffers.
  Close();
  failure_.clear();
  file_ = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Both handle values that mean no file are kept as nullptr, which the other members test.
  if (file_ == INVALID_HANDLE_VALUE) file_ = nullptr;
  if (!file_) return Fail("it cannot be opened (" + LastErrorText() + ")");
  filePosition_ = 0;
  DWORD sizeHigh = 0;
  const DWORD sizeLow = GetFileSize(file_, &sizeHigh);
  const std::uint64_t fileBytes = static_cast<std::uint64_t>(sizeHigh) << 32 | sizeLow;
  std::uint8_t headerBytes[kRzm2HeaderBytes];
  if (fileBytes < kRzm2HeaderBytes || !ReadAt(0, headerBytes, kRzm2HeaderBytes)) {
    return Fail("it is shorter than a movie header");
  }
  // The index block is sized from the header's frame count and starts at offset 0, so it holds the
  // header too. The header is read again from it once the index is validated.
  const std::uint64_t blockBytes = Rzm2IndexBlockBytes(ReadRzm2Header(headerBytes).frameCount);
  if (blockBytes > fileBytes) return Fail("its frame index runs past the end of the file");
  indexBlock_.resize(static_cast<std::size_t>(blockBytes));
  if (!ReadAt(0, indexBlock_.data(), static_cast<std::uint32_t>(blockBytes))) {
    return Fail("its frame index cannot be read");
  }
  if (!ValidateRzm2Index(indexBlock_.data(), blockBytes, fileBytes)) {
    return Fail("its header or frame index is damaged, or frames lie past the end of the file");
  }
  header_ = ReadRzm2Header(indexBlock_.data());
  // The clock counts milliseconds: a movie of more frames than that could
  // only jump to its end, showing nothing.
  if (header_.rateNumerator / header_.timeBase > kMostFramesPerSecond) {
    return Fail("its frame rate is more than a frame a millisecond");
  }
  bufferBytes_ = bufferBytes;
  // A frame side of 640 or more makes the buffers four times as large, so a request of 65,536
  // bytes becomes 262,144.
  if (header_.storedWidth >= kLargeDimension || header_.storedHeight >= kLargeDimension) {
    bufferBytes_ *= kLargeBufferFactor;
  }
  for (auto& buffer : buffers_) buffer = std::make_unique<std::uint8_t[]>(bufferBytes_);
  runs_[0] = runs_[1] = {};
  nextToRead_ = 0;
  requested_ = 0;
  end_ = header_.frameCount == 0;
  // Both buffers are filled before any thread runs: the first from frame 0, the second with the
  // run that follows it.
  if (!ReadChunk(0, 0) || !ReadChunk(1, nextToRead_)) return Fail("its first frames cannot be read");
  return 1;
}

std::int32_t CMovieReadAhead::Fail(std::string reason) {
  FreeAll();
  failure_ = std::move(reason);
  return 0;
}

std::uint32_t CMovieReadAhead::FramesPerRead() const {
  // A run also ends early where its records would overflow the buffer.
  if (header_.storedWidth >= 480) return 8;
  if (header_.rateNumerator >= 24) return 4;
  return 2;
}

void CMovieReadAhead::Start() {
  if (started_ || !file_) return;
  // Without a thread only the frames already buffered are delivered.
  started_ = CThreadCtrl(this).Start() == 1;
}

void CMovieReadAhead::Close() {
  // end_ is set first so that Run's loop leaves. The thread is then stopped and awaited before the
  // buffers it writes are freed.
  end_ = true;
  if (started_) {
    started_ = false;
    CThreadCtrl ctrl(this);
    ctrl.Kill();
    ctrl.Wait(INFINITE);
    ctrl.CloseHandle();
  }
  FreeAll();
}

void CMovieReadAhead::FreeAll() {
  if (file_) CloseHandle(file_);
  file_ = nullptr;
  for (auto& buffer : buffers_) buffer.reset();
  indexBlock_.clear();
  CriticalSectionLock lock(&runLock_);
  runs_[0] = runs_[1] = {};
}

bool CMovieReadAhead::ReadAt(std::uint64_t fileOffset, std::uint8_t* into, std::uint32_t bytes) {
  // Runs that follow each other are read without a seek.
  if (fileOffset != filePosition_) {
    LONG high = static_cast<LONG>(fileOffset >> 32);
    const auto low = static_cast<DWORD>(fileOffset);
    if (SetFilePointer(file_, static_cast<LONG>(low), &high, FILE_BEGIN) != low) return false;
  }
  DWORD read = 0;
  if (!ReadFile(file_, into, bytes, &read, nullptr) || read != bytes) {
    // An unknown position after a failed or short read makes the next ReadAt seek.
    filePosition_ = ~std::uint64_t{0};
    return false;
  }
  filePosition_ = fileOffset + bytes;
  return true;
}

void CMovieReadAhead::Publish(int which, BufferRun run) {
  CriticalSectionLock lock(&runLock_);
  runs_[which] = run;
}

void CMovieReadAhead::FailReading() {
  // Nothing more will arrive: let the main thread stop waiting.
  nextToRead_.store(header_.frameCount, std::memory_order_release);
  end_ = true;
}

bool CMovieReadAhead::ReadChunk(int which, std::uint32_t first) {
  const std::uint32_t frameCount = header_.frameCount;
  // The buffer is published empty before it is overwritten, so GetFrame stops finding its old
  // frames there.
  Publish(which, {first, 0});
  std::uint32_t taken = 0;
  std::uint64_t runBytes = 0;
  std::uint32_t firstOffset = 0;
  if (first < frameCount) {
    firstOffset = ReadRzm2FrameEntry(indexBlock_.data(), first).offset;
    // Records may leave gaps between them; the run spans them all.
    while (first + taken < frameCount && taken < FramesPerRead()) {
      const Rzm2FrameEntry entry = ReadRzm2FrameEntry(indexBlock_.data(), first + taken);
      // The span runs from the first record's start to this record's end. With records at offset 0
      // (100 bytes) and offset 150 (50 bytes), the second spans 200 bytes.
      const std::uint64_t spanned = static_cast<std::uint64_t>(entry.offset) + entry.recordBytes - firstOffset;
      if (spanned > bufferBytes_) break;
      runBytes = spanned;
      ++taken;
    }
  }
  std::uint32_t next = first + taken;
  if (taken == 0 && first < frameCount) {
    // A record larger than a buffer can never be delivered: step past it.
    next = first + 1;
  } else if (taken > 0) {
    // Record offsets count from the end of the index block.
    if (!ReadAt(Rzm2IndexBlockBytes(frameCount) + firstOffset, buffers_[which].get(),
                static_cast<std::uint32_t>(runBytes))) {
      FailReading();
      return false;
    }
    Publish(which, {first, taken});
  }
  // The other buffer now holds the older frames, so it is the next one to refill.
  fillNext_.store(1 - which, std::memory_order_release);
  // nextToRead_ is the first frame not read. It stays at first when first is already past the last
  // frame.
  nextToRead_.store(next > first ? next : first, std::memory_order_release);
  if (next >= frameCount) end_ = true;
  return true;
}

std::int32_t CMovieReadAhead::Run() {
  while (!end_) {
    const std::uint32_t requested = requested_.load(std::memory_order_acquire);
    const std::uint32_t next = nextToRead_.load(std::memory_order_acquire);
    if (requested >= next) {
      // The player jumped ahead or caught up: start both buffers from there.
      if (!ReadChunk(0, requested) || !ReadChunk(1, nextToRead_.load(std::memory_order_acquire))) break;
    } else {
      // The older buffer is refilled with the frames after the newer one only once the player asks
      // for a frame beyond its run.
      const int which = fillNext_.load(std::memory_order_acquire);
      BufferRun run;
      {
        CriticalSectionLock lock(&runLock_);
        run = runs_[which];
      }
      // A failed read ends the loop, and FailReading has already released the player's wait.
      if (requested >= run.first + run.count && !ReadChunk(which, next)) break;
    }
    // Pauses up to 5 ms between checks of the player's request.
    if (!end_) WaitForSingleObject(ThreadHandle(), kReaderPauseMs);
  }
  return 0;
}

const std::uint8_t* CMovieReadAhead::GetFrame(std::uint32_t frame, std::uint32_t* size) {
  if (!file_ || frame >= header_.frameCount) return nullptr;
  // The request is published first, so Run sees a jump and restarts both buffers from this frame.
  requested_.store(frame, std::memory_order_release);
  // Waiting on the reader is not time the movie plays through, so the wait
  // is on the reader's thread rather than a sleep of the engine clock.
  while (started_ && !end_ && frame >= nextToRead_.load(std::memory_order_acquire)) {
    WaitForSingleObject(ThreadHandle(), kPlayerPauseMs);
  }
  // A frame in neither run yields nullptr. This covers a skipped oversize record, a failed read,
  // or a frame past the buffered ones when no thread runs.
  CriticalSectionLock lock(&runLock_);
  for (int which = 0; which < 2; ++which) {
    const BufferRun run = runs_[which];
    if (frame < run.first || frame >= run.first + run.count) continue;
    const std::uint32_t firstOffset = ReadRzm2FrameEntry(indexBlock_.data(), run.first).offset;
    const Rzm2FrameEntry entry = ReadRzm2FrameEntry(indexBlock_.data(), frame);
    if (size) *size = entry.recordBytes;
    // The buffer starts at the run's first record, so a record lies at its own index offset minus
    // that first offset.
    return buffers_[which].get() + (entry.offset - firstOffset);
  }
  return nullptr;
}
