#include <gtest/gtest.h>

#include "core/servers/server_query.h"

namespace varnhold {
namespace {

std::string id_bytes(std::uint32_t id) {
    std::string out;
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((id >> s) & 0xFF);
    return out;
}

std::string z(const std::string& text) { return text + std::string(1, '\0'); }

// One packet of an answer: header, split index (with the last flag), then the payload.
std::string packet(std::uint32_t id, int index, bool last, const std::string& payload) {
    return std::string(1, '\0') + id_bytes(id) + z("splitnum") + static_cast<char>(index | (last ? 0x80 : 0)) +
           payload;
}

std::string server_keys(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string out(1, '\0');
    for (const auto& kv : keys) out += z(kv.first) + z(kv.second);
    return out + std::string(1, '\0');
}

// A players section with one field's values from `start`; `end` closes the field list.
std::string field(const std::string& name, int start, const std::vector<std::string>& values, bool close = true) {
    std::string out = z(name) + static_cast<char>(start);
    for (const auto& v : values) out += z(v);
    return close ? out + std::string(1, '\0') : out;
}

const std::string kKeys = server_keys({{"hostname", "My \x01Server"}, {"mapname", "Kashan"}, {"gametype", "gpm_cq"},
                                       {"gamevariant", "pr"}, {"numplayers", "3"}, {"maxplayers", "64"},
                                       {"password", "1"}, {"hostport", "16569"}, {"bf2_ranked", "1"},
                                       {"bf2_mapsize", "32"}, {"bf2_reservedslots", "2"}});

TEST(ServerQuery, RequestAsksEverythingInSplitPackets) {
    EXPECT_EQ(query_request(0x01020304), std::string("\xFE\xFD\x00\x01\x02\x03\x04\xFF\xFF\xFF\x01", 11));
}

TEST(ServerQuery, OnePacketAnswerGivesTheRow) {
    AnswerAssembler parts(7);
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
    EXPECT_EQ(parts.add(std::string("\x00\x00\x00\x00\x2A", 5) + "nosplit", false), AnswerAssembler::Outcome::Ignored);
    EXPECT_EQ(parts.add(packet(42, 0, true, kKeys), false), AnswerAssembler::Outcome::Complete);
}

TEST(ServerQuery, CapsRefuseTheAnswer) {
    {
        AnswerAssembler parts(1);
        EXPECT_EQ(parts.add(packet(1, 0, false, kKeys), true), AnswerAssembler::Outcome::Refused);
        EXPECT_TRUE(parts.refused());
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
        EXPECT_TRUE(parts.complete());
        EXPECT_FALSE(parts.answer());
        AnswerAssembler fits(1);
        fits.add(packet(1, 0, true, server_keys({{"hostname", std::string(256, 'n')}})), false);
        EXPECT_TRUE(fits.answer());
    }
}

TEST(ServerQuery, MissingPartOrTruncatedLastPacketIsNoAnswer) {
    const auto packets = split_answer(9);
    AnswerAssembler parts(9);
    parts.add(packets[0], false);
    parts.add(packets[2], false);
    EXPECT_FALSE(parts.complete());
    EXPECT_FALSE(parts.answer());
    // A packet cut inside its texts still reads as far as it goes.
    AnswerAssembler cut(9);
    EXPECT_EQ(cut.add(packet(9, 0, true, kKeys.substr(0, 30)), false), AnswerAssembler::Outcome::Complete);
    const auto answer = cut.answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->keys.at("hostname"), "My \x01Server");
    EXPECT_FALSE(row_from_answer(*answer).game_port);
}

TEST(ServerQuery, NumbersOutOfRangeAreNotTaken) {
    AnswerAssembler parts(3);
    parts.add(packet(3, 0, true, server_keys({{"hostport", "70000"}, {"numplayers", "-1"}, {"maxplayers", "99999999999"}})),
              false);
    const AnsweredServer server = row_from_answer(*parts.answer());
    EXPECT_FALSE(server.game_port);
    EXPECT_EQ(server.row.humans, 0);
    EXPECT_EQ(server.row.max_players, 0);
}

}  // namespace
}  // namespace varnhold
