#pragma once
// The launcher under test as a process: started with a command line, waited for, and ended
// if a case leaves it running.
#include <windows.h>

#include <optional>
#include <string>

#include "common/win32_handles.h"

namespace varnhold::e2e {

class Launcher {
public:
    // `arguments` follow the quoted program name as they are, quotes and all. Throws Abort
    // when the program cannot be started.
    explicit Launcher(const std::wstring& exe, const std::wstring& arguments = L"");
    // Opened as a browser opens a link: the shell's "open" of `target` (ShellExecuteExW),
    // which starts whatever program the registry names for it. Throws Abort when the shell
    // refuses or starts no process that can be followed.
    struct ThroughShell {};
    Launcher(ThroughShell, const std::wstring& target);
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
    ScopedHandle process_;  // own pi_'s two handles
    ScopedHandle thread_;
};

}  // namespace varnhold::e2e
