// Measures Varnhold.exe under the conditions a player meets and prints a table:
//   bench.exe <Varnhold.exe> <bare_window.exe> <game folder> <stub log> <runs>
// The settings file must already name the game folder with a language, so no dialog shows.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double now_ms() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(freq.QuadPart);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Started {
    PROCESS_INFORMATION pi{};
    double created_at = 0;
};

bool start(const std::wstring& exe, Started& s) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring cmd = L"\"" + exe + L"\"";
    s.created_at = now_ms();
    return CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &s.pi) != 0;
}

struct Find {
    DWORD pid;
    const wchar_t* cls;
    HWND found;
};

BOOL CALLBACK match_window(HWND w, LPARAM lp) {
    auto* f = reinterpret_cast<Find*>(lp);
    DWORD p = 0;
    GetWindowThreadProcessId(w, &p);
    wchar_t name[64];
    if (p == f->pid && IsWindowVisible(w) && GetClassNameW(w, name, 64) && wcscmp(name, f->cls) == 0) {
        f->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND visible_window(DWORD pid, const wchar_t* cls) {
    Find f{pid, cls, nullptr};
    EnumWindows(match_window, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

// Time from process creation to its window being visible; also the peak working set then.
bool measure_start(const std::wstring& exe, const wchar_t* cls, double& ms, double& peak_mb, HWND* keep) {
    Started s;
    if (!start(exe, s)) return false;
    HWND w = nullptr;
    const double deadline = s.created_at + 30000;
    while (!(w = visible_window(s.pi.dwProcessId, cls)) && now_ms() < deadline) Sleep(1);
    ms = now_ms() - s.created_at;
    if (!w) return false;
    // Let the first frame be painted before reading the memory figure.
    DWORD_PTR result;
    SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &result);
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(s.pi.hProcess, &pmc, sizeof pmc);
    peak_mb = static_cast<double>(pmc.PeakWorkingSetSize) / (1024.0 * 1024.0);
    if (keep) {
        *keep = w;
    } else {
        PostMessageW(w, WM_CLOSE, 0, 0);
        WaitForSingleObject(s.pi.hProcess, 10000);
    }
    CloseHandle(s.pi.hThread);
    CloseHandle(s.pi.hProcess);
    return true;
}

void click_client(HWND w, int x, int y) {
    SetForegroundWindow(w);
    POINT p{x, y};
    ClientToScreen(w, &p);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3]{};
    for (auto& i : in) {
        i.type = INPUT_MOUSE;
        i.mi.dx = (p.x * 65535) / (sw - 1);
        i.mi.dy = (p.y * 65535) / (sh - 1);
    }
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(3, in, sizeof(INPUT));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 6) {
        std::fwprintf(stderr, L"usage: bench <Varnhold.exe> <bare.exe> <game folder> <stub log> <runs>\n");
        return 2;
    }
    const std::wstring exe = argv[1], bare = argv[2], game = argv[3], log = argv[4];
    const int runs = std::max(1, _wtoi(argv[5]));

    std::vector<double> t_app, t_bare, m_app, m_bare, t_launch;
    for (int i = 0; i < runs; ++i) {
        double ms, mb;
        if (!measure_start(bare, L"BareWindow", ms, mb, nullptr)) return 1;
        t_bare.push_back(ms);
        m_bare.push_back(mb);
        if (!measure_start(exe, L"TForm1", ms, mb, nullptr)) return 1;
        t_app.push_back(ms);
        m_app.push_back(mb);
    }
    // The stub appends one record per start, so a start shows as the log growing.
    const auto log_size = [&]() -> long long {
        WIN32_FILE_ATTRIBUTE_DATA a{};
        if (!GetFileAttributesExW(log.c_str(), GetFileExInfoStandard, &a)) return -1;
        return (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    };
    for (int i = 0; i < runs; ++i) {
        double ms, mb;
        HWND w = nullptr;
        if (!measure_start(exe, L"TForm1", ms, mb, &w)) return 1;
        Sleep(200);  // the window must be idle, as for a player, before the click is timed
        const long long before = log_size();
        const double clicked = now_ms();
        click_client(w, 352 + 43, 5 + 32);  // the stock game tile
        while (log_size() <= before && now_ms() < clicked + 30000) Sleep(1);
        if (log_size() <= before) return 1;
        t_launch.push_back(now_ms() - clicked);
    }
    (void)game;

    WIN32_FILE_ATTRIBUTE_DATA fa{};
    GetFileAttributesExW(exe.c_str(), GetFileExInfoStandard, &fa);
    const double size_kb = static_cast<double>(fa.nFileSizeLow) / 1024.0;

    const double sa = median(t_app), sb = median(t_bare), ma = median(m_app), mbb = median(m_bare);
    std::wprintf(L"| figure | Varnhold | floor (bare window) | ratio |\n");
    std::wprintf(L"|---|---|---|---|\n");
    std::wprintf(L"| start-up to window shown, median of %d (ms) | %.1f | %.1f | %.2f |\n", runs, sa, sb, sa / sb);
    std::wprintf(L"| peak working set (MiB) | %.1f | %.1f | %.2f |\n", ma, mbb, ma / mbb);
    std::wprintf(L"| click on a tile to the game running, median of %d (ms) | %.1f | - | - |\n", runs,
                 median(t_launch));
    std::wprintf(L"| size of Varnhold.exe (KiB) | %.0f | - | - |\n", size_kb);
    return 0;
}
