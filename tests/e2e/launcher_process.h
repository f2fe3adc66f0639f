#pragma once
// The launcher under test as a process: started with a command line, waited for, and ended
// if a case leaves it running.
#include <windows.h>

#include <optional>
#include <string>

namespace varnhold::e2e {

class Launcher {
public:
    // `arguments` follow the quoted program name as they are, quotes and all. Throws Abort
    // when the program cannot be started.
    explicit Launcher(const std::wstring& exe, const std::wstring& arguments = L"");
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    DWORD pid() const { return pi_.dwProcessId; }
    HANDLE process() const { return pi_.hProcess; }
    bool running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit code, or nothing when it is still running after `ms`.
    std::optional<DWORD> wait_exit(DWORD ms) const;

private:
    PROCESS_INFORMATION pi_ = {};
};

}  // namespace varnhold::e2e
