#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/watch/slot_watch.h"

namespace varnhold {
namespace {

using Kind = WatchAction::Kind;

const std::wstring kNick = L"Sam";

ServerPlayer player(const std::wstring& name, bool bot = false, std::optional<std::wstring> tag = std::nullopt) {
    ServerPlayer p;
    p.name = name;
    p.bot = bot;
    p.tag = std::move(tag);
    return p;
}

// A server's answer as row_from_answer gives it: its counts, and a players list of as many.
ServerRow answer(int humans, int max_players, int bots = 0, int reserved = 0, const std::wstring& game_type = L"gpm_cq",
                 const std::vector<std::wstring>& names = {}) {
    ServerRow row;
    row.humans = humans;
    row.bots = bots;
    row.max_players = max_players;
    row.reserved = reserved;
    row.game_type = game_type;
    row.players_listed = true;
    for (int i = 0; i < humans; ++i)
        row.players.push_back(player(i < static_cast<int>(names.size()) ? names[i] : L"p" + std::to_wstring(i)));
    for (int i = 0; i < bots; ++i) row.players.push_back(player(L"bot" + std::to_wstring(i), true));
    return row;
}
ServerRow full() { return answer(64, 64); }
ServerRow one_free() { return answer(63, 64); }
ServerRow with_nick() { return answer(60, 64, 0, 0, L"gpm_cq", {L"[TAG] " + kNick}); }

WatchedServer server(std::uint32_t last_byte) { return {Endpoint{0xC0000200u | last_byte, 29900}, L"S"}; }

// Jitter from a script, round and round; by default none: exactly kWatchAskEveryMs.
struct Jitter {
    std::vector<std::uint32_t> values{0};
    std::size_t next = 0;
    static std::uint32_t call(void* context) {
        auto* self = static_cast<Jitter*>(context);
        return self->values[self->next++ % self->values.size()];
    }
};

struct Ask {
    std::size_t server;
    std::uint64_t at_ms;
};

// Plays a watch through on a scripted clock: every ask answered (or not) as `reply` says,
// the game looked at every second as `running` says, each StartGame started at once.
class Drive {
public:
    Drive(SlotWatch& watch, std::uint64_t now) : watch_(watch), now_(now), next_game_look_(now) {}

    // What server `server` answers to an ask sent at `at_ms`, and after how long; none: silence.
    std::function<std::optional<std::pair<std::uint64_t, ServerRow>>(std::size_t server, std::uint64_t at_ms)> reply =
        [](std::size_t, std::uint64_t) { return std::make_optional(std::make_pair(std::uint64_t{50}, full())); };
    std::function<bool(std::uint64_t now_ms)> running = [](std::uint64_t) { return false; };
    bool start_ok = true;

    std::vector<Ask> asks;
    std::vector<std::pair<WatchAction, std::uint64_t>> actions;

    void until(std::uint64_t end_ms) {
        for (int guard = 0; guard < 1000000 && now_ < end_ms && !watch_.ended(); ++guard) {
            handle(watch_.tick(now_));
            for (std::size_t i : watch_.due(now_)) {
                asks.push_back({i, now_});
                if (auto got = reply(i, now_)) answers_.emplace(now_ + got->first, std::make_pair(i, got->second));
            }
            std::uint64_t next = std::min(end_ms, next_game_look_);
            if (const auto event = watch_.next_event_ms()) next = std::min(next, *event);
            if (!answers_.empty()) next = std::min(next, answers_.begin()->first);
            now_ = std::max(next, now_ + 1);
            while (!answers_.empty() && answers_.begin()->first <= now_ && !watch_.ended()) {
                const auto [server, row] = answers_.begin()->second;
                answers_.erase(answers_.begin());
                handle(watch_.answered(server, row, now_));
            }
            if (now_ >= next_game_look_ && !watch_.ended()) {
                next_game_look_ = now_ + 1000;
                handle(watch_.game_running(running(now_), now_));
            }
        }
    }

    std::vector<WatchAction> of(Kind kind) const {
        std::vector<WatchAction> out;
        for (const auto& [action, at] : actions)
            if (action.kind == kind) out.push_back(action);
        return out;
    }
    std::optional<std::uint64_t> when(Kind kind, std::size_t nth = 0) const {
        for (const auto& [action, at] : actions)
            if (action.kind == kind && nth-- == 0) return at;
        return std::nullopt;
    }
    std::vector<std::uint64_t> asks_of(std::size_t server) const {
        std::vector<std::uint64_t> out;
        for (const Ask& ask : asks)
            if (ask.server == server) out.push_back(ask.at_ms);
        return out;
    }
    std::uint64_t now() const { return now_; }

private:
    void handle(const WatchAction& action) {
        if (action.kind == Kind::None) return;
        actions.emplace_back(action, now_);
        if (action.kind == Kind::StartGame) {
            // The start is looked at once more, as the run does, and then made.
            const WatchAction looked = watch_.game_running(running(now_), now_);
            if (looked.kind != Kind::None) return handle(looked);
            handle(watch_.started(start_ok, now_));
        }
    }

    SlotWatch& watch_;
    std::uint64_t now_;
    std::uint64_t next_game_look_;
    std::multimap<std::uint64_t, std::pair<std::size_t, ServerRow>> answers_;
};

WatchSettings settings(const std::wstring& nick = kNick) {
    WatchSettings s;
    s.nick = nick;
    return s;
}

constexpr std::uint64_t kT0 = 100000;

TEST(FreeSlotsForHuman, MaxLessReservedLessOccupiedBotsGiveWayOnlyInCoop) {
    struct Case {
        const char* what;
        int humans, bots, reserved, max_players;
        const wchar_t* game_type;
        bool holds_reserved;
        int expected;
    } cases[] = {
        {"one place", 63, 0, 0, 64, L"gpm_cq", false, 1},
        {"full", 64, 0, 0, 64, L"gpm_cq", false, 0},
        {"the free places are reserved", 62, 0, 2, 64, L"gpm_cq", false, 0},
        {"the player holds a reserved slot", 62, 0, 2, 64, L"gpm_cq", true, 2},
        {"reserved, and one more", 61, 0, 2, 64, L"gpm_cq", false, 1},
        {"bots take places outside co-op", 20, 44, 0, 64, L"gpm_cq", false, 0},
        {"bots give their place in co-op", 20, 44, 0, 64, L"gpm_coop", false, 44},
        {"co-op as a server may spell it", 20, 12, 0, 32, L"GPM_COOP", false, 12},
        {"co-op full of humans", 32, 0, 0, 32, L"gpm_coop", false, 0},
        {"co-op, reserved still out", 20, 12, 4, 32, L"gpm_coop", false, 8},
        {"co-op, reserved held", 20, 12, 4, 32, L"gpm_coop", true, 12},
        {"more than full", 70, 0, 0, 64, L"gpm_cq", false, 0},
        {"more reserved than places", 0, 0, 80, 64, L"gpm_cq", false, 0},
        {"no maximum told", 0, 0, 0, 0, L"gpm_cq", false, 0},
        {"a negative count makes no room", -30, -10, -5, 16, L"gpm_cq", false, 16},
        {"counts past any server's", 2000000000, 2000000000, 0, 64, L"gpm_cq", false, 0},
    };
    for (const Case& c : cases) {
        ServerRow row;
        row.humans = c.humans;
        row.bots = c.bots;
        row.reserved = c.reserved;
        row.max_players = c.max_players;
        row.game_type = c.game_type;
        EXPECT_EQ(free_slots_for_human(row, c.holds_reserved), c.expected) << c.what;
    }
}

TEST(PlayerIsOn, TheNickByNameOrLastWordExactNeverABot) {
    struct Case {
        const char* what;
        ServerPlayer on;
        bool expected;
    } cases[] = {
        {"the name alone", player(L"Sam"), true},
        {"tag and name as one string", player(L"[PR] Sam"), true},
        {"the tag given apart", player(L"Sam", false, L"[PR]"), true},
        {"a tag given apart is not a last word", player(L"x Sam", false, L"[PR]"), false},
        {"another case", player(L"sam"), false},
        {"a longer name", player(L"Samuel"), false},
        {"the nick inside a name", player(L"[PR] Sam2"), false},
        {"a bot of that name", player(L"Sam", true), false},
    };
    for (const Case& c : cases) {
        ServerRow row;
        row.players = {player(L"other"), c.on};
        EXPECT_EQ(player_is_on(row, kNick), c.expected) << c.what;
    }
    ServerRow nameless;
    nameless.players = {player(L"")};
    EXPECT_FALSE(player_is_on(nameless, L"")) << "no nick is no one";
}

TEST(SlotWatch, AsksEveryTwoSecondsWithJitterNeverWithinASecond) {
    Jitter jitter;
    jitter.values = {0, static_cast<std::uint32_t>(kWatchJitterMs), 0xFFFFFFFFu, 123, 7};
    SlotWatch watch(settings(), {server(1), server(2)}, kT0, &Jitter::call, &jitter);
    Drive drive(watch, kT0);
    drive.until(kT0 + 60000);
    for (std::size_t s = 0; s < 2; ++s) {
        const auto at = drive.asks_of(s);
        ASSERT_GE(at.size(), 27u) << "about every 2 s for a minute";
        EXPECT_EQ(at.front(), kT0) << "the first ask at once";
        std::uint64_t shortest = 100000, longest = 0;
        for (std::size_t i = 1; i < at.size(); ++i) {
            shortest = std::min(shortest, at[i] - at[i - 1]);
            longest = std::max(longest, at[i] - at[i - 1]);
        }
        EXPECT_EQ(shortest, kWatchAskEveryMs) << "the jitter's least: never within 2 s";
        EXPECT_EQ(longest, kWatchAskEveryMs + kWatchJitterMs) << "the jitter's most";
    }
    EXPECT_FALSE(watch.state(0).silent);
    EXPECT_EQ(watch.state(0).max_players, 64);
    EXPECT_EQ(watch.state(0).free_slots, 0);
}

// A watch carried on from another process: that one asked the servers moments ago, so the
// first ask here waits as long as the pace asks; the time watched goes on from where it was.
TEST(SlotWatch, ACarriedOnWatchAsksAfterThePaceAndKeepsItsTime) {
    WatchSettings carried = settings();
    carried.first_ask_after_ms = kWatchAskEveryMs;
    carried.watched_before_ms = 90000;
    SlotWatch watch(carried, {server(1), server(2)}, kT0, nullptr, nullptr);
    EXPECT_TRUE(watch.due(kT0).empty()) << "nothing asked at once";
    EXPECT_EQ(watch.since_ms(), kT0 - 90000);
    Drive drive(watch, kT0);
    drive.until(kT0 + 10000);
    for (std::size_t s = 0; s < 2; ++s) {
        const auto at = drive.asks_of(s);
        ASSERT_FALSE(at.empty());
        EXPECT_EQ(at.front(), kT0 + kWatchAskEveryMs);
    }
}

TEST(SlotWatch, ASilentServerIsShownNotAnsweringAndAskedEveryFiveSeconds) {
    Jitter jitter;
    SlotWatch watch(settings(), {server(1), server(2)}, kT0, &Jitter::call, &jitter);
    Drive drive(watch, kT0);
    drive.reply = [](std::size_t s, std::uint64_t) -> std::optional<std::pair<std::uint64_t, ServerRow>> {
        if (s == 1) return std::nullopt;
        return std::make_pair(std::uint64_t{40}, full());
    };
    drive.until(kT0 + kWatchAnswerWithinMs - 1);
    EXPECT_FALSE(watch.state(1).silent) << "not before its time is up";
    drive.until(kT0 + kWatchAnswerWithinMs + 1);
    EXPECT_TRUE(watch.state(1).silent);
    EXPECT_FALSE(watch.state(0).silent);
    drive.until(kT0 + 31000);
    const auto silent = drive.asks_of(1);
    ASSERT_GE(silent.size(), 6u);
    for (std::size_t i = 1; i < silent.size(); ++i) EXPECT_EQ(silent[i] - silent[i - 1], kWatchSilentAskEveryMs);
    EXPECT_GE(drive.asks_of(0).size(), 14u) << "the other server keeps its pace";
}

TEST(SlotWatch, ALateAnswerCountsAndBringsTheRegularPaceBack) {
    Jitter jitter;
    SlotWatch watch(settings(), {server(1)}, kT0, &Jitter::call, &jitter);
    Drive drive(watch, kT0);
    // The first two asks are answered after 1.7 s, later than an answer counts as timely.
    drive.reply = [](std::size_t, std::uint64_t at) -> std::optional<std::pair<std::uint64_t, ServerRow>> {
        return std::make_pair(std::uint64_t{at < kT0 + 1000 ? 1700u : 40u}, one_free());
    };
    drive.until(kT0 + 1600);
    EXPECT_TRUE(watch.state(0).silent);
    EXPECT_TRUE(drive.actions.empty());
    drive.until(kT0 + 1701);
    ASSERT_EQ(drive.of(Kind::StartGame).size(), 1u) << "a free slot told late is a free slot";
    EXPECT_EQ(*drive.when(Kind::StartGame), kT0 + 1700);
    EXPECT_FALSE(watch.state(0).silent);
}

TEST(SlotWatch, ALateAnswerOfAFullServerAsksAgainAtTheRegularPace) {
    Jitter jitter;
    SlotWatch watch(settings(), {server(1)}, kT0, &Jitter::call, &jitter);
    Drive drive(watch, kT0);
    drive.reply = [](std::size_t, std::uint64_t) { return std::make_optional(std::make_pair(std::uint64_t{1700}, full())); };
    drive.until(kT0 + 10000);
    const auto at = drive.asks_of(0);
    ASSERT_GE(at.size(), 2u);
    EXPECT_EQ(at[1] - at[0], 2000u) << "answered after all: not the silent wait";
}

TEST(SlotWatch, TheFirstOfSeveralToFreeWinsAndStartsOnce) {
    Jitter jitter;
    SlotWatch watch(settings(), {server(1), server(2), server(3)}, kT0, &Jitter::call, &jitter);
    EXPECT_EQ(watch.due(kT0).size(), 3u) << "every server asked at the start";
    EXPECT_EQ(watch.answered(0, full(), kT0 + 10).kind, Kind::None);
    EXPECT_EQ(watch.due(kT0 + 10).size(), 0u);
    const WatchAction start = watch.answered(2, one_free(), kT0 + 20);
    ASSERT_EQ(start.kind, Kind::StartGame);
    EXPECT_EQ(start.server, 2u);
    EXPECT_EQ(watch.answered(1, one_free(), kT0 + 30).kind, Kind::None) << "a second free slot while starting";
    EXPECT_TRUE(watch.due(kT0 + 5000).empty()) << "nothing asked until the start is made";
    EXPECT_FALSE(watch.next_event_ms());
    EXPECT_EQ(watch.started(true, kT0 + 40).kind, Kind::None);
    EXPECT_EQ(watch.phase(), WatchPhase::Verifying);
    EXPECT_EQ(watch.started_server(), 2u);
    EXPECT_EQ(watch.answered(1, one_free(), kT0 + 50).kind, Kind::None) << "a free slot elsewhere while checking";
    EXPECT_EQ(watch.started(true, kT0 + 60).kind, Kind::None) << "a second started() is no second start";
    const auto due = watch.due(kT0 + 2000);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0], 2u) << "only the started server is checked";
}

TEST(SlotWatch, TheJoinIsCheckedEverySecondUntilTheNickAppears) {
    Jitter jitter;
    SlotWatch watch(settings(), {server(1), server(2)}, kT0, &Jitter::call, &jitter);
    Drive drive(watch, kT0);
    // Server 2 has room from 4 s on; the player's name is on it from 7.3 s after the start.
    drive.reply = [&drive](std::size_t s, std::uint64_t at) -> std::optional<std::pair<std::uint64_t, ServerRow>> {
        if (s != 1) return std::make_pair(std::uint64_t{30}, full());
        const auto start = drive.when(Kind::StartGame);
        if (!start) return std::make_pair(std::uint64_t{30}, at >= kT0 + 4000 ? one_free() : full());
        return std::make_pair(std::uint64_t{30}, at + 30 >= *start + 7300 ? with_nick() : one_free());
    };
    drive.until(kT0 + 60000);
    ASSERT_TRUE(drive.when(Kind::StartGame));
    const std::uint64_t start = *drive.when(Kind::StartGame);
    ASSERT_EQ(drive.of(Kind::Joined).size(), 1u);
    EXPECT_EQ(watch.phase(), WatchPhase::Joined);
    EXPECT_TRUE(watch.ended());
    const int seconds = drive.of(Kind::Joined)[0].seconds;
    EXPECT_GE(seconds, 7);
    EXPECT_LE(seconds, 9);
    EXPECT_EQ(watch.joined_after_seconds(), seconds);
    std::vector<std::uint64_t> checks;
    for (const Ask& ask : drive.asks) {
        if (ask.at_ms <= start) continue;
        EXPECT_EQ(ask.server, 1u) << "only the started server";
        checks.push_back(ask.at_ms);
    }
    ASSERT_GE(checks.size(), 7u);
    for (std::size_t i = 1; i < checks.size(); ++i) EXPECT_EQ(checks[i] - checks[i - 1], kWatchVerifyEveryMs);
    EXPECT_EQ(drive.of(Kind::StartGame).size(), 1u);
    EXPECT_TRUE(watch.due(kT0 + 100000).empty());
    EXPECT_FALSE(watch.next_event_ms());
}

TEST(SlotWatch, ALostRaceWaitsForTheGameToEndThenStartsAgain) {
    Jitter jitter;
    WatchSettings s = settings();
    s.verify_seconds = 30;
    SlotWatch watch(s, {server(1), server(2)}, kT0, &Jitter::call, &jitter);
    Drive drive(watch, kT0);
    // Server 2 always has room, but the player's name never appears on it: the slot was taken.
    drive.reply = [](std::size_t srv, std::uint64_t) {
        return std::make_optional(std::make_pair(std::uint64_t{30}, srv == 1 ? one_free() : full()));
    };
    // The game the watch starts runs from 5 s after its start until 50 s after.
    drive.running = [&drive](std::uint64_t now) {
        for (const auto& [action, at] : drive.actions)
            if (action.kind == Kind::StartGame && now >= at + 5000 && now < at + 50000) return true;
        return false;
    };
    drive.until(kT0 + 40000);
    ASSERT_EQ(drive.of(Kind::StartGame).size(), 1u);
    const std::uint64_t first = *drive.when(Kind::StartGame);
    ASSERT_TRUE(drive.when(Kind::LostRace));
    EXPECT_EQ(*drive.when(Kind::LostRace), first + 30000) << "verify_seconds honoured";
    EXPECT_EQ(watch.phase(), WatchPhase::WaitingForGame);
    const std::size_t asks_waiting = drive.asks.size();
    drive.until(first + 49000);
    EXPECT_EQ(drive.asks.size(), asks_waiting) << "nothing asked while the game runs";
    EXPECT_EQ(drive.of(Kind::StartGame).size(), 1u) << "never a second start beside a running game";
    drive.until(first + 52000);
    ASSERT_TRUE(drive.when(Kind::Rearmed));
    EXPECT_GE(*drive.when(Kind::Rearmed), first + 50000);
    ASSERT_EQ(drive.of(Kind::StartGame).size(), 2u) << "the next free slot once the game has ended";
    EXPECT_GE(*drive.when(Kind::StartGame, 1), *drive.when(Kind::Rearmed));
    EXPECT_LE(*drive.when(Kind::StartGame, 1), *drive.when(Kind::Rearmed) + 1000);
}

TEST(SlotWatch, NoAnswerStartsAnythingWhileTheLostRacesGameRuns) {
    Jitter jitter;
    WatchSettings s = settings();
    s.verify_seconds = 2;
    SlotWatch watch(s, {server(1), server(2)}, kT0, &Jitter::call, &jitter);
    ASSERT_EQ(watch.answered(0, one_free(), kT0 + 10).kind, Kind::StartGame);
    watch.started(true, kT0 + 20);
    ASSERT_EQ(watch.tick(kT0 + 2020).kind, Kind::LostRace);
    EXPECT_EQ(watch.answered(0, one_free(), kT0 + 2030).kind, Kind::None);
    EXPECT_EQ(watch.answered(1, one_free(), kT0 + 2040).kind, Kind::None);
    EXPECT_EQ(watch.answered(1, with_nick(), kT0 + 2050).kind, Kind::None);
    EXPECT_EQ(watch.phase(), WatchPhase::WaitingForGame);
    EXPECT_TRUE(watch.due(kT0 + 60000).empty());
    EXPECT_FALSE(watch.next_event_ms());
}

TEST(SlotWatch, AGameThatEndsWhileTheJoinIsCheckedReArms) {
    Jitter jitter;
    SlotWatch watch(settings(), {server(1)}, kT0, &Jitter::call, &jitter);
    ASSERT_EQ(watch.answered(0, one_free(), kT0 + 10).kind, Kind::StartGame);
    watch.started(true, kT0 + 20);
    EXPECT_EQ(watch.game_running(false, kT0 + 500).kind, Kind::None) << "the game not up yet is no end";
    EXPECT_EQ(watch.phase(), WatchPhase::Verifying);
    EXPECT_EQ(watch.game_running(true, kT0 + 1500).kind, Kind::None);
    EXPECT_EQ(watch.phase(), WatchPhase::Verifying) << "the watch's own game";
    const WatchAction ended = watch.game_running(false, kT0 + 9000);
    EXPECT_EQ(ended.kind, Kind::Rearmed);
    EXPECT_EQ(watch.phase(), WatchPhase::Watching);
    EXPECT_FALSE(watch.started_server());
    EXPECT_EQ(watch.game_running(true, kT0 + 10000).kind, Kind::Ended) << "a game now is one started elsewhere";
    EXPECT_EQ(watch.end(), WatchEnd::GameStartedElsewhere);
}

TEST(SlotWatch, ReArmedServersAreAskedAtOnceButNeverTwiceWithinASecond) {
    Jitter jitter;
    WatchSettings s = settings();
    s.verify_seconds = 3;
    SlotWatch watch(s, {server(1), server(2)}, kT0, &Jitter::call, &jitter);
    ASSERT_EQ(watch.due(kT0).size(), 2u);
    ASSERT_EQ(watch.answered(0, one_free(), kT0 + 10).kind, Kind::StartGame);
    watch.started(true, kT0 + 10);
    std::uint64_t last_check = 0;
    for (std::uint64_t t = kT0 + 10; t <= kT0 + 3005; t += 10)
        if (!watch.due(t).empty()) last_check = t;
    ASSERT_EQ(watch.tick(kT0 + 3010).kind, Kind::LostRace);
    ASSERT_EQ(watch.game_running(false, kT0 + 3020).kind, Kind::Rearmed);
    ASSERT_GT(last_check + kWatchAtMostEveryMs, kT0 + 3020) << "the case needs a check less than a second ago";
    const auto now = watch.due(kT0 + 3020);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0], 1u) << "the other server at once";
    EXPECT_TRUE(watch.due(last_check + kWatchAtMostEveryMs - 1).empty());
    EXPECT_EQ(watch.due(last_check + kWatchAtMostEveryMs).size(), 1u);
}

TEST(SlotWatch, ThePlayersOwnMovesEndTheWatch) {
    struct Case {
        const char* what;
        std::function<WatchAction(SlotWatch&)> move;
        WatchEnd end;
    } cases[] = {
        {"the nick seen on a watched server, even with room there",
         [](SlotWatch& w) {
             ServerRow row = one_free();
             row.players.push_back(player(L"[X] " + kNick));
             return w.answered(1, row, kT0 + 10);
         },
         WatchEnd::NickSeen},
        {"a game started elsewhere", [](SlotWatch& w) { return w.game_running(true, kT0 + 10); },
         WatchEnd::GameStartedElsewhere},
        {"cancel",
         [](SlotWatch& w) {
             w.cancel();
             return WatchAction{Kind::Ended, 0, 0};
         },
         WatchEnd::ByPlayer},
    };
    for (const Case& c : cases) {
        Jitter jitter;
        SlotWatch watch(settings(), {server(1), server(2)}, kT0, &Jitter::call, &jitter);
        watch.due(kT0);
        EXPECT_EQ(c.move(watch).kind, Kind::Ended) << c.what;
        EXPECT_EQ(watch.end(), c.end) << c.what;
        EXPECT_EQ(watch.phase(), WatchPhase::Cancelled) << c.what;
        EXPECT_TRUE(watch.ended()) << c.what;
        // No later slot starts anything.
        EXPECT_EQ(watch.answered(0, one_free(), kT0 + 2000).kind, Kind::None) << c.what;
        EXPECT_EQ(watch.tick(kT0 + 200000).kind, Kind::None) << c.what;
        EXPECT_TRUE(watch.due(kT0 + 200000).empty()) << c.what;
        EXPECT_FALSE(watch.next_event_ms()) << c.what;
        EXPECT_FALSE(watch.add(server(9), kT0 + 3000)) << c.what;
    }
}

TEST(SlotWatch, AGameSeenRightBeforeTheStartIsNoneOfTheWatchs) {
    Jitter jitter;
    SlotWatch watch(settings(), {server(1)}, kT0, &Jitter::call, &jitter);
    ASSERT_EQ(watch.answered(0, one_free(), kT0 + 10).kind, Kind::StartGame);
    EXPECT_EQ(watch.game_running(false, kT0 + 11).kind, Kind::None);
    EXPECT_EQ(watch.game_running(true, kT0 + 12).kind, Kind::Ended);
    EXPECT_EQ(watch.end(), WatchEnd::GameStartedElsewhere);
    EXPECT_EQ(watch.started(true, kT0 + 13).kind, Kind::None);
    EXPECT_EQ(watch.phase(), WatchPhase::Cancelled);
}

TEST(SlotWatch, CancelWhileTheStartIsMadeStartsNothingLater) {
    Jitter jitter;
    SlotWatch watch(settings(), {server(1), server(2)}, kT0, &Jitter::call, &jitter);
    ASSERT_EQ(watch.answered(0, one_free(), kT0 + 10).kind, Kind::StartGame);
    watch.cancel();
    EXPECT_EQ(watch.started(true, kT0 + 20).kind, Kind::None);
    EXPECT_EQ(watch.end(), WatchEnd::ByPlayer);
    EXPECT_EQ(watch.answered(1, one_free(), kT0 + 30).kind, Kind::None);
}

TEST(SlotWatch, WithoutANickTheStartEndsTheWatchUnchecked) {
    Jitter jitter;
    SlotWatch watch(settings(L""), {server(1)}, kT0, &Jitter::call, &jitter);
    ServerRow nameless = answer(60, 64, 0, 0, L"gpm_cq", {L""});
    EXPECT_EQ(watch.answered(0, nameless, kT0 + 10).kind, Kind::StartGame) << "an empty name is not the player";
    const WatchAction after = watch.started(true, kT0 + 20);
    EXPECT_EQ(after.kind, Kind::Unchecked);
    EXPECT_EQ(after.server, 0u);
    EXPECT_EQ(watch.phase(), WatchPhase::Unchecked);
    EXPECT_TRUE(watch.ended());
    EXPECT_TRUE(watch.due(kT0 + 2000).empty());
}

TEST(SlotWatch, AFailedStartEndsTheWatch) {
    Jitter jitter;
    SlotWatch watch(settings(), {server(1)}, kT0, &Jitter::call, &jitter);
    ASSERT_EQ(watch.answered(0, one_free(), kT0 + 10).kind, Kind::StartGame);
    EXPECT_EQ(watch.started(false, kT0 + 20).kind, Kind::Ended);
    EXPECT_EQ(watch.end(), WatchEnd::StartFailed);
    EXPECT_TRUE(watch.ended());
}

TEST(SlotWatch, AlertOnlyTellsAndStartsNothing) {
    Jitter jitter;
    WatchSettings s = settings();
    s.alert_only = true;
    SlotWatch watch(s, {server(1), server(2)}, kT0, &Jitter::call, &jitter);
    const WatchAction alert = watch.answered(1, one_free(), kT0 + 10);
    EXPECT_EQ(alert.kind, Kind::Alert);
    EXPECT_EQ(alert.server, 1u);
    EXPECT_EQ(watch.phase(), WatchPhase::Alerted);
    EXPECT_TRUE(watch.ended());
    EXPECT_EQ(watch.answered(0, one_free(), kT0 + 20).kind, Kind::None);
}

TEST(SlotWatch, TheReservedChoiceDecidesAReservedPlace) {
    const ServerRow reserved_free = answer(62, 64, 0, 2);
    for (bool holds : {false, true}) {
        Jitter jitter;
        WatchSettings s = settings();
        s.holds_reserved_slot = holds;
        SlotWatch watch(s, {server(1)}, kT0, &Jitter::call, &jitter);
        EXPECT_EQ(watch.answered(0, reserved_free, kT0 + 10).kind, holds ? Kind::StartGame : Kind::None) << holds;
    }
}

TEST(SlotWatch, CoopBotsMakeRoomThroughTheWatch) {
    Jitter jitter;
    SlotWatch watch(settings(), {server(1)}, kT0, &Jitter::call, &jitter);
    EXPECT_EQ(watch.answered(0, answer(20, 64, 44, 0, L"gpm_cq"), kT0 + 10).kind, Kind::None);
    EXPECT_EQ(watch.answered(0, answer(20, 64, 44, 0, L"gpm_coop"), kT0 + 20).kind, Kind::StartGame);
}

TEST(SlotWatch, VerifySecondsAreHonouredAndKeptInRange) {
    struct Case {
        int given;
        int kept;
    } cases[] = {{5, 5}, {0, 1}, {-7, 1}, {kMaxVerifySeconds + 1, kMaxVerifySeconds}, {120, 120}};
    for (const Case& c : cases) {
        Jitter jitter;
        WatchSettings s = settings();
        s.verify_seconds = c.given;
        SlotWatch watch(s, {server(1)}, kT0, &Jitter::call, &jitter);
        EXPECT_EQ(watch.settings().verify_seconds, c.kept);
        ASSERT_EQ(watch.answered(0, one_free(), kT0 + 10).kind, Kind::StartGame);
        watch.started(true, kT0 + 20);
        const std::uint64_t deadline = kT0 + 20 + static_cast<std::uint64_t>(c.kept) * 1000;
        EXPECT_EQ(watch.tick(deadline - 1).kind, Kind::None) << c.given;
        EXPECT_LE(*watch.next_event_ms(), deadline) << "the caller wakes for the deadline";
        EXPECT_EQ(watch.tick(deadline).kind, Kind::LostRace) << c.given;
    }
}

TEST(SlotWatch, AddAndReplaceKeepOneEntryPerServerAndTheStartedOne) {
    Jitter jitter;
    SlotWatch watch(settings(), {server(1), server(1)}, kT0, &Jitter::call, &jitter);
    EXPECT_EQ(watch.servers().size(), 1u) << "one entry per query endpoint";
    EXPECT_FALSE(watch.add(server(1), kT0));
    for (std::uint32_t i = 2; i <= kMaxWatchedServers; ++i) EXPECT_TRUE(watch.add(server(i), kT0));
    EXPECT_FALSE(watch.add(server(200), kT0)) << "full";
    EXPECT_EQ(watch.servers().size(), kMaxWatchedServers);

    SlotWatch friends(settings(), {server(1), server(2)}, kT0, &Jitter::call, &jitter);
    friends.due(kT0);
    friends.answered(1, full(), kT0 + 10);
    friends.replace({server(3), server(2)}, kT0 + 500);
    ASSERT_EQ(friends.servers().size(), 2u);
    EXPECT_EQ(friends.servers()[0].query, server(3).query);
    EXPECT_FALSE(friends.state(0).answered_once);
    EXPECT_TRUE(friends.state(1).answered_once) << "a server that stays keeps its state";
    const auto due = friends.due(kT0 + 500);
    ASSERT_EQ(due.size(), 1u) << "the new server at once, the one that stays at its pace";
    EXPECT_EQ(due[0], 0u);

    ASSERT_EQ(friends.answered(1, one_free(), kT0 + 600).kind, Kind::StartGame);
    friends.started(true, kT0 + 610);
    friends.replace({server(4)}, kT0 + 700);
    ASSERT_TRUE(friends.started_server());
    EXPECT_EQ(friends.servers()[*friends.started_server()].query, server(2).query)
        << "the started server stays while its join is checked";
    EXPECT_EQ(friends.servers().size(), 2u);
}

}  // namespace
}  // namespace varnhold
