#pragma once
// The launcher under test as a process: started with a command line, waited for, and ended
// if a case leaves it running.
#include <windows.h>

#include <memory>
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
    // A process the launcher started by itself (the watch it handed to a new process of its
    // own), followed from here on as one the case started. Throws Abort when it cannot be
    // opened (it may have ended already).
    static std::unique_ptr<Launcher> adopt(DWORD pid);
    // Ends the process if it still runs, and any process of the same program it started (a
    // watch it handed over that no case adopted, when a case stopped in between), so that no
    // watch goes on asking the fakes or starting the stub game in a later case.
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    DWORD pid() const { return pi_.dwProcessId; }
    HANDLE process() const { return pi_.hProcess; }
    bool running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit code, or nothing when it is still running after `ms`.
    std::optional<DWORD> wait_exit(DWORD ms) const;

private:
    Launcher() = default;

    PROCESS_INFORMATION pi_ = {};
    std::wstring image_;  // its program file, read at the start: the copies it started run the same
    ScopedHandle process_;  // own pi_'s two handles
    ScopedHandle thread_;
};

// The full path of a process's program file, or empty when it cannot be read.
std::wstring image_of(HANDLE process);
// The id of the process that started `pid`, or nothing when it is not listed.
std::optional<DWORD> parent_of(DWORD pid);

}  // namespace varnhold::e2e
