// The server list for scripts: `Varnhold.exe --servers [TARGET] --export FILE` against a
// list API, a master server and game servers faked on 127.0.0.1 by this driver. No window
// shows; the file holds exactly the rows the fakes make, with the pings the fakes' delays
// make, humans and bots apart, and who plays on each as its source tells it.
#include <windows.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "tests/e2e/case.h"
#include "tests/e2e/expect.h"
#include "tests/e2e/fake_network.h"
#include "tests/e2e/launcher_process.h"
#include "tests/e2e/machine.h"
#include "tests/e2e/window_watch.h"
#include "tests/support/utf8.h"
#include "win32/network.h"

namespace varnhold::e2e {

using namespace varnhold::testing;
using Answer = FakeServer::Answer;

namespace {

// The fakes outlive any run of the launcher below.
constexpr DWORD kFakeLifetimeMs = 60000;
// How much later than a server's delay its ping may be: the launcher's clock, Wine's timers
// and two busy cores between the request and the answer.
constexpr int kPingMarginMs = 80;

const wchar_t kExportFolder[] = L"C:\\server_lists";
const wchar_t kExportFile[] = L"C:\\server_lists\\servers.json";

FakeServer server(const char* name, const char* variant, std::uint16_t game_port, int humans, int bots, int delay_ms,
                  Answer answer) {
    FakeServer s;
    s.name = name;
    s.variant = variant;
    s.game_port = game_port;
    s.humans = humans;
    s.bots = bots;
    s.delay_ms = delay_ms;
    s.answer = answer;
    return s;
}

// The servers of the cases: on the list, on the master, on both; answering whole, split,
// late, not at all, or with what must not be taken.
std::vector<FakeServer> scenario() {
    std::vector<FakeServer> s = {
        server("Alpha PR", "pr", 16567, 10, 2, 20, Answer::Whole),
        server("Bravo FH2", "fh2", 16568, 5, 3, 60, Answer::Split),
        server("Charlie Sandbox", "sandbox", 16569, 4, 4, 0, Answer::Silent),
        server("Delta Stock", "bf2", 16570, 7, 0, 10, Answer::WrongId),
        server("Echo SF", "xpack", 16571, 1, 1, 10, Answer::Oversize),
        server("Foxtrot PR Edge", "pr_edge", 16600, 20, 0, 100, Answer::Whole),
        server("Golf Quiet", "fh2", 16601, 3, 0, 0, Answer::Silent),
        server("Hotel Stranger", "opk2", 16602, 6, 0, 10, Answer::WrongSender),
    };
    s[0].map = "kashan_desert";
    s[0].reserved = 2;
    s[0].ranked = true;
    s[1].map = "omaha_beach";
    s[1].password = true;
    s[1].max_players = 100;
    s[1].map_size = 32;
    s[5].game_type = "gpm_skirmish";
    s[5].ranked = true;
    return s;
}

// Which fakes each source names, by index into scenario().
const std::vector<int> kListPage1 = {0, 1, 2};
const std::vector<int> kListPage2 = {3, 4};
const std::vector<int> kOnMaster = {0, 5, 6, 7};

std::vector<FakeServer> pick(const std::vector<FakeServer>& all, const std::vector<int>& which) {
    std::vector<FakeServer> out;
    for (int i : which) out.push_back(all[static_cast<std::size_t>(i)]);
    return out;
}

// The list API: two pages with a cursor, whose second page has expired once (410), so the
// paging starts again.
HttpAnswer paged_list(const std::vector<FakeServer>& all, const std::string& path, int number) {
    const bool first_page = path.find("cursor=") == std::string::npos;
    if (path.rfind("/v2/bf2/servers?", 0) != 0 || path.find("perPage=100") == std::string::npos)
        return {404, "{}"};
    if (first_page) return {200, list_page(pick(all, kListPage1), "c1", true)};
    if (number == 1) return {410, "{\"error\":\"cursor expired\"}"};
    if (path.find("cursor=c1") == std::string::npos) return {400, "{}"};
    return {200, list_page(pick(all, kListPage2), "", false)};
}

// What a row holds when its values come from the server itself, the list, or a master.
enum class From { Query, List, Master };

struct Expected {
    const FakeServer* server;
    From from;
    bool pinged;
    std::uint16_t port;  // 0: the game port is not known
    std::vector<std::string> sources;
    std::string target;
    // The masters that listed it, by name, when the case looks at them.
    std::optional<std::vector<std::string>> providers = std::nullopt;
};

std::string text_of(const rapidjson::Value& v) { return v.IsString() ? std::string(v.GetString()) : "(not a string)"; }
long long number_of(const rapidjson::Value& v) { return v.IsInt64() ? v.GetInt64() : -999999; }
bool flag_of(const rapidjson::Value& v) { return v.IsBool() && v.GetBool(); }

std::wstring wide(const std::string& utf8) { return from_utf8(utf8); }

// The row's players and teams, exactly as its source tells them: a server's own answer
// gives each name with its tag and no kills; the list gives name and tag apart, the kills,
// and its players' team labels for the teams; a master tells nothing of who plays.
void expect_players(Context& c, const rapidjson::Value& row, const Expected& e) {
    const FakeServer& s = *e.server;
    const std::wstring who = wide(s.name) + L": ";
    const bool own = e.from == From::Query;
    const int count = e.from == From::Master ? 0 : s.humans + s.bots;
    // Each player as one line of its nine keys, so that one check tells the whole list.
    const auto line = [](const std::string& name, const std::string& tag, long long score, const std::string& kills,
                         long long deaths, long long ping, long long team, bool bot, long long pid) {
        return name + "|" + tag + "|" + std::to_string(score) + "|" + kills + "|" + std::to_string(deaths) + "|" +
               std::to_string(ping) + "|" + std::to_string(team) + "|" + (bot ? "bot" : "human") + "|" +
               std::to_string(pid) + "\n";
    };
    std::string expected, actual;
    for (int i = 0; i < count; ++i) {
        const FakePlayer p = fake_player(s, i);
        expected += line(own ? answered_name(p) : p.name, own ? "null" : p.tag, p.score,
                         own ? "null" : std::to_string(p.kills), p.deaths, p.ping, p.team, p.bot, p.pid);
    }
    const auto nullable = [](const rapidjson::Value& v) {
        return v.IsNull() ? std::string("null") : v.IsString() ? std::string(v.GetString()) : v.IsInt64() ? std::to_string(v.GetInt64()) : std::string("?");
    };
    const bool lists = row.HasMember("players") && row["players"].IsArray() && row.HasMember("teams") && row["teams"].IsArray();
    if (!c.check.that(lists, who + L"players and teams are lists")) return;
    for (const auto& got : row["players"].GetArray()) {
        if (!got.IsObject() || got.MemberCount() != 9) {
            actual += "(not an object of nine keys)\n";
            continue;
        }
        actual += line(text_of(got["name"]), nullable(got["tag"]), number_of(got["score"]), nullable(got["kills"]),
                       number_of(got["deaths"]), number_of(got["ping"]), number_of(got["team"]), flag_of(got["bot"]),
                       number_of(got["pid"]));
    }
    c.check.equal(who + L"players (" + std::to_wstring(count) + L")", wide(expected), wide(actual));
    // The list gives no team scores: its teams are its players' labels, by team number.
    std::string expected_teams, actual_teams;
    for (const FakeTeam& t : fake_teams(s)) {
        if (own) expected_teams += t.name + "|" + std::to_string(t.score) + "\n";
        else if (count > 1 || (count == 1 && t.name == fake_teams(s)[0].name)) expected_teams += t.name + "|0\n";
    }
    for (const auto& got : row["teams"].GetArray())
        actual_teams += (got.IsObject() && got.MemberCount() == 2 ? text_of(got["name"]) + "|" + std::to_string(number_of(got["score"]))
                                                                  : std::string("(not an object of two keys)")) + "\n";
    c.check.equal(who + L"teams", wide(expected_teams), wide(actual_teams));
}

// Checks one exported row against what its source says of its server.
void expect_row(Context& c, const rapidjson::Value& row, const Expected& e) {
    const FakeServer& s = *e.server;
    const std::wstring who = wide(s.name) + L": ";
    const auto field = [&row](const char* key) -> const rapidjson::Value& {
        static const rapidjson::Value missing;
        return row.HasMember(key) ? row[key] : missing;
    };
    c.check.equal(who + L"ip", std::wstring(L"127.0.0.1"), wide(text_of(field("ip"))));
    c.check.equal(who + L"game port", static_cast<long long>(e.port), number_of(field("port")));
    c.check.equal(who + L"query port", static_cast<long long>(s.query_port), number_of(field("queryPort")));
    c.check.equal(who + L"name", wide(s.name), wide(text_of(field("name"))));
    c.check.equal(who + L"map", wide(s.map), wide(text_of(field("map"))));
    c.check.equal(who + L"game type", wide(s.game_type), wide(text_of(field("gameType"))));
    c.check.equal(who + L"variant", wide(s.variant), wide(text_of(field("variant"))));
    c.check.equal(who + L"max players", static_cast<long long>(s.max_players), number_of(field("maxPlayers")));
    c.check.equal(who + L"password", s.password, flag_of(field("password")));
    c.check.equal(who + L"ranked", s.ranked, flag_of(field("ranked")));
    if (e.from == From::Master) {
        // A master tells only how many play, not who.
        c.check.equal(who + L"humans (a master's count)", static_cast<long long>(s.humans + s.bots),
                      number_of(field("humans")));
        c.check.equal(who + L"bots", 0LL, number_of(field("bots")));
    } else {
        c.check.equal(who + L"humans", static_cast<long long>(s.humans), number_of(field("humans")));
        c.check.equal(who + L"bots", static_cast<long long>(s.bots), number_of(field("bots")));
        c.check.equal(who + L"map size", static_cast<long long>(s.map_size), number_of(field("mapSize")));
        c.check.equal(who + L"reserved slots", static_cast<long long>(s.reserved), number_of(field("reserved")));
    }
    const rapidjson::Value& ping = field("ping");
    if (e.pinged) {
        const long long ms = number_of(ping);
        c.check.that(ms >= s.delay_ms && ms <= s.delay_ms + kPingMarginMs,
                     who + L"ping within the answer's delay and " + std::to_wstring(kPingMarginMs) + L" ms more",
                     L"delay " + std::to_wstring(s.delay_ms) + L" ms, ping " + std::to_wstring(ms) + L" ms");
    } else {
        c.check.that(ping.IsNull(), who + L"no ping: it gave no answer that could be taken");
    }
    std::vector<std::string> sources;
    if (field("sources").IsArray())
        for (const auto& source : field("sources").GetArray()) sources.push_back(text_of(source));
    std::sort(sources.begin(), sources.end());
    std::vector<std::string> expected_sources = e.sources;
    std::sort(expected_sources.begin(), expected_sources.end());
    const auto joined = [](const std::vector<std::string>& list) {
        std::string out;
        for (const std::string& item : list) out += (out.empty() ? "" : ",") + item;
        return wide(out);
    };
    c.check.equal(who + L"sources", joined(expected_sources), joined(sources));
    if (e.providers) {
        std::vector<std::string> providers;
        if (field("providers").IsArray())
            for (const auto& provider : field("providers").GetArray()) providers.push_back(text_of(provider));
        std::sort(providers.begin(), providers.end());
        std::vector<std::string> expected_providers = *e.providers;
        std::sort(expected_providers.begin(), expected_providers.end());
        c.check.equal(who + L"providers", joined(expected_providers), joined(providers));
    }
    c.check.equal(who + L"target", wide(e.target), field("target").IsNull() ? L"(null)" : wide(text_of(field("target"))));
    expect_players(c, row, e);
}

struct Export {
    std::optional<DWORD> code;
    rapidjson::Document json;
    std::string text;
};

// Runs the launcher with `arguments` and reads its export. No window may show.
Export run_export(Context& c, const std::wstring& arguments) {
    make_folders(kExportFolder);
    Launcher launcher(c.paths.launcher, arguments);
    WindowWatch watch(launcher);
    Export out;
    out.code = watch_until_exit(launcher, watch);
    c.check.require(out.code.has_value(), L"the launcher ends by itself");
    c.check.equal(L"no window of the launcher shows at all, not even a question", L"(none)", watch.seen_text());
    out.text = read_file(kExportFile).value_or("");
    out.json.Parse(out.text.c_str(), out.text.size());
    c.check.require(!out.json.HasParseError() && out.json.IsObject() && out.json.HasMember("servers") &&
                        out.json["servers"].IsArray() && out.json.HasMember("sources") && out.json["sources"].IsArray(),
                    L"the export is a JSON object with servers and sources", wide(out.text.substr(0, 400)));
    c.check.that(!file_exists(L"C:\\server_lists\\servers.varnhold-copy.json"), L"no temporary file is left");
    return out;
}

// The rows by query port (every fake has its own).
std::map<long long, const rapidjson::Value*> rows_by_query_port(const Export& e) {
    std::map<long long, const rapidjson::Value*> rows;
    for (const auto& row : e.json["servers"].GetArray())
        if (row.IsObject() && row.HasMember("queryPort")) rows[number_of(row["queryPort"])] = &row;
    return rows;
}

void expect_rows(Context& c, const Export& e, const std::vector<Expected>& expected) {
    const auto rows = rows_by_query_port(e);
    c.check.equal(L"rows in the export", static_cast<long long>(expected.size()),
                  static_cast<long long>(e.json["servers"].Size()));
    for (const Expected& x : expected) {
        const auto found = rows.find(x.server->query_port);
        if (!c.check.that(found != rows.end(), wide(x.server->name) + L" is in the export")) continue;
        expect_row(c, *found->second, x);
    }
}

// The outcome of the source named `name`; stops the case when it is not there.
const rapidjson::Value& source(Context& c, const Export& e, const std::string& name) {
    for (const auto& s : e.json["sources"].GetArray())
        if (s.IsObject() && s.HasMember("name") && text_of(s["name"]) == name) return s;
    c.check.require(false, L"the export names the source " + wide(name), wide(e.text.substr(0, 600)));
    throw Abort{};
}

// A source that answered has no error; one that did not says why, in words holding
// `error_holds`.
void expect_source(Context& c, const Export& e, const std::string& name, bool ok, const std::string& error_holds) {
    const rapidjson::Value& s = source(c, e, name);
    c.check.equal(wide(name) + L": answered", ok, flag_of(s["ok"]));
    const std::string error = s["error"].IsString() ? s["error"].GetString() : "";
    if (ok)
        c.check.that(s["error"].IsNull(), wide(name) + L": no error", wide(error));
    else
        c.check.that(!error.empty() && error.find(error_holds) != std::string::npos, wide(name) + L": says why",
                     L"\"" + wide(error) + L"\" should hold \"" + wide(error_holds) + L"\"");
}

std::wstring number(std::uint16_t port) { return std::to_wstring(port); }

double milliseconds_since(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

// Every source at once: a list of two pages whose cursor expires once, a master that lists
// query addresses only, the player's favourites and history, and eight game servers that
// answer whole, split and out of order, late, not at all, with another request's id, too
// large, or from another port. Then the same with the list and the master gone: the last
// good list stands in, and the servers, still up, answer again.
E2E_CASE(servers, every_source) {
    std::vector<FakeServer> all = scenario();
    FakeGameServers game_servers(all, kFakeLifetimeMs);
    FakeHttpServer list([&all](const std::string& path, int n) { return paged_list(all, path, n); }, kFakeLifetimeMs);
    FakeMaster master(pick(all, kOnMaster), kFakeLifetimeMs);
    make_folders(settings_dir());
    write_file(settings_dir() + L"\\favourites.txt",
               "# mine\r\n127.0.0.1:" + std::to_string(all[3].game_port) + "\r\n");
    write_file(settings_dir() + L"\\history.txt", "127.0.0.1:" + std::to_string(all[2].game_port) + "\r\n");

    const Export e = run_export(c, L"--servers --export " + std::wstring(kExportFile) + L" --list-url http://127.0.0.1:" +
                                       number(list.port()) + L"/v2/bf2/ --master 127.0.0.1:" + number(master.port()));
    list.stop();
    master.stop();
    c.check.equal(L"exit code: sources answered", 0LL, static_cast<long long>(*e.code));
    const std::vector<Expected> expected = {
        {&all[0], From::Query, true, 16567, {"list", "master", "query"}, "pr"},
        {&all[1], From::Query, true, 16568, {"list", "query"}, "fh2"},
        {&all[2], From::List, false, 16569, {"list", "history"}, "sandbox"},
        {&all[3], From::List, false, 16570, {"list", "favourite"}, "bf2"},
        {&all[4], From::List, false, 16571, {"list"}, "sf"},
        {&all[5], From::Query, true, 16600, {"master", "query"}, "pr"},
        {&all[6], From::Master, false, 0, {"master"}, "fh2"},
        {&all[7], From::Master, false, 0, {"master"}, "opk2"},
    };
    expect_rows(c, e, expected);
    expect_source(c, e, "list", true, "");
    expect_source(c, e, "master:127.0.0.1", true, "");
    expect_source(c, e, "queries", true, "");
    c.check.equal(L"servers that answered", 3LL, number_of(source(c, e, "queries")["servers"]));

    const std::vector<std::string> paths = list.paths();
    c.check.equal(L"list requests: the first page, the expired second, both again", 4LL,
                  static_cast<long long>(paths.size()));
    if (paths.size() == 4) {
        c.check.that(paths[0] == paths[2] && paths[0].find("cursor=") == std::string::npos,
                     L"after the 410 the paging starts again from the first page", wide(paths[2]));
        c.check.that(paths[3].find("cursor=c1") != std::string::npos && paths[3].find("after=127.0.0.1") != std::string::npos,
                     L"the next page is asked with the cursor and the last server", wide(paths[3]));
    }
    for (const std::string& agent : list.user_agents())
        c.check.that(agent.rfind("Varnhold/", 0) == 0, L"the list is told who asks", wide(agent));
    const auto requests = master.requests();
    c.check.equal(L"list requests the master got", 1LL, static_cast<long long>(requests.size()));
    if (!requests.empty()) {
        c.check.equal(L"the master is asked for the game", std::wstring(L"battlefield2"), wide(requests[0].for_game));
        c.check.that(requests[0].keys.find("\\hostname") != std::string::npos, L"the master is asked for keys",
                     wide(requests[0].keys));
        c.check.that(requests[0].filter.empty(), L"without TARGET the master is asked for every server",
                     wide(requests[0].filter));
    }

    // The list and the master are gone; the servers are not.
    FakeHttpServer refusing([](const std::string&, int) { return HttpAnswer{429, "{}"}; }, kFakeLifetimeMs);
    const Export offline = run_export(c, L"--servers --export " + std::wstring(kExportFile) +
                                             L" --list-url http://127.0.0.1:" + number(refusing.port()) +
                                             L"/v2/bf2/ --master 127.0.0.1:" + number(closed_tcp_port()));
    c.check.equal(L"exit code: the servers answered", 0LL, static_cast<long long>(*offline.code));
    expect_source(c, offline, "list", false, "429");
    expect_source(c, offline, "master:127.0.0.1", false, "refused");
    expect_source(c, offline, "cache", true, "");
    // It keeps the servers that can be joined: those whose game port is known.
    std::vector<std::string> kept, expected_kept;
    for (const Expected& x : expected)
        if (x.port) expected_kept.push_back(x.server->name);
    for (const auto& row : offline.json["servers"].GetArray()) {
        kept.push_back(text_of(row["name"]));
        bool cached = false, answered = false;
        for (const auto& s : row["sources"].GetArray()) {
            cached = cached || text_of(s) == "cache";
            answered = answered || text_of(s) == "query";
        }
        c.check.that(cached, wide(text_of(row["name"])) + L" comes from the last good list");
        const auto x = std::find_if(expected.begin(), expected.end(),
                                    [&row](const Expected& e) { return e.server->name == text_of(row["name"]); });
        if (x != expected.end())
            c.check.equal(wide(x->server->name) + L" answers again, or not", x->pinged, answered);
    }
    std::sort(kept.begin(), kept.end());
    std::sort(expected_kept.begin(), expected_kept.end());
    c.check.that(kept == expected_kept, L"the last good list holds exactly the joinable rows",
                 std::to_wstring(kept.size()) + L" rows");
}

// TARGET: only Project Reality's servers (its own variant and the pr_ ones), and the
// master is asked for them alone.
E2E_CASE(servers, one_target) {
    std::vector<FakeServer> all = scenario();
    FakeGameServers game_servers(all, kFakeLifetimeMs);
    FakeHttpServer list([&all](const std::string& path, int n) { return paged_list(all, path, n); }, kFakeLifetimeMs);
    FakeMaster master(pick(all, kOnMaster), kFakeLifetimeMs);
    const Export e = run_export(c, L"--servers pr --export " + std::wstring(kExportFile) +
                                       L" --list-url http://127.0.0.1:" + number(list.port()) +
                                       L"/v2/bf2/ --master 127.0.0.1:" + number(master.port()));
    master.stop();
    c.check.equal(L"exit code", 0LL, static_cast<long long>(*e.code));
    expect_rows(c, e,
                {
                    {&all[0], From::Query, true, 16567, {"list", "master", "query"}, "pr"},
                    {&all[5], From::Query, true, 16600, {"master", "query"}, "pr"},
                });
    const auto requests = master.requests();
    if (c.check.equal(L"list requests the master got", 1LL, static_cast<long long>(requests.size())))
        c.check.that(requests[0].filter.find("gamevariant") != std::string::npos &&
                         requests[0].filter.find("pr") != std::string::npos,
                     L"the master is asked for Project Reality's variants", wide(requests[0].filter));
}

// Masters as they really answer: one lists its servers late and in small pieces, then keeps
// the connection open and sends keep-alives; another refuses, in its own words, and keeps the
// connection open too. Each is read to the list's end mark or the refusal's text, and the
// connection closed then, not at the master's timeout (8 s).
E2E_CASE(servers, masters_as_they_answer) {
    std::vector<FakeServer> all = scenario();
    FakeGameServers game_servers(all, kFakeLifetimeMs);
    FakeHttpServer list([](const std::string&, int) { return HttpAnswer{200, "{\"servers\":[],\"hasMore\":false}"}; },
                        kFakeLifetimeMs);
    MasterManner slow;
    slow.delay_ms = 150;
    slow.piece_bytes = 16;
    slow.piece_ms = 10;
    FakeMaster lister(pick(all, {0, 5}), kFakeLifetimeMs, slow);
    MasterManner refusing;
    refusing.refusal = "This master no longer lists\x07 battlefield2";
    FakeMaster refuser({}, kFakeLifetimeMs, refusing);

    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    const Export e = run_export(c, L"--servers --export " + std::wstring(kExportFile) + L" --list-url http://127.0.0.1:" +
                                       number(list.port()) + L"/v2/bf2/ --master 127.0.0.1:" + number(lister.port()) +
                                       L" --master localhost:" + number(refuser.port()));
    const double took = milliseconds_since(start);
    lister.stop();
    refuser.stop();
    c.check.note(L"the export took " + std::to_wstring(static_cast<int>(took)) + L" ms");
    c.check.equal(L"exit code: a master answered", 0LL, static_cast<long long>(*e.code));
    expect_rows(c, e,
                {
                    {&all[0], From::Query, true, 16567, {"master", "query"}, "pr"},
                    {&all[5], From::Query, true, 16600, {"master", "query"}, "pr"},
                });
    expect_source(c, e, "master:127.0.0.1", true, "");
    const rapidjson::Value& refused = source(c, e, "master:localhost");
    c.check.equal(L"the refusing master: not answered", false, flag_of(refused["ok"]));
    c.check.equal(L"the refusing master's error is its own words, cleaned",
                  std::wstring(L"This master no longer lists battlefield2"), wide(text_of(refused["error"])));
    // Well before the master's timeout, with a margin for Wine and the launcher's start: the
    // reading ended with the list, not with the connection.
    constexpr int kClosedWithinMs = 2000;
    for (const auto& master : {std::make_pair(L"the listing master", lister.closed_after_ms()),
                               std::make_pair(L"the refusing master", refuser.closed_after_ms())}) {
        if (!c.check.equal(std::wstring(master.first) + L": connections", 1LL,
                           static_cast<long long>(master.second.size())))
            continue;
        const int closed = master.second[0];
        c.check.note(std::wstring(master.first) + L": closed " + std::to_wstring(closed) + L" ms after its answer");
        c.check.that(closed >= 0 && closed < kClosedWithinMs,
                     std::wstring(master.first) + L": the launcher closes the open connection once the answer is read",
                     L"closed after " + std::to_wstring(closed) + L" ms (-1: never), the master's timeout is 8000 ms");
    }
}

// Two masters that keep their connections open after the list, as the real ones do, and a
// list that answers at once: the export ends with the lists, not with the masters' timeouts
// (8 s each before they were read to their end marks), and each row names the masters that
// listed it.
E2E_CASE(servers, providers_of_each_row) {
    std::vector<FakeServer> all = scenario();
    FakeGameServers game_servers(all, kFakeLifetimeMs);
    FakeHttpServer list([](const std::string&, int) { return HttpAnswer{200, "{\"servers\":[],\"hasMore\":false}"}; },
                        kFakeLifetimeMs);
    FakeMaster first(pick(all, {0, 5}), kFakeLifetimeMs);
    FakeMaster second(pick(all, {0}), kFakeLifetimeMs);
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    const Export e = run_export(c, L"--servers --export " + std::wstring(kExportFile) + L" --list-url http://127.0.0.1:" +
                                       number(list.port()) + L"/v2/bf2/ --master 127.0.0.1:" + number(first.port()) +
                                       L" --master localhost:" + number(second.port()));
    const double took = milliseconds_since(start);
    first.stop();
    second.stop();
    c.check.note(L"the export took " + std::to_wstring(static_cast<int>(took)) + L" ms from the launcher's start");
    // With room for Wine's start of the process on a busy machine; a master read to its
    // timeout alone would take 8 s.
    c.check.that(took < 4000, L"the export ends soon after the lists, not at a master's timeout",
                 std::to_wstring(static_cast<int>(took)) + L" ms");
    for (const auto& master : {std::make_pair(L"the first master", first.closed_after_ms()),
                               std::make_pair(L"the second master", second.closed_after_ms())}) {
        if (!c.check.equal(std::wstring(master.first) + L": connections", 1LL,
                           static_cast<long long>(master.second.size())))
            continue;
        c.check.that(master.second[0] >= 0 && master.second[0] < 2000,
                     std::wstring(master.first) + L": closed by the launcher within 2 s of its list",
                     std::to_wstring(master.second[0]) + L" ms (-1: never)");
    }
    expect_rows(c, e,
                {
                    {&all[0], From::Query, true, 16567, {"master", "query"}, "pr", {{"127.0.0.1", "localhost"}}},
                    {&all[5], From::Query, true, 16600, {"master", "query"}, "pr", {{"127.0.0.1"}}},
                });
}

// The list's server answers with a redirect to another address: it is not followed, and the
// list's error says so.
E2E_CASE(servers, list_redirect_not_followed) {
    FakeHttpServer elsewhere([](const std::string&, int) { return HttpAnswer{200, "{\"servers\":[],\"hasMore\":false}"}; },
                             kFakeLifetimeMs);
    const std::string target = "http://127.0.0.1:" + std::to_string(elsewhere.port()) + "/v2/bf2/servers?perPage=100";
    FakeHttpServer redirecting([&target](const std::string&, int) { return HttpAnswer{302, "{}", target}; },
                               kFakeLifetimeMs);
    const Export e = run_export(c, L"--servers --export " + std::wstring(kExportFile) + L" --list-url http://127.0.0.1:" +
                                       number(redirecting.port()) + L"/v2/bf2/ --master none");
    elsewhere.stop();
    redirecting.stop();
    expect_source(c, e, "list", false, "redirects are not followed");
    expect_source(c, e, "list", false, "HTTP 302");
    c.check.equal(L"requests the redirect's target got", 0LL, static_cast<long long>(elsewhere.paths().size()));
    c.check.equal(L"requests the list got", 1LL, static_cast<long long>(redirecting.paths().size()));
}

// Nothing answers: the list refuses (429), the master's port is closed (the master named
// by a name the system looks up), and there is no last good list, favourite or history.
// Exit code 1, no box, and the sources say why.
E2E_CASE(servers, every_source_down) {
    FakeHttpServer list([](const std::string&, int) { return HttpAnswer{429, "{}"}; }, kFakeLifetimeMs);
    const Export e = run_export(c, L"--servers --export " + std::wstring(kExportFile) +
                                       L" --list-url http://127.0.0.1:" + number(list.port()) +
                                       L"/ --master localhost:" + number(closed_tcp_port()));
    c.check.equal(L"exit code: no source answered", 1LL, static_cast<long long>(*e.code));
    c.check.equal(L"rows", 0LL, static_cast<long long>(e.json["servers"].Size()));
    expect_source(c, e, "list", false, "429");
    expect_source(c, e, "master:localhost", false, "refused");
    expect_source(c, e, "cache", false, "");
}

}  // namespace varnhold::e2e

namespace varnhold::e2e {

namespace {

// Sets a cancel flag after a while, from a thread of its own, as a window would.
class LateCancel {
public:
    LateCancel(CancelFlag& flag, DWORD after_ms) : flag_(flag), after_ms_(after_ms) {
        thread_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
    }
    ~LateCancel() {
        if (thread_) {
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        }
    }
    LateCancel(const LateCancel&) = delete;
    LateCancel& operator=(const LateCancel&) = delete;

private:
    static DWORD WINAPI run(void* self) {
        auto* me = static_cast<LateCancel*>(self);
        Sleep(me->after_ms_);
        me->flag_.store(true);
        return 0;
    }
    CancelFlag& flag_;
    DWORD after_ms_;
    HANDLE thread_ = nullptr;
};

}  // namespace

// The program's own network ports, in this process under Wine, against peers that never
// answer: each wait gives up when its caller cancels, long before its own timeout, and says
// so; without a cancel, at its timeout. (Bounds here are loose on purpose: that the call
// gives up at all, not how fast, which the benchmark shows.)
E2E_CASE(servers, ports_give_up) {
    win32::Win32Network network;
    NetworkPorts& ports = network.ports();
    SilentListener silent;
    constexpr int kLongTimeoutMs = 20000;
    constexpr DWORD kCancelAfterMs = 300;
    constexpr double kGivenUpWithinMs = 3000;
    const std::string silent_url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";

    struct Call {
        const wchar_t* name;
        std::function<std::string(const CancelFlag&, int timeout_ms)> run;  // the error it ended with
    } const calls[] = {
        {L"HTTP GET", [&](const CancelFlag& cancel, int timeout) {
             return ports.http.get(silent_url, "Varnhold/test", 1 << 20, timeout, cancel).error;
         }},
        {L"TCP exchange", [&](const CancelFlag& cancel, int timeout) {
             const TcpReader never_enough = [](const char*, std::size_t) { return false; };
             return ports.tcp.exchange("127.0.0.1", silent.port(), "\\list\\", never_enough, 1 << 20, timeout, cancel)
                 .error;
         }},
        {L"UDP receive", [&](const CancelFlag& cancel, int timeout) {
             ports.udp.send_to(Endpoint{0x7F000001, silent.port()}, "hello");
             return std::string(ports.udp.receive(timeout, cancel) ? "a datagram came" : "");
         }},
    };
    for (const Call& call : calls) {
        run_row(call.name, [&] {
            CancelFlag cancel(false);
            LARGE_INTEGER start;
            QueryPerformanceCounter(&start);
            std::string error;
            {
                LateCancel late(cancel, kCancelAfterMs);
                error = call.run(cancel, kLongTimeoutMs);
            }
            const double took = milliseconds_since(start);
            c.check.note(std::wstring(call.name) + L": returned " + std::to_wstring(static_cast<int>(took - kCancelAfterMs)) +
                         L" ms after the cancel");
            c.check.that(took < kCancelAfterMs + kGivenUpWithinMs, std::wstring(call.name) + L": gives up on cancel",
                         L"returned after " + std::to_wstring(static_cast<int>(took)) + L" ms, cancelled after " +
                             std::to_wstring(kCancelAfterMs) + L" ms, timeout " + std::to_wstring(kLongTimeoutMs));
            if (std::wstring(call.name) != L"UDP receive")
                c.check.equal(std::wstring(call.name) + L": says why", std::wstring(L"cancelled"), wide(error));

            const CancelFlag never(false);
            QueryPerformanceCounter(&start);
            error = call.run(never, 500);
            const double timed = milliseconds_since(start);
            c.check.that(timed >= 450 && timed < 500 + kGivenUpWithinMs, std::wstring(call.name) + L": ends at its timeout",
                         L"returned after " + std::to_wstring(static_cast<int>(timed)) + L" ms, timeout 500 ms");
            if (std::wstring(call.name) != L"UDP receive")
                c.check.that(error.find("timed out") != std::string::npos, std::wstring(call.name) + L": says it timed out",
                             wide(error));
        });
    }
}

}  // namespace varnhold::e2e
