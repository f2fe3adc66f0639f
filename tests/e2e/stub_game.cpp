// Stand-in for the game in the end-to-end tests and the demo. Copied into the game folder as
// bf2.exe, fh2.exe and mods\pr\pr.exe, it records how it was started and exits at once.
//
// Each start appends one record to "varnhold_stub.log" in the folder of this program's own
// file (so a pr.exe started from the wrong place writes somewhere else, which the tests see):
//
//   --- varnhold stub start ---
//   cmdline=<GetCommandLineW, unchanged>
//   args=<the part after the program name, unchanged, separator included>
//   cwd=<current directory>
//   module=<this program's own path>
//   clock_ms=<QueryPerformanceCounter in milliseconds as it started: the system's clock,
//             the same in every process, so a test can tell how long after a moment of its
//             own the game started>
//   --- end ---
//
// All in UTF-8. A GUI-subsystem program, so starting it opens no console window.
//
// While a file "varnhold_stub.hold" lies beside it, it keeps running after its record (up to
// a minute): the game running already, for a case that needs it so.
#include <windows.h>

#include <string>

#include "common/win32_handles.h"
#include "tests/support/utf8.h"

namespace {

using varnhold::testing::utf8;

// Splits off the program name the way the C runtime does: a quoted name ends at the next
// quote, an unquoted one at the first space or tab. What follows is returned untouched,
// including the separating blank, so the tests can see exactly what the launcher passed.
std::wstring after_program_name(const wchar_t* line) {
    const wchar_t* p = line;
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p == L'"') ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    return p;
}

std::wstring current_directory() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring dir(n, L'\0');
    const DWORD got = GetCurrentDirectoryW(n, &dir[0]);
    dir.resize(got);
    return dir;
}

std::wstring module_path() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    path.resize(n);
    return path;
}

unsigned long long clock_ms() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<unsigned long long>(c.QuadPart / f.QuadPart * 1000 + c.QuadPart % f.QuadPart * 1000 / f.QuadPart);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const unsigned long long started = clock_ms();
    const wchar_t* line = GetCommandLineW();
    const std::wstring self = module_path();
    const std::wstring folder = self.substr(0, self.find_last_of(L'\\') + 1);

    const std::string record = "--- varnhold stub start ---\n"
                               "cmdline=" + utf8(line) + "\n"
                               "args=" + utf8(after_program_name(line)) + "\n"
                               "cwd=" + utf8(current_directory()) + "\n"
                               "module=" + utf8(self) + "\n"
                               "clock_ms=" + std::to_string(started) + "\n"
                               "--- end ---\n";

    // Append-only access makes each whole record land at the end even if two stubs write.
    const varnhold::ScopedFile log(CreateFileW((folder + L"varnhold_stub.log").c_str(), FILE_APPEND_DATA,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!log) return 2;
    DWORD written = 0;
    const BOOL ok = WriteFile(log.get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    const std::wstring hold = folder + L"varnhold_stub.hold";
    for (int i = 0; i < 1200 && GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
    return ok && written == record.size() ? 0 : 3;
}
