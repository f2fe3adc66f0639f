/*
 * Starts the program under test, directly or through the shell, and keeps its process handle for
 * later waits. Each constructor either leaves a usable handle in pi_ or throws Abort, so the other
 * methods use it unchecked. pi_ holds plain copies, while the scoped members own the handles.
 */
#include "tests/e2e/launcher_process.h"

#include <shellapi.h>

#include "tests/support/check.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

Launcher::Launcher(const std::wstring& exe, const std::wstring& arguments) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    // CreateProcessW may write into its command line, so it gets this mutable string and not a
    // constant.
    std::wstring cmd = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    // Started from C:\ so that nothing it starts can be found in its own working folder.
    if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, L"C:\\", &si, &pi_)) {
        say(L"ERROR cannot start " + exe + L" (error " + std::to_wstring(GetLastError()) + L")");
        throw Abort{};
    }
    process_.reset(pi_.hProcess);
    thread_.reset(pi_.hThread);
}

Launcher::Launcher(ThroughShell, const std::wstring& target) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = target.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        say(L"ERROR the shell cannot open " + target + L" (error " + std::to_wstring(GetLastError()) + L")");
        throw Abort{};
    }
    // The shell can succeed without a new process, for instance when a program already running
    // takes the request.
    if (!info.hProcess) {
        say(L"ERROR the shell opened " + target + L" without a process to follow");
        throw Abort{};
    }
    process_.reset(info.hProcess);
    pi_.hProcess = info.hProcess;
    pi_.dwProcessId = GetProcessId(info.hProcess);
}

Launcher::~Launcher() {
    // Members are destroyed after this body, so the handle is still open here. TerminateProcess
    // returns before the process is gone, hence the wait.
    if (running()) {
        TerminateProcess(pi_.hProcess, 99);
        WaitForSingleObject(pi_.hProcess, 5000);
    }
}

std::optional<DWORD> Launcher::wait_exit(DWORD ms) const {
    if (WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

}  // namespace varnhold::e2e
