#include "tests/e2e/watch_bench.h"

#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>

#include "tests/e2e/fake_network.h"
#include "tests/e2e/input.h"
#include "tests/e2e/launcher_process.h"
#include "tests/e2e/window_watch.h"
#include "tests/support/check.h"
#include "ui/control_ids.h"

namespace varnhold::e2e {

using testing::say;

namespace {

constexpr std::uint16_t kGamePort = 16567;
const char kNick[] = "Bencher";
constexpr wchar_t kServerClass[] = L"VarnholdServers";
constexpr int kServerList = 4010;
constexpr int kNameColumn = 1;
constexpr int kWatchedServers = 10;

std::wstring figure(double value) {
    wchar_t text[32];
    swprintf(text, 32, L"%.1f", value);
    return text;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double worst(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

FakeServer full_server(const std::string& name, std::uint16_t game_port) {
    FakeServer s;
    s.name = name;
    s.variant = "bf2";
    s.game_port = game_port;
    s.max_players = 64;
    s.humans = 62;
    s.bots = 2;
    return s;
}

void fill(FakeServer& s) {
    s.named_players.clear();
    s.humans = s.max_players - s.bots;
}
void free_a_slot(FakeServer& s) { s.humans = s.max_players - s.bots - 1; }

// The bench's own default profile, logging in as kNick, for as long as it lives; a profile
// that is there already is someone's, and the bench does not run over it.
class BenchProfile {
public:
    BenchProfile() {
        if (folder_exists(profiles_folder())) {
            say(L"ERROR " + profiles_folder() + L" exists already: the bench writes its own profile there");
            throw testing::Abort{};
        }
        write_profile(kNick, protected_password("secret"));
    }
    ~BenchProfile() { remove_profiles(); }
    BenchProfile(const BenchProfile&) = delete;
    BenchProfile& operator=(const BenchProfile&) = delete;
};

// A file of the settings folder as the bench needs it (`bytes`, or no file), given back as it
// was afterwards: the server window's last good list holding the fakes (so a command line's
// server has its query port), or none, and no history, which the bench's joins write.
class SettingsFileStandIn {
public:
    SettingsFileStandIn(const wchar_t* name, const std::optional<std::string>& bytes)
        : path_(settings_dir() + L"\\" + name), before_(read_file(path_)) {
        make_folders(settings_dir());
        if (bytes) write_file(path_, *bytes);
        else DeleteFileW(path_.c_str());
    }
    ~SettingsFileStandIn() {
        if (before_) write_file(path_, *before_);
        else DeleteFileW(path_.c_str());
    }
    SettingsFileStandIn(const SettingsFileStandIn&) = delete;
    SettingsFileStandIn& operator=(const SettingsFileStandIn&) = delete;

private:
    std::wstring path_;
    std::optional<std::string> before_;
};

// "bench-watch-start <game folder> [flips]"
int run_start_bench(const std::vector<std::wstring>& arguments, const Paths& paths) {
    if (arguments.size() < 2) {
        say(L"usage: bench-watch-start <game folder> [flips]");
        return 2;
    }
    const std::wstring log = arguments[1] + L"\\varnhold_stub.log";
    const int flips = arguments.size() > 2 ? std::max(1, _wtoi(arguments[2].c_str())) : 20;
    std::vector<FakeServer> all = {full_server("Bench Watched", kGamePort)};
    FakeGameServers fakes(all, static_cast<DWORD>(flips) * 60000u + 60000u);
    const SettingsFileStandIn cache(L"servers-cache.json", list_page(all, "", false));
    const SettingsFileStandIn history(L"history.txt", std::nullopt);
    const BenchProfile profile;
    const std::wstring arguments_text =
        L"--play bf2 --join 127.0.0.1:" + std::to_wstring(kGamePort) + L" --when-free --verify-seconds 30";
    std::vector<double> from_answer, from_free;
    std::uint32_t random = 0x2545F491u;
    int lost = 0;
    for (int flip = 0; flip < flips; ++flip) {
        fakes.change(0, fill);
        const std::size_t before = read_stub_log(log).size();
        const int asks = fakes.requests_of(0);
        Launcher launcher(paths.launcher, arguments_text);
        if (!wait_until(20000, [&] { return fakes.requests_of(0) >= asks + 2; })) {
            say(L"flip " + std::to_wstring(flip + 1) + L": the watch did not ask the server twice");
            ++lost;
            continue;
        }
        // A moment anywhere in the watch's pace of 2 s ± 0.2 s.
        random = random * 1664525u + 1013904223u;
        Sleep((random >> 8) % 2200);
        const std::uint64_t freed = fakes.change(0, free_a_slot);
        if (!wait_until(15000, [&] { return read_stub_log(log).size() > before; })) {
            say(L"flip " + std::to_wstring(flip + 1) + L": no start within 15 s of the free slot");
            ++lost;
            continue;
        }
        const StubStart s = read_stub_log(log)[before];
        const std::uint64_t answered = fakes.first_answer_since_change_ms(0);
        from_answer.push_back(static_cast<double>(static_cast<long long>(s.clock_ms - answered)));
        from_free.push_back(static_cast<double>(static_cast<long long>(s.clock_ms - freed)));
        fakes.change(0, [](FakeServer& server) {
            server.named_players.insert(server.named_players.begin(), FakeServer::Named{"", kNick});
        });
        const bool ended = launcher.wait_exit(15000).has_value();
        say(L"flip " + std::to_wstring(flip + 1) + L": " + figure(from_answer.back()) +
            L" ms from the first answer with room, " + figure(from_free.back()) + L" ms from the free slot" +
            (ended ? L"" : L" (the watch did not end on the name)"));
    }
    say(L"| slot to start over " + std::to_wstring(from_answer.size()) + L" flips, from the server's first answer "
        L"with room (ms) | median " + figure(median(from_answer)) + L" | worst " + figure(worst(from_answer)) + L" |");
    say(L"| slot to start, from the moment the slot freed (the watch's pace included) (ms) | median " +
        figure(median(from_free)) + L" | worst " + figure(worst(from_free)) + L" |");
    if (lost) say(std::to_wstring(lost) + L" flips gave no figure");
    return 0;
}

bool under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The whole of a small file, or nothing; /proc's files say they are empty, so it is read to
// its end rather than by its size.
std::optional<std::string> read_small_file(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (text.size() < 65536 && ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    CloseHandle(file);
    return text;
}

// The WINEPREFIX entry of a Unix process's environment (its /proc file), empty when it has none.
std::string prefix_of(const std::wstring& environ_path) {
    const std::optional<std::string> environment = read_small_file(environ_path);
    if (!environment) return {};
    const std::string wanted = "WINEPREFIX=";
    for (std::size_t at = 0; at < environment->size();) {
        const std::size_t end = std::min(environment->find('\0', at), environment->size());
        if (environment->compare(at, wanted.size(), wanted) == 0) return environment->substr(at, end - at);
        at = end + 1;
    }
    return {};
}

// Processor time of one launched Varnhold, user and kernel, in 100-ns units.
//
// Under Wine, GetProcessTimes of another process answers with the caller's own times (its
// NtQueryInformationProcess reads times() of the calling process whatever the handle): the
// figure was the bench's own polling. There the time comes from Linux, /proc/PID/stat of the
// Unix process that runs this Varnhold (Wine shows / as Z:), found once by a part of its
// command line no other process of this Wine prefix has. The time the wineserver spends on
// its calls is in neither figure; on Windows, GetProcessTimes counts the kernel's share.
class ProcessorClock {
public:
    ProcessorClock(HANDLE process, const std::wstring& marker) : process_(process) {
        if (!under_wine()) return;
        const std::string wanted(marker.begin(), marker.end());
        // Other prefixes on this machine may run a Varnhold with the same marker (another
        // tree's tests): only one of this prefix's Unix processes counts.
        const std::string prefix = prefix_of(L"Z:\\proc\\self\\environ");
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
        if (search == INVALID_HANDLE_VALUE) return;
        std::vector<std::wstring> matches;
        do {
            const std::wstring name = found.cFileName;
            if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
            std::optional<std::string> line = read_small_file(L"Z:\\proc\\" + name + L"\\cmdline");
            if (line) std::replace(line->begin(), line->end(), '\0', ' ');  // the arguments end each with a NUL
            if (!line || line->find("Varnhold.exe") == std::string::npos || line->find(wanted) == std::string::npos ||
                prefix_of(L"Z:\\proc\\" + name + L"\\environ") != prefix)
                continue;
            matches.push_back(L"Z:\\proc\\" + name + L"\\stat");
        } while (FindNextFileW(search, &found));
        FindClose(search);
        // Two of them would make the figure anyone's.
        if (matches.size() == 1) stat_path_ = matches[0];
        else if (matches.empty()) say(L"ERROR the Unix process of Varnhold was not found in /proc: no processor time");
        else
            say(L"ERROR " + std::to_wstring(matches.size()) + L" Unix processes of Varnhold have \"" + marker +
                L"\" in their command lines: no processor time");
    }
    bool from_linux() const { return !stat_path_.empty(); }

    std::optional<std::uint64_t> now() const {
        if (!stat_path_.empty()) {
            const std::optional<std::string> stat = read_small_file(stat_path_);
            const std::size_t after_name = stat ? stat->rfind(')') : std::string::npos;
            if (after_name == std::string::npos) return std::nullopt;
            // After the name in parentheses: the state, then ten fields, then utime and stime,
            // in clock ticks of 1/100 s (Linux's USER_HZ on every architecture Wine runs on).
            unsigned long long field[13] = {};
            const char* at = stat->c_str() + after_name + 1;
            for (int i = 0; i < 13; ++i) {
                while (*at == ' ') ++at;
                if (!*at) return std::nullopt;
                field[i] = std::strtoull(at, nullptr, 10);
                while (*at && *at != ' ') ++at;
            }
            return (field[11] + field[12]) * 100000ull;
        }
        if (under_wine()) return std::nullopt;
        FILETIME created, exited, kernel, user;
        if (!GetProcessTimes(process_, &created, &exited, &kernel, &user)) return std::nullopt;
        const auto value = [](const FILETIME& t) {
            return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        };
        return value(kernel) + value(user);
    }

private:
    HANDLE process_;
    std::wstring stat_path_;
};

// "12.3 %", or why there is no figure.
std::wstring processor_share(const std::optional<std::uint64_t>& start, const std::optional<std::uint64_t>& end,
                             double elapsed_ms) {
    if (!start || !end || *end < *start) return L"? (not measured)";
    return figure(100.0 * static_cast<double>(*end - *start) / 10000.0 / elapsed_ms) + L" %";
}

double mib(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The main window's peak working set: Varnhold opened as a player opens it, a few seconds.
std::optional<SIZE_T> main_window_peak(const Paths& paths) {
    Launcher launcher(paths.launcher);
    HWND main = nullptr;
    wait_until(30000, [&] { return (main = visible_window(ids::kMainClass, launcher.pid())) != nullptr; });
    if (!main) return std::nullopt;
    Sleep(3000);
    PROCESS_MEMORY_COUNTERS counters = {};
    const bool read = GetProcessMemoryInfo(launcher.process(), &counters, sizeof counters);
    PostMessageW(main, WM_CLOSE, 0, 0);
    launcher.wait_exit(10000);
    return read ? std::optional<SIZE_T>(counters.PeakWorkingSetSize) : std::nullopt;
}

// Beside it, a watch of one of the servers from the command line, which never opens a window:
// its working set over 10 s.
bool command_line_working_set(const Paths& paths, FakeGameServers& fakes, const std::vector<FakeServer>& all) {
    const SettingsFileStandIn cache(L"servers-cache.json", list_page(all, "", false));
    const int asks = fakes.requests_of(0);
    Launcher launcher(paths.launcher, L"--play bf2 --join 127.0.0.1:" + std::to_wstring(all[0].game_port) +
                                          L" --when-free --verify-seconds 30");
    if (!wait_until(20000, [&] { return fakes.requests_of(0) >= asks + 2; })) {
        say(L"ERROR the command line's watch did not ask its server");
        return false;
    }
    const ProcessorClock processor(launcher.process(), L"--verify-seconds 30");
    const std::optional<std::uint64_t> cpu_start = processor.now();
    const std::uint64_t start_ms = clock_ms();
    SIZE_T working_set = 0;
    for (int i = 0; i < 100 && launcher.running(); ++i) {
        PROCESS_MEMORY_COUNTERS counters = {};
        if (GetProcessMemoryInfo(launcher.process(), &counters, sizeof counters))
            working_set = std::max(working_set, counters.WorkingSetSize);
        Sleep(100);
    }
    const std::optional<std::uint64_t> cpu_end = processor.now();
    const double elapsed_ms = static_cast<double>(clock_ms() - start_ms);
    PROCESS_MEMORY_COUNTERS counters = {};
    GetProcessMemoryInfo(launcher.process(), &counters, sizeof counters);
    say(L"| a watch of one server from the command line: working set, most (MiB) | " + figure(mib(working_set)) +
        L" | peak " + figure(mib(counters.PeakWorkingSetSize)) + L", processor " +
        processor_share(cpu_start, cpu_end, elapsed_ms) + L" over " + figure(elapsed_ms / 1000.0) + L" s |");
    return true;
}

// "bench-watch-cost [seconds]"
int run_cost_bench(const std::vector<std::wstring>& arguments, const Paths& paths) {
    const int seconds = arguments.size() > 1 ? std::max(5, _wtoi(arguments[1].c_str())) : 60;
    std::vector<FakeServer> all;
    for (int i = 0; i < kWatchedServers; ++i)
        all.push_back(full_server("Bench Watched " + std::to_string(i), static_cast<std::uint16_t>(17000 + i)));
    const DWORD lifetime = static_cast<DWORD>(seconds) * 1000u + 180000u;
    FakeGameServers fakes(all, lifetime);
    FakeHttpServer list([&all](const std::string&, int) { return HttpAnswer{200, list_page(all, "", false)}; },
                        lifetime);
    const BenchProfile profile;
    const SettingsFileStandIn history(L"history.txt", std::nullopt);
    const SettingsFileStandIn cache(L"servers-cache.json", std::nullopt);

    const std::optional<SIZE_T> main_peak = main_window_peak(paths);

    std::optional<Launcher> watching;  // ended before the command line's watch below
    const std::wstring list_url = L"http://127.0.0.1:" + std::to_wstring(list.port()) + L"/v2/bf2/";
    watching.emplace(paths.launcher, L"--servers bf2 --list-url " + list_url + L" --master none");
    Launcher& launcher = *watching;
    HWND window = nullptr;
    wait_until(30000, [&] { return (window = visible_window(kServerClass, launcher.pid())) != nullptr; });
    if (!window) {
        say(L"ERROR the server window did not show");
        return 1;
    }
    HWND rows = GetDlgItem(window, kServerList);
    if (!wait_until(30000, [&] { return SendMessageW(rows, LVM_GETITEMCOUNT, 0, 0) == kWatchedServers; })) {
        say(L"ERROR the server window did not list the " + std::to_wstring(kWatchedServers) + L" servers");
        return 1;
    }
    Sleep(1000);  // the refresh's own queries end
    for (int i = 0; i < kWatchedServers; ++i) {
        bring_to_front(window);
        const std::optional<POINT> cell = cell_centre(rows, i, kNameColumn);
        if (!cell || !click_screen(*cell) ||
            !click_control(GetDlgItem(window, ids::ServerWatch))) {
            say(L"ERROR row " + std::to_wstring(i + 1) + L" could not be watched: " + g_last_click);
            return 1;
        }
        Sleep(200);
    }
    int watched = 0;
    wait_until(10000, [&] {
        watched = 0;
        for (int i = 0; i < kWatchedServers; ++i) watched += fakes.requests_of(static_cast<std::size_t>(i)) >= 2;
        return watched == kWatchedServers;
    });
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!wait_until(10000, [&] { return !IsWindow(window) || !IsWindowVisible(window); })) {
        say(L"ERROR the server window did not close");
        return 1;
    }
    // The watch is handed to a new process of Varnhold's own, and the first ends: the cost
    // measured is the new one's. Failing a handover, the first goes on watching itself.
    std::unique_ptr<Launcher> handed;
    if (const std::optional<DWORD> pid = handed_watch_process(launcher.pid(), 15000)) handed = Launcher::adopt(*pid);
    const std::optional<DWORD> first_code = launcher.wait_exit(handed ? 15000 : 0);
    std::wstring measured;
    if (handed) {
        measured = L"the watch's process after the handover (process " + std::to_wstring(handed->pid()) +
                   L"; the first, " + std::to_wstring(launcher.pid()) + L", " +
                   (first_code ? L"ended with " + std::to_wstring(*first_code) : std::wstring(L"still runs")) + L")";
    } else if (!first_code) {
        measured = L"the first process, which watches on itself: no handover within 15 s of the window closing";
    } else {
        say(L"ERROR with the window closed the watch did not go on (Varnhold ended with " +
            std::to_wstring(*first_code) + L", handing the watch to no process)");
        return 1;
    }
    Launcher& watcher = handed ? *handed : launcher;
    const std::wstring who = handed ? L"the watch's process after the handover" : L"the first process (no handover)";
    if (!watcher.running()) {
        say(L"ERROR the watch's process ended: " + measured);
        return 1;
    }
    say(L"measured: " + measured);
    Sleep(2000);  // the window's own teardown, or the new process's start

    // Its command line is the only one with --continue-watch, as only one runs; the first's,
    // the only one with the list's address.
    const ProcessorClock processor(watcher.process(), handed ? std::wstring(L"--continue-watch") : list_url);
    const std::uint64_t start_ms = clock_ms();
    const std::optional<std::uint64_t> cpu_start = processor.now();
    SIZE_T working_set = 0;
    for (int i = 0; i < seconds * 10 && watcher.running(); ++i) {
        PROCESS_MEMORY_COUNTERS counters = {};
        if (GetProcessMemoryInfo(watcher.process(), &counters, sizeof counters))
            working_set = std::max(working_set, counters.WorkingSetSize);
        Sleep(100);
    }
    const std::uint64_t end_ms = clock_ms();
    const std::optional<std::uint64_t> cpu_end = processor.now();
    PROCESS_MEMORY_COUNTERS counters = {};
    const bool read = GetProcessMemoryInfo(watcher.process(), &counters, sizeof counters);
    const bool still = watcher.running();

    std::vector<std::uint64_t> times;
    std::uint64_t closest = ~0ull;
    for (int i = 0; i < kWatchedServers; ++i) {
        std::vector<std::uint64_t> own;
        for (std::uint64_t t : fakes.request_times(static_cast<std::size_t>(i)))
            if (t >= start_ms && t < end_ms) own.push_back(t);
        for (std::size_t k = 1; k < own.size(); ++k) closest = std::min(closest, own[k] - own[k - 1]);
        times.insert(times.end(), own.begin(), own.end());
    }
    std::sort(times.begin(), times.end());
    std::size_t most = 0;
    for (std::size_t a = 0, b = 0; b < times.size(); ++b) {
        while (times[b] - times[a] >= 2000) ++a;
        most = std::max(most, b - a + 1);
    }
    // The same in the 2-s steps from the start of the measure, as a counter of queries a
    // second would see them.
    std::vector<std::size_t> steps(static_cast<std::size_t>((end_ms - start_ms) / 2000 + 1), 0);
    for (std::uint64_t t : times) ++steps[static_cast<std::size_t>((t - start_ms) / 2000)];
    const std::size_t most_in_a_step = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    const double elapsed_ms = static_cast<double>(end_ms - start_ms);
    say(L"cost while watching " + std::to_wstring(watched) + L" servers with the window closed, over " +
        figure(elapsed_ms / 1000.0) + L" s, of " + who +
        (still ? L"" : L" (it ended before the end)"));
    say(L"| processor time of " + who + L", share of one core | " + processor_share(cpu_start, cpu_end, elapsed_ms) + L" | " +
        (cpu_start && cpu_end ? figure(static_cast<double>(*cpu_end - *cpu_start) / 10000.0) : std::wstring(L"?")) +
        L" ms in all, " + (processor.from_linux() ? L"from Linux's /proc" : L"by GetProcessTimes") + L" |");
    say(L"| working set of " + who + L" while watching, most (MiB) | " + figure(mib(working_set)) + L" | peak of the process " +
        (read ? figure(mib(counters.PeakWorkingSetSize)) : std::wstring(L"?")) +
        (handed ? L" (the watch's process after the handover, which never had a window) |"
                : L" (the first process, the server window's included) |"));
    if (main_peak)
        say(L"| the main window's peak working set (MiB) | " + figure(mib(*main_peak)) + L" | ratio " +
            figure(static_cast<double>(working_set) / static_cast<double>(*main_peak)) + L" |");
    say(L"| queries in any 2 s, most | " + std::to_wstring(most) + L" | " + std::to_wstring(times.size()) +
        L" in all, " + figure(static_cast<double>(times.size()) * 2000.0 / elapsed_ms) + L" per 2 s on average, " +
        std::to_wstring(most_in_a_step) + L" at most in the 2-s steps from the start |");
    say(L"| closest two queries of one server (ms) | " +
        (closest == ~0ull ? std::wstring(L"-") : std::to_wstring(closest)) + L" | |");
    handed.reset();
    watching.reset();
    return command_line_working_set(paths, fakes, all) ? 0 : 1;
}

}  // namespace

std::optional<int> run_watch_bench(const std::vector<std::wstring>& arguments, const Paths& paths) {
    if (arguments.empty()) return std::nullopt;
    try {
        if (arguments[0] == L"bench-watch-start") return run_start_bench(arguments, paths);
        if (arguments[0] == L"bench-watch-cost") return run_cost_bench(arguments, paths);
    } catch (const testing::Abort&) {
        return 1;
    }
    return std::nullopt;
}

}  // namespace varnhold::e2e
