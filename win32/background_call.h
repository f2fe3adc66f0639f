#pragma once
// A blocking system call (a name lookup, a WinHTTP request) run on a thread of its own, so
// that the caller can give up on it: the caller waits in slices of 100 ms, and on its
// deadline or its cancel flag leaves the call to finish alone. The call's state is shared
// by both sides and goes with whichever finishes last.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "core/servers/network_ports.h"

namespace varnhold::win32 {

class BackgroundCall {
public:
    virtual ~BackgroundCall() = default;
    // Runs on the new thread.
    virtual void work() = 0;
    // Runs on the caller's thread when it gives up, to make `work` end sooner.
    virtual void abandon() {}

    enum class Outcome { Done, TimedOut, Cancelled, NotStarted };
    // Starts `call` and waits up to `timeout_ms` for its work; the caller reads the results
    // only after Done.
    static Outcome run(const std::shared_ptr<BackgroundCall>& call, int timeout_ms, const CancelFlag* cancel);
};

// A monotonic clock in milliseconds (the performance counter: GetTickCount's 16 ms steps
// would show in every ping).
std::uint64_t monotonic_ms();

}  // namespace varnhold::win32
