/*
 * Runs a call's work on a new thread while the caller waits for it in short slices. Two handles
 * name one event: the thread signals and closes the first, the caller waits on its duplicate, so
 * either side may finish first without closing the other's handle. The shared pointer in Started
 * keeps the call itself alive in the same way.
 */
#include "win32/background_call.h"

#include "common/win32_handles.h"

namespace varnhold::win32 {

namespace {

struct Started {
    std::shared_ptr<BackgroundCall> call;
    HANDLE done;  // owned by the thread's copy; the caller holds its own duplicate
};

DWORD WINAPI background_thread(void* parameter) {
    Started* started = static_cast<Started*>(parameter);
    started->call->work();
    SetEvent(started->done);
    CloseHandle(started->done);
    delete started;
    return 0;
}

constexpr int kSliceMs = 100;

}  // namespace

std::uint64_t monotonic_ms() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Whole seconds are split off first so that the multiplication by 1000 stays far from
    // overflow. At 10,000,000 ticks a second, a count of 25,000,000 gives 2 * 1000 + 5,000,000 *
    // 1000 / 10,000,000 = 2500.
    return static_cast<std::uint64_t>(now.QuadPart / frequency * 1000 + now.QuadPart % frequency * 1000 / frequency);
}

BackgroundCall::Outcome BackgroundCall::run(const std::shared_ptr<BackgroundCall>& call, int timeout_ms,
                                            const CancelFlag* cancel) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) return Outcome::NotStarted;
    HANDLE mine = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &mine, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        CloseHandle(event);
        return Outcome::NotStarted;
    }
    const ScopedHandle done(mine);
    auto* started = new Started{call, event};
    HANDLE thread = CreateThread(nullptr, 256 * 1024, background_thread, started, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    if (!thread) {
        CloseHandle(event);
        delete started;
        return Outcome::NotStarted;
    }
    CloseHandle(thread);
    const std::uint64_t deadline = monotonic_ms() + static_cast<std::uint64_t>(timeout_ms > 0 ? timeout_ms : 0);
    for (;;) {
        if (cancel && cancel->load()) {
            call->abandon();
            return Outcome::Cancelled;
        }
        const std::uint64_t now = monotonic_ms();
        if (now >= deadline) {
            // A last look without waiting: work that ended right at the deadline still counts as
            // Done.
            if (WaitForSingleObject(done.get(), 0) == WAIT_OBJECT_0) return Outcome::Done;
            call->abandon();
            return Outcome::TimedOut;
        }
        // With 250 ms left the waits are 100, 100 and about 50, and the cancel flag is read before
        // each.
        const DWORD slice = static_cast<DWORD>(deadline - now < kSliceMs ? deadline - now : kSliceMs);
        if (WaitForSingleObject(done.get(), slice) == WAIT_OBJECT_0) return Outcome::Done;
    }
}

}  // namespace varnhold::win32
