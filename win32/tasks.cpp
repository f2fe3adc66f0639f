#include "win32/tasks.h"

#include <memory>

#include "common/system_library.h"

namespace varnhold::win32 {

namespace {

struct Started {
    std::function<void()> work;
    HANDLE ended;
};

DWORD WINAPI task_thread(void* parameter) {
    const std::unique_ptr<Started> started(static_cast<Started*>(parameter));
    // A task that throws would end the process from here: the refresh's tasks catch their
    // own, and this is the last guard.
    try {
        started->work();
    } catch (...) {
    }
    SetEvent(started->ended);
    return 0;
}

// bcrypt.h's flag for the system's preferred generator, without the header.
constexpr ULONG kUseSystemPreferredRng = 0x00000002;
using GenRandom = LONG(WINAPI*)(void* algorithm, unsigned char* buffer, ULONG size, ULONG flags);
using OpenProvider = LONG(WINAPI*)(void** algorithm, const wchar_t* id, const wchar_t* implementation, ULONG flags);

// Vista knows no preferred generator: there the RNG algorithm is opened once, and kept.
void* vista_generator() {
    static void* const generator = [] {
        const auto open = system_function<OpenProvider>(L"bcrypt.dll", "BCryptOpenAlgorithmProvider");
        void* handle = nullptr;
        return open && open(&handle, L"RNG", nullptr, 0) == 0 ? handle : nullptr;
    }();
    return generator;
}

}  // namespace

Win32TaskRunner::Win32TaskRunner() : ended_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

Win32TaskRunner::~Win32TaskRunner() {
    if (ended_) CloseHandle(ended_);
}

bool Win32TaskRunner::start(std::function<void()> work) {
    if (!ended_) return false;
    auto started = std::make_unique<Started>(Started{std::move(work), ended_});
    // Parsing a list page or a master's answer needs little stack; 1 MiB reserved is the
    // exe's own default.
    HANDLE thread = CreateThread(nullptr, 1024 * 1024, task_thread, started.get(), STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    if (!thread) return false;
    started.release();
    CloseHandle(thread);
    return true;
}

void Win32TaskRunner::wait(int timeout_ms) {
    if (!ended_) {
        Sleep(static_cast<DWORD>(timeout_ms > 0 ? timeout_ms : 0));
        return;
    }
    WaitForSingleObject(ended_, static_cast<DWORD>(timeout_ms > 0 ? timeout_ms : 0));
}

bool Win32RandomSource::fill(unsigned char* bytes, std::size_t size) {
    static const GenRandom gen_random = system_function<GenRandom>(L"bcrypt.dll", "BCryptGenRandom");
    if (!gen_random || size > 0xFFFFFFFFu) return false;
    if (gen_random(nullptr, bytes, static_cast<ULONG>(size), kUseSystemPreferredRng) == 0) return true;
    void* const generator = vista_generator();
    return generator && gen_random(generator, bytes, static_cast<ULONG>(size), 0) == 0;
}

}  // namespace varnhold::win32
