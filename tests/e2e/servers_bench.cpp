#include "tests/e2e/servers_bench.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>

#include <rapidjson/document.h>

#include "core/servers/server_list.h"
#include "tests/e2e/fake_network.h"
#include "tests/e2e/launcher_process.h"
#include "tests/support/check.h"
#include "win32/network.h"
#include "win32/win32_ports.h"

namespace varnhold::e2e {

using testing::say;

namespace {

constexpr int kServers = 300;
constexpr int kSlowestMs = 150;
constexpr int kFastestMasterMs = 100;
constexpr int kSlowestMasterMs = 300;
// What the refresh may take past its slowest live chain, and the time to the first rows
// with pings in the window's callback: figures set beside the results, never asserted.
constexpr int kEndAllowanceMs = 300;
constexpr int kFirstPingedAllowanceMs = 400;
// The fakes are created once and serve all the runs, so this has to cover the whole benchmark.
constexpr DWORD kFakeLifetimeMs = 600000;
const wchar_t kExportFolder[] = L"C:\\server_bench";
const wchar_t kExportFile[] = L"C:\\server_bench\\servers.json";

struct Run {
    double ms = 0;
    double peak_mib = 0;
    int rows = 0;
    int pinged = 0;
    long long players = 0;  // in the export, on every row
    int slowest_ping = 0;
    double late_ms = 0;  // mean of ping less the server's delay
    // Stays 0 when no query arrived.
    double queries_ms = 0;  // from the first query the servers got to the launcher's exit
    DWORD code = 0;
};

double now_ms() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

Run run_once(const Paths& paths, const std::wstring& arguments, FakeGameServers& fakes,
             const std::vector<FakeServer>& servers) {
    Run run;
    fakes.forget_first_request();
    const double start = now_ms();
    Launcher launcher(paths.launcher, arguments);
    // The peak as it stands while the process lives: a process that has ended may no longer
    // be asked (Wine).
    SIZE_T peak = 0;
    for (int i = 0; i < 60000 && launcher.running(); ++i) {
        PROCESS_MEMORY_COUNTERS counters = {};
        if (GetProcessMemoryInfo(launcher.process(), &counters, sizeof counters))
            peak = std::max(peak, counters.PeakWorkingSetSize);
        WaitForSingleObject(launcher.process(), 2);
    }
    run.code = launcher.wait_exit(60000).value_or(9999);
    const double end = now_ms();
    run.ms = end - start;
    PROCESS_MEMORY_COUNTERS counters = {};
    if (GetProcessMemoryInfo(launcher.process(), &counters, sizeof counters))
        peak = std::max(peak, counters.PeakWorkingSetSize);
    run.peak_mib = static_cast<double>(peak) / (1024.0 * 1024.0);
    if (const std::uint64_t first = fakes.first_request_ms()) run.queries_ms = end - static_cast<double>(first);
    const std::string text = read_file(kExportFile).value_or("");
    rapidjson::Document json;
    json.Parse(text.c_str(), text.size());
    if (json.HasParseError() || !json.IsObject() || !json.HasMember("servers") || !json["servers"].IsArray())
        return run;
    double late = 0;
    for (const auto& row : json["servers"].GetArray()) {
        ++run.rows;
        if (row.HasMember("players") && row["players"].IsArray()) run.players += row["players"].Size();
        if (!row.HasMember("ping") || !row["ping"].IsInt() || !row.HasMember("queryPort")) continue;
        const int ping = row["ping"].GetInt();
        ++run.pinged;
        run.slowest_ping = std::max(run.slowest_ping, ping);
        for (const FakeServer& s : servers)
            if (s.query_port == row["queryPort"].GetInt()) late += ping - s.delay_ms;
    }
    run.late_ms = run.pinged ? late / run.pinged : 0;
    return run;
}

// Takes a copy because it sorts. With an even count it gives the upper of the two middle values: 3
// for 1, 2, 3, 4.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::wstring figure(double value) {
    wchar_t text[32];
    swprintf(text, 32, L"%.1f", value);
    return text;
}

// One refresh in this process, over the program's own ports, handing its rows to the same
// kind of callback the server window uses.
struct InProcess {
    double total_ms = 0;
    double first_pinged_ms = 0;  // 0: no rows with a ping came before the end
    int reports = 0;
    int rows = 0;
    int pinged = 0;
};

InProcess refresh_in_process(const RefreshSettings& settings) {
    InProcess run;
    win32::Win32Network network;
    win32::Win32Ports ports;
    CancelFlag cancel(false);
    const double start = now_ms();
    const RefreshProgressSink sink = [&](const RefreshProgress& progress) {
        ++run.reports;
        if (run.first_pinged_ms > 0) return;
        for (const ServerRow& row : progress.rows)
            if (row.ping_ms) {
                run.first_pinged_ms = now_ms() - start;
                return;
            }
    };
    const RefreshResult result = refresh_servers(settings, RefreshPlace{}, network.ports(), ports.ports().files, cancel, sink);
    run.total_ms = now_ms() - start;
    run.rows = static_cast<int>(result.rows.size());
    for (const ServerRow& row : result.rows) run.pinged += row.ping_ms ? 1 : 0;
    if (run.first_pinged_ms == 0 && run.pinged) run.first_pinged_ms = run.total_ms;
    return run;
}

// The live masters' delays, spread evenly from the fastest to the slowest.
int master_delay_ms(int index, int count) {
    return count > 1 ? kFastestMasterMs + index * (kSlowestMasterMs - kFastestMasterMs) / (count - 1)
                     : kFastestMasterMs;
}

double fastest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// "bench-servers-limits [runs] [page delay ms] [masters] [silent masters]": the list API
// answering each of 3 pages after a delay, masters listing the same 300 servers after 100 to
// 300 ms and keeping their connections open, masters that take the connection and never
// answer, and 300 servers answering after 0 to 150 ms. Timed
// twice a run: the launcher's --servers --export from start to exit (the program given with
// --exe, so that another build's can be set against it), and one refresh in this process
// with the rows handed over as they come.
int run_limits_bench(const std::vector<std::wstring>& arguments, const Paths& paths) {
    const auto number = [&arguments](std::size_t at, int fallback) {
        return arguments.size() > at ? std::max(0, _wtoi(arguments[at].c_str())) : fallback;
    };
    const int runs = std::max(1, number(1, 5));
    const int page_ms = number(2, 200);
    const int masters = number(3, 5);
    const int silent_masters = number(4, 1);
    make_folders(kExportFolder);

    std::vector<FakeServer> servers(kServers);
    for (int i = 0; i < kServers; ++i) {
        FakeServer& s = servers[static_cast<std::size_t>(i)];
        s.name = "Limits " + std::to_string(i);
        s.variant = i % 3 == 0 ? "pr" : i % 3 == 1 ? "fh2" : "bf2";
        s.game_port = static_cast<std::uint16_t>(21000 + i);
        s.humans = i % 40;
        s.delay_ms = i * kSlowestMs / (kServers - 1);
    }
    FakeGameServers game_servers(servers, kFakeLifetimeMs);
    FakeHttpServer list(
        [&servers, page_ms](const std::string& path, int) {
            Sleep(static_cast<DWORD>(page_ms));
            const std::size_t cursor = path.find("cursor=");
            const int page = cursor == std::string::npos ? 0 : path[cursor + 7] - '0';
            if (page < 0 || page > 2) return HttpAnswer{400, "{}"};
            const std::vector<FakeServer> rows(servers.begin() + page * 100, servers.begin() + (page + 1) * 100);
            return HttpAnswer{200, list_page(rows, page < 2 ? std::to_string(page + 1) : "", page < 2)};
        },
        kFakeLifetimeMs);
    std::vector<std::unique_ptr<FakeMaster>> live;
    std::vector<std::unique_ptr<SilentListener>> silent;
    RefreshSettings settings;
    settings.list_url = "http://127.0.0.1:" + std::to_string(list.port()) + "/";
    settings.user_agent = "Varnhold/bench";
    settings.masters.clear();
    std::wstring arguments_text = L"--servers --export " + std::wstring(kExportFile) + L" --list-url " +
                                  std::wstring(settings.list_url.begin(), settings.list_url.end());
    const auto add_master = [&](std::uint16_t port) {
        settings.masters.push_back(MasterAddress{"127.0.0.1", port});
        arguments_text += L" --master 127.0.0.1:" + std::to_wstring(port);
    };
    // Real masters answer late and keep the connection open with keep-alives; the refresh
    // must end at the list's end mark, not at a close that never comes.
    int slowest_master_ms = 0;
    for (int m = 0; m < masters; ++m) {
        MasterManner manner;
        manner.delay_ms = master_delay_ms(m, masters);
        manner.closes = false;
        slowest_master_ms = std::max(slowest_master_ms, manner.delay_ms);
        live.push_back(std::make_unique<FakeMaster>(servers, kFakeLifetimeMs, manner));
        add_master(live.back()->port());
    }
    for (int m = 0; m < silent_masters; ++m) {
        silent.push_back(std::make_unique<SilentListener>());
        add_master(silent.back()->port());
    }
    if (settings.masters.empty()) arguments_text += L" --master none";

    say(L"Server list limits: the list API answering each of 3 pages after " + std::to_wstring(page_ms) + L" ms, " +
        std::to_wstring(masters) + L" masters listing the same " + std::to_wstring(kServers) +
        L" servers after " + (masters > 1 ? std::to_wstring(kFastestMasterMs) + L" to " : L"") +
        std::to_wstring(masters ? slowest_master_ms : 0) + L" ms and keeping their connections open, " +
        std::to_wstring(silent_masters) + L" that never answer, servers answering after 0 to " +
        std::to_wstring(kSlowestMs) + L" ms; " + std::to_wstring(runs) + L" runs");
    std::vector<double> process_ms, refresh_ms, first_ms;
    int rows = 0, pinged = 0;
    for (int i = 0; i < runs; ++i) {
        const Run process = run_once(paths, arguments_text, game_servers, servers);
        const InProcess inside = refresh_in_process(settings);
        process_ms.push_back(process.ms);
        refresh_ms.push_back(inside.total_ms);
        first_ms.push_back(inside.first_pinged_ms);
        rows = inside.rows;
        pinged = inside.pinged;
        say(L"run " + std::to_wstring(i + 1) + L": --servers --export " + figure(process.ms) + L" ms (exit " +
            std::to_wstring(process.code) + L", " + std::to_wstring(process.rows) + L" rows, " +
            std::to_wstring(process.pinged) + L" with a ping); in this process " + figure(inside.total_ms) +
            L" ms, first rows with pings after " + figure(inside.first_pinged_ms) + L" ms, " +
            std::to_wstring(inside.reports) + L" handings of rows, " + std::to_wstring(inside.rows) + L" rows, " +
            std::to_wstring(inside.pinged) + L" with a ping");
    }
    say(L"| figure | median | fastest |");
    say(L"|---|---|---|");
    say(L"| --servers --export, process start to exit (ms) | " + figure(median(process_ms)) + L" | " +
        figure(fastest(process_ms)) + L" |");
    say(L"| one refresh in this process (ms) | " + figure(median(refresh_ms)) + L" | " + figure(fastest(refresh_ms)) +
        L" |");
    say(L"| in this process, to the first rows with pings (ms) | " + figure(median(first_ms)) + L" | " +
        figure(fastest(first_ms)) + L" |");
    // A live chain: a source's answer, then the slowest server it names.
    const int slowest_chain_ms = std::max(3 * page_ms, slowest_master_ms) + kSlowestMs;
    say(L"| slowest live chain: the slower of 3 pages and the slowest master, then the slowest server (ms) | " +
        std::to_wstring(slowest_chain_ms) + L" | - |");
    say(L"| limit for the refresh's end: that chain + " + std::to_wstring(kEndAllowanceMs) + L" ms | " +
        std::to_wstring(slowest_chain_ms + kEndAllowanceMs) + L" | - |");
    say(L"| limit for the first rows with pings (ms) | " + std::to_wstring(kFirstPingedAllowanceMs) + L" | - |");
    return rows == kServers && pinged == kServers ? 0 : 1;
}

// "bench-servers-players [runs]": the 300 servers of "bench-servers", each full with 64
// players (56 people, named, most with a clan tag, with scores, kills, deaths and pings, and
// 8 bots), listed with their players by the list API in 3 pages and telling them again in
// their own answers; alternating with the same servers empty, so that the players' share of
// the time and of the launcher's peak working set shows. Timed as the limits bench is: the
// launcher's --servers --export from start to exit, with its peak working set, and one
// refresh in this process.
int run_players_bench(const std::vector<std::wstring>& arguments, const Paths& paths) {
    const int runs = arguments.size() > 1 ? std::max(1, _wtoi(arguments[1].c_str())) : 5;
    constexpr int kPlayersEach = 64;
    constexpr int kBotsEach = 8;
    make_folders(kExportFolder);
    const auto make_servers = [](int humans, int bots, std::uint16_t first_port) {
        std::vector<FakeServer> servers(kServers);
        for (int i = 0; i < kServers; ++i) {
            FakeServer& s = servers[static_cast<std::size_t>(i)];
            s.name = "Players " + std::to_string(i);
            s.variant = i % 3 == 0 ? "pr" : i % 3 == 1 ? "fh2" : "bf2";
            s.game_port = static_cast<std::uint16_t>(first_port + i);
            s.humans = humans;
            s.bots = bots;
            s.max_players = kPlayersEach;
            s.delay_ms = i * kSlowestMs / (kServers - 1);
        }
        return servers;
    };
    std::vector<FakeServer> full = make_servers(kPlayersEach - kBotsEach, kBotsEach, 22000);
    std::vector<FakeServer> empty = make_servers(0, 0, 23000);
    FakeGameServers full_servers(full, kFakeLifetimeMs);
    FakeGameServers empty_servers(empty, kFakeLifetimeMs);
    // The pages written once, before the runs: writing 64 players' pages at each request took
    // the fake long enough to be counted as the launcher's time.
    const auto written_pages = [](const std::vector<FakeServer>& servers) {
        std::vector<std::string> pages;
        for (int page = 0; page < 3; ++page) {
            const std::vector<FakeServer> rows(servers.begin() + page * 100, servers.begin() + (page + 1) * 100);
            pages.push_back(list_page(rows, page < 2 ? std::to_string(page + 1) : "", page < 2));
        }
        return pages;
    };
    const auto pages = [](const std::vector<std::string>& written) {
        return [&written](const std::string& path, int) {
            const std::size_t cursor = path.find("cursor=");
            const int page = cursor == std::string::npos ? 0 : path[cursor + 7] - '0';
            if (page < 0 || page > 2) return HttpAnswer{400, "{}"};
            return HttpAnswer{200, written[static_cast<std::size_t>(page)]};
        };
    };
    const std::vector<std::string> full_pages = written_pages(full);
    const std::vector<std::string> empty_pages = written_pages(empty);
    FakeHttpServer full_list(pages(full_pages), kFakeLifetimeMs);
    FakeHttpServer empty_list(pages(empty_pages), kFakeLifetimeMs);
    const auto url = [](const FakeHttpServer& list) { return "http://127.0.0.1:" + std::to_string(list.port()) + "/"; };
    const auto arguments_for = [&](const FakeHttpServer& list) {
        const std::string u = url(list);
        return L"--servers --export " + std::wstring(kExportFile) + L" --master none --list-url " +
               std::wstring(u.begin(), u.end());
    };
    RefreshSettings settings;
    settings.list_url = url(full_list);
    settings.user_agent = "Varnhold/bench";
    settings.masters.clear();

    say(L"Server list with players: " + std::to_wstring(kServers) + L" fake game servers on 127.0.0.1, " +
        std::to_wstring(kPlayersEach) + L" players each (" + std::to_wstring(kBotsEach) +
        L" of them bots), answering after 0 to " + std::to_wstring(kSlowestMs) +
        L" ms, listed with their players by a fake list API in 3 pages, no master; " + std::to_wstring(runs) +
        L" runs, alternating with the same servers empty");
    std::vector<double> full_ms, empty_ms, full_mib, empty_mib, inside_ms, first_ms;
    Run last;
    InProcess last_inside;
    for (int i = 0; i < runs; ++i) {
        const Run none = run_once(paths, arguments_for(empty_list), empty_servers, empty);
        const Run with = run_once(paths, arguments_for(full_list), full_servers, full);
        const InProcess inside = refresh_in_process(settings);
        empty_ms.push_back(none.ms);
        empty_mib.push_back(none.peak_mib);
        full_ms.push_back(with.ms);
        full_mib.push_back(with.peak_mib);
        inside_ms.push_back(inside.total_ms);
        first_ms.push_back(inside.first_pinged_ms);
        say(L"run " + std::to_wstring(i + 1) + L": empty servers " + figure(none.ms) + L" ms, " +
            figure(none.peak_mib) + L" MiB; with players " + figure(with.ms) + L" ms, " + figure(with.peak_mib) +
            L" MiB (exit " + std::to_wstring(with.code) + L", " + std::to_wstring(with.rows) + L" rows, " +
            std::to_wstring(with.pinged) + L" with a ping, " + std::to_wstring(with.players) +
            L" players in the export); in this process " + figure(inside.total_ms) + L" ms, first rows with pings after " +
            figure(inside.first_pinged_ms) + L" ms, " + std::to_wstring(inside.rows) + L" rows, " +
            std::to_wstring(inside.pinged) + L" with a ping");
        last = with;
        last_inside = inside;
    }
    say(L"| figure | median | fastest |");
    say(L"|---|---|---|");
    say(L"| --servers --export, 300 servers x 64 players, process start to exit (ms) | " + figure(median(full_ms)) +
        L" | " + figure(fastest(full_ms)) + L" |");
    say(L"| --servers --export, the same servers empty, process start to exit (ms) | " + figure(median(empty_ms)) +
        L" | " + figure(fastest(empty_ms)) + L" |");
    say(L"| one refresh in this process, 300 servers x 64 players (ms) | " + figure(median(inside_ms)) + L" | " +
        figure(fastest(inside_ms)) + L" |");
    say(L"| in this process, to the first rows with pings (ms) | " + figure(median(first_ms)) + L" | " +
        figure(fastest(first_ms)) + L" |");
    // The slowest live chain: the list's pages, which answer at once here, then the slowest server.
    say(L"| limit for the refresh's end: the slowest server's delay + " + std::to_wstring(kEndAllowanceMs) +
        L" ms | " + std::to_wstring(kSlowestMs + kEndAllowanceMs) + L" | - |");
    say(L"| launcher's peak working set (GetProcessMemoryInfo under Wine), with players / empty (MiB) | " +
        figure(median(full_mib)) + L" / " + figure(median(empty_mib)) + L" | - |");
    const long long wanted = static_cast<long long>(kServers) * kPlayersEach;
    // Servers left without a ping are a figure of the run, printed above; only an export that
    // lost rows or players fails it.
    return last.rows == kServers && last.players == wanted && last_inside.rows == kServers ? 0 : 1;
}

}  // namespace

std::optional<int> run_servers_bench(const std::vector<std::wstring>& arguments, const Paths& paths) {
    if (!arguments.empty() && arguments[0] == L"bench-servers-limits") return run_limits_bench(arguments, paths);
    if (!arguments.empty() && arguments[0] == L"bench-servers-players") return run_players_bench(arguments, paths);
    if (arguments.empty() || arguments[0] != L"bench-servers") return std::nullopt;
    const int runs = arguments.size() > 1 ? std::max(1, _wtoi(arguments[1].c_str())) : 7;
    make_folders(kExportFolder);

    // 300 servers answering whole, their delays spread evenly from 0 to 150 ms.
    std::vector<FakeServer> servers(kServers);
    for (int i = 0; i < kServers; ++i) {
        FakeServer& s = servers[static_cast<std::size_t>(i)];
        s.name = "Bench " + std::to_string(i);
        s.variant = i % 3 == 0 ? "pr" : i % 3 == 1 ? "fh2" : "bf2";
        s.game_port = static_cast<std::uint16_t>(20000 + i);
        s.humans = i % 40;
        s.bots = i % 7;
        s.delay_ms = i * kSlowestMs / (kServers - 1);
    }
    FakeGameServers game_servers(servers, kFakeLifetimeMs);
    // Three pages of 100, as the list API gives them.
    FakeHttpServer list(
        [&servers](const std::string& path, int) {
            const std::size_t cursor = path.find("cursor=");
            const int page = cursor == std::string::npos ? 0 : path[cursor + 7] - '0';
            if (page < 0 || page > 2) return HttpAnswer{400, "{}"};
            const std::vector<FakeServer> rows(servers.begin() + page * 100, servers.begin() + (page + 1) * 100);
            return HttpAnswer{200, list_page(rows, page < 2 ? std::to_string(page + 1) : "", page < 2)};
        },
        kFakeLifetimeMs);
    FakeHttpServer empty([](const std::string&, int) { return HttpAnswer{200, list_page({}, "", false)}; },
                         kFakeLifetimeMs);
    const std::wstring common = L"--servers --export " + std::wstring(kExportFile) + L" --master none --list-url ";
    const std::wstring with_servers = common + L"http://127.0.0.1:" + std::to_wstring(list.port()) + L"/";
    const std::wstring without = common + L"http://127.0.0.1:" + std::to_wstring(empty.port()) + L"/";

    say(L"Server list: " + std::to_wstring(kServers) + L" fake game servers on 127.0.0.1 answering after 0 to " +
        std::to_wstring(kSlowestMs) + L" ms, listed by a fake list API in 3 pages; " + std::to_wstring(runs) +
        L" runs each, alternating with a refresh of an empty list");
    std::vector<double> full_ms, empty_ms, full_mib, empty_mib, queries_ms;
    Run last;
    for (int i = 0; i < runs; ++i) {
        const Run none = run_once(paths, without, game_servers, servers);
        const Run full = run_once(paths, with_servers, game_servers, servers);
        queries_ms.push_back(full.queries_ms);
        empty_ms.push_back(none.ms);
        empty_mib.push_back(none.peak_mib);
        full_ms.push_back(full.ms);
        full_mib.push_back(full.peak_mib);
        say(L"run " + std::to_wstring(i + 1) + L": empty list " + figure(none.ms) + L" ms, 300 servers " +
            figure(full.ms) + L" ms, of which " + figure(full.queries_ms) + L" from the first query to the exit (exit " + std::to_wstring(full.code) + L", " + std::to_wstring(full.rows) +
            L" rows, " + std::to_wstring(full.pinged) + L" with a ping, slowest ping " +
            std::to_wstring(full.slowest_ping) + L" ms, pings " + figure(full.late_ms) +
            L" ms later than the delays on average)");
        last = full;
    }
    const double refresh = median(full_ms) - median(empty_ms);
    say(L"| figure | median | fastest |");
    say(L"|---|---|---|");
    say(L"| process with an empty list, start to exit (ms) | " + figure(median(empty_ms)) + L" | " +
        figure(*std::min_element(empty_ms.begin(), empty_ms.end())) + L" |");
    say(L"| process with 300 servers, start to exit (ms) | " + figure(median(full_ms)) + L" | " +
        figure(*std::min_element(full_ms.begin(), full_ms.end())) + L" |");
    say(L"| the 300 servers' share: list pages and queries (ms) | " + figure(refresh) + L" | - |");
    say(L"| from the first query the servers got to the launcher's exit (ms) | " + figure(median(queries_ms)) +
        L" | " + figure(*std::min_element(queries_ms.begin(), queries_ms.end())) + L" |");
    say(L"| slowest server's delay (ms) | " + std::to_wstring(kSlowestMs) + L" | - |");
    say(L"| peak working set, empty list / 300 servers (MiB) | " + figure(median(empty_mib)) + L" / " +
        figure(median(full_mib)) + L" | - |");
    return last.rows == kServers && last.pinged == kServers ? 0 : 1;
}

}  // namespace varnhold::e2e
