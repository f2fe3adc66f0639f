#include <gtest/gtest.h>

#include <algorithm>

#include "core/servers/query_round.h"
#include "core/servers/server_rows.h"
#include "tests/unit/fakes.h"

namespace varnhold {
namespace {

using testing::FakeFileSystem;

TEST(TargetOfVariant, MapsTilesModsAndRefusals) {
    FakeFileSystem files;
    // aix2 is the one modification folder present. The tile variants have none here and still map
    // to their tiles, so a tile does not depend on its folder.
    files.add_folder(L"C:\\Games\\BF2");
    files.add_folder(L"C:\\Games\\BF2\\mods");
    files.add_folder(L"C:\\Games\\BF2\\mods\\aix2");
    struct Case {
        const wchar_t* variant;
        RowTarget::Kind kind;
        Target tile;
        bool installed;
    } cases[] = {
        {L"bf2", RowTarget::Kind::Tile, Target::StockGame, false},
        {L"BF2", RowTarget::Kind::Tile, Target::StockGame, false},
        {L"xpack", RowTarget::Kind::Tile, Target::SpecialForces, false},
        {L"pr", RowTarget::Kind::Tile, Target::ProjectReality, false},
        {L"pr_edge", RowTarget::Kind::Tile, Target::ProjectReality, false},
        {L"fh2", RowTarget::Kind::Tile, Target::ForgottenHope2, false},
        {L"opk2", RowTarget::Kind::Tile, Target::Peacekeeper2, false},
        {L"sandbox", RowTarget::Kind::Tile, Target::Sandbox, false},
        {L"aix2", RowTarget::Kind::OtherMod, Target::StockGame, true},
        {L"prx", RowTarget::Kind::OtherMod, Target::StockGame, false},  // not pr_: another mod
        {L"pr_", RowTarget::Kind::OtherMod, Target::StockGame, false},
        {L"", RowTarget::Kind::None, Target::StockGame, false},
        {L"..", RowTarget::Kind::None, Target::StockGame, false},
        {L"a b", RowTarget::Kind::None, Target::StockGame, false},
        {L"mod+1", RowTarget::Kind::None, Target::StockGame, false},
        {L"x\\..\\..", RowTarget::Kind::None, Target::StockGame, false},
        {L"abcdefghijklmnopqrstuvwxyz0123456", RowTarget::Kind::None, Target::StockGame, false},  // 33
    };
    // The tile is compared for tile rows alone, and the name and installed flag for other
    // modifications alone; the remaining table values are fillers. The refused names hold
    // characters or lengths that must not end up in a folder path or a command line: ".." and
    // "x\..\.." would step out of the mods folder.
    for (const Case& c : cases) {
        const RowTarget target = target_of_variant(c.variant, L"C:\\Games\\BF2", files);
        EXPECT_EQ(target.kind, c.kind) << c.variant;
        if (c.kind == RowTarget::Kind::Tile) {
            EXPECT_EQ(target.tile, c.tile) << c.variant;
        }
        if (c.kind == RowTarget::Kind::OtherMod) {
            EXPECT_EQ(target.mod, c.variant);
            EXPECT_EQ(target.installed, c.installed) << c.variant;
        }
    }
    // Without a game folder, another modification has no target; the tiles still do.
    EXPECT_EQ(target_of_variant(L"aix2", L"", files).kind, RowTarget::Kind::None);
    // A tile needs no look at the disk, so an empty game folder does not matter to it.
    EXPECT_EQ(target_of_variant(L"fh2", L"", files).kind, RowTarget::Kind::Tile);
}

TEST(TargetOfVariant, NamesAsTheExportWritesThem) {
    FakeFileSystem files;
    for (const wchar_t* name : {L"bf2", L"xpack", L"pr", L"fh2", L"opk2", L"sandbox"})
        EXPECT_EQ(row_target_name(target_of_variant(name, L"", files)), name);
    // The way back is not exact: pr_edge maps to the Project Reality tile, and the tile's name is
    // pr.
    EXPECT_EQ(row_target_name(target_of_variant(L"pr_edge", L"", files)), L"pr");
    // Built by hand because an empty game folder would give no target for aix2. The name comes out
    // even though the modification is not installed.
    EXPECT_EQ(row_target_name(RowTarget{RowTarget::Kind::OtherMod, Target::StockGame, L"aix2", false}), L"aix2");
    EXPECT_EQ(row_target_name(RowTarget{}), L"");
}

TEST(JoinableIpv4, KeepsPrivateAndLoopbackRefusesUnjoinable) {
    // Addresses are plain numbers with the first part in the high byte: 7F is loopback, C0A8 and
    // 0A are private networks. These stay joinable for servers on the same machine or network.
    EXPECT_TRUE(joinable_ipv4(0x7F000001));
    EXPECT_TRUE(joinable_ipv4(0xC0A80001));
    EXPECT_TRUE(joinable_ipv4(0x0A000001));
    EXPECT_FALSE(joinable_ipv4(0));
    // The whole block whose first part is 0 is refused, not just the zero address. The next two
    // are a multicast address and the broadcast address.
    EXPECT_FALSE(joinable_ipv4(0x00FFFFFF));
    EXPECT_FALSE(joinable_ipv4(0xE0000001));
    EXPECT_FALSE(joinable_ipv4(0xFFFFFFFF));
}

RankedRow ranked(RowRank rank, std::uint8_t source, std::uint16_t port, std::uint16_t query_port,
                 const wchar_t* name, std::optional<int> ping = std::nullopt) {
    // The address is the same for every row made here, so rows differ by their ports unless a test
    // changes the ip afterwards. A port of 0 means that the source did not know it.
    RankedRow item;
    item.rank = rank;
    item.row.ip = 0x01020304;
    item.row.port = port;
    item.row.query_port = query_port;
    item.row.name = name;
    item.row.sources = source;
    item.row.ping_ms = ping;
    return item;
}

TEST(MergeRows, OwnAnswerOverListOverMasterOverCacheInAnyOrder) {
    // The master row has no game port and the placeholder has no query port, so these two share
    // nothing but the ip. Only a row with both ports, 16567 and 29900, ties them together.
    const std::vector<RankedRow> all = {
        ranked(RowRank::Cache, kFromCache, 16567, 29900, L"cache"),
        ranked(RowRank::List, kFromList, 16567, 29900, L"list"),
        ranked(RowRank::Master, kFromMaster, 0, 29900, L"master"),
        ranked(RowRank::Query, kFromQuery, 16567, 29900, L"query", 42),
        ranked(RowRank::Placeholder, kFromFavourite, 16567, 0, L""),
    };
    // Every order of the five gives one row with the best values and every source's bit.
    std::vector<int> order = {0, 1, 2, 3, 4};
    do {
        std::vector<RankedRow> rows;
        for (int i : order) rows.push_back(all[i]);
        const auto merged = merge_rows(rows);
        ASSERT_EQ(merged.size(), 1u);
        EXPECT_EQ(merged[0].name, L"query");
        EXPECT_EQ(merged[0].ping_ms, 42);
        EXPECT_EQ(merged[0].port, 16567);
        EXPECT_EQ(merged[0].query_port, 29900);
        // The sources are joined with a bitwise or, so a row that loses on values still leaves its
        // bit.
        EXPECT_EQ(merged[0].sources, kFromCache | kFromList | kFromMaster | kFromQuery | kFromFavourite);
    } while (std::next_permutation(order.begin(), order.end()));

    // Without the answer, the list wins; without the list, the master's values over the cache's.
    EXPECT_EQ(merge_rows({all[0], all[1], all[2]})[0].name, L"list");
    // The higher rank wins value by value, not as a whole row: the name is the master's, and the
    // gap in its port is filled from the cache.
    const auto master_over_cache = merge_rows({all[0], all[2]});
    ASSERT_EQ(master_over_cache.size(), 1u);
    EXPECT_EQ(master_over_cache[0].name, L"master");
    EXPECT_EQ(master_over_cache[0].port, 16567);  // the port the master row lacked
    EXPECT_FALSE(master_over_cache[0].ping_ms);
}

TEST(MergeRows, OneRowPerGameAddress) {
    // Same ip with another game port, and below it another ip with the same ports: each is a
    // server of its own.
    auto other_port = ranked(RowRank::List, kFromList, 16568, 29901, L"second");
    auto other_ip = ranked(RowRank::List, kFromList, 16567, 29900, L"third");
    other_ip.row.ip = 0x01020305;
    auto lone_master = ranked(RowRank::Master, kFromMaster, 0, 29999, L"unjoinable");
    // Five rows go in and four come out. The two master rows agree on ip and query port 29999 and
    // become one, which keeps the first one's name as their ranks are equal. No row with that
    // query port knows the game port, so it stays 0.
    const auto merged = merge_rows({ranked(RowRank::List, kFromList, 16567, 29900, L"first"), other_port, other_ip,
                                    lone_master, ranked(RowRank::Master, kFromMaster, 0, 29999, L"again")});
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(merged[3].name, L"unjoinable");
    EXPECT_EQ(merged[3].port, 0);
}

// A row as `rank` tells it, with one player named `who` when `listed`.
RankedRow told_by(RowRank rank, std::uint8_t source, bool listed, const wchar_t* who) {
    RankedRow item = ranked(rank, source, 16567, 29900, who);
    item.row.players_listed = listed;
    if (listed) {
        ServerPlayer player;
        player.name = who;
        item.row.players = {player};
        item.row.teams = {ServerTeam{who, 1}};
        item.row.players_cut = rank == RowRank::List;
    }
    return item;
}

TEST(MergeRows, WhoPlaysComesFromTheBestSourceThatTellsIt) {
    struct Case {
        bool query_lists, list_lists, cache_lists;
        const wchar_t* players;  // whose player the row keeps; empty: none
    } const cases[] = {
        {true, true, true, L"query"},
        {false, true, true, L"list"},  // an answer without players section leaves the list's
        {false, false, true, L"cache"},
        {true, false, false, L"query"},
        {false, false, false, L""},
    };
    for (const Case& c : cases) {
        const std::vector<RankedRow> all = {
            told_by(RowRank::Cache, kFromCache, c.cache_lists, L"cache"),
            told_by(RowRank::List, kFromList, c.list_lists, L"list"),
            told_by(RowRank::Query, kFromQuery, c.query_lists, L"query"),
        };
        std::vector<int> order = {0, 1, 2};
        do {
            std::vector<RankedRow> rows;
            for (int i : order) rows.push_back(all[i]);
            const auto merged = merge_rows(rows);
            ASSERT_EQ(merged.size(), 1u);
            EXPECT_EQ(merged[0].name, L"query");  // the rest of the row: the answer's
            const std::wstring who = c.players;
            EXPECT_EQ(merged[0].players_listed, !who.empty()) << who;
            if (who.empty()) {
                EXPECT_TRUE(merged[0].players.empty());
                continue;
            }
            ASSERT_EQ(merged[0].players.size(), 1u) << who;
            EXPECT_EQ(merged[0].players[0].name, who);
            ASSERT_EQ(merged[0].teams.size(), 1u) << who;
            EXPECT_EQ(merged[0].teams[0].name, who);
            EXPECT_EQ(merged[0].players_cut, who == L"list") << who;
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(TakeAnswerValues, AnAnswerWithoutPlayersSectionLeavesWhoPlays) {
    const ServerRow listed = told_by(RowRank::List, kFromList, true, L"list").row;
    ServerRow row = listed;
    refresh::take_answer_values(row, told_by(RowRank::Query, kFromQuery, false, L"query").row);
    ASSERT_EQ(row.players.size(), 1u);
    EXPECT_EQ(row.players[0].name, L"list");
    EXPECT_TRUE(row.players_cut);
    row = listed;
    ServerRow empty = told_by(RowRank::Query, kFromQuery, true, L"query").row;
    empty.players.clear();
    empty.teams.clear();
    refresh::take_answer_values(row, empty);
    EXPECT_TRUE(row.players_listed);
    EXPECT_TRUE(row.players.empty());
    EXPECT_TRUE(row.teams.empty());
    EXPECT_FALSE(row.players_cut);
}

TEST(TakeAnswerValues, TheAnswersDescriptionReplacesTheRowsEvenWhenEmpty) {
    // A server that took its sponsor text away says so with an answer without one.
    for (const std::wstring& told : {std::wstring(L"Our rules: https://club.example/"), std::wstring()}) {
        ServerRow row = told_by(RowRank::List, kFromList, true, L"list").row;
        row.description = L"last time's words";
        ServerRow answer = told_by(RowRank::Query, kFromQuery, false, L"query").row;
        answer.description = told;
        refresh::take_answer_values(row, answer);
        EXPECT_EQ(row.description, told);
    }
}

TEST(MergeRows, TheDescriptionIsTheServersOwnAnswers) {
    RankedRow cached = told_by(RowRank::Cache, kFromCache, false, L"cache");
    cached.row.description = L"cached words";
    RankedRow listed = told_by(RowRank::List, kFromList, false, L"list");
    RankedRow answered = told_by(RowRank::Query, kFromQuery, false, L"query");
    answered.row.description = L"own words";
    std::vector<RankedRow> all = {cached, listed, answered};
    std::sort(all.begin(), all.end(), [](const RankedRow& a, const RankedRow& b) { return a.row.name < b.row.name; });
    do {
        const auto merged = merge_rows(all);
        ASSERT_EQ(merged.size(), 1u);
        EXPECT_EQ(merged[0].description, L"own words");
    } while (std::next_permutation(all.begin(), all.end(), [](const RankedRow& a, const RankedRow& b) {
        return a.row.name < b.row.name;
    }));
}

}  // namespace
}  // namespace varnhold
