#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "host/console/console_api.h"

namespace {

std::atomic<HostStopHandler> stopHandler{nullptr};

void OnSignal(int signalNumber) {
  const HostStopHandler handler = stopHandler.load();
  if (handler != nullptr) handler(128 + signalNumber);
}

}  // namespace

bool HostStandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void HostSetStopHandler(HostStopHandler handler) {
  stopHandler = handler;
  struct sigaction action {};
  action.sa_handler = handler != nullptr ? OnSignal : SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int stopSignal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(stopSignal, &action, nullptr);
  // A write to a pipe nobody reads any more fails instead of ending the
  // program: the run goes on and cleans up after itself.
  action.sa_handler = handler != nullptr ? SIG_IGN : SIG_DFL;
  sigaction(SIGPIPE, &action, nullptr);
}
