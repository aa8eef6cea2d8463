#include "converter/job/track_file_writer.h"

#include <chrono>
#include <utility>

#include "common/last_error_text.h"
#include "converter/base/file_helpers.h"
#include "host/files/file_api.h"

namespace reelpack {
namespace {

// Bytes gathered before each write; also more than any one piece an
// encoder hands on (an Ogg page's body, an MP3 frame).
constexpr std::size_t kWriteBytes = 65536;
// How often a wait behind the gate asks whether to give up.
constexpr std::chrono::milliseconds kGiveUpPoll{20};

}  // namespace

void CTrackGate::Open() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
  }
  opened_.notify_all();
}

bool CTrackGate::IsOpen() {
  std::lock_guard<std::mutex> hold(lock_);
  return open_;
}

bool CTrackGate::WaitOpen(const StopCheck& stop) {
  std::unique_lock<std::mutex> hold(lock_);
  while (!open_) {
    if (StopRequested(stop)) return false;
    opened_.wait_for(hold, kGiveUpPoll);
  }
  return true;
}

CTrackFileWriter::CTrackFileWriter(std::string path, CTrackGate* gate, StopCheck stop)
    : path_(std::move(path)), gate_(gate), stop_(std::move(stop)), file_(INVALID_HANDLE_VALUE) {
  // Room once and for all: what waits never grows past it.
  held_.reserve((gate_ != nullptr ? kHeldTrackBytes : 0) + 2 * kWriteBytes);
}

CTrackFileWriter::~CTrackFileWriter() { Discard(); }

bool CTrackFileWriter::Put(const std::uint8_t* data, std::size_t bytes) {
  if (!failure_.empty()) return false;
  held_.insert(held_.end(), data, data + bytes);
  if (held_.size() < kWriteBytes) return true;
  if (gate_ != nullptr && !gate_->IsOpen()) {
    if (held_.size() < kHeldTrackBytes) return true;
    if (!gate_->WaitOpen(stop_)) return false;
  }
  return WriteHeld();
}

bool CTrackFileWriter::Finish() {
  if (gate_ != nullptr && !gate_->WaitOpen(stop_)) {
    Discard();
    return false;
  }
  if (!WriteHeld()) return false;
  if (!FlushFileBuffers(file_)) return Fail();
  const bool closed = CloseHandle(file_) != 0;
  file_ = INVALID_HANDLE_VALUE;
  if (closed) return true;
  failure_ = LastErrorText();
  DeleteFileW(WidePath(path_.c_str()).c_str());
  return false;
}

void CTrackFileWriter::Discard() {
  held_.clear();
  if (file_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  DeleteFileW(WidePath(path_.c_str()).c_str());
}

bool CTrackFileWriter::Create() {
  file_ = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  return file_ != INVALID_HANDLE_VALUE || Fail();
}

bool CTrackFileWriter::WriteHeld() {
  DWORD written = 0;
  if (!held_.empty() && (!WriteFile(file_, held_.data(), static_cast<DWORD>(held_.size()), &written, nullptr) ||
                         written != held_.size())) {
    return Fail();
  }
  held_.clear();
  return true;
}

// Keeps why, and leaves no file.
bool CTrackFileWriter::Fail() {
  failure_ = LastErrorText();
  Discard();
  return false;
}

}  // namespace reelpack
