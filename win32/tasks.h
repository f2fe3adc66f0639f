#pragma once
// The refresh's tasks on threads of their own (CreateThread: the cross compiler's thread
// model has no std::thread), and the system's random source (BCryptGenRandom, bcrypt.dll
// loaded from System32 at first use: it is no KnownDLL, so it is never imported).
#include <windows.h>

#include "core/servers/network_ports.h"

namespace varnhold::win32 {

class Win32TaskRunner : public TaskRunner {
public:
    Win32TaskRunner();
    ~Win32TaskRunner() override;
    Win32TaskRunner(const Win32TaskRunner&) = delete;
    Win32TaskRunner& operator=(const Win32TaskRunner&) = delete;
    bool start(std::function<void()> work) override;
    void wait(int timeout_ms) override;

private:
    // Set as each task ends; lives as long as the process's network does, which is longer
    // than any refresh that waits on it.
    HANDLE ended_;
};

class Win32RandomSource : public RandomSource {
public:
    bool fill(unsigned char* bytes, std::size_t size) override;
};

}  // namespace varnhold::win32
