#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/servers/server_query.h"
#include "core/watch/watch_run.h"
#include "tests/unit/network_fakes.h"

namespace varnhold {
namespace {

using namespace varnhold::testing;
using Kind = WatchAction::Kind;

std::string z(const std::string& text) { return text + std::string(1, '\0'); }

// How a fake server stands when it is asked.
struct Seats {
    int humans = 64;
    int max_players = 64;
    int bots = 0;
    int reserved = 0;
    std::vector<std::string> names;  // the first players' names; the rest are p1, p2, ...
};

// One answer to `request` in one packet, echoing its id unless `id` is given.
std::string answer_packet(const std::string& request, const Seats& seats, std::optional<std::string> id = {}) {
    const std::string echoed = id.value_or(request.substr(3, 4));
    std::string out = std::string(1, '\0') + echoed + z("splitnum") + static_cast<char>(0x80);
    out += '\0';
    for (const auto& kv : std::vector<std::pair<std::string, std::string>>{
             {"hostname", "Watched"}, {"mapname", "Map"}, {"gametype", "gpm_cq"}, {"gamevariant", "pr"},
             {"numplayers", std::to_string(seats.humans + seats.bots)}, {"maxplayers", std::to_string(seats.max_players)},
             {"bf2_reservedslots", std::to_string(seats.reserved)}, {"password", "0"}, {"hostport", "16567"}})
        out += z(kv.first) + z(kv.second);
    out += '\0';
    std::string names = std::string(1, '\x01') + z("player_") + '\0';
    std::string bots = z("AIBot_") + '\0';
    for (int i = 0; i < seats.humans + seats.bots; ++i) {
        names += z(i < static_cast<int>(seats.names.size()) ? seats.names[i] : "p" + std::to_string(i));
        bots += z(i < seats.humans ? "0" : "1");
    }
    return out + names + '\0' + bots + std::string(2, '\0');
}

bool is_query_request(const std::string& bytes) {
    return bytes.size() == 11 && bytes.compare(0, 3, std::string("\xFE\xFD\x00", 3)) == 0 &&
           bytes.compare(7, 4, "\xFF\xFF\xFF\x01") == 0;
}

struct StdLock : WatchLock {
    std::mutex mutex;
    void lock() override { mutex.lock(); }
    void unlock() override { mutex.unlock(); }
};

Endpoint endpoint(std::uint32_t last_byte) { return Endpoint{0xC0000200u | last_byte, 29900}; }

struct FakeServer {
    Endpoint query;
    // How it stands for an ask sent at `at_ms`; none: it does not answer.
    std::function<std::optional<Seats>(std::uint64_t at_ms)> seats = [](std::uint64_t) { return Seats{}; };
    std::uint64_t delay_ms = 40;
};

class WatchRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        udp.on_send = [this](FakeDatagramSocket& socket, const FakeDatagramSocket::Sent& sent) {
            for (const FakeServer& server : servers) {
                if (server.query != sent.to) continue;
                if (const auto seats = server.seats(sent.at_ms))
                    socket.deliver(sent.at_ms + server.delay_ms, server.query, answer_packet(sent.bytes, *seats));
            }
            if (also_on_send) also_on_send(socket, sent);
        };
        hooks.game_running = [this] {
            ++game_looks;
            return game_running(udp.clock_ms);
        };
        hooks.start_game = [this](std::size_t server, const WatchedServer& watched) {
            starts.push_back({udp.clock_ms, server, watched.query});
            return start_ok;
        };
        hooks.changed = [this](const WatchAction& action, const WatchSnapshot& snapshot) {
            ++notices;
            if (action.kind != Kind::None) actions.push_back({action, udp.clock_ms});
            last = snapshot;
        };
    }

    std::vector<WatchedServer> watched() const {
        std::vector<WatchedServer> out;
        for (const FakeServer& server : servers) out.push_back({server.query, L"Watched"});
        return out;
    }

    WatchRun& make(WatchSettings settings) {
        run.emplace(udp, random, lock, std::move(settings), watched(), hooks);
        return *run;
    }

    // Steps until `end_ms` on the socket's clock or until the watch has ended.
    void until(std::uint64_t end_ms) {
        for (int guard = 0; guard < 100000 && udp.clock_ms < end_ms; ++guard)
            if (!run->step(kWatchLongestWaitMs, cancel)) return;
    }

    std::optional<std::uint64_t> when(Kind kind, std::size_t nth = 0) const {
        for (const auto& [action, at] : actions)
            if (action.kind == kind && nth-- == 0) return at;
        return std::nullopt;
    }
    std::vector<std::uint64_t> sends_to(const Endpoint& to) const {
        std::vector<std::uint64_t> out;
        for (const auto& sent : udp.sent)
            if (sent.to == to) out.push_back(sent.at_ms);
        return out;
    }

    struct Start {
        std::uint64_t at_ms;
        std::size_t server;
        Endpoint query;
    };

    FakeDatagramSocket udp;
    FakeRandom random{7};
    StdLock lock;
    CancelFlag cancel{false};
    std::vector<FakeServer> servers;
    std::function<void(FakeDatagramSocket&, const FakeDatagramSocket::Sent&)> also_on_send;
    std::function<bool(std::uint64_t now_ms)> game_running = [](std::uint64_t) { return false; };
    bool start_ok = true;
    int game_looks = 0;
    int notices = 0;
    WatchHooks hooks;
    std::vector<Start> starts;
    std::vector<std::pair<WatchAction, std::uint64_t>> actions;
    WatchSnapshot last;
    std::optional<WatchRun> run;
};

WatchSettings settings(const std::wstring& nick = L"Sam") {
    WatchSettings s;
    s.nick = nick;
    return s;
}

TEST_F(WatchRunTest, AFlipFromFullToFreeStartsTheGameOnceAndTheJoinIsSeen) {
    const std::uint64_t t0 = udp.clock_ms;
    const std::uint64_t flip = t0 + 9300;
    FakeServer other{endpoint(1)};
    FakeServer flipping{endpoint(2)};
    // Full until the flip; one place then; the player on it three seconds after the start.
    flipping.seats = [this, flip](std::uint64_t at) -> std::optional<Seats> {
        Seats seats;
        if (at >= flip) seats.humans = 63;
        if (!starts.empty() && at >= starts[0].at_ms + 3000) seats.names = {"[PR] Sam"};
        return seats;
    };
    servers = {other, flipping};
    game_running = [this](std::uint64_t now) { return !starts.empty() && now >= starts[0].at_ms + 1000; };
    make(settings());
    until(t0 + 60000);

    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].server, 1u);
    EXPECT_EQ(starts[0].query, flipping.query);
    EXPECT_GE(starts[0].at_ms, flip) << "nothing starts before the flip";
    EXPECT_LE(starts[0].at_ms, flip + 2500) << "the start within 2.5 s of the flip";
    ASSERT_TRUE(when(Kind::Joined));
    EXPECT_TRUE(run->ended());
    const WatchSnapshot snapshot = run->snapshot();
    EXPECT_EQ(snapshot.phase, WatchPhase::Joined);
    EXPECT_EQ(snapshot.last_action.kind, Kind::Joined);
    EXPECT_GE(snapshot.joined_after_seconds, 3);
    EXPECT_LE(snapshot.joined_after_seconds, 5);
    EXPECT_EQ(last.phase, WatchPhase::Joined) << "the observer was told the end";
    for (const auto& sent : udp.sent) EXPECT_TRUE(is_query_request(sent.bytes));
    std::set<std::string> ids;
    for (const auto& sent : udp.sent) ids.insert(sent.bytes.substr(3, 4));
    EXPECT_EQ(ids.size(), udp.sent.size()) << "every ask its own id";
    const std::size_t sends = udp.sent.size();
    EXPECT_FALSE(run->step(kWatchLongestWaitMs, cancel));
    EXPECT_EQ(udp.sent.size(), sends) << "an ended watch asks nothing";
}

TEST_F(WatchRunTest, AnAnswerCountsOnlyFromTheAskedEndpointWithItsId) {
    const std::uint64_t t0 = udp.clock_ms;
    FakeServer target{endpoint(1)};
    // The server is full; others try to pass for it with a free slot.
    target.seats = [t0](std::uint64_t at) -> std::optional<Seats> {
        Seats seats;
        if (at >= t0 + 20000) seats.humans = 60;
        return seats;
    };
    servers = {target};
    Seats free_seats;
    free_seats.humans = 10;
    also_on_send = [&](FakeDatagramSocket& socket, const FakeDatagramSocket::Sent& sent) {
        const Endpoint elsewhere{target.query.ip, static_cast<std::uint16_t>(target.query.port + 1)};
        socket.deliver(sent.at_ms + 5, elsewhere, answer_packet(sent.bytes, free_seats));
        socket.deliver(sent.at_ms + 6, endpoint(77), answer_packet(sent.bytes, free_seats));
        std::string wrong = sent.bytes.substr(3, 4);
        wrong[3] = static_cast<char>(wrong[3] ^ 1);
        socket.deliver(sent.at_ms + 7, target.query, answer_packet(sent.bytes, free_seats, wrong));
    };
    make(settings());
    until(t0 + 19000);
    EXPECT_TRUE(starts.empty()) << "no forged answer starts the game";
    until(t0 + 30000);
    ASSERT_EQ(starts.size(), 1u) << "the server's own answer does";
    EXPECT_GE(starts[0].at_ms, t0 + 20000);
}

TEST_F(WatchRunTest, AsksPolitelyOnTheWireAndNeverSpins) {
    const std::uint64_t t0 = udp.clock_ms;
    for (std::uint32_t i = 1; i <= 10; ++i) {
        FakeServer server{endpoint(i)};
        if (i > 5) server.seats = [](std::uint64_t) -> std::optional<Seats> { return std::nullopt; };
        servers.push_back(server);
    }
    make(settings());
    until(t0 + 60000);
    EXPECT_LE(udp.sent.size(), 10u + 10u * 60000 / 2000) << "ten servers: ten asks per 2 s at most";
    // Not only on average: in any 2 s, wherever it starts.
    std::vector<std::uint64_t> all;
    for (std::uint32_t i = 1; i <= 10; ++i)
        for (const std::uint64_t at : sends_to(endpoint(i))) all.push_back(at);
    std::sort(all.begin(), all.end());
    std::size_t most = 0;
    for (std::size_t a = 0, b = 0; a < all.size(); ++a) {
        while (b < all.size() && all[b] < all[a] + 2000) ++b;
        most = std::max(most, b - a);
    }
    EXPECT_LE(most, 10u) << "queries in the busiest 2 s";
    for (std::uint32_t i = 1; i <= 10; ++i) {
        const auto at = sends_to(endpoint(i));
        ASSERT_GE(at.size(), 2u);
        for (std::size_t k = 1; k < at.size(); ++k) {
            const std::uint64_t gap = at[k] - at[k - 1];
            if (i <= 5) {
                EXPECT_GE(gap, kWatchAskEveryMs) << i;
                EXPECT_LE(gap, kWatchAskEveryMs + kWatchJitterMs) << i;
            } else {
                EXPECT_EQ(gap, kWatchSilentAskEveryMs) << "not answering: every 5 s, " << i;
            }
        }
    }
    const WatchSnapshot snapshot = run->snapshot();
    EXPECT_FALSE(snapshot.servers[0].state.silent);
    EXPECT_TRUE(snapshot.servers[9].state.silent) << "shown as not answering";
    ASSERT_EQ(last.servers.size(), 10u);
    EXPECT_TRUE(last.servers[9].state.silent) << "and the observer told so";
    EXPECT_GE(snapshot.watching_for_ms, 59000u);
    // Each wait lasts until the next event or a quarter of a second: a wait of nothing, over
    // and over, would make tens of thousands of calls in this minute.
    EXPECT_LT(udp.receives, 2000);
    EXPECT_LE(notices, 25) << "the observer told of changes, not of every ask: ten first answers, five silences";
    EXPECT_GE(notices, 6) << "each first answer told as it came, the silences at once";
    EXPECT_GE(game_looks, 29) << "the game looked at every 2 s";
    EXPECT_LE(game_looks, 42);
}

TEST_F(WatchRunTest, TheGameSeenRightBeforeTheStartStartsNothing) {
    const std::uint64_t t0 = udp.clock_ms;
    FakeServer server{endpoint(1)};
    std::optional<std::uint64_t> free_arrives;
    server.seats = [&](std::uint64_t at) -> std::optional<Seats> {
        Seats seats;
        if (at >= t0 + 6000) {
            seats.humans = 63;
            if (!free_arrives) free_arrives = at + 40;
        }
        return seats;
    };
    servers = {server};
    // The player starts the game by hand the moment the free slot's answer comes in, after
    // the last regular look.
    game_running = [&](std::uint64_t now) { return free_arrives && now >= *free_arrives; };
    make(settings());
    until(t0 + 20000);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(run->snapshot().end, WatchEnd::GameStartedElsewhere);
}

TEST_F(WatchRunTest, CancelEndsTheWatchAndNoLaterSlotStartsAnything) {
    const std::uint64_t t0 = udp.clock_ms;
    FakeServer server{endpoint(1)};
    server.seats = [t0](std::uint64_t at) -> std::optional<Seats> {
        Seats seats;
        if (at >= t0 + 4000) seats.humans = 50;
        return seats;
    };
    servers = {server};
    make(settings());
    until(t0 + 3000);
    run->cancel();
    EXPECT_TRUE(run->ended()) << "at once";
    const std::size_t sends = udp.sent.size();
    until(t0 + 30000);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(udp.sent.size(), sends) << "nothing asked after the cancel";
    EXPECT_EQ(run->snapshot().end, WatchEnd::ByPlayer);
    ASSERT_TRUE(when(Kind::Ended)) << "the observer is told";
    EXPECT_EQ(last.end, WatchEnd::ByPlayer);
    EXPECT_FALSE(run->add(WatchedServer{endpoint(2), L""}));
}

TEST_F(WatchRunTest, ACancelWhileTheStartIsMadeStartsNothing) {
    const std::uint64_t t0 = udp.clock_ms;
    FakeServer server{endpoint(1)};
    server.seats = [t0](std::uint64_t at) -> std::optional<Seats> {
        Seats seats;
        if (at >= t0 + 4000) seats.humans = 50;
        return seats;
    };
    servers = {server};
    // The player cancels from the window, on a thread of its own, just as the free slot's
    // answer has come in: while the run looks at the game once more before the start.
    game_running = [&](std::uint64_t now) {
        if (now >= t0 + 4000) run->cancel();
        return false;
    };
    make(settings());
    until(t0 + 30000);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(run->snapshot().end, WatchEnd::ByPlayer);
    EXPECT_EQ(last.end, WatchEnd::ByPlayer);
}

TEST_F(WatchRunTest, ALostRaceStartsAgainOnlyOnceItsGameHasEnded) {
    const std::uint64_t t0 = udp.clock_ms;
    FakeServer server{endpoint(1)};
    // Always one place, and the player's name never on it: someone else takes the slot.
    server.seats = [](std::uint64_t) -> std::optional<Seats> {
        Seats seats;
        seats.humans = 63;
        return seats;
    };
    servers = {server};
    game_running = [this](std::uint64_t now) {
        for (const Start& start : starts)
            if (now >= start.at_ms + 2000 && now < start.at_ms + 20000) return true;
        return false;
    };
    WatchSettings s = settings();
    s.verify_seconds = 5;
    make(s);
    until(t0 + 15000);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_TRUE(when(Kind::LostRace));
    EXPECT_GE(*when(Kind::LostRace), starts[0].at_ms + 5000);
    EXPECT_LE(*when(Kind::LostRace), starts[0].at_ms + 5300);
    until(starts[0].at_ms + 19900);
    EXPECT_EQ(starts.size(), 1u) << "never a second game beside the one running";
    until(starts[0].at_ms + 30000);
    ASSERT_GE(starts.size(), 2u);
    EXPECT_GE(starts[1].at_ms, starts[0].at_ms + 20000);
    EXPECT_LE(starts[1].at_ms, starts[0].at_ms + 22500) << "the game looked at every 1.5 s, then asked at once";
    ASSERT_TRUE(when(Kind::Rearmed));
}

TEST_F(WatchRunTest, AnAnswerSlowerThanTheChecksPaceStillShowsTheJoin) {
    const std::uint64_t t0 = udp.clock_ms;
    FakeServer server{endpoint(1)};
    server.delay_ms = 1300;
    server.seats = [this](std::uint64_t) -> std::optional<Seats> {
        Seats seats;
        seats.humans = 60;
        if (!starts.empty()) seats.names = {"Sam"};
        return seats;
    };
    servers = {server};
    game_running = [this](std::uint64_t) { return !starts.empty(); };
    make(settings());
    until(t0 + 30000);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(when(Kind::Joined)) << "each check is answered after the next was sent";
}

TEST_F(WatchRunTest, AFloodIsTakenAFewDatagramsAStep) {
    const std::uint64_t t0 = udp.clock_ms;
    FakeServer server{endpoint(1)};
    servers = {server};
    make(settings());
    ASSERT_TRUE(run->step(1, cancel));
    for (int i = 0; i < 1000; ++i) udp.deliver(udp.clock_ms + 100, server.query, std::string(30, static_cast<char>(i)));
    const int before = udp.receives;
    run->step(kWatchLongestWaitMs, cancel);
    EXPECT_LE(udp.receives - before, kWatchDatagramsPerStep);
    until(t0 + 20000);
    EXPECT_TRUE(starts.empty());
    EXPECT_FALSE(run->ended()) << "the junk changed nothing";
}

TEST_F(WatchRunTest, ServersAddedOrReplacedFromOutsideAreAskedAtTheNextStep) {
    const std::uint64_t t0 = udp.clock_ms;
    FakeServer first{endpoint(1)};
    FakeServer second{endpoint(2)};
    second.seats = [](std::uint64_t) -> std::optional<Seats> {
        Seats seats;
        seats.humans = 10;
        return seats;
    };
    servers = {first};
    make(settings());
    until(t0 + 3000);
    EXPECT_TRUE(sends_to(second.query).empty());
    servers = {first, second};
    EXPECT_TRUE(run->add(WatchedServer{second.query, L"Second"}));
    EXPECT_FALSE(run->add(WatchedServer{second.query, L"Second"})) << "once";
    until(t0 + 6000);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].query, second.query);
    EXPECT_EQ(starts[0].server, 1u);

    FakeServer third{endpoint(3)};
    servers.push_back(third);
    run->replace({WatchedServer{third.query, L"Third"}});
    const std::size_t asked_first = sends_to(first.query).size();
    run->step(kWatchLongestWaitMs, cancel);
    const WatchSnapshot snapshot = run->snapshot();
    ASSERT_EQ(snapshot.servers.size(), 2u) << "the started server stays while its join is checked";
    EXPECT_EQ(snapshot.servers[0].server.query, second.query);
    EXPECT_EQ(snapshot.servers[1].server.query, third.query);
    EXPECT_EQ(sends_to(first.query).size(), asked_first);
}

TEST_F(WatchRunTest, CommandsFromAnotherThreadReachTheRunningWatch) {
    servers = {FakeServer{endpoint(1)}, FakeServer{endpoint(2)}};
    run.emplace(udp, random, lock, settings(), std::vector<WatchedServer>{{endpoint(1), L"First"}}, hooks);
    std::thread runner([this] { run->run(cancel); });
    EXPECT_TRUE(run->add(WatchedServer{endpoint(2), L"Second"}));
    bool seen = false;
    for (int i = 0; i < 5000 && !seen; ++i) {
        const WatchSnapshot snapshot = run->snapshot();
        seen = snapshot.servers.size() == 2 && snapshot.servers[1].state.answered_once;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run->cancel();
    runner.join();  // the run ends by itself once cancelled
    EXPECT_TRUE(seen) << "the added server was asked and answered";
    EXPECT_TRUE(run->ended());
    EXPECT_EQ(run->snapshot().end, WatchEnd::ByPlayer);
    EXPECT_TRUE(starts.empty());
}

}  // namespace
}  // namespace varnhold
