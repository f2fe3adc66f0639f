#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "core/servers/master_server.h"
#include "core/servers/server_files.h"
#include "core/servers/server_list.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_text.h"
#include "tests/unit/fakes.h"
#include "tests/unit/master_encoder.h"
#include "tests/unit/network_fakes.h"

namespace varnhold {
namespace {

using namespace varnhold::testing;

const std::wstring kFolder = L"C:\\Users\\p\\AppData\\Roaming\\Varnhold";
const std::wstring kGame = L"C:\\Games\\Battlefield 2";

// Adds the NUL that ends a text on the wire. It is built as a one-character string because
// appending the literal "\0" would add nothing: a C string ends at its first NUL.
std::string z(const std::string& text) { return text + std::string(1, '\0'); }

// A game server as the fake network plays it. It is found by ip and query_port; game_port is only
// told inside the answer, so a test can let it differ from what a list claims.
struct FakeServer {
    std::uint32_t ip = 0;
    std::uint16_t query_port = 0;
    std::uint16_t game_port = 0;
    std::string name;
    std::string variant = "bf2";
    int delay_ms = 20;
    // Humans and bots are sent as one sum in numplayers; only the AIBot_ column of the answer
    // tells them apart.
    int humans = 1;
    int bots = 0;
    bool silent = false;
    // Stays quiet on the first request and answers from the second on, which makes the code under
    // test use its retry.
    bool answers_second_request_only = false;
    std::optional<Endpoint> answer_from;  // a hostile answer from elsewhere
    bool split = false;
};

FakeServer fake(std::uint32_t ip, std::uint16_t query_port, std::uint16_t game_port, const std::string& name,
                const std::string& variant = "bf2", int delay_ms = 20) {
    FakeServer server;
    server.ip = ip;
    server.query_port = query_port;
    server.game_port = game_port;
    server.name = name;
    server.variant = variant;
    server.delay_ms = delay_ms;
    return server;
}

// One answer to `request` as a server sends it, in one packet or three.
std::vector<std::string> answer_packets(const FakeServer& server, const std::string& request) {
    // Bytes 3 to 6 of the request are its id. Every packet of the answer repeats them, which lets
    // the receiver tell which request is being answered.
    const std::string id = request.substr(3, 4);
    // Starts a packet: a zero byte, the id, "splitnum" with its NUL, then the packet's number with
    // the top bit set on the last one. Number 2 as the last gives 0x82, number 1 in the middle
    // gives 0x01.
    const auto head = [&id](int index, bool last) {
        return std::string(1, '\0') + id + z("splitnum") + static_cast<char>(index | (last ? 0x80 : 0));
    };
    // The key section opens with a zero byte and holds names and values in turn, each ended by a
    // NUL. The extra NUL after the loop reads as an empty name and ends the section.
    std::string keys(1, '\0');
    for (const auto& kv : std::vector<std::pair<std::string, std::string>>{
             {"hostname", server.name}, {"mapname", "Map"}, {"gametype", "gpm_cq"},
             {"gamevariant", server.variant}, {"numplayers", std::to_string(server.humans + server.bots)},
             {"maxplayers", "64"}, {"password", "0"}, {"hostport", std::to_string(server.game_port)}})
        keys += z(kv.first) + z(kv.second);
    keys += '\0';
    // Two columns follow, each a heading, an empty text, one value per player and a closing NUL.
    // They must stay equally long, since a player's name and bot flag belong together only by
    // position.
    std::string names = std::string(1, '\x01') + z("player_") + '\0';
    std::string bots = z("AIBot_") + '\0';
    // Humans come first. One human and three bots give the names p0 to p3 and the flags 0, 1, 1,
    // 1.
    for (int i = 0; i < server.humans + server.bots; ++i) {
        names += z("p" + std::to_string(i));
        bots += z(i < server.humans ? "0" : "1");
    }
    names += '\0';
    bots += std::string(2, '\0');
    // In a single packet the number 0 is also the last, so its number byte is 0x80.
    if (!server.split) return {head(0, true) + keys + names + bots};
    // The packets leave in the order 2, 0, 1, so a reader that joins them as they arrive gets the
    // sections mixed up. The bot column needs its own 0x01 here because it no longer follows the
    // names in the same packet.
    return {head(2, true) + std::string(1, '\x01') + bots, head(0, false) + keys, head(1, false) + names + '\0'};
}

class Refresh : public ::testing::Test {
protected:
    void SetUp() override {
        files.add_folder(kFolder);
        files.add_folder(kGame + L"\\mods\\aix2");
        settings.user_agent = "Varnhold/2.0.1";
        settings.list_url = "https://list.test/v2/bf2/";
        ASSERT_EQ(settings.masters.size(), kKnownMasters.size()) << "every master is asked unless replaced";
        settings.masters.clear();
        place.settings_folder = kFolder;
        place.game_folder = kGame;
        udp.on_send = [this](FakeDatagramSocket& socket, const FakeDatagramSocket::Sent& sent) {
            for (const FakeServer& server : servers) {
                if (server.ip != sent.to.ip || server.query_port != sent.to.port || server.silent) continue;
                const bool second = requests_to[server.name]++ > 0;
                if (server.answers_second_request_only && !second) continue;
                const Endpoint from = server.answer_from.value_or(sent.to);
                for (const std::string& p : answer_packets(server, sent.bytes))
                    socket.deliver(sent.at_ms + static_cast<std::uint64_t>(server.delay_ms), from, p);
            }
        };
    }

    RefreshResult run() {
        NetworkPorts network{http, tcp, udp, resolver, tasks, random};
        return refresh_servers(settings, place, network, files, cancel);
    }

    // One row of a list page as JSON. The texts go in unescaped, so they must hold no quotes or
    // backslashes. The 9 players and 32 places differ from a fake server's usual 1 and 64, which
    // shows whose values ended up in a row.
    static std::string list_server(const std::string& ip, int port, int query_port, const std::string& name,
                                   const std::string& variant = "bf2") {
        return "{\"ip\":\"" + ip + "\",\"port\":" + std::to_string(port) + ",\"queryPort\":" +
               std::to_string(query_port) + ",\"name\":\"" + name + "\",\"gameVariant\":\"" + variant +
               "\",\"numPlayers\":9,\"maxPlayers\":32}";
    }
    // Joins the rows into one reply body. `more` and `cursor` tell the refresh whether to ask for
    // another page and with which position.
    static std::string page(const std::vector<std::string>& rows, bool more, const std::string& cursor = "") {
        std::string body = "{\"servers\":[";
        for (std::size_t i = 0; i < rows.size(); ++i) body += (i ? "," : "") + rows[i];
        return body + "],\"cursor\":\"" + cursor + "\",\"hasMore\":" + (more ? "true" : "false") + "}";
    }

    // Looks for the exact pair of address and game port; port 0 finds a row whose game port is not
    // known. The pointer leads into result.rows, so it is good only while that result lives.
    static const ServerRow* find(const RefreshResult& result, std::uint32_t ip, std::uint16_t port) {
        for (const ServerRow& row : result.rows)
            if (row.ip == ip && row.port == port) return &row;
        return nullptr;
    }
    // Gives null when the refresh noted no such source. The names used are "list", "queries",
    // "cache" and "master:" followed by the host.
    static const SourceOutcome* source(const RefreshResult& result, const std::string& name) {
        for (const SourceOutcome& s : result.sources)
            if (s.name == name) return &s;
        return nullptr;
    }

    FakeFileSystem files;
    FakeHttpClient http;
    FakeTcpClient tcp;
    FakeDatagramSocket udp;
    FakeNameResolver resolver;
    FakeRandom random;
    FakeTasks tasks;  // after the fakes its tasks call: joined first
    CancelFlag cancel{false};
    RefreshSettings settings;
    RefreshPlace place;
    std::vector<FakeServer> servers;
    // Requests seen so far, by server name; on_send uses it to tell a retry from a first request.
    std::map<std::string, int> requests_to;
};

TEST_F(Refresh, PagesThroughTheListWithCursorAndLastServer) {
    http.reply(200, page({list_server("1.1.1.1", 16567, 29900, "A"), list_server("1.1.1.2", 16568, 29901, "B")}, true,
                         "c1"));
    http.reply(200, page({list_server("1.1.1.3", 16567, 29900, "C")}, false));
    const RefreshResult result = run();
    ASSERT_EQ(http.requests.size(), 2u);
    EXPECT_EQ(http.requests[0].url, "https://list.test/v2/bf2/servers?perPage=100");
    EXPECT_EQ(http.requests[1].url, "https://list.test/v2/bf2/servers?perPage=100&cursor=c1&after=1.1.1.2%3A16568");
    EXPECT_EQ(http.requests[0].user_agent, "Varnhold/2.0.1");
    // 8 MiB, that is 8,388,608 bytes, is the most the refresh lets one list reply hold.
    EXPECT_EQ(http.requests[0].body_limit, 8u * 1024 * 1024);
    EXPECT_EQ(result.rows.size(), 3u);
    const SourceOutcome* list = source(result, "list");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->ok);
    EXPECT_EQ(list->servers, 3);
    EXPECT_TRUE(result.any_source_answered);
    // Nobody answered a query: the list's values stand, without a ping.
    const ServerRow* a = find(result, 0x01010101, 16567);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, L"A");
    EXPECT_EQ(a->humans, 9);
    EXPECT_FALSE(a->ping_ms);
    EXPECT_EQ(a->sources, kFromList);
}

TEST_F(Refresh, TheCommunityListAloneAsksNoServerAndNoMaster) {
    // A friend's watch looks at the list every minute: one look must not ask every server.
    http.reply(200, page({list_server("1.1.1.1", 16567, 29900, "A"), list_server("1.1.1.2", 16568, 29901, "B", "pr")},
                         true, "c1"));
    http.reply(200, page({list_server("1.1.1.2", 16568, 29901, "B again", "pr"), list_server("1.1.1.3", 16567, 29900, "C")},
                         false));
    settings.only = RowTarget{RowTarget::Kind::Tile, Target::ProjectReality, L""};
    std::string error;
    const auto rows = read_community_list(settings, place, http, files, cancel, &error);
    ASSERT_TRUE(rows) << error;
    EXPECT_EQ(http.requests.size(), 2u);
    EXPECT_TRUE(tcp.requests.empty());
    EXPECT_TRUE(udp.sent.empty());
    // Project Reality's row only, once although both pages name it, with its target.
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].name, L"B");
    EXPECT_EQ((*rows)[0].query_port, 29901);
    EXPECT_TRUE(same_target((*rows)[0].target, *settings.only));

    // No page: no rows, and why.
    http = FakeHttpClient();
    http.reply(503, "busy");
    error.clear();
    EXPECT_FALSE(read_community_list(settings, place, http, files, cancel, &error));
    EXPECT_NE(error.find("503"), std::string::npos) << error;
}

// The replies are used up in order: a page, a 410, a page of the new snapshot, a second 410. Only
// the first 410 leads to a new start; without that limit a list that kept expiring would be asked
// forever.
TEST_F(Refresh, ExpiredSnapshotRestartsOnceThenEndsTheList) {
    http.reply(200, page({list_server("1.1.1.1", 16567, 29900, "old")}, true, "c1"));
    http.reply(410, "");
    http.reply(200, page({list_server("1.1.1.2", 16567, 29900, "new")}, true, "c2"));
    http.reply(410, "");
    const RefreshResult result = run();
    ASSERT_EQ(http.requests.size(), 4u);
    // The restart asks without cursor and last server, because both belonged to the snapshot that
    // is gone.
    EXPECT_EQ(http.requests[2].url, "https://list.test/v2/bf2/servers?perPage=100");
    const SourceOutcome* list = source(result, "list");
    // The list counts as failed although rows of it are kept: it ended before its last page.
    EXPECT_FALSE(list->ok);
    EXPECT_NE(list->error.find("410"), std::string::npos);
    // The rows of the expired snapshot are dropped, the new one's kept.
    EXPECT_FALSE(find(result, 0x01010101, 16567));
    EXPECT_TRUE(find(result, 0x01010102, 16567));
}

TEST_F(Refresh, TooManyRequestsAndServerErrorsEndTheListAtOnce) {
    for (int status : {429, 500, 503, 404, 301, 302, 307}) {
        FakeHttpClient fresh;
        http = fresh;
        http.reply(200, page({list_server("1.1.1.1", 16567, 29900, "A")}, true, "c1"));
        http.reply(status, "busy");
        http.reply(200, page({}, false));
        const RefreshResult result = run();
        EXPECT_EQ(http.requests.size(), 2u) << status;
        const SourceOutcome* list = source(result, "list");
        EXPECT_FALSE(list->ok);
        EXPECT_NE(list->error.find(std::to_string(status)), std::string::npos) << list->error;
        // The system's HTTP client follows no redirect: the list says that one came.
        if (status / 100 == 3) {
            EXPECT_NE(list->error.find("redirects are not followed"), std::string::npos) << list->error;
        }
        EXPECT_TRUE(find(result, 0x01010101, 16567)) << "rows of earlier pages are kept";
    }
}

TEST_F(Refresh, MoreThanFourThousandRowsInAllAreRefusedKeepingTheFirst) {
    // 41 full pages: the list's 4,001st server is refused, and its source says so.
    for (int p = 0; p < 41; ++p) {
        std::vector<std::string> rows;
        for (int i = 0; i < 100; ++i) {
            const int n = p * 100 + i;
            rows.push_back(list_server("10." + std::to_string(n / 65536) + "." + std::to_string((n / 256) % 256) + "." +
                                           std::to_string(n % 256 + 0),
                                       16567, 29900, "S" + std::to_string(n)));
        }
        http.reply(200, page(rows, true, "c" + std::to_string(p)));
    }
    const RefreshResult result = run();
    // Forty pages hold exactly 4,000 rows, so it is the 41st that shows there are more. That page
    // also announces a next one, which is not fetched.
    EXPECT_EQ(http.requests.size(), 41u);
    EXPECT_EQ(result.rows.size(), 4000u);
    const SourceOutcome* list = source(result, "list");
    EXPECT_FALSE(list->ok);
    EXPECT_EQ(list->servers, 4000);
    EXPECT_NE(list->error.find("more than 4000"), std::string::npos) << list->error;
    EXPECT_TRUE(find(result, 0x0A000000, 16567));
    EXPECT_TRUE(find(result, 0x0A000F9F, 16567));   // the 4,000th
    EXPECT_FALSE(find(result, 0x0A000FA0, 16567));  // the 4,001st
}

// Fifty servers with different delays, bot counts and packet layouts answer side by side. The list
// calls them L1 to L50 and they call themselves Q1 to Q50, so the name shows which source a row
// took its text from.
TEST_F(Refresh, QueriesGoOutAtOnceAndPingIsEachOwnRoundTrip) {
    std::vector<std::string> rows;
    for (std::uint32_t i = 1; i <= 50; ++i) {
        const std::string ip = "10.0.0." + std::to_string(i);
        rows.push_back(list_server(ip, 16567, 29900, "L" + std::to_string(i)));
        FakeServer s = fake(0x0A000000 + i, 29900, 16567, "Q" + std::to_string(i));
        s.delay_ms = static_cast<int>(i * 3);
        s.bots = static_cast<int>(i % 4);
        // Even numbers answer in three packets out of order and odd ones in a single packet, so
        // both forms are mixed in one refresh.
        s.split = i % 2 == 0;
        servers.push_back(s);
    }
    http.reply(200, page(rows, false));
    const std::uint64_t start = udp.clock_ms;
    const RefreshResult result = run();
    ASSERT_TRUE(udp.first_receive_ms);
    std::size_t before_first_receive = 0;
    // Counts the queries that were on their way by the time the code first waited for an answer.
    // Asking one by one would give 1.
    for (const auto& sent : udp.sent) before_first_receive += sent.at_ms <= *udp.first_receive_ms ? 1 : 0;
    EXPECT_EQ(before_first_receive, 50u);
    EXPECT_EQ(udp.sent.size(), 50u) << "no retry when all answered";
    // The refresh ends with the slowest answer, not after the sum of them.
    EXPECT_LE(udp.clock_ms - start, 150u + 5);
    for (std::uint32_t i = 1; i <= 50; ++i) {
        const ServerRow* row = find(result, 0x0A000000 + i, 16567);
        ASSERT_TRUE(row) << i;
        EXPECT_EQ(row->name, L"Q" + std::to_wstring(i));
        // Server 7 must show 21 ms, 3 bots and 1 human although its numplayers is 4. With all
        // queries out at once, this holds only if every answer is paired with the send time of its
        // own request.
        EXPECT_EQ(row->ping_ms, static_cast<int>(i * 3));
        EXPECT_EQ(row->bots, static_cast<int>(i % 4));
        EXPECT_EQ(row->humans, 1);
        EXPECT_EQ(row->sources, kFromList | kFromQuery);
    }
    EXPECT_EQ(source(result, "queries")->servers, 50);
}

TEST_F(Refresh, SilentServerGetsOneRetryAndAnAnswerToItCounts) {
    http.reply(200, page({list_server("2.2.2.2", 16567, 29900, "late"), list_server("3.3.3.3", 16567, 29900, "mute")},
                         false));
    FakeServer late = fake(0x02020202, 29900, 16567, "late one", "bf2", 40);
    late.answers_second_request_only = true;
    FakeServer mute = fake(0x03030303, 29900, 16567, "mute");
    mute.silent = true;
    servers = {late, mute};
    const std::uint64_t start = udp.clock_ms;
    const RefreshResult result = run();
    // Two first requests and one retry for each of the two servers; the one that stays silent is
    // not asked a third time.
    ASSERT_EQ(udp.sent.size(), 4u);
    EXPECT_NE(udp.sent[2].bytes.substr(3, 4), udp.sent[0].bytes.substr(3, 4)) << "the retry has its own id";
    const ServerRow* answered = find(result, 0x02020202, 16567);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->name, L"late one");
    // Timed from the retry. Counted from the first request, the ping would also hold the wait
    // before the retry.
    EXPECT_EQ(answered->ping_ms, 40);
    const ServerRow* silent = find(result, 0x03030303, 16567);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->name, L"mute");
    EXPECT_FALSE(silent->ping_ms);
    EXPECT_LE(udp.clock_ms - start, 1500u);
    // The silent server makes the refresh wait out both tries, so the time has a lower bound as
    // well as an upper one.
    EXPECT_GE(udp.clock_ms - start, 1400u);
    // Few receive calls over some 1,400 ms mean that the code sleeps in the receive until
    // something arrives or a time is up, rather than asking over and over.
    EXPECT_LT(udp.receives, 100);
}

// Three answers must be turned away for three different reasons: wrong port, wrong address,
// unknown id. The first two do carry the id that was sent, so checking the id alone would let them
// through.
TEST_F(Refresh, AnswersFromElsewhereOrForAnotherRequestAreNotTaken) {
    http.reply(200, page({list_server("4.4.4.4", 16567, 29900, "listed"), list_server("5.5.5.5", 16567, 29900, "x")},
                         false));
    FakeServer spoofed = fake(0x04040404, 29900, 16567, "spoof");
    spoofed.answer_from = Endpoint{0x04040404, 29901};  // right address, wrong port
    FakeServer other = fake(0x05050505, 29900, 16567, "other");
    other.answer_from = Endpoint{0x04040405, 29900};  // wrong address
    servers = {spoofed, other};
    // And one with the right sender but an id never sent.
    udp.deliver(udp.clock_ms + 5, Endpoint{0x04040404, 29900},
                std::string(1, '\0') + "\x7F\x7F\x7F\x7F" + z("splitnum") + "\x80" + std::string(1, '\0') +
                    z("hostname") + z("forged") + '\0');
    const RefreshResult result = run();
    // A refused answer counts as no answer: the list's name stays and there is no ping.
    EXPECT_EQ(find(result, 0x04040404, 16567)->name, L"listed");
    EXPECT_FALSE(find(result, 0x04040404, 16567)->ping_ms);
    EXPECT_EQ(find(result, 0x05050505, 16567)->name, L"x");
    // Nor may a refused answer add a row of its own.
    EXPECT_EQ(result.rows.size(), 2u);
}

// The list says 16567 and the server itself 16600. The answer belongs to the listed row because it
// came from that row's query address, so the row's port changes and no second row appears.
TEST_F(Refresh, OwnAnswersGamePortWinsOverTheList) {
    http.reply(200, page({list_server("6.6.6.6", 16567, 29900, "listed")}, false));
    servers = {fake(0x06060606, 29900, 16600, "own")};
    const RefreshResult result = run();
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].port, 16600);
    EXPECT_EQ(result.rows[0].name, L"own");
    EXPECT_EQ(result.rows[0].sources, kFromList | kFromQuery);
}

// A master answering every list request with `listed`, its values for hostname, gamevariant
// and numplayers.
std::function<TcpAnswer(const std::string&)> master_listing(std::vector<ListedServer> listed) {
    return [listed](const std::string& request) {
        TcpAnswer answer;
        const auto read = read_list_request(request);
        if (!read) return answer;
        // As a real master: the list, then a keep-alive on a connection it leaves open.
        ListCipher cipher("hW6m9a", read->challenge, "junk", "saltsaltsaltsalt");
        answer.pieces = {cipher.header() + cipher.encrypt(list_payload(0x0A000001, 29900,
                                                                       {"hostname", "gamevariant", "numplayers"},
                                                                       {"fh2"}, listed)),
                         cipher.encrypt(keep_alive_message())};
        return answer;
    };
}

// Holds the calling task until `released` says so, its own timeout passes (at most 5 s, real
// time) or it is stopped; true when released.
bool hold_until(const std::function<bool()>& released, int timeout_ms, const CancelFlag& stop) {
    for (int waited = 0; waited < std::min(timeout_ms, 5000) && !stop; ++waited) {
        if (released()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return released();
}

std::string describe(const ServerRow& row) {
    return dotted_ipv4(row.ip) + ":" + std::to_string(row.port) + "/" + std::to_string(row.query_port) + " " +
           utf8_from_text(row.name) + " " + utf8_from_text(row.variant) + " " + std::to_string(row.humans) + "+" +
           std::to_string(row.bots) + "/" + std::to_string(row.max_players) + " ping " +
           (row.ping_ms ? std::to_string(*row.ping_ms) : "-") + " sources " + std::to_string(row.sources) +
           " providers " + std::to_string(row.providers) + " target " + utf8_from_text(row_target_name(row.target));
}

std::size_t sent_count(const FakeDatagramSocket& udp, std::uint32_t ip, std::uint16_t port) {
    std::size_t count = 0;
    for (const auto& sent : udp.sent) count += sent.to.ip == ip && sent.to.port == port ? 1 : 0;
    return count;
}

// Each source holds its answer back until every source has been asked: only sources asked at
// the same time are all released; one after another, only the last would be.
TEST_F(Refresh, EverySourceIsAskedAtTheSameTimeEachWithItsOwnDeadline) {
    constexpr int kMasters = 5;
    std::atomic<int> asked{0};
    std::atomic<int> released{0};
    const auto hold = [&](int timeout_ms, const CancelFlag& stop) {
        asked.fetch_add(1);
        if (hold_until([&] { return asked.load() == kMasters + 1; }, timeout_ms, stop)) released.fetch_add(1);
    };
    http.before_reply = [&](std::size_t, int timeout_ms, const CancelFlag& stop) { hold(timeout_ms, stop); };
    http.reply(200, page({list_server("1.1.1.1", 16567, 29900, "L")}, false));
    tcp.before_answer = [&](const std::string&, int timeout_ms, const CancelFlag& stop) { hold(timeout_ms, stop); };
    for (int m = 0; m < kMasters; ++m) {
        const std::string host = "m" + std::to_string(m) + ".test";
        settings.masters.push_back(MasterAddress{host, 28910});
        tcp.hosts[host] = master_listing({ListedServer{0x0A000010u + static_cast<std::uint32_t>(m), 29900,
                                                       {"M" + std::to_string(m), "fh2", "3"}, {}}});
    }
    const RefreshResult result = run();
    EXPECT_EQ(released.load(), kMasters + 1);
    EXPECT_TRUE(source(result, "list")->ok);
    for (int m = 0; m < kMasters; ++m) EXPECT_TRUE(source(result, "master:m" + std::to_string(m) + ".test")->ok);
    ASSERT_EQ(tcp.requests.size(), static_cast<std::size_t>(kMasters));
    for (const auto& request : tcp.requests) EXPECT_EQ(request.timeout_ms, 8000) << request.host;
    EXPECT_EQ(result.rows.size(), static_cast<std::size_t>(kMasters + 1));
    EXPECT_EQ(tasks.started(), kMasters + 1) << "one task a source, none a server";
}

// A slow master holds its answer until the window has been handed rows with pings: the
// servers of the list are asked, and shown, while the master still talks.
TEST_F(Refresh, RowsWithPingsComeWhileASlowSourceStillTalks) {
    tasks.idle_clock = &udp.clock_ms;
    // The list's second page comes after the master: a live chain to the end.
    http.reply(200, page({list_server("2.0.0.1", 16567, 29900, "A"), list_server("2.0.0.2", 16567, 29900, "B")},
                         true, "c1"));
    http.reply(200, page({}, false));
    std::atomic<bool> master_done{false};
    http.before_reply = [&](std::size_t number, int timeout_ms, const CancelFlag& stop) {
        if (number == 1) hold_until([&] { return master_done.load(); }, timeout_ms, stop);
    };
    servers = {fake(0x02000001, 29900, 16567, "A own", "bf2", 30), fake(0x02000002, 29900, 16567, "B own", "bf2", 60),
               fake(0x0A000099, 29900, 16570, "from the master", "fh2", 10)};
    settings.masters = {MasterAddress{"slow.test", 28910}};
    tcp.hosts["slow.test"] = master_listing({ListedServer{0x0A000099, 29900, {"listed", "fh2", "3"}, {}}});
    std::atomic<bool> shown_with_pings{false};
    tcp.before_answer = [&](const std::string&, int timeout_ms, const CancelFlag& stop) {
        hold_until([&] { return shown_with_pings.load(); }, timeout_ms, stop);
        master_done = true;
    };
    struct Shown {
        std::uint64_t at_ms;
        std::size_t rows;
        int pinged;
        std::vector<std::string> asking;
    };
    std::vector<Shown> shown;
    const RefreshProgressSink sink = [&](const RefreshProgress& progress) {
        Shown s{udp.clock_ms, progress.rows.size(), 0, progress.asking};
        for (const ServerRow& row : progress.rows) s.pinged += row.ping_ms ? 1 : 0;
        shown.push_back(s);
        if (s.pinged == 2) shown_with_pings = true;
    };
    NetworkPorts network{http, tcp, udp, resolver, tasks, random};
    const RefreshResult result = refresh_servers(settings, place, network, files, cancel, sink);

    ASSERT_TRUE(shown_with_pings.load());
    const auto first_pinged = std::find_if(shown.begin(), shown.end(), [](const Shown& s) { return s.pinged == 2; });
    ASSERT_NE(first_pinged, shown.end());
    EXPECT_EQ(first_pinged->rows, 2u);
    EXPECT_NE(std::find(first_pinged->asking.begin(), first_pinged->asking.end(), "master:slow.test"),
              first_pinged->asking.end());
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_GE(shown[i].at_ms, shown[i - 1].at_ms + 100) << "at most one picture every 100 ms";
    EXPECT_TRUE(source(result, "master:slow.test")->ok);
    const ServerRow* mastered = find(result, 0x0A000099, 16570);
    ASSERT_TRUE(mastered) << "the slow master's server is asked once it is known";
    EXPECT_EQ(mastered->name, L"from the master");
    EXPECT_EQ(mastered->ping_ms, 10);
    EXPECT_EQ(result.rows.size(), 3u);
}

// The same server named by the list, two masters, a favourite and the history, its sources
// coming one after another: asked once.
TEST_F(Refresh, AServerIsAskedOnceHoweverManySourcesNameIt) {
    ASSERT_TRUE(write_favourites(files, kFolder, {{L"3.0.0.1", 16567}}));
    ASSERT_TRUE(add_to_history(files, kFolder, {L"3.0.0.1", 16567}));
    http.reply(200, page({list_server("3.0.0.1", 16567, 29900, "L")}, false));
    servers = {fake(0x03000001, 29900, 16567, "own", "bf2", 15)};
    std::atomic<int> masters_done{0};
    for (const std::string host : {"a.test", "b.test"}) {
        settings.masters.push_back(MasterAddress{host, 28910});
        tcp.hosts[host] = master_listing({ListedServer{0x03000001, 29900, {"M", "bf2", "3"}, {}}});
    }
    // b answers only after a has been taken and its server asked.
    std::atomic<std::size_t> sends{0};
    const auto answer = udp.on_send;
    udp.on_send = [&, answer](FakeDatagramSocket& socket, const FakeDatagramSocket::Sent& sent) {
        sends.fetch_add(1);
        answer(socket, sent);
    };
    tcp.before_answer = [&](const std::string& host, int timeout_ms, const CancelFlag& stop) {
        if (host == "b.test") hold_until([&] { return masters_done.load() == 1 && sends.load() > 0; }, timeout_ms, stop);
        masters_done.fetch_add(1);
    };
    const RefreshResult result = run();
    EXPECT_EQ(sent_count(udp, 0x03000001, 29900), 1u);
    EXPECT_EQ(udp.sent.size(), 1u);
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].name, L"own");
    EXPECT_EQ(result.rows[0].sources, kFromList | kFromMaster | kFromQuery | kFromFavourite | kFromHistory);
    EXPECT_EQ(result.rows[0].providers, 0b11);
    EXPECT_EQ(result.providers, (std::vector<std::string>{"a.test", "b.test"}));
}

// Three sources with servers in common, in each of the six orders they may answer in: the
// same rows, in the same order, with the same values, sources, providers and pings.
TEST_F(Refresh, RowsMergeTheSameWhicheverSourceAnswersFirst) {
    // Each source's first server is its own, so that its query marks the source as taken.
    const std::uint32_t marker[3] = {0x0A0000F1, 0x0A0000F2, 0x0A0000F3};
    const std::string names[3] = {"list", "a.test", "b.test"};
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::vector<std::string> first_rows;
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(names[order[0]] + ", " + names[order[1]] + ", " + names[order[2]]);
        http = FakeHttpClient();
        tcp.requests.clear();
        udp.sent.clear();
        requests_to.clear();
        files.delete_file(kFolder + L"\\servers-cache.json");
        settings.masters = {MasterAddress{"a.test", 28910}, MasterAddress{"b.test", 28910}};
        http.reply(200, page({list_server("10.0.0.241", 16567, 29900, "list's own"),
                              list_server("4.0.0.1", 16567, 29900, "in list and a"),
                              list_server("4.0.0.3", 16567, 0, "list without query port"),
                              list_server("4.0.0.4", 16567, 29900, "in all three")},
                             false));
        tcp.hosts["a.test"] = master_listing({ListedServer{marker[1], 29900, {"a's own", "fh2", "3"}, {}},
                                              ListedServer{0x04000001, 29900, {"a names it", "fh2", "5"}, {}},
                                              ListedServer{0x04000002, 29901, {"in a and b", "fh2", "6"}, {}},
                                              ListedServer{0x04000004, 29900, {"a: all", "fh2", "7"}, {}}});
        tcp.hosts["b.test"] = master_listing({ListedServer{marker[2], 29900, {"b's own", "bf2", "1"}, {}},
                                              ListedServer{0x04000002, 29901, {"b names it", "bf2", "2"}, {}},
                                              ListedServer{0x04000004, 29900, {"b: all", "bf2", "4"}, {}},
                                              ListedServer{0x04000005, 29900, {"only b, silent", "bf2", "4"}, {}}});
        servers = {fake(marker[0], 29900, 16567, "L own", "bf2", 5),
                   fake(marker[1], 29900, 16600, "A own", "fh2", 25),
                   fake(marker[2], 29900, 16601, "B own", "bf2", 35),
                   fake(0x04000001, 29900, 16567, "one", "bf2", 12),
                   fake(0x04000002, 29901, 16602, "two", "fh2", 18),
                   fake(0x04000003, 29900, 16999, "another game port", "bf2", 22),
                   fake(0x04000004, 29900, 16567, "four", "pr", 9)};
        std::atomic<int> turn{0};
        int position[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) position[order[static_cast<std::size_t>(k)]] = k;
        const auto answer = udp.on_send;
        udp.on_send = [&, answer](FakeDatagramSocket& socket, const FakeDatagramSocket::Sent& sent) {
            answer(socket, sent);
            for (int s = 0; s < 3; ++s)
                if (sent.to.ip == marker[s] && position[s] == turn.load()) turn.fetch_add(1);
        };
        const auto wait_turn = [&](int source, int timeout_ms, const CancelFlag& stop) {
            ASSERT_TRUE(hold_until([&] { return turn.load() == position[source]; }, timeout_ms, stop));
        };
        http.before_reply = [&](std::size_t, int timeout_ms, const CancelFlag& stop) { wait_turn(0, timeout_ms, stop); };
        tcp.before_answer = [&](const std::string& host, int timeout_ms, const CancelFlag& stop) {
            wait_turn(host == "a.test" ? 1 : 2, timeout_ms, stop);
        };
        const RefreshResult result = run();
        udp.on_send = answer;
        EXPECT_EQ(turn.load(), 3);
        std::vector<std::string> rows;
        for (const ServerRow& row : result.rows) rows.push_back(describe(row));
        if (first_rows.empty()) {
            first_rows = rows;
            // What every order must give, checked once.
            const ServerRow* all = find(result, 0x04000004, 16567);
            ASSERT_TRUE(all);
            EXPECT_EQ(all->name, L"four");
            EXPECT_EQ(all->ping_ms, 9);
            EXPECT_EQ(all->providers, 0b11);
            EXPECT_EQ(all->sources, kFromList | kFromMaster | kFromQuery);
            const ServerRow* two = find(result, 0x04000002, 16602);
            ASSERT_TRUE(two);
            EXPECT_EQ(two->providers, 0b11);
            EXPECT_TRUE(find(result, 0x04000003, 16567)) << "the list's row stays";
            EXPECT_TRUE(find(result, 0x04000003, 16999)) << "the guessed port's answer is a row of its own";
            const ServerRow* silent = find(result, 0x04000005, 0);
            ASSERT_TRUE(silent);
            EXPECT_EQ(silent->providers, 0b10);
            EXPECT_FALSE(silent->ping_ms);
        } else {
            EXPECT_EQ(rows, first_rows);
        }
        for (const auto& sent : udp.sent)
            EXPECT_EQ(sent_count(udp, sent.to.ip, sent.to.port), sent.to.ip == 0x04000005 ? 2u : 1u)
                << dotted_ipv4(sent.to.ip);
    }
}

// A list whose second page never comes, a master that never answers and a name look-up that
// hangs: the refresh ends at its own deadline with what came, not at theirs.
TEST_F(Refresh, OneDeadlineEndsTheWholeRefresh) {
    tasks.idle_clock = &udp.clock_ms;
    ASSERT_TRUE(write_favourites(files, kFolder, {{L"hang.test", 16567}, {L"5.0.0.9", 16567}}));
    resolver.hanging = {"hang.test"};
    http.reply(200, page({list_server("5.0.0.1", 16567, 29900, "listed")}, true, "c1"));
    http.before_reply = [](std::size_t number, int, const CancelFlag& stop) {
        if (number == 1) hold_until([] { return false; }, 1 << 30, stop);
    };
    servers = {fake(0x05000001, 29900, 16567, "own", "bf2", 20), fake(0x05000009, 29900, 16567, "favourite", "bf2", 20)};
    settings.masters = {MasterAddress{"never.test", 28910}};
    tcp.before_answer = [](const std::string&, int, const CancelFlag& stop) {
        // Past its own deadline too: only the refresh's stops it.
        hold_until([] { return false; }, 1 << 30, stop);
    };
    const std::uint64_t start = udp.clock_ms;
    const RefreshResult result = run();
    EXPECT_GE(udp.clock_ms - start, 15000u);
    EXPECT_LE(udp.clock_ms - start, 15000u + 20 + 150);
    const SourceOutcome* master = source(result, "master:never.test");
    EXPECT_FALSE(master->ok);
    EXPECT_NE(master->error.find("15 s"), std::string::npos) << master->error;
    EXPECT_EQ(source(result, "list")->error, master->error);
    EXPECT_EQ(source(result, "list")->servers, 1);
    EXPECT_EQ(find(result, 0x05000001, 16567)->ping_ms, 20);
    EXPECT_EQ(find(result, 0x05000009, 16567)->ping_ms, 20);
    EXPECT_EQ(result.rows.size(), 2u);
    EXPECT_TRUE(files.has_file(kFolder + L"\\servers-cache.json")) << "a deadline is no cancel";
}

// Once a source has answered and its servers theirs, a master that has said nothing and a
// name that cannot be looked up hold the rows 300 ms more, not to their own deadlines; alone,
// a slow master is waited for.
TEST_F(Refresh, SilentSourcesDoNotHoldTheRowsOfTheOthers) {
    tasks.idle_clock = &udp.clock_ms;
    ASSERT_TRUE(write_favourites(files, kFolder, {{L"hang.test", 16567}}));
    resolver.hanging = {"hang.test"};
    http.reply(200, page({list_server("7.0.0.1", 16567, 29900, "listed")}, false));
    servers = {fake(0x07000001, 29900, 16567, "own", "bf2", 40)};
    settings.masters = {MasterAddress{"never.test", 28910}};
    tcp.before_answer = [](const std::string&, int, const CancelFlag& stop) {
        hold_until([] { return false; }, 1 << 30, stop);
    };
    std::optional<std::uint64_t> answered_at;
    const auto answer = udp.on_send;
    udp.on_send = [&, answer](FakeDatagramSocket& socket, const FakeDatagramSocket::Sent& sent) {
        answer(socket, sent);
        answered_at = sent.at_ms + 40;
    };
    const RefreshResult result = run();
    ASSERT_TRUE(answered_at);
    EXPECT_GE(udp.clock_ms, *answered_at + 300);
    // One slice of looking, and the 150 ms a stopped refresh may wait for its tasks.
    EXPECT_LE(udp.clock_ms, *answered_at + 300 + 20 + 150);
    EXPECT_EQ(source(result, "master:never.test")->error,
              "No answer 300 ms after every other source had ended; left out.");
    EXPECT_TRUE(source(result, "list")->ok);
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].ping_ms, 40);

    // Nothing else answered: the master that takes its time is not cut.
    udp.on_send = answer;
    resolver.hanging.clear();
    settings.list_url.clear();
    tcp.hosts["never.test"] = master_listing({ListedServer{0x07000002, 29900, {"late", "bf2", "3"}, {}}});
    tcp.before_answer = [](const std::string&, int, const CancelFlag&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    const std::uint64_t start = udp.clock_ms;
    const RefreshResult slow = run();
    EXPECT_GT(udp.clock_ms - start, 300u) << "the fake clock ran on while the master took its time";
    EXPECT_TRUE(source(slow, "master:never.test")->ok) << source(slow, "master:never.test")->error;
    EXPECT_TRUE(find(slow, 0x07000002, 0));
}

// A master whose list is on its way when the others are done is a live source, however
// slowly it talks: the rows wait for its end mark, not 300 ms.
TEST_F(Refresh, AMasterStillTalkingIsWaitedForAfterTheOthers) {
    tasks.idle_clock = &udp.clock_ms;
    http.reply(200, page({list_server("7.0.0.1", 16567, 29900, "listed")}, false));
    servers = {fake(0x07000001, 29900, 16567, "own", "bf2", 40), fake(0x07000002, 29900, 16570, "late", "bf2", 10)};
    settings.masters = {MasterAddress{"slow.test", 28910}};
    const auto whole = master_listing({ListedServer{0x07000002, 29900, {"late", "bf2", "3"}, {}}});
    tcp.hosts["slow.test"] = [whole](const std::string& request) {
        TcpAnswer answer = whole(request);
        // The list a few bytes at a time, 60 ms apart: far longer than the others take.
        std::vector<std::string> pieces;
        for (const std::string& piece : answer.pieces)
            for (std::size_t at = 0; at < piece.size(); at += 24) pieces.push_back(piece.substr(at, 24));
        answer.pieces = pieces;
        answer.piece_ms = 60;
        return answer;
    };
    const RefreshResult result = run();
    const SourceOutcome* master = source(result, "master:slow.test");
    ASSERT_TRUE(master);
    EXPECT_TRUE(master->ok) << master->error;
    ASSERT_TRUE(find(result, 0x07000002, 16570));
    EXPECT_EQ(find(result, 0x07000002, 16570)->ping_ms, 10);
    EXPECT_EQ(find(result, 0x07000001, 16567)->ping_ms, 40);
}

// Every source still talking when the cancel comes ends within the ports' promise; the
// refresh returns right after (the bound is loose on purpose: without the cancel reaching
// them, the sources would hold for their own 5 to 10 s).
TEST_F(Refresh, CancelEndsEverySourceAtOnce) {
    ASSERT_TRUE(write_favourites(files, kFolder, {{L"hang.test", 16567}}));
    resolver.hanging = {"hang.test"};
    using Clock = std::chrono::steady_clock;
    std::atomic<int> talking{0};
    std::mutex ended_mutex;
    std::vector<Clock::time_point> ended;
    const auto hold = [&](int timeout_ms, const CancelFlag& stop) {
        talking.fetch_add(1);
        hold_until([] { return false; }, timeout_ms, stop);
        const std::lock_guard<std::mutex> lock(ended_mutex);
        ended.push_back(Clock::now());
    };
    http.before_reply = [&](std::size_t, int timeout_ms, const CancelFlag& stop) { hold(timeout_ms, stop); };
    tcp.before_answer = [&](const std::string&, int timeout_ms, const CancelFlag& stop) { hold(timeout_ms, stop); };
    for (const std::string host : {"a.test", "b.test", "c.test"}) settings.masters.push_back(MasterAddress{host, 28910});
    Clock::time_point cancelled;
    std::thread canceller([&] {
        hold_until([&] { return talking.load() == 4; }, 5000, CancelFlag(false));
        cancelled = Clock::now();
        cancel = true;
    });
    const RefreshResult result = run();
    const Clock::time_point returned = Clock::now();
    canceller.join();
    ASSERT_EQ(ended.size(), 4u);
    for (const Clock::time_point& at : ended)
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(at - cancelled).count(), 1000);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(returned - cancelled).count(), 1000);
    for (const std::string name : {"list", "master:a.test", "master:b.test", "master:c.test"})
        EXPECT_EQ(source(result, name)->error, "Cancelled.") << name;
    EXPECT_TRUE(udp.sent.empty());
    EXPECT_FALSE(files.has_file(kFolder + L"\\servers-cache.json"));
}

// Answers on guessed query ports that name other game ports add a row each: 4,000 listed
// servers became 8,000 rows, and the last good list written with them was refused by its
// own reader.
TEST_F(Refresh, AnswersCannotTakeTheRowsPastTheirCap) {
    for (int p = 0; p < 40; ++p) {
        std::vector<std::string> rows;
        for (int i = 0; i < 100; ++i) {
            const int n = p * 100 + i;
            rows.push_back(list_server("10.1." + std::to_string(n / 256) + "." + std::to_string(n % 256), 16567, 0,
                                       "S" + std::to_string(n)));
        }
        http.reply(200, page(rows, p < 39, "c" + std::to_string(p)));
    }
    udp.on_send = [](FakeDatagramSocket& socket, const FakeDatagramSocket::Sent& sent) {
        const FakeServer other = fake(sent.to.ip, sent.to.port, 16999, "another game port");
        for (const std::string& p : answer_packets(other, sent.bytes)) socket.deliver(sent.at_ms + 5, sent.to, p);
    };
    const RefreshResult result = run();
    EXPECT_EQ(source(result, "queries")->servers, 4000);
    EXPECT_EQ(result.rows.size(), 4000u);
    EXPECT_NE(source(result, "queries")->error.find("More than 4000 servers in all"), std::string::npos);
    std::string problem;
    const std::vector<ServerRow> kept = read_server_cache(files, kFolder, &problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(kept.size(), 4000u);
}

// Ids and challenges come from the random source: the same seed gives the same, another seed
// others, and within one refresh no id follows from another.
TEST_F(Refresh, QueryIdsAndChallengesComeFromTheRandomSource) {
    std::vector<std::string> rows;
    for (int i = 1; i <= 20; ++i) rows.push_back(list_server("6.0.0." + std::to_string(i), 16567, 29900, "S"));
    settings.masters = {MasterAddress{"master.test", 28910}};
    tcp.hosts["master.test"] = master_listing({});
    const auto ids_and_challenge = [&](std::uint64_t seed, bool broken) {
        random = FakeRandom(seed);
        random.broken = broken;
        http = FakeHttpClient();
        http.reply(200, page(rows, false));
        udp.sent.clear();
        tcp.requests.clear();
        run();
        std::vector<std::string> ids;
        for (const auto& sent : udp.sent) ids.push_back(sent.bytes.substr(3, 4));
        const auto request = read_list_request(tcp.requests.at(0).bytes);
        return std::make_pair(ids, request ? request->challenge : std::string());
    };
    const auto first = ids_and_challenge(11, false);
    ASSERT_EQ(first.first.size(), 40u) << "20 silent servers, each asked twice";
    EXPECT_EQ(ids_and_challenge(11, false), first);
    const auto other = ids_and_challenge(12, false);
    EXPECT_NE(other.first, first.first);
    EXPECT_NE(other.second, first.second);
    const auto as_number = [](const std::string& id) {
        std::uint32_t value = 0;
        for (char c : id) value = (value << 8) | static_cast<unsigned char>(c);
        return value;
    };
    std::set<std::uint32_t> distinct;
    int in_step = 0;
    for (std::size_t i = 0; i < first.first.size(); ++i) {
        distinct.insert(as_number(first.first[i]));
        if (i > 0 && as_number(first.first[i]) - as_number(first.first[i - 1]) <= 2) ++in_step;
    }
    EXPECT_EQ(distinct.size(), 40u);
    EXPECT_EQ(in_step, 0);
    // Without the system's source, the refresh still asks, each request with an id of its own.
    const auto fallback = ids_and_challenge(11, true);
    EXPECT_EQ(std::set<std::string>(fallback.first.begin(), fallback.first.end()).size(), 40u);
    EXPECT_EQ(fallback.second.size(), 8u);
}

// Asking the shown servers again: the rows a window has, not the lists.
class Requery : public Refresh {
protected:
    static ServerRow shown(std::uint32_t ip, std::uint16_t port, std::uint16_t query_port, const std::wstring& name,
                           std::optional<int> ping) {
        ServerRow row;
        row.ip = ip;
        row.port = port;
        row.query_port = query_port;
        row.name = name;
        row.variant = L"bf2";
        row.target.kind = RowTarget::Kind::Tile;
        row.target.tile = Target::StockGame;
        row.humans = 7;
        row.max_players = 32;
        row.ping_ms = ping;
        row.sources = kFromList;
        return row;
    }
    std::vector<ServerRow> requery(std::vector<ServerRow> rows) {
        NetworkPorts network{http, tcp, udp, resolver, tasks, random};
        return requery_servers(std::move(rows), kGame, network, files, cancel);
    }
    std::size_t sent_to(std::uint32_t ip, std::uint16_t port) const {
        std::size_t count = 0;
        for (const auto& sent : udp.sent) count += sent.to.ip == ip && sent.to.port == port ? 1 : 0;
        return count;
    }
};

TEST_F(Requery, AsksOnlyTheGivenRowsWithAQueryPortAndUpdatesThem) {
    FakeServer a = fake(0x0A000001, 29900, 16567, "A now", "bf2", 30);
    a.bots = 3;
    a.split = true;
    FakeServer b = fake(0x0A000002, 29911, 16600, "B now", "aix2", 70);  // changed its game port and mod
    // The third row's server and one not shown at all would answer, were they asked.
    servers = {a, b, fake(0x0A000003, 29900, 16567, "C"), fake(0x0A000004, 29900, 16567, "not shown")};
    const std::uint64_t start = udp.clock_ms;
    // The rows come back in the order they were given, which is why the checks below use
    // positions.
    const std::vector<ServerRow> rows = requery({shown(0x0A000001, 16567, 29900, L"A", 12),
                                                 shown(0x0A000002, 16567, 29911, L"B", std::nullopt),
                                                 shown(0x0A000003, 16567, 0, L"C", 40)});
    EXPECT_EQ(udp.sent.size(), 2u);
    EXPECT_EQ(sent_to(0x0A000001, 29900), 1u);
    EXPECT_EQ(sent_to(0x0A000002, 29911), 1u);
    // A row whose query port is 0 is not asked at all, unlike a favourite in a refresh, which is
    // tried on the default query port.
    EXPECT_EQ(sent_to(0x0A000003, kDefaultQueryPort), 0u) << "no guessed port for a shown row";
    EXPECT_TRUE(http.requests.empty());
    EXPECT_TRUE(tcp.requests.empty());
    EXPECT_FALSE(files.has_file(kFolder + L"\\servers-cache.json")) << "the last good list is a refresh's";
    // One after the other, the two answers would take 30 + 70 = 100 ms.
    EXPECT_LE(udp.clock_ms - start, 70u + 5) << "all at once: done with the slowest";

    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, L"A now");
    EXPECT_EQ(rows[0].ping_ms, 30);
    EXPECT_EQ(rows[0].humans, 1);
    EXPECT_EQ(rows[0].bots, 3);
    EXPECT_EQ(rows[0].max_players, 64);
    // The answer adds its own mark and leaves the earlier one, so the row still tells where it was
    // first found.
    EXPECT_EQ(rows[0].sources, kFromList | kFromQuery);
    EXPECT_EQ(rows[0].target.kind, RowTarget::Kind::Tile);

    EXPECT_EQ(rows[1].name, L"B now");
    EXPECT_EQ(rows[1].ping_ms, 70);
    EXPECT_EQ(rows[1].port, 16600) << "the server's own word on its game port";
    EXPECT_EQ(rows[1].query_port, 29911);
    // The target is worked out again from the variant in the answer: the row was shown as a tile
    // for bf2 and now leads to the mod aix2.
    EXPECT_EQ(rows[1].target.kind, RowTarget::Kind::OtherMod);
    EXPECT_EQ(rows[1].target.mod, L"aix2");
    EXPECT_TRUE(rows[1].target.installed);

    EXPECT_EQ(rows[2].name, L"C") << "not asked: as it was";
    EXPECT_EQ(rows[2].ping_ms, 40);
    EXPECT_EQ(rows[2].sources, kFromList);
}

TEST_F(Requery, SilentServerIsRetriedOnceThenKeepsItsRowButLosesItsPing) {
    FakeServer mute = fake(0x0B000001, 29900, 16567, "mute");
    mute.silent = true;
    FakeServer late = fake(0x0B000002, 29900, 16567, "late now", "bf2", 40);
    late.answers_second_request_only = true;
    servers = {mute, late};
    const std::uint64_t start = udp.clock_ms;
    const std::vector<ServerRow> rows =
        requery({shown(0x0B000001, 16567, 29900, L"mute", 25), shown(0x0B000002, 16567, 29900, L"late", 25)});
    EXPECT_EQ(sent_to(0x0B000001, 29900), 2u);
    EXPECT_EQ(sent_to(0x0B000002, 29900), 2u);
    EXPECT_LE(udp.clock_ms - start, 1500u);
    EXPECT_GE(udp.clock_ms - start, 1400u);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, L"mute");
    EXPECT_EQ(rows[0].humans, 7);
    // The old 25 ms must not stay, as it would make a server that no longer answers look
    // reachable. The other values stay as last known.
    EXPECT_FALSE(rows[0].ping_ms);
    EXPECT_EQ(rows[1].name, L"late now");
    EXPECT_EQ(rows[1].ping_ms, 40) << "timed from the retry it answered";
}

TEST_F(Requery, AnswersFromElsewhereAreNotTaken) {
    FakeServer spoofed = fake(0x0C000001, 29900, 16567, "spoof");
    spoofed.answer_from = Endpoint{0x0C000001, 29901};
    servers = {spoofed};
    const std::vector<ServerRow> rows = requery({shown(0x0C000001, 16567, 29900, L"listed", 25)});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, L"listed");
    // The answer came from the wrong port, so the server counts as silent and the shown ping of 25
    // goes.
    EXPECT_FALSE(rows[0].ping_ms);
}

// Cancels once before the start and once while an answer is awaited. Unlike a silent server, a
// cancelled one keeps its ping, since the question was never settled.
TEST_F(Requery, CancelLeavesTheRowsAsTheyWere) {
    servers = {fake(0x0D000001, 29900, 16567, "slow now", "bf2", 1000)};
    const std::vector<ServerRow> asked = {shown(0x0D000001, 16567, 29900, L"slow", 25)};

    cancel = true;
    std::vector<ServerRow> rows = requery(asked);
    EXPECT_TRUE(udp.sent.empty());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ping_ms, 25);

    cancel = false;
    udp.cancel_flag = &cancel;
    // The cancel comes at 300 ms and the answer would come only at 1,000 ms, so the code has to
    // notice the flag while it waits.
    udp.cancel_at_ms = udp.clock_ms + 300;
    const std::uint64_t start = udp.clock_ms;
    rows = requery(asked);
    EXPECT_FALSE(udp.sent.empty());
    EXPECT_LE(udp.clock_ms - start, 300u + 100);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, L"slow");
    EXPECT_EQ(rows[0].ping_ms, 25);
}

class MasterRefresh : public Refresh {
protected:
    void SetUp() override {
        Refresh::SetUp();
        settings.list_url.clear();
        settings.masters = {MasterAddress{"master.test", 28910}};
        // As a real master: the list, a keep-alive, and the connection left open.
        tcp.hosts["master.test"] = [this](const std::string& request) {
            const auto read = read_list_request(request);
            TcpAnswer answer;
            if (!read) return answer;
            seen_filter = read->filter;
            ListCipher cipher("hW6m9a", read->challenge, "junk", "saltsaltsaltsalt");
            answer.pieces = {cipher.header() +
                                 cipher.encrypt(list_payload(0x0A000001, 29900, {"hostname", "gamevariant", "numplayers"},
                                                             {"fh2"}, listed)),
                             cipher.encrypt(keep_alive_message())};
            return answer;
        };
    }
    std::vector<ListedServer> listed;
    std::string seen_filter;
};

TEST_F(MasterRefresh, MasterRowsTakeTheirGamePortFromTheServersAnswer) {
    listed = {ListedServer{0x07070707, 29900, {"from master", "fh2", "3"}, {}},
              ListedServer{0x08080808, 29905, {"never answers", "aix2", "1"}, {}}};
    servers = {fake(0x07070707, 29900, 16570, "own name", "fh2")};
    const RefreshResult result = run();
    ASSERT_EQ(tcp.requests.size(), 1u);
    EXPECT_EQ(tcp.requests[0].host, "master.test");
    EXPECT_EQ(tcp.requests[0].port, 28910);
    EXPECT_EQ(seen_filter, "");
    const SourceOutcome* master = source(result, "master:master.test");
    ASSERT_TRUE(master);
    EXPECT_TRUE(master->ok) << master->error;
    // Counts the servers the master named, whether or not they answered a query afterwards.
    EXPECT_EQ(master->servers, 2);
    const ServerRow* joinable = find(result, 0x07070707, 16570);
    ASSERT_TRUE(joinable);
    EXPECT_EQ(joinable->name, L"own name");
    EXPECT_EQ(joinable->query_port, 29900);
    EXPECT_EQ(joinable->sources, kFromMaster | kFromQuery);
    EXPECT_EQ(joinable->target.kind, RowTarget::Kind::Tile);
    EXPECT_EQ(joinable->target.tile, Target::ForgottenHope2);
    // Without an answer the game port stays 0, and name, variant and player count are the
    // master's.
    const ServerRow* unknown = find(result, 0x08080808, 0);
    ASSERT_TRUE(unknown) << "a row whose game port is not known stays, not joinable";
    EXPECT_EQ(unknown->name, L"never answers");
    EXPECT_EQ(unknown->humans, 1);
    EXPECT_EQ(unknown->target.kind, RowTarget::Kind::OtherMod);
    EXPECT_TRUE(unknown->target.installed);
    EXPECT_TRUE(result.any_source_answered);
}

// The fake master records the filter but sends both servers all the same. One row in the result
// therefore proves that the refresh also filters what comes back.
TEST_F(MasterRefresh, OneTargetIsAskedOfTheMasterAndKeptOfTheRows) {
    listed = {ListedServer{0x07070707, 29900, {"a", "fh2", "3"}, {}},
              ListedServer{0x08080808, 29900, {"b", "bf2", "1"}, {}}};
    settings.only = RowTarget{RowTarget::Kind::Tile, Target::ForgottenHope2, L"", false};
    const RefreshResult result = run();
    EXPECT_EQ(seen_filter, "gamevariant='fh2'");
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].name, L"a");
}

TEST_F(MasterRefresh, GarbledOrSilentMasterEndsOnlyItself) {
    settings.masters.push_back(MasterAddress{"down.test", 28910});
    settings.masters.push_back(MasterAddress{"garbled.test", 28910});
    tcp.hosts["garbled.test"] = [](const std::string&) { return TcpAnswer{{std::string(5000, '\x13')}, true}; };
    listed = {ListedServer{0x07070707, 29900, {"a", "fh2", "3"}, {}}};
    const RefreshResult result = run();
    EXPECT_TRUE(source(result, "master:master.test")->ok);
    EXPECT_FALSE(source(result, "master:down.test")->ok);
    EXPECT_NE(source(result, "master:down.test")->error, "");
    EXPECT_FALSE(source(result, "master:garbled.test")->ok);
    EXPECT_TRUE(find(result, 0x07070707, 0));
}

TEST_F(MasterRefresh, AMasterThatKeepsItsConnectionOpenIsReadToTheListsEndAndLeft) {
    listed = {ListedServer{0x07070707, 29900, {"a", "fh2", "3"}, {}}};
    const RefreshResult result = run();
    ASSERT_EQ(tcp.requests.size(), 1u);
    EXPECT_FALSE(tcp.requests[0].waited_for_timeout) << "the end mark, not the master's timeout, ends the reading";
    EXPECT_EQ(tcp.requests[0].pieces_read, 1u) << "the keep-alive after the list is not waited for";
    EXPECT_TRUE(source(result, "master:master.test")->ok) << source(result, "master:master.test")->error;
    // Every request carries the keys: some masters (BF2Hub) answer none that does not.
    const auto read = read_list_request(tcp.requests[0].bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->keys, kMasterListKeys);
}

TEST_F(MasterRefresh, AMastersRefusalIsItsError) {
    tcp.hosts["master.test"] = [](const std::string& request) {
        const auto read = read_list_request(request);
        ListCipher cipher("hW6m9a", read ? read->challenge : "xxxxxxxx", "", "saltsaltsaltsalt");
        return TcpAnswer{{cipher.header() + cipher.encrypt(refusal_payload(0x0A000001, "Unknown\tgame\x01")),
                          cipher.encrypt(keep_alive_message())},
                         false};
    };
    const RefreshResult result = run();
    const SourceOutcome* master = source(result, "master:master.test");
    ASSERT_TRUE(master);
    EXPECT_FALSE(master->ok);
    EXPECT_EQ(master->error, "Unknowngame");
    EXPECT_EQ(master->servers, 0);
    EXPECT_FALSE(tcp.requests[0].waited_for_timeout);
}

TEST_F(MasterRefresh, AMasterThatStopsHalfWayEndsAtItsDeadlineWithWhatCame) {
    listed = {ListedServer{0x07070707, 29900, {"first", "fh2", "3"}, {}},
              ListedServer{0x08080808, 29900, {"second", "bf2", "1"}, {}}};
    tcp.hosts["master.test"] = [this](const std::string& request) {
        const auto read = read_list_request(request);
        const std::string wire = encrypt_list(list_payload(0, 29900, {"hostname", "gamevariant", "numplayers"}, {}, listed),
                                              "hW6m9a", read->challenge, "", "saltsaltsaltsalt");
        // Up to the middle of the second server, then nothing more on the open connection.
        return TcpAnswer{{wire.substr(0, wire.size() - 5 - 6)}, false};
    };
    settings.masters.push_back(MasterAddress{"silent.test", 28910});
    tcp.hosts["silent.test"] = [](const std::string&) { return TcpAnswer{{}, false}; };
    const RefreshResult result = run();
    const SourceOutcome* cut = source(result, "master:master.test");
    EXPECT_FALSE(cut->ok);
    EXPECT_EQ(cut->servers, 1);
    EXPECT_NE(cut->error.find("end mark"), std::string::npos) << cut->error;
    EXPECT_NE(cut->error.find("timed out"), std::string::npos) << cut->error;
    EXPECT_TRUE(find(result, 0x07070707, 0));
    EXPECT_FALSE(find(result, 0x08080808, 0));
    const SourceOutcome* silent = source(result, "master:silent.test");
    EXPECT_FALSE(silent->ok);
    EXPECT_NE(silent->error.find("did not answer"), std::string::npos) << silent->error;
}

TEST_F(Refresh, EveryMasterOfTheTableIsAskedForKeysAndOneThatIsGoneCostsOnlyItsRow) {
    http.reply(200, page({list_server("1.1.1.1", 16567, 29900, "A")}, false));
    settings.masters = default_masters();
    // No master of the table answers here: as though every one were gone.
    const RefreshResult result = run();
    ASSERT_EQ(tcp.requests.size(), kKnownMasters.size());
    // The masters are asked side by side: their requests come in any order.
    for (std::size_t i = 0; i < kKnownMasters.size(); ++i) {
        const auto asked = std::find_if(tcp.requests.begin(), tcp.requests.end(), [i](const auto& request) {
            return request.host == kKnownMasters[i].host;
        });
        ASSERT_NE(asked, tcp.requests.end()) << kKnownMasters[i].host;
        EXPECT_EQ(std::count_if(tcp.requests.begin(), tcp.requests.end(),
                                [&asked](const auto& request) { return request.host == asked->host; }),
                  1);
        const auto read = read_list_request(asked->bytes);
        ASSERT_TRUE(read) << kKnownMasters[i].host;
        EXPECT_EQ(read->keys, kMasterListKeys) << kKnownMasters[i].host;
        const SourceOutcome* master = source(result, std::string("master:") + kKnownMasters[i].host);
        ASSERT_TRUE(master) << kKnownMasters[i].host;
        EXPECT_FALSE(master->ok);
        EXPECT_NE(master->error.find("did not answer"), std::string::npos) << master->error;
    }
    EXPECT_TRUE(source(result, "list")->ok);
    EXPECT_TRUE(find(result, 0x01010101, 16567));
    EXPECT_TRUE(result.any_source_answered);
}

TEST_F(Refresh, LastGoodListStandsInOnlyWhenNoListOrMasterAnswered) {
    ServerRow kept;
    kept.ip = 0x09090909;
    kept.port = 16567;
    kept.query_port = 29900;
    kept.name = L"remembered";
    kept.variant = L"bf2";
    ASSERT_TRUE(write_server_cache(files, kFolder, {kept}));
    // The bytes are compared later, so that even rewriting the cache with equal rows in another
    // form would be noticed.
    const std::string cache_before = files.bytes(kFolder + L"\\servers-cache.json");

    http.fail("no network");
    RefreshResult offline = run();
    ASSERT_EQ(offline.rows.size(), 1u);
    EXPECT_EQ(offline.rows[0].name, L"remembered");
    EXPECT_EQ(offline.rows[0].sources, kFromCache);
    // An ok cache source means that the cache stood in; in the online run below the same source is
    // not ok.
    EXPECT_TRUE(source(offline, "cache")->ok);
    // Rows from the cache do not count as an answer, so the result can have rows while this is
    // false.
    EXPECT_FALSE(offline.any_source_answered);
    EXPECT_EQ(files.bytes(kFolder + L"\\servers-cache.json"), cache_before) << "nothing live: the cache stays";

    http.reply(200, page({list_server("1.1.1.1", 16567, 29900, "live")}, false));
    RefreshResult online = run();
    // Live and remembered rows are not mixed: once the list answers, the cached server is absent.
    ASSERT_EQ(online.rows.size(), 1u);
    EXPECT_EQ(online.rows[0].name, L"live");
    EXPECT_FALSE(source(online, "cache")->ok);
    std::string problem;
    // The live refresh has replaced the stored list, so the next one that finds no network would
    // show "live".
    const auto cache_after = read_server_cache(files, kFolder, &problem);
    ASSERT_EQ(cache_after.size(), 1u);
    EXPECT_EQ(cache_after[0].name, L"live");
}

// A master's rows carry no game port until their servers answer; with the list down and no
// answer coming back (UDP blocked), the refresh has live rows of which the last good list
// can keep none: it must not be replaced by an empty one.
TEST_F(Refresh, LiveRowsWithoutGamePortsLeaveTheLastGoodList) {
    ServerRow kept;
    kept.ip = 0x09090909;
    kept.port = 16567;
    kept.query_port = 29900;
    kept.name = L"remembered";
    ASSERT_TRUE(write_server_cache(files, kFolder, {kept}));
    const std::string cache_before = files.bytes(kFolder + L"\\servers-cache.json");
    http.fail("no network");
    settings.masters = {MasterAddress{"master.test", 28910}};
    tcp.hosts["master.test"] = master_listing({ListedServer{0x0D000001, 29900, {"mastered", "bf2", "3"}, {}},
                                               ListedServer{0x0D000002, 29900, {"another", "bf2", "1"}, {}}});
    const RefreshResult result = run();
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].port, 0);
    EXPECT_TRUE(result.any_source_answered);
    EXPECT_EQ(files.bytes(kFolder + L"\\servers-cache.json"), cache_before);

    // Once one of them answers with its game port, that one is the new last good list.
    servers = {fake(0x0D000002, 29900, 16570, "answered")};
    run();
    std::string problem;
    const auto cache_after = read_server_cache(files, kFolder, &problem);
    ASSERT_EQ(cache_after.size(), 1u);
    EXPECT_EQ(cache_after[0].name, L"answered");
    EXPECT_EQ(cache_after[0].port, 16570);
}

TEST_F(Refresh, FavouritesAndHistoryAreAskedEvenWithEveryListDown) {
    // Favourites and history hold a host and a game port but no query port, so the refresh has to
    // guess the default one. The second host is a name and must be resolved first.
    ASSERT_TRUE(write_favourites(files, kFolder, {{L"11.0.0.1", 16567}, {L"fav.test", 16567}}));
    ASSERT_TRUE(add_to_history(files, kFolder, {L"12.0.0.1", 16567}));
    resolver.names["fav.test"] = 0x0B000002;
    http.fail("no network");
    servers = {fake(0x0B000001, 29900, 16567, "favourite one"), fake(0x0B000002, 29900, 16567, "by name"),
               fake(0x0C000001, 29900, 16999, "someone else on that address")};
    const RefreshResult result = run();
    const ServerRow* fav = find(result, 0x0B000001, 16567);
    ASSERT_TRUE(fav);
    EXPECT_EQ(fav->name, L"favourite one");
    EXPECT_EQ(fav->sources, kFromFavourite | kFromQuery);
    EXPECT_TRUE(fav->ping_ms);
    EXPECT_EQ(find(result, 0x0B000002, 16567)->name, L"by name");
    // The history's server did not answer on the default query port; another server did.
    const ServerRow* history = find(result, 0x0C000001, 16567);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->sources, kFromHistory);
    EXPECT_FALSE(history->ping_ms);
    // With a guessed query port, the answer may come from another server on the same address. The
    // ports differ, so it gets its own row and the history row is left unanswered, whereas a query
    // port from the list would have moved the row.
    const ServerRow* other = find(result, 0x0C000001, 16999);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->sources, kFromQuery);
    // An answered query is enough for this, even when the list could not be reached.
    EXPECT_TRUE(result.any_source_answered);
}

TEST_F(Refresh, CancelStopsTheSourcesAndInsideTheQueries) {
    http.cancel_flag = &cancel;
    http.cancel_at = 0;
    http.reply(200, page({list_server("1.1.1.1", 16567, 29900, "A")}, true, "c"));
    settings.masters = {MasterAddress{"master.test", 28910}};
    // The master is asked at the same time as the list, and still talking when the cancel comes.
    tcp.before_answer = [](const std::string&, int timeout_ms, const CancelFlag& stop) {
        wait_for_cancel(timeout_ms, stop);
    };
    const RefreshResult early = run();
    EXPECT_TRUE(udp.sent.empty()) << "the page that came with the cancel is not asked";
    EXPECT_FALSE(files.has_file(kFolder + L"\\servers-cache.json"));
    EXPECT_EQ(source(early, "master:master.test")->error, "Cancelled.");

    cancel = false;
    settings.masters.clear();
    tcp.before_answer = nullptr;
    http.cancel_at.reset();
    http.reply(200, page({list_server("1.1.1.1", 16567, 29900, "A")}, false));
    servers = {fake(0x01010101, 29900, 16567, "slow", "bf2", 1000)};
    udp.cancel_flag = &cancel;
    udp.cancel_at_ms = udp.clock_ms + 300;
    const std::uint64_t start = udp.clock_ms;
    const RefreshResult late = run();
    EXPECT_LE(udp.clock_ms - start, 300u + 100);
    EXPECT_FALSE(late.rows.empty());
    EXPECT_FALSE(late.rows[0].ping_ms);
    EXPECT_FALSE(files.has_file(kFolder + L"\\servers-cache.json"));
}

TEST_F(Refresh, ExportHasEveryKeyAndEscapesTexts) {
    RefreshResult result;
    ServerRow row;
    row.ip = 0x7F000001;
    row.port = 16567;
    row.query_port = 29900;
    row.name = L"\"Quoted\" \\ Caf\xE9 \x4E2D";
    row.map = L"Map";
    row.map_size = 64;
    row.game_type = L"gpm_cq";
    row.variant = L"aix2";
    row.humans = 3;
    row.bots = 4;
    row.reserved = 2;
    row.max_players = 64;
    row.ping_ms = 37;
    row.password = true;
    row.sources = kFromList | kFromQuery | kFromHistory;
    row.providers = 0b101;
    row.target = RowTarget{RowTarget::Kind::OtherMod, Target::StockGame, L"aix2", true};
    ServerRow silent;
    silent.ip = 0x01020304;
    result.rows = {row, silent};
    result.sources = {SourceOutcome{"list", true, 2, ""}, SourceOutcome{"master:x", false, 0, "bad \xFF byte\n\x01"}};
    result.providers = {"BF2Hub", "PlayBF2", "odd\xFFhost"};
    const std::string json = servers_json(result);
    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse<rapidjson::kParseValidateEncodingFlag>(json.c_str()).HasParseError()) << json;
    const auto& first = doc["servers"][0];
    const char* keys[] = {"ip", "port", "queryPort", "name", "map", "mapSize", "gameType", "variant", "humans",
                          "bots", "reserved", "maxPlayers", "ping", "password", "ranked", "sources", "providers", "target",
                          "players", "teams"};
    EXPECT_EQ(first.MemberCount(), std::size(keys));
    for (const char* key : keys) EXPECT_TRUE(first.HasMember(key)) << key;
    EXPECT_STREQ(first["ip"].GetString(), "127.0.0.1");
    EXPECT_EQ(first["port"].GetInt(), 16567);
    EXPECT_EQ(std::string(first["name"].GetString()), "\"Quoted\" \\ Caf\xC3\xA9 \xE4\xB8\xAD");
    EXPECT_EQ(first["humans"].GetInt(), 3);
    EXPECT_EQ(first["bots"].GetInt(), 4);
    EXPECT_EQ(first["ping"].GetInt(), 37);
    EXPECT_TRUE(first["password"].GetBool());
    EXPECT_FALSE(first["ranked"].GetBool());
    ASSERT_EQ(first["sources"].Size(), 3u);
    EXPECT_STREQ(first["sources"][0].GetString(), "list");
    EXPECT_STREQ(first["sources"][1].GetString(), "query");
    EXPECT_STREQ(first["sources"][2].GetString(), "history");
    EXPECT_STREQ(first["target"].GetString(), "aix2");
    ASSERT_EQ(first["providers"].Size(), 2u);
    EXPECT_STREQ(first["providers"][0].GetString(), "BF2Hub");
    EXPECT_STREQ(first["providers"][1].GetString(), "odd\xEF\xBF\xBDhost");
    EXPECT_EQ(doc["servers"][1]["providers"].Size(), 0u);
    EXPECT_TRUE(doc["servers"][1]["ping"].IsNull());
    EXPECT_TRUE(doc["servers"][1]["target"].IsNull());
    const auto& sources = doc["sources"];
    ASSERT_EQ(sources.Size(), 2u);
    EXPECT_STREQ(sources[0]["name"].GetString(), "list");
    EXPECT_TRUE(sources[0]["ok"].GetBool());
    EXPECT_EQ(sources[0]["servers"].GetInt(), 2);
    EXPECT_TRUE(sources[0]["error"].IsNull());
    EXPECT_STREQ(sources[1]["error"].GetString(), "bad \xEF\xBF\xBD byte\n\x01");
}

TEST_F(Refresh, ExportListsEachServersPlayersAndTeams) {
    RefreshResult result;
    ServerRow row;
    row.ip = 0x7F000001;
    row.port = 16567;
    ServerPlayer anna;
    anna.name = L"Anna \"A\"";
    anna.tag = L"ABC";
    anna.score = 12;
    anna.kills = 5;
    anna.deaths = 3;
    anna.ping = 40;
    anna.team = 1;
    anna.pid = 45012345;
    ServerPlayer bot;
    bot.name = L"Caf\xE9";
    bot.score = -2;
    bot.team = 2;
    bot.bot = true;
    row.players = {anna, bot};
    row.teams = {ServerTeam{L"MEC", 150}, ServerTeam{L"US", -3}};
    row.players_listed = true;
    ServerRow empty;
    empty.ip = 0x01020304;
    result.rows = {row, empty};
    const std::string json = servers_json(result);
    // Kills and tag are null where the source did not tell them (the query gives neither).
    const std::string players =
        R"("players":[{"name":"Anna \"A\"","tag":"ABC","score":12,"kills":5,"deaths":3,"ping":40,"team":1,)"
        R"("bot":false,"pid":45012345},{"name":"Caf)" "\xC3\xA9" R"(","tag":null,"score":-2,"kills":null,)"
        R"("deaths":0,"ping":0,"team":2,"bot":true,"pid":0}],"teams":[{"name":"MEC","score":150},)"
        R"({"name":"US","score":-3}]})";
    EXPECT_NE(json.find(players), std::string::npos) << json;
    EXPECT_NE(json.find(R"("players":[],"teams":[]})"), std::string::npos) << json;
    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse<rapidjson::kParseValidateEncodingFlag>(json.c_str()).HasParseError()) << json;
}

}  // namespace
}  // namespace varnhold
