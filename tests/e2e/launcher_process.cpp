#include "tests/e2e/launcher_process.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <cwchar>
#include <vector>

#include "tests/support/check.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

namespace {

std::wstring file_name_of(const std::wstring& path) {
    const std::size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

// Every listed process, with the process that started it.
std::vector<PROCESSENTRY32W> processes() {
    std::vector<PROCESSENTRY32W> listed;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return listed;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        listed.push_back(entry);
    CloseHandle(snapshot);
    return listed;
}

// Ends the processes of the program `image` that `parent` started. While the caller holds a
// handle to `parent`, its id is no other process's, so what is listed under it is its own.
void end_copies_started_by(DWORD parent, const std::wstring& image) {
    if (image.empty()) return;
    for (const PROCESSENTRY32W& entry : processes()) {
        if (entry.th32ParentProcessID != parent || entry.th32ProcessID == parent ||
            _wcsicmp(file_name_of(entry.szExeFile).c_str(), file_name_of(image).c_str()) != 0)
            continue;
        const HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                                         entry.th32ProcessID);
        if (!child) continue;
        if (_wcsicmp(image_of(child).c_str(), image.c_str()) == 0 && WaitForSingleObject(child, 0) == WAIT_TIMEOUT) {
            say(L"(a copy of the launcher it started still ran: process " + std::to_wstring(entry.th32ProcessID) +
                L", ended)");
            TerminateProcess(child, 99);
            WaitForSingleObject(child, 5000);
        }
        CloseHandle(child);
    }
}

}  // namespace

std::wstring image_of(HANDLE process) {
    wchar_t path[MAX_PATH * 2] = L"";
    DWORD size = MAX_PATH * 2;
    return QueryFullProcessImageNameW(process, 0, path, &size) ? std::wstring(path, size) : std::wstring();
}

std::optional<DWORD> parent_of(DWORD pid) {
    for (const PROCESSENTRY32W& entry : processes())
        if (entry.th32ProcessID == pid) return entry.th32ParentProcessID;
    return std::nullopt;
}

Launcher::Launcher(const std::wstring& exe, const std::wstring& arguments) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    std::wstring cmd = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    // Started from C:\ so that nothing it starts can be found in its own working folder.
    if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, L"C:\\", &si, &pi_)) {
        say(L"ERROR cannot start " + exe + L" (error " + std::to_wstring(GetLastError()) + L")");
        throw Abort{};
    }
    process_.reset(pi_.hProcess);
    thread_.reset(pi_.hThread);
    image_ = image_of(pi_.hProcess);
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
    if (!info.hProcess) {
        say(L"ERROR the shell opened " + target + L" without a process to follow");
        throw Abort{};
    }
    process_.reset(info.hProcess);
    pi_.hProcess = info.hProcess;
    pi_.dwProcessId = GetProcessId(info.hProcess);
    image_ = image_of(info.hProcess);
}

std::unique_ptr<Launcher> Launcher::adopt(DWORD pid) {
    // PROCESS_VM_READ as well: its working set is read as the started launcher's is.
    const HANDLE process =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE, FALSE, pid);
    if (!process) {
        say(L"ERROR cannot open process " + std::to_wstring(pid) + L" (error " + std::to_wstring(GetLastError()) +
            L")");
        throw Abort{};
    }
    std::unique_ptr<Launcher> adopted(new Launcher());
    adopted->process_.reset(process);
    adopted->pi_.hProcess = process;
    adopted->pi_.dwProcessId = pid;
    adopted->image_ = image_of(process);
    return adopted;
}

Launcher::~Launcher() {
    if (running()) {
        TerminateProcess(pi_.hProcess, 99);
        WaitForSingleObject(pi_.hProcess, 5000);
    }
    // After it has ended, so that it starts no other.
    end_copies_started_by(pi_.dwProcessId, image_);
}

std::optional<DWORD> Launcher::wait_exit(DWORD ms) const {
    if (WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

}  // namespace varnhold::e2e
