// Calls that must refuse a FIFO without opening it. Without that refusal the
// open blocks for ever; a test must fail then, not hang the suite.
#pragma once

#include <functional>
#include <string>

// Runs call on a thread of its own and waits for it to return. A call still
// blocked after a generous wait (a minute, far beyond any refusal) is taken to
// be stuck on the FIFO at fifoPath: its other end is opened and closed until
// the call comes back, and false is returned.
bool ReturnsWithoutBlockingOnFifo(const std::string& fifoPath, const std::function<void()>& call);
