// Measures Varnhold.exe under the conditions a player meets and prints a table:
//   bench.exe <Varnhold.exe> <bare_window.exe> <game folder> <stub log> <runs> [<bare_window_loads.exe>
//             [<server window arguments> [<server_floor.exe>]]]
//   bench.exe --server-window <Varnhold.exe> <server window arguments> <server_floor.exe> <runs>
//             the server window against its floor alone
// With bare_window_loads.exe it also prints where the start-up goes; with the server window's
// arguments, that window's first complete frame beside the main window's, and with
// server_floor.exe beside its own floor.
// The settings file must already name the game folder with a language, so no dialog shows.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/control_ids.h"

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

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Started {
    PROCESS_INFORMATION pi{};
    double created_at = 0;
};

bool start(const std::wstring& exe, const wchar_t* args, Started& s) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring cmd = L"\"" + exe + L"\"";
    if (args && *args) cmd += std::wstring(L" ") + args;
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

BOOL CALLBACK child_unpainted(HWND child, LPARAM lp) {
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(lp) = true;
        return FALSE;
    }
    return TRUE;
}

// What the player sees is complete: the window is shown, and neither it nor any child that
// shows has anything left to paint.
bool nothing_left_to_paint(HWND w) {
    if (!IsWindowVisible(w) || GetUpdateRect(w, nullptr, FALSE)) return false;
    bool unpainted = false;
    EnumChildWindows(w, child_unpainted, reinterpret_cast<LPARAM>(&unpainted));
    return !unpainted;
}

// Whether the text control `id` of `w` holds text: the server window fills its details (the
// first row's text, and the players the last good list gives, none as Varnhold writes it)
// once the messages waiting are handled, after its first paint, and its first frame is the
// one with them.
bool text_filled(HWND w, int id) {
    if (!id) return true;
    HWND text = GetDlgItem(w, id);
    DWORD_PTR length = 0;
    return text && SendMessageTimeoutW(text, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, 5000, &length) && length > 0;
}

// Time from process creation to its first complete frame (with the text control `filled`
// holding text, when not 0); also the peak working set then.
bool measure_start(const std::wstring& exe, const wchar_t* args, const wchar_t* cls, double& ms,
                   double& peak_mb, HWND* keep, int filled = 0) {
    Started s;
    if (!start(exe, args, s)) return false;
    HWND w = nullptr;
    const double deadline = s.created_at + 30000;
    while (!(w = visible_window(s.pi.dwProcessId, cls)) && now_ms() < deadline) Sleep(1);
    if (!w) return false;
    // An update region is taken away when painting begins, not when it ends, so a clean
    // window is confirmed by a message round trip: the reply comes once the program is back
    // in its message loop, after the paint that was under way.
    for (;;) {
        while (!(text_filled(w, filled) && nothing_left_to_paint(w)) && now_ms() < deadline) Sleep(1);
        DWORD_PTR result;
        SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &result);
        if ((text_filled(w, filled) && nothing_left_to_paint(w)) || now_ms() >= deadline) break;
    }
    ms = now_ms() - s.created_at;
    if (ms >= 30000) return false;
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

// The floor with some of what Varnhold loads, each row adding one thing (bare_window.cpp):
// first what Varnhold's first frame needs, then what it leaves until it is needed.
struct Variant {
    const wchar_t* label;
    const wchar_t* args;
};
const Variant kVariants[] = {
    {L"floor + Varnhold's manifest", L""},
    {L"  + shell32, application data folder", L"shell"},
    {L"  + comctl32 v6 and theme (Varnhold: on unfolding)", L"shell comctl theme"},
    {L"  + COM apartment (Varnhold: at a launch)", L"shell comctl theme com"},
    {L"  + imaging component (WIC) factory (Varnhold: never)", L"shell comctl theme com wic"},
};
constexpr std::size_t kVariantCount = sizeof kVariants / sizeof kVariants[0];

}  // namespace

// The server window's first frame against its floor's, and nothing else: a change to that
// window is measured in a minute, not in the whole bench's four.
int server_window_only(const std::wstring& exe, const std::wstring& server_args, const std::wstring& server_floor,
                       int runs) {
    std::vector<double> t_servers, m_servers, t_floor, m_floor;
    for (int i = 0; i < runs; ++i) {
        double ms, mb;
        if (!measure_start(exe, server_args.c_str(), L"VarnholdServers", ms, mb, nullptr,
                           varnhold::ids::ServerDetailsText))
            return 1;
        t_servers.push_back(ms);
        m_servers.push_back(mb);
        if (!measure_start(server_floor, nullptr, L"ServerFloor", ms, mb, nullptr, varnhold::ids::ServerDetailsText))
            return 1;
        t_floor.push_back(ms);
        m_floor.push_back(mb);
    }
    const double ss = median(t_servers), fs = fastest(t_servers);
    const double sf = median(t_floor), ff = fastest(t_floor), ms = median(m_servers), mf = median(m_floor);
    std::wprintf(L"The server window (%ls) against its floor, alternating; the limit is 1.1\n\n", server_args.c_str());
    std::wprintf(L"| figure | server window | floor (server_floor) | ratio |\n");
    std::wprintf(L"|---|---|---|---|\n");
    std::wprintf(L"| start-up to first complete frame with the details, median of %d (ms) | %.1f | %.1f | %.2f |\n",
                 runs, ss, sf, ss / sf);
    std::wprintf(L"| start-up to first complete frame with the details, fastest of %d (ms) | %.1f | %.1f | %.2f |\n",
                 runs, fs, ff, fs / ff);
    std::wprintf(L"| peak working set (MiB) | %.1f | %.1f | %.2f |\n", ms, mf, ms / mf);
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc == 6 && std::wstring(argv[1]) == L"--server-window")
        return server_window_only(argv[2], argv[3], argv[4], std::max(1, _wtoi(argv[5])));
    if (argc < 6) {
        std::fwprintf(stderr,
                      L"usage: bench <Varnhold.exe> <bare.exe> <game folder> <stub log> <runs> [<bare_loads.exe>]\n");
        return 2;
    }
    const std::wstring exe = argv[1], bare = argv[2], game = argv[3], log = argv[4];
    const int runs = std::max(1, _wtoi(argv[5]));
    const std::wstring loads = argc > 6 ? argv[6] : L"";
    const std::wstring server_args = argc > 7 ? argv[7] : L"";
    const std::wstring server_floor = argc > 8 ? argv[8] : L"";

    std::vector<double> t_app, t_bare, m_app, m_bare, t_launch, t_servers, m_servers, t_floor, m_floor;
    std::vector<std::vector<double>> t_variant(kVariantCount), m_variant(kVariantCount);
    // Interleaved, so that a busy moment of the machine falls on every program alike.
    for (int i = 0; i < runs; ++i) {
        double ms, mb;
        if (!measure_start(bare, nullptr, L"BareWindow", ms, mb, nullptr)) return 1;
        t_bare.push_back(ms);
        m_bare.push_back(mb);
        if (!measure_start(exe, nullptr, L"TForm1", ms, mb, nullptr)) return 1;
        t_app.push_back(ms);
        m_app.push_back(mb);
        if (!server_args.empty()) {
            if (!measure_start(exe, server_args.c_str(), L"VarnholdServers", ms, mb, nullptr, varnhold::ids::ServerDetailsText))
                return 1;
            t_servers.push_back(ms);
            m_servers.push_back(mb);
        }
        if (!server_floor.empty()) {
            if (!measure_start(server_floor, nullptr, L"ServerFloor", ms, mb, nullptr, varnhold::ids::ServerDetailsText)) return 1;
            t_floor.push_back(ms);
            m_floor.push_back(mb);
        }
        for (std::size_t v = 0; v < kVariantCount && !loads.empty(); ++v) {
            if (!measure_start(loads, kVariants[v].args, L"BareWindow", ms, mb, nullptr)) return 1;
            t_variant[v].push_back(ms);
            m_variant[v].push_back(mb);
        }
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
        if (!measure_start(exe, nullptr, L"TForm1", ms, mb, &w)) return 1;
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
    std::wprintf(L"| start-up to first complete frame, median of %d (ms) | %.1f | %.1f | %.2f |\n", runs, sa,
                 sb, sa / sb);
    // On a machine shared with other work the fastest run shows least of it.
    const double ta = fastest(t_app), tb = fastest(t_bare);
    std::wprintf(L"| start-up to first complete frame, fastest of %d (ms) | %.1f | %.1f | %.2f |\n", runs, ta,
                 tb, ta / tb);
    std::wprintf(L"| peak working set (MiB) | %.1f | %.1f | %.2f |\n", ma, mbb, ma / mbb);
    std::wprintf(L"| click on a tile to the game running, median of %d (ms) | %.1f | - | - |\n", runs,
                 median(t_launch));
    std::wprintf(L"| size of Varnhold.exe (KiB) | %.0f | - | - |\n", size_kb);
    if (!server_args.empty()) {
        const double ss = median(t_servers), fs = fastest(t_servers);
        std::wprintf(L"\nThe server window (%ls) against the main window, the same runs\n\n", server_args.c_str());
        std::wprintf(L"| figure | server window | main window | ratio |\n");
        std::wprintf(L"|---|---|---|---|\n");
        std::wprintf(L"| start-up to first complete frame, median of %d (ms) | %.1f | %.1f | %.2f |\n", runs, ss,
                     sa, ss / sa);
        std::wprintf(L"| start-up to first complete frame, fastest of %d (ms) | %.1f | %.1f | %.2f |\n", runs, fs,
                     ta, fs / ta);
        std::wprintf(L"| peak working set (MiB) | %.1f | %.1f | %.2f |\n", median(m_servers), ma,
                     median(m_servers) / ma);
    }
    if (!server_args.empty() && !server_floor.empty()) {
        const double ss = median(t_servers), fs = fastest(t_servers);
        const double sf = median(t_floor), ff = fastest(t_floor), ms = median(m_servers), mf = median(m_floor);
        std::wprintf(L"\nThe server window against its floor (a plain window with the same standard controls, "
                     L"columns and rows, the first row's players shown), the same runs; the limit is 1.1\n\n");
        std::wprintf(L"| figure | server window | floor (server_floor) | ratio |\n");
        std::wprintf(L"|---|---|---|---|\n");
        std::wprintf(L"| start-up to first complete frame with the details, median of %d (ms) | %.1f | %.1f | %.2f |\n",
                     runs, ss, sf, ss / sf);
        std::wprintf(L"| start-up to first complete frame with the details, fastest of %d (ms) | %.1f | %.1f | %.2f |\n",
                     runs, fs, ff, fs / ff);
        std::wprintf(L"| peak working set (MiB) | %.1f | %.1f | %.2f |\n", ms, mf, ms / mf);
    }
    if (loads.empty()) return 0;
    std::wprintf(L"\nWhere the start-up goes: the floor loading what Varnhold loads, one more thing a row\n\n");
    std::wprintf(L"| program | first complete frame, median (ms) | over the floor | fastest (ms) | over the floor | peak working set (MiB) |\n");
    std::wprintf(L"|---|---|---|---|---|---|\n");
    std::wprintf(L"| floor (bare window) | %.1f | - | %.1f | - | %.1f |\n", sb, tb, mbb);
    for (std::size_t v = 0; v < kVariantCount; ++v) {
        const double t = median(t_variant[v]), f = fastest(t_variant[v]);
        std::wprintf(L"| %ls | %.1f | %+.1f | %.1f | %+.1f | %.1f |\n", kVariants[v].label, t, t - sb, f, f - tb,
                     median(m_variant[v]));
    }
    std::wprintf(L"| Varnhold | %.1f | %+.1f | %.1f | %+.1f | %.1f |\n", sa, sa - sb, ta, ta - tb, ma);
    return 0;
}
