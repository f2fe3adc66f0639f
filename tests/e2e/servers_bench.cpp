/*
 * Times whole launcher processes that fetch a server list, export it as JSON and exit.
 * run_servers_bench sets up the fake servers and two HTTP lists, one full and one empty, then
 * calls run_once for each in turn. run_once measures time and memory from outside the process and
 * reads the exported file to count rows and pings. The medians of both series are subtracted to
 * leave the cost of the servers alone. The exit code is 0 only if the last full run listed and
 * pinged every server.
 */
#include "tests/e2e/servers_bench.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>

#include <rapidjson/document.h>

#include "tests/e2e/fake_network.h"
#include "tests/e2e/launcher_process.h"
#include "tests/support/check.h"

namespace varnhold::e2e {

using testing::say;

namespace {

// The list handler below serves exactly three pages of 100, and some printed lines say 300
// outright, so a change here has to be made there too.
constexpr int kServers = 300;
constexpr int kSlowestMs = 150;
// The fakes are created once and serve all the runs, so this has to cover the whole benchmark.
constexpr DWORD kFakeLifetimeMs = 600000;
const wchar_t kExportFolder[] = L"C:\\server_bench";
const wchar_t kExportFile[] = L"C:\\server_bench\\servers.json";

// What one launcher process yielded. Zeros remain where nothing could be measured, for instance
// when the export cannot be parsed.
struct Run {
    double ms = 0;
    double peak_mib = 0;
    int rows = 0;
    // Rows with a whole-number ping and a query port; the slowest ping and the mean lateness are
    // taken over these alone.
    int pinged = 0;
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
    // The fakes are shared between runs, so the previous run's first query has to be cleared
    // before this launcher starts.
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
        // Paces the sampling at 2 ms but returns at once when the process ends, so the polling
        // hardly lengthens the measured time.
        WaitForSingleObject(launcher.process(), 2);
    }
    // 9999 stands for a launcher that gave no exit code in time.
    run.code = launcher.wait_exit(60000).value_or(9999);
    const double end = now_ms();
    run.ms = end - start;
    PROCESS_MEMORY_COUNTERS counters = {};
    // One more reading catches a peak reached after the last sample, where the system still
    // answers for an ended process; the larger value is kept.
    if (GetProcessMemoryInfo(launcher.process(), &counters, sizeof counters))
        peak = std::max(peak, counters.PeakWorkingSetSize);
    run.peak_mib = static_cast<double>(peak) / (1024.0 * 1024.0);
    // Both times have to count from the same zero for this difference to mean anything. A first
    // time of 0 means that no query came.
    if (const std::uint64_t first = fakes.first_request_ms()) run.queries_ms = end - static_cast<double>(first);
    // A missing file becomes empty text, which fails to parse, so the run is returned with its
    // timings and no rows.
    const std::string text = read_file(kExportFile).value_or("");
    rapidjson::Document json;
    json.Parse(text.c_str(), text.size());
    if (json.HasParseError() || !json.IsObject() || !json.HasMember("servers") || !json["servers"].IsArray())
        return run;
    double late = 0;
    for (const auto& row : json["servers"].GetArray()) {
        ++run.rows;
        if (!row.HasMember("ping") || !row["ping"].IsInt() || !row.HasMember("queryPort")) continue;
        const int ping = row["ping"].GetInt();
        ++run.pinged;
        run.slowest_ping = std::max(run.slowest_ping, ping);
        // The query port ties a row to its fake server. A ping of 53 from a server with a delay of
        // 50 adds 3 to the sum.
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

}  // namespace

std::optional<int> run_servers_bench(const std::vector<std::wstring>& arguments, const Paths& paths) {
    if (arguments.empty() || arguments[0] != L"bench-servers") return std::nullopt;
    // Seven runs by default. Text that is not a number reads as 0 and is raised to 1, so the
    // series below are never empty and their smallest element can be taken.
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
        // Dividing by one less than the count lets the last server reach the full delay: i = 0
        // gives 0, i = 150 gives 75 and i = 299 gives 150.
        s.delay_ms = i * kSlowestMs / (kServers - 1);
    }
    FakeGameServers game_servers(servers, kFakeLifetimeMs);
    // Three pages of 100, as the list API gives them.
    FakeHttpServer list(
        [&servers](const std::string& path, int) {
            const std::size_t cursor = path.find("cursor=");
            // A request without a cursor is for the first page. Otherwise the single digit after
            // the seven characters of "cursor=" is the page: "cursor=1" gives servers 100 to 199
            // and names "2" as the next cursor. Anything but 0 to 2 is answered with 400.
            const int page = cursor == std::string::npos ? 0 : path[cursor + 7] - '0';
            if (page < 0 || page > 2) return HttpAnswer{400, "{}"};
            const std::vector<FakeServer> rows(servers.begin() + page * 100, servers.begin() + (page + 1) * 100);
            return HttpAnswer{200, list_page(rows, page < 2 ? std::to_string(page + 1) : "", page < 2)};
        },
        kFakeLifetimeMs);
    // The baseline: the same launcher work with no server to list or query.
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
    // Taking the two kinds in turn spreads a change in the machine's speed over both series.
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
    // Start-up, export and exit occur in both series, so the difference leaves what the servers
    // add: medians of 400 and 150 would give 250.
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
