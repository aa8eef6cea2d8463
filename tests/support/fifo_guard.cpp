#include "tests/support/fifo_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>

bool ReturnsWithoutBlockingOnFifo(const std::string& fifoPath, const std::function<void()>& call) {
  std::future<void> done = std::async(std::launch::async, call);
  if (done.wait_for(std::chrono::minutes(1)) == std::future_status::ready) return true;
  // A writer that comes and goes lets a blocked open return and its reads
  // end; the call then fails on its own.
  do {
    const int otherEnd = open(fifoPath.c_str(), O_RDWR | O_NONBLOCK);
    if (otherEnd >= 0) close(otherEnd);
  } while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
  return false;
}
