#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_line/watch_handoff.h"
#include "core/game/resolution.h"

namespace varnhold {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

HandedJoin join(const std::wstring& host, std::uint16_t port, std::uint32_t query_ip, std::uint16_t query_port) {
    HandedJoin j;
    j.request.kind = CommandLineRequest::Kind::Play;
    j.request.target = Target::ProjectReality;
    j.request.join = ServerJoin{ServerAddress{host, port}, L""};
    j.request.resolution_fragment = window_startup_fragment(kWidth, kHeight);
    j.server = WatchedServer{Endpoint{query_ip, query_port}, L"Server " + host};
    return j;
}

// Everything a handoff can hold, each field away from its default.
WatchHandoff full_handoff() {
    WatchHandoff h;
    h.settings.verify_seconds = 45;
    h.settings.holds_reserved_slot = true;
    h.settings.alert_only = true;
    h.watched_for_ms = 93500;
    h.friend_name = L"Bòb";
    HandedFollow follow;
    follow.watched = Friend{L"Bòb", 1234567, "openspy"};
    follow.list_url = "http://127.0.0.1:8123/v2/bf2/";
    follow.only.kind = RowTarget::Kind::OtherMod;
    follow.only.mod = L"my_mod-2";
    follow.options.windowed = true;
    follow.options.use_port = true;
    follow.options.port = L"16567";
    follow.resolution_fragment = offered_resolutions(kWidth, kHeight).front().fragment;
    h.follow = follow;
    h.servers.list_url = "http://127.0.0.1:8123/v2/bf2/";
    h.servers.masters.emplace();
    h.servers.only = follow.only;
    HandedJoin first = join(L"10.0.0.1", 16567, 0x0A000001u, 29900);
    first.request.join->password = L"se%c#t!";  // a '%', which the text escapes
    first.request.options.skip_intro = true;
    first.request.options.play_now = true;
    first.server.name = L"Kashan 100% \u00abtickets\u00bb";
    HandedJoin second = join(L"play.example.org", 16570, 0x0A000002u, 29901);
    second.request.target = Target::StockGame;  // as a row of a modification without a tile has it
    second.request.other_mod = L"my_mod-2";
    second.request.options.multi_instance = true;
    second.request.resolution_fragment.clear();  // as the server window opened alone holds it
    second.server.name.clear();
    h.joins = {first, second};
    return h;
}

TEST(WatchHandoff, EveryFieldReadsBackAsWritten) {
    const WatchHandoff h = full_handoff();
    const std::string text = write_handoff(h);
    EXPECT_EQ(text.find("se%c"), std::string::npos) << "the password's '%' is escaped";
    EXPECT_EQ(text.find("Kashan 100% "), std::string::npos) << "a name's spaces and '%' are escaped";
    const HandoffReading read = read_handoff(text, kWidth, kHeight);
    ASSERT_TRUE(read.handoff) << read.problem;
    const WatchHandoff& r = *read.handoff;
    EXPECT_EQ(r.settings.verify_seconds, 45);
    EXPECT_TRUE(r.settings.holds_reserved_slot);
    EXPECT_TRUE(r.settings.alert_only);
    EXPECT_EQ(r.watched_for_ms, 93500u);
    EXPECT_EQ(r.friend_name, L"Bòb");
    ASSERT_TRUE(r.follow);
    EXPECT_TRUE(same_friend(r.follow->watched, h.follow->watched));
    EXPECT_EQ(r.follow->list_url, h.follow->list_url);
    EXPECT_EQ(r.follow->only.kind, RowTarget::Kind::OtherMod);
    EXPECT_EQ(r.follow->only.mod, L"my_mod-2");
    EXPECT_TRUE(r.follow->options.windowed);
    EXPECT_FALSE(r.follow->options.skip_intro);
    EXPECT_TRUE(r.follow->options.use_port);
    EXPECT_EQ(r.follow->options.port, L"16567");
    EXPECT_EQ(r.follow->resolution_fragment, h.follow->resolution_fragment);
    EXPECT_EQ(r.servers.list_url, h.servers.list_url);
    ASSERT_TRUE(r.servers.masters);
    EXPECT_TRUE(r.servers.masters->empty()) << "none stays none: the new process asks no master";
    ASSERT_EQ(r.joins.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const CommandLineRequest& got = r.joins[i].request;
        const CommandLineRequest& want = h.joins[i].request;
        EXPECT_EQ(got.kind, CommandLineRequest::Kind::Play);
        EXPECT_EQ(got.target, want.target);
        EXPECT_EQ(got.other_mod, want.other_mod);
        ASSERT_TRUE(got.join);
        EXPECT_EQ(got.join->server.host, want.join->server.host);
        EXPECT_EQ(got.join->server.port, want.join->server.port);
        EXPECT_EQ(got.join->password, want.join->password);
        EXPECT_EQ(got.options.windowed, want.options.windowed);
        EXPECT_EQ(got.options.skip_intro, want.options.skip_intro);
        EXPECT_EQ(got.options.multi_instance, want.options.multi_instance);
        EXPECT_EQ(got.options.play_now, want.options.play_now);
        EXPECT_EQ(got.options.use_port, want.options.use_port);
        EXPECT_EQ(got.resolution_fragment, want.resolution_fragment);
        ASSERT_TRUE(got.when_free);
        EXPECT_TRUE(got.when_free->alert_only);
        EXPECT_EQ(r.joins[i].server.query, h.joins[i].server.query);
        EXPECT_EQ(r.joins[i].server.name, h.joins[i].server.name);
    }
}

// A line put in place of one the writer wrote (or added before "end"): the whole handoff is
// refused, never a part of it taken.
TEST(WatchHandoff, AnyFieldThatBreaksARuleRefusesTheWhole) {
    const std::string good = write_handoff(full_handoff());
    ASSERT_TRUE(read_handoff(good, kWidth, kHeight).handoff);
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    const auto added = [&](const std::string& line) { return replaced("end\n", line + "\nend\n"); };
    struct Case {
        const char* why;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"an argument in the password", replaced("password se%25c", "password x%20+restart%201%20")},
        {"a quote in the password", replaced("password se%25c", "password a\"b")},
        {"a second password", replaced("password se%25c#t!\n", "password se%25c#t!\npassword other\n")},
        {"a server that is no address", replaced("server 10.0.0.1:16567", "server 10.0.0.1%20+multi")},
        {"a target that is no tile", replaced("tile pr", "tile pr2")},
        {"a modification's name with a path", replaced("mod my_mod-2\nserver", "mod ..\\mods\nserver")},
        {"a resolution this screen does not offer", replaced("resolution ", "resolution +szx%208000%20")},
        {"an option that does not exist", replaced("options -in", "options -ix")},
        {"a port that is no number", replaced("follow-port 16567", "follow-port 1656a")},
        {"a query address of 0.0.0.0", replaced("query 10.0.0.1:29900", "query 0.0.0.0:29900")},
        {"a query port of 0", replaced("query 10.0.0.1:29900", "query 10.0.0.1:0")},
        {"the same server twice", replaced("query 10.0.0.2:29901", "query 10.0.0.1:29900")},
        {"a control character in a name", replaced("name Kashan", "name Kas%0Ahan")},
        {"broken UTF-8 in a name", replaced("name Kashan", "name Kas%FFhan")},
        {"a broken escape", replaced("name Kashan", "name Kas%G1han")},
        {"an escape cut short", replaced("alert 1", "alert %3")},
        {"a verify time past its most", replaced("verify 45", "verify 3601")},
        {"a list address that is no http", replaced("\nlist-url http", "\nlist-url file")},
        {"a master beside none", replaced("masters none\n", "masters none\nmaster 10.0.0.9:28910\n")},
        {"a friend's line that does not read", replaced("follow-friend B", "follow-friend #B")},
        {"an unknown line", added("program C:\\evil.exe")},
        {"a join without its target", replaced("join\ntile pr\n", "join\n")},
        {"a line of the watch inside a join", added("verify 30")},
        {"a second target in a join", replaced("tile pr\n", "tile pr\nmod my_mod\n")},
        {"another version", replaced("varnhold-watch-handoff 1", "varnhold-watch-handoff 2")},
        {"no end (cut short)", good.substr(0, good.size() - 4)},
        {"lines after the end", good + "verify 30\n"},
        {"a last line without its end", good.substr(0, good.size() - 1)},
    };
    for (const Case& c : cases) {
        const HandoffReading r = read_handoff(c.text, kWidth, kHeight);
        EXPECT_FALSE(r.handoff) << c.why;
        EXPECT_FALSE(r.problem.empty()) << c.why;
    }
}

TEST(WatchHandoff, NoMoreJoinsThanAWatchHoldsAndNoMoreBytesThanItsCap) {
    WatchHandoff h;
    for (std::size_t i = 0; i < kMaxWatchedServers; ++i)
        h.joins.push_back(join(L"10.0.1." + std::to_wstring(i + 1), 16567, 0x0A000100u + static_cast<std::uint32_t>(i + 1),
                               29900));
    EXPECT_TRUE(read_handoff(write_handoff(h), kWidth, kHeight).handoff) << "a full watch goes over";
    h.joins.push_back(join(L"10.0.2.1", 16567, 0x0A000201u, 29900));
    EXPECT_FALSE(read_handoff(write_handoff(h), kWidth, kHeight).handoff) << "one more than a watch holds";

    std::string huge = write_handoff(full_handoff());
    huge.insert(huge.find("end\n"), std::string(kMaxHandoffBytes, 'x') + "\n");
    EXPECT_EQ(read_handoff(huge, kWidth, kHeight).problem, "too long");
    EXPECT_FALSE(read_handoff("", kWidth, kHeight).handoff) << "nothing is no handoff";
}

}  // namespace
}  // namespace varnhold
