#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/servers/server_query.h"

namespace varnhold {
namespace {

// Writes the id high byte first: 0x01020304 becomes the bytes 01 02 03 04, the order the request
// test expects as well.
std::string id_bytes(std::uint32_t id) {
    std::string out;
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((id >> s) & 0xFF);
    return out;
}

// The zero is added as a one-character string because appending the literal "\0" would add
// nothing: it reads as an empty C string.
std::string z(const std::string& text) { return text + std::string(1, '\0'); }

// One packet of an answer: header, split index (with the last flag), then the payload.
std::string packet(std::uint32_t id, int index, bool last, const std::string& payload) {
    // The top bit of the index byte marks the last packet and the low bits hold the index, so
    // index 2 as the last packet is 0x82.
    return std::string(1, '\0') + id_bytes(id) + z("splitnum") + static_cast<char>(index | (last ? 0x80 : 0)) +
           payload;
}

std::string server_keys(const std::vector<std::pair<std::string, std::string>>& keys) {
    // The leading zero byte opens a keys section, where the players sections below open with 1.
    // The zero after the last pair stands where another key would start and so ends the list.
    std::string out(1, '\0');
    for (const auto& kv : keys) out += z(kv.first) + z(kv.second);
    return out + std::string(1, '\0');
}

// A players section with one field's values from `start`; `end` closes the field list.
std::string field(const std::string& name, int start, const std::vector<std::string>& values, bool close = true) {
    // The byte after the name is the index of the first value, which lets a later packet go on
    // with a list: start 2 with one value fills index 2 alone. With `close` false the list stays
    // open, as when a packet ends inside it, unless the caller adds the zero.
    std::string out = z(name) + static_cast<char>(start);
    for (const auto& v : values) out += z(v);
    return close ? out + std::string(1, '\0') : out;
}

const std::string kKeys = server_keys({{"hostname", "My \x01Server"}, {"mapname", "Kashan"}, {"gametype", "gpm_cq"},
                                       {"gamevariant", "pr"}, {"numplayers", "3"}, {"maxplayers", "64"},
                                       {"password", "1"}, {"hostport", "16569"}, {"bf2_ranked", "1"},
                                       {"bf2_mapsize", "32"}, {"bf2_reservedslots", "2"}});

TEST(ServerQuery, RequestAsksEverythingInSplitPackets) {
    // The length 11 is needed because the third byte is zero; without it the string would end
    // after two bytes.
    EXPECT_EQ(query_request(0x01020304), std::string("\xFE\xFD\x00\x01\x02\x03\x04\xFF\xFF\xFF\x01", 11));
}

TEST(ServerQuery, OnePacketAnswerGivesTheRow) {
    AnswerAssembler parts(7);
    // Three names with the flags 0, 1, 1 make two bots, which leaves 3 - 2 = 1 human in the row.
    const std::string players = std::string(1, '\x01') + field("player_", 0, {"a", "b", "c"}, false) +
                                std::string(1, '\0') + field("AIBot_", 0, {"0", "1", "1"}, false) +
                                std::string(1, '\0') + std::string(1, '\0');
    EXPECT_EQ(parts.add(packet(7, 0, true, kKeys + players), false), AnswerAssembler::Outcome::Complete);
    const auto answer = parts.answer();
    ASSERT_TRUE(answer);
    const AnsweredServer server = row_from_answer(*answer);
    EXPECT_EQ(server.row.name, L"My Server");
    EXPECT_EQ(server.row.map, L"Kashan");
    EXPECT_EQ(server.row.game_type, L"gpm_cq");
    EXPECT_EQ(server.row.variant, L"pr");
    EXPECT_EQ(server.row.humans, 1);
    EXPECT_EQ(server.row.bots, 2);
    EXPECT_EQ(server.row.max_players, 64);
    EXPECT_EQ(server.row.map_size, 32);
    EXPECT_EQ(server.row.reserved, 2);
    EXPECT_TRUE(server.row.password);
    EXPECT_TRUE(server.row.ranked);
    EXPECT_EQ(server.game_port, 16569);
    EXPECT_EQ(server.row.sources, kFromQuery);
}

// Three packets: keys; players a..c with the list cut after b's bot flag; the rest resuming
// at index 2 of each field, as a server does when a field list outgrows a packet.
std::vector<std::string> split_answer(std::uint32_t id) {
    // Put together, the flags are a=1, b=0, c=1, d=0: four players, two of them bots. The
    // numplayers key still says 3, so a count taken from the key instead of the lists would give
    // one human, not two.
    return {
        packet(id, 0, false, kKeys),
        packet(id, 1, false,
               std::string(1, '\x01') + field("player_", 0, {"a", "b", "c"}, false) + std::string(1, '\0') +
                   field("AIBot_", 0, {"1", "0"}, false)),
        packet(id, 2, true,
               std::string(1, '\x01') + field("AIBot_", 2, {"1"}, false) + std::string(1, '\0') +
                   field("player_", 3, {"d"}, false) + std::string(1, '\0') + field("AIBot_", 3, {"0"}, false) +
                   std::string(2, '\0')),
    };
}

TEST(ServerQuery, SplitAnswerInAnyOrderWithDuplicatesResumesEachField) {
    // The second and last orders start with the packet that has the last flag, which tells how
    // many there are but completes nothing yet. The last order adds five packets with three
    // distinct indices, so counting arrivals instead of indices would finish too early.
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {2, 2, 0, 0, 1}};
    for (const auto& order : orders) {
        AnswerAssembler parts(42);
        const auto packets = split_answer(42);
        AnswerAssembler::Outcome last = AnswerAssembler::Outcome::Ignored;
        for (std::size_t i = 0; i < order.size(); ++i) {
            last = parts.add(packets[order[i]], false);
            if (i + 1 < order.size()) {
                EXPECT_NE(last, AnswerAssembler::Outcome::Complete);
            }
        }
        EXPECT_EQ(last, AnswerAssembler::Outcome::Complete);
        const auto answer = parts.answer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->players, 4);
        EXPECT_EQ(answer->bots, 2);
        const AnsweredServer server = row_from_answer(*answer);
        EXPECT_EQ(server.row.humans, 2);
        EXPECT_EQ(server.row.bots, 2);
    }
}

TEST(ServerQuery, WrongIdAndNoiseAreIgnored) {
    AnswerAssembler parts(42);
    EXPECT_EQ(parts.add(packet(43, 0, true, kKeys), false), AnswerAssembler::Outcome::Ignored);
    EXPECT_EQ(parts.add("", false), AnswerAssembler::Outcome::Ignored);
    // The id is right (0x2A is 42) but the splitnum marker is absent, so the packet is ignored.
    EXPECT_EQ(parts.add(std::string("\x00\x00\x00\x00\x2A", 5) + "nosplit", false), AnswerAssembler::Outcome::Ignored);
    // Ignored packets leave no trace: the same assembler still completes with a proper one.
    EXPECT_EQ(parts.add(packet(42, 0, true, kKeys), false), AnswerAssembler::Outcome::Complete);
}

TEST(ServerQuery, CapsRefuseTheAnswer) {
    {
        AnswerAssembler parts(1);
        EXPECT_EQ(parts.add(packet(1, 0, false, kKeys), true), AnswerAssembler::Outcome::Refused);
        EXPECT_TRUE(parts.refused());
        // A refusal is final. This packet would complete a fresh assembler, but here it is
        // ignored.
        EXPECT_EQ(parts.add(packet(1, 0, true, kKeys), false), AnswerAssembler::Outcome::Ignored);
    }
    {
        AnswerAssembler parts(1);
        EXPECT_EQ(parts.add(packet(1, 0, true, kKeys + std::string(1400, 'x')), false),
                  AnswerAssembler::Outcome::Refused);
    }
    {
        AnswerAssembler parts(1);
        EXPECT_EQ(parts.add(packet(1, 15, false, kKeys), false), AnswerAssembler::Outcome::Kept);
        // Indices start at 0, so 15 is the sixteenth packet and 16 would be a seventeenth.
        EXPECT_EQ(parts.add(packet(1, 16, true, kKeys), false), AnswerAssembler::Outcome::Refused);
        EXPECT_NE(parts.refusal().find("16 packets"), std::string::npos);
    }
    {
        // Sixteen packets are the most an answer may have, and are taken.
        AnswerAssembler parts(1);
        for (int i = 0; i < 15; ++i) EXPECT_EQ(parts.add(packet(1, i, false, kKeys), false), AnswerAssembler::Outcome::Kept);
        EXPECT_EQ(parts.add(packet(1, 15, true, kKeys), false), AnswerAssembler::Outcome::Complete);
    }
    {
        // A text of 257 bytes in a complete answer: no answer is used.
        AnswerAssembler parts(1);
        parts.add(packet(1, 0, true, server_keys({{"hostname", std::string(257, 'n')}})), false);
        // The text limit acts when the answer is read, not when the packet is added, so complete()
        // can be true while answer() is empty. Callers have to test the answer itself.
        EXPECT_TRUE(parts.complete());
        EXPECT_FALSE(parts.answer());
        AnswerAssembler fits(1);
        fits.add(packet(1, 0, true, server_keys({{"hostname", std::string(256, 'n')}})), false);
        EXPECT_TRUE(fits.answer());
    }
}

TEST(ServerQuery, TheSponsorTextIsTheRowsDescription) {
    struct Case {
        const char* what;
        std::optional<std::string> sponsor;  // none: the answer has no such key
        bool answered;
        std::wstring description;
    };
    const std::string latin1_e = "caf\xE9";  // an older server's accent
    const Case cases[] = {
        {"no sponsor text", std::nullopt, true, L""},
        {"plain words", "Visit https://club.example/ for rules", true, L"Visit https://club.example/ for rules"},
        {"control marks and spaces cleaned as names are", "  \x01" "Fair\x7f" " play\t ", true, L"Fair play"},
        {"Latin-1 bytes", latin1_e, true, L"caf\u00e9"},
        {"cut at the row's cap", std::string(kMaxDescriptionText + 40, 'd'), true,
         std::wstring(kMaxDescriptionText, L'd')},
        {"the longest sponsor text taken", std::string(kMaxSponsorText, 'e'), true,
         std::wstring(kMaxDescriptionText, L'e')},
        {"past it, no answer", std::string(kMaxSponsorText + 1, 'e'), false, L""},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> keys = {{"hostname", "s"}, {"hostport", "16567"}};
        if (c.sponsor) keys.emplace_back("sponsortext", *c.sponsor);
        AnswerAssembler parts(3);
        EXPECT_EQ(parts.add(packet(3, 0, true, server_keys(keys)), false), AnswerAssembler::Outcome::Complete)
            << c.what;
        const auto answer = parts.answer();
        ASSERT_EQ(answer.has_value(), c.answered) << c.what;
        if (answer) {
            EXPECT_EQ(row_from_answer(*answer).row.description, c.description) << c.what;
        }
    }
    // Only the sponsor text has the longer room: a name as long is still refused.
    AnswerAssembler parts(3);
    parts.add(packet(3, 0, true, server_keys({{"hostname", std::string(kMaxAnswerText + 1, 'n')},
                                              {"sponsortext", "x"}})),
              false);
    EXPECT_TRUE(parts.complete());
    EXPECT_FALSE(parts.answer());
}

TEST(ServerQuery, MissingPartOrTruncatedLastPacketIsNoAnswer) {
    const auto packets = split_answer(9);
    AnswerAssembler parts(9);
    parts.add(packets[0], false);
    // The packet with the last flag is here but index 1 is not, so the gap keeps the answer open.
    parts.add(packets[2], false);
    EXPECT_FALSE(parts.complete());
    EXPECT_FALSE(parts.answer());
    // A packet cut inside its texts still reads as far as it goes.
    AnswerAssembler cut(9);
    // 30 bytes reach just into the second value: 1 for the section, 9 for hostname, 11 for its
    // value and 8 for mapname make 29, and the last byte is the K of Kashan. hostport comes later,
    // so the row has no game port.
    EXPECT_EQ(cut.add(packet(9, 0, true, kKeys.substr(0, 30)), false), AnswerAssembler::Outcome::Complete);
    const auto answer = cut.answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->keys.at("hostname"), "My \x01Server");
    EXPECT_FALSE(row_from_answer(*answer).game_port);
}

TEST(ServerQuery, NumbersOutOfRangeAreNotTaken) {
    AnswerAssembler parts(3);
    // 70000 is above the highest port, 65535, and 99999999999 does not fit in 32 bits. A bad port
    // leaves the optional empty, while bad counts become 0.
    parts.add(packet(3, 0, true, server_keys({{"hostport", "70000"}, {"numplayers", "-1"}, {"maxplayers", "99999999999"}})),
              false);
    const AnsweredServer server = row_from_answer(*parts.answer());
    EXPECT_FALSE(server.game_port);
    EXPECT_EQ(server.row.humans, 0);
    EXPECT_EQ(server.row.max_players, 0);
}

// A players or teams section of whole fields, as a server writes it into one packet.
struct Field {
    std::string name;
    std::vector<std::string> values;
};

// The answer's players and teams split after `cut` values of the players section (counted
// over its fields in order): the second packet resumes the field it cut at the entry the
// first did not reach, as a server does when a field list outgrows a packet.
std::vector<std::string> answer_cut_at(std::uint32_t id, const std::vector<Field>& players,
                                       const std::vector<Field>& teams, std::size_t cut) {
    std::string first(1, '\x01'), second(1, '\x01');
    std::size_t seen = 0;
    for (const Field& f : players) {
        const std::size_t n = f.values.size();
        const std::size_t in_first = std::min(n, cut > seen ? cut - seen : 0);
        if (in_first > 0)
            first += field(f.name, 0, {f.values.begin(), f.values.begin() + in_first}, false) + std::string(1, '\0');
        if (in_first < n)
            second += field(f.name, static_cast<int>(in_first), {f.values.begin() + in_first, f.values.end()}, false) +
                      std::string(1, '\0');
        seen += n;
    }
    first += std::string(1, '\0');
    second += std::string(1, '\0') + std::string(1, '\x02');
    for (const Field& f : teams) second += field(f.name, 0, f.values, false) + std::string(1, '\0');
    second += std::string(1, '\0');
    return {packet(id, 0, false, kKeys + first), packet(id, 1, true, second)};
}

TEST(ServerQueryPlayers, EveryFieldSurvivesEverySplitOfTheList) {
    const std::vector<Field> players = {
        {"player_", {"[ABC] Anna", "Bo\x01", "Bot 3"}}, {"score_", {"12", "-2", "0"}},
        {"ping_", {"40", "130", "0"}},                {"team_", {"1", "2", "2"}},
        {"deaths_", {"3", "7", "0"}},                 {"pid_", {"45012345", "0", "-1"}},
        {"skill_", {"5", "9", "1"}},                  {"AIBot_", {"0", "0", "1"}},
    };
    const std::vector<Field> teams = {{"team_t", {"MEC", "US\x02"}}, {"score_t", {"150", "-3"}}};
    std::size_t values = 0;
    for (const Field& f : players) values += f.values.size();
    for (std::size_t cut = 0; cut <= values; ++cut) {
        for (bool reversed : {false, true}) {
            auto packets = answer_cut_at(5, players, teams, cut);
            if (reversed) std::swap(packets[0], packets[1]);
            AnswerAssembler parts(5);
            for (const std::string& p : packets) parts.add(p, false);
            const auto answer = parts.answer();
            ASSERT_TRUE(answer) << cut;
            const ServerRow row = row_from_answer(*answer).row;
            ASSERT_TRUE(row.players_listed) << cut;
            ASSERT_EQ(row.players.size(), 3u) << cut;
            const ServerPlayer& anna = row.players[0];
            // The query gives name and tag as one text: kept whole, the tag unknown, and
            // no kills, which the query does not count.
            EXPECT_EQ(anna.name, L"[ABC] Anna") << cut;
            EXPECT_FALSE(anna.tag) << cut;
            EXPECT_FALSE(anna.kills) << cut;
            EXPECT_EQ(anna.score, 12) << cut;
            EXPECT_EQ(anna.ping, 40) << cut;
            EXPECT_EQ(anna.team, 1) << cut;
            EXPECT_EQ(anna.deaths, 3) << cut;
            EXPECT_EQ(anna.pid, 45012345) << cut;
            EXPECT_FALSE(anna.bot) << cut;
            const ServerPlayer& bo = row.players[1];
            EXPECT_EQ(bo.name, L"Bo") << cut;
            EXPECT_EQ(bo.score, -2) << cut;
            EXPECT_EQ(bo.ping, 130) << cut;
            EXPECT_EQ(bo.team, 2) << cut;
            EXPECT_EQ(bo.deaths, 7) << cut;
            const ServerPlayer& bot = row.players[2];
            EXPECT_EQ(bot.name, L"Bot 3") << cut;
            EXPECT_TRUE(bot.bot) << cut;
            EXPECT_EQ(bot.pid, 0) << cut;  // not a number an account has
            EXPECT_EQ(row.humans, 2) << cut;
            EXPECT_EQ(row.bots, 1) << cut;
            ASSERT_EQ(row.teams.size(), 2u) << cut;
            EXPECT_EQ(row.teams[0].name, L"MEC") << cut;
            EXPECT_EQ(row.teams[0].score, 150) << cut;
            EXPECT_EQ(row.teams[1].name, L"US") << cut;
            EXPECT_EQ(row.teams[1].score, -3) << cut;
            EXPECT_FALSE(row.players_cut) << cut;
        }
    }
}

TEST(ServerQueryPlayers, MissingOrGarbledValuesAreZeroNotGuessed) {
    AnswerAssembler parts(6);
    const std::string section = std::string(1, '\x01') + field("player_", 0, {"a", "b"}, false) + std::string(1, '\0') +
                                field("score_", 0, {"12x"}, false) + std::string(1, '\0') +
                                field("ping_", 1, {"99999999999"}, false) + std::string(1, '\0') +
                                field("pid_", 0, {"--4", "7"}, false) + std::string(2, '\0');
    parts.add(packet(6, 0, true, kKeys + section), false);
    const ServerRow row = row_from_answer(*parts.answer()).row;
    ASSERT_EQ(row.players.size(), 2u);
    EXPECT_EQ(row.players[0].score, 0);
    EXPECT_EQ(row.players[0].pid, 0);
    EXPECT_EQ(row.players[1].ping, 0);
    EXPECT_EQ(row.players[1].pid, 7);
    EXPECT_TRUE(row.teams.empty());
}

// A packet that gives an entry again (a server resuming a field at an entry it already sent)
// does not replace it: the first value an entry is given is the one kept, in players and teams.
TEST(ServerQueryPlayers, AnEntryGivenTwiceKeepsItsFirstValue) {
    AnswerAssembler parts(8);
    const std::string first = std::string(1, '\x01') + field("player_", 0, {"a", "b"}, false) +
                              std::string(1, '\0') + field("score_", 0, {"1", "2"}, false) + std::string(2, '\0');
    const std::string again = std::string(1, '\x01') + field("player_", 1, {"B", "c"}, false) +
                              std::string(1, '\0') + field("score_", 1, {"20", "3"}, false) + std::string(2, '\0') +
                              std::string(1, '\x02') + field("team_t", 0, {"MEC", "US"}, false) + std::string(1, '\0') +
                              field("team_t", 0, {"X"}, false) + std::string(1, '\0') +
                              field("score_t", 0, {"5", "6"}, false) + std::string(2, '\0');
    parts.add(packet(8, 0, false, kKeys + first), false);
    parts.add(packet(8, 1, true, again), false);
    const ServerRow row = row_from_answer(*parts.answer()).row;
    ASSERT_EQ(row.players.size(), 3u);
    EXPECT_EQ(row.players[1].name, L"b");
    EXPECT_EQ(row.players[1].score, 2);
    EXPECT_EQ(row.players[2].name, L"c");
    EXPECT_EQ(row.players[2].score, 3);
    ASSERT_EQ(row.teams.size(), 2u);
    EXPECT_EQ(row.teams[0].name, L"MEC");
    EXPECT_EQ(row.teams[1].score, 6);
}

TEST(ServerQueryPlayers, CapsKeepTheFirstPlayersTeamsAndCharacters) {
    struct Case {
        int players, teams;
        std::size_t kept_players, kept_teams;
        bool cut;
    } const cases[] = {
        {256, 8, 256, 8, false},
        {257, 8, 256, 8, true},
        {300, 2, 256, 2, true},
        {3, 9, 3, 8, true},
    };
    for (const Case& c : cases) {
        // Players 0..199 in one packet, the rest resuming at 200 in the next: past the
        // 255 a start byte can name, the entries count on.
        std::vector<std::string> first, rest, scores;
        for (int i = 0; i < c.players; ++i) (i < 200 ? first : rest).push_back("p" + std::to_string(i));
        for (int i = 0; i < c.players; ++i) scores.push_back(std::to_string(i));
        std::string teams(1, '\x02');
        std::vector<std::string> names;
        for (int i = 0; i < c.teams; ++i) names.push_back("t" + std::to_string(i));
        teams += field("team_t", 0, names, false) + std::string(2, '\0');
        AnswerAssembler parts(8);
        parts.add(packet(8, 0, false, kKeys + std::string(1, '\x01') + field("player_", 0, first, false) + std::string(2, '\0')),
                  false);
        std::string second(1, '\x01');
        if (!rest.empty()) second += field("player_", 200, rest, false) + std::string(1, '\0');
        second += std::string(1, '\0');
        parts.add(packet(8, 1, false, second), false);
        parts.add(packet(8, 2, true, std::string(1, '\x01') + field("score_", 0, scores, false) + std::string(2, '\0') + teams),
                  false);
        const auto answer = parts.answer();
        ASSERT_TRUE(answer) << c.players;
        const ServerRow row = row_from_answer(*answer).row;
        ASSERT_EQ(row.players.size(), c.kept_players) << c.players;
        EXPECT_EQ(row.teams.size(), c.kept_teams) << c.teams;
        EXPECT_EQ(row.players_cut, c.cut) << c.players << " " << c.teams;
        EXPECT_EQ(row.players.back().name, L"p" + std::to_wstring(c.kept_players - 1));
        EXPECT_EQ(row.players.back().score, static_cast<int>(c.kept_players - 1));
        EXPECT_EQ(row.teams.back().name, L"t" + std::to_wstring(c.kept_teams - 1));
    }
    // A name is cleaned and cut to 64 characters, never inside a character.
    std::string long_name = "\x03";
    for (int i = 0; i < 40; ++i) long_name += "\xC3\xA9z";  // 80 characters
    AnswerAssembler parts(9);
    parts.add(packet(9, 0, true,
                     kKeys + std::string(1, '\x01') + field("player_", 0, {long_name}, false) + std::string(2, '\0') +
                         std::string(1, '\x02') + field("team_t", 0, {long_name}, false) + std::string(2, '\0')),
              false);
    const ServerRow row = row_from_answer(*parts.answer()).row;
    ASSERT_EQ(row.players.size(), 1u);
    std::wstring expected;
    for (int i = 0; i < 32; ++i) expected += L"\u00E9z";
    EXPECT_EQ(row.players[0].name, expected);
    ASSERT_EQ(row.teams.size(), 1u);
    EXPECT_EQ(row.teams[0].name, expected);
}

TEST(ServerQueryPlayers, AnAnswerWithoutPlayersSectionTellsNothingOfWhoPlays) {
    AnswerAssembler parts(4);
    parts.add(packet(4, 0, true, kKeys), false);
    const ServerRow row = row_from_answer(*parts.answer()).row;
    EXPECT_FALSE(row.players_listed);
    EXPECT_TRUE(row.players.empty());
    EXPECT_EQ(row.humans, 3);  // numplayers
}

}  // namespace
}  // namespace varnhold
