// End-to-end driver: starts the real Varnhold.exe, works it with real mouse and keyboard
// input (SendInput), and checks what it did: the windows and texts it showed, the game
// program the stub recorded, the files it copied and the bytes of its settings file.
//
//   e2e_driver.exe [--exe PATH] [--stub PATH] [--row TEXT] [--verbose] <case>
//                                                         run one case (only the table rows
//                                                         whose name holds TEXT); 0 = passed
//   e2e_driver.exe --list                                 the case names, one a line
//   e2e_driver.exe --check-list a,b,c                     the build registers exactly these
//   e2e_driver.exe [--stub PATH] layout <folder>          lay out a stub game folder (demo)
//   e2e_driver.exe register <folder>                      store <folder> as the game's InstallDir
//   e2e_driver.exe demo-click                             answer the language dialog, click a tile
//   e2e_driver.exe [--exe PATH] bench-servers [runs]      the server list's benchmark (figures only)
//   e2e_driver.exe [--exe PATH] bench-servers-limits [runs] [page ms] [masters] [silent masters]
//                                                         every source at once (figures only)
//   e2e_driver.exe [--exe PATH] bench-servers-players [runs]  300 servers of 64 players each (figures only)
//   e2e_driver.exe [--exe PATH] picture-servers <file.ppm> the server window on fakes, as a picture
//   e2e_driver.exe [--exe PATH] bench-watch-start <game folder> [flips]   the watch's slot to start
//   e2e_driver.exe [--exe PATH] bench-watch-cost [seconds]  ten watched servers, the window closed
//                                                         (figures only)
//
// Paths given in Unix form (/work/...) are taken as Wine's Z: drive. Without --exe and
// --stub, Varnhold.exe and stub_game.exe are looked for beside this program.
//
// The cases are listed in cases.txt and live in cases/, one file per area.
#include <windows.h>

#include <string>
#include <vector>

#include "common/win32_handles.h"
#include "tests/e2e/case.h"
#include "tests/e2e/demo.h"
#include "tests/e2e/input.h"
#include "tests/e2e/machine.h"
#include "tests/e2e/player.h"
#include "tests/e2e/server_window_picture.h"
#include "tests/e2e/servers_bench.h"
#include "tests/e2e/watch_bench.h"
#include "tests/support/check.h"

using namespace varnhold::e2e;
using varnhold::testing::Abort;
using varnhold::testing::say;

namespace {

// The density the system gives the screen (this program asks as one that handles any
// density, so it is told the truth, and sees the launcher's windows in real pixels).
int system_dpi() {
    const varnhold::WindowDc screen(nullptr);
    return screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
}

// Without this, under a density above 96 the system would show this program scaled
// positions and sizes of the launcher's windows, and scale its clicks.
void become_dpi_aware() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    auto set_context = reinterpret_cast<SetContextFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, as the launcher's own manifest asks.
    if (set_context && set_context(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return;
    SetProcessDPIAware();
}

int run_case(const Case& cs, const Paths& paths) {
    Context c;
    c.paths = paths;
    say(std::wstring(L"CASE ") + cs.name);
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    if (w != cs.width || h != cs.height) {
        say(L"FAIL the screen is " + std::to_wstring(w) + L"x" + std::to_wstring(h) + L", the case needs " +
            std::to_wstring(cs.width) + L"x" + std::to_wstring(cs.height));
        return 1;
    }
    const int dpi = system_dpi();
    if (dpi != cs.dpi) {
        say(L"FAIL the screen has " + std::to_wstring(dpi) + L" pixels per inch, the case needs " +
            std::to_wstring(cs.dpi));
        return 1;
    }
    g_dpi = cs.dpi;
    if (!file_exists(paths.launcher) || !file_exists(paths.stub)) {
        say(L"FAIL missing program: " + (file_exists(paths.launcher) ? paths.stub : paths.launcher));
        return 1;
    }
    reset_machine(c.game);
    park_pointer();
    try {
        cs.run(c);
    } catch (const Abort&) {
        say(L"     (case stopped here)");
    }
    reset_machine(c.game);
    say(std::wstring(L"RESULT ") + cs.name + (c.check.failures() ? L": FAIL (" + std::to_wstring(c.check.failures()) +
                                                                        L" failed checks)"
                                                                  : L": PASS"));
    return c.check.failures() ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    become_dpi_aware();
    Paths paths;
    paths.launcher = this_program_folder() + L"\\Varnhold.exe";
    paths.stub = this_program_folder() + L"\\stub_game.exe";
    std::vector<std::wstring> rest;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--exe" && i + 1 < argc) paths.launcher = windows_path(argv[++i]);
        else if (a == L"--stub" && i + 1 < argc) paths.stub = windows_path(argv[++i]);
        else if (a == L"--row" && i + 1 < argc) g_row_filter = argv[++i];
        else if (a == L"--verbose") g_verbose = true;
        else rest.push_back(a);
    }
    if (rest.empty()) {
        say(L"usage: e2e_driver.exe [--exe PATH] [--stub PATH] <case> | --list | layout <folder> | "
            L"register <folder> | demo-click | bench-servers [runs] | bench-servers-limits [runs] [page ms] "
            L"[masters] [silent masters] | bench-servers-players [runs] | picture-servers <file.ppm> | "
            L"bench-watch-start <game folder> [flips] | bench-watch-cost [seconds]");
        return 2;
    }
    const std::wstring& command = rest[0];
    try {
        if (command == L"--list") {
            for (const Case& cs : all_cases()) say(cs.name);
            return 0;
        }
        if (command == L"--check-list" && rest.size() == 2) return check_case_list(rest[1]);
        if (const auto code = run_demo_command(rest, paths)) return *code;
        if (const auto code = run_servers_bench(rest, paths)) return *code;
        if (const auto code = run_watch_bench(rest, paths)) return *code;
        if (const auto code = run_server_window_picture(rest, paths)) return *code;
    } catch (const Abort&) {
        return 1;
    }
    if (const Case* cs = find_case(command)) return run_case(*cs, paths);
    say(L"FAIL unknown case " + command);
    return 2;
}
