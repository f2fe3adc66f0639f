#include <gtest/gtest.h>

#include "core/servers/players_view.h"

namespace varnhold {
namespace {

ServerPlayer player(const wchar_t* name, int score, std::optional<int> kills, int deaths, int ping, int team,
                    std::optional<std::wstring> tag = std::nullopt, bool bot = false) {
    ServerPlayer p;
    p.name = name;
    p.tag = std::move(tag);
    p.score = score;
    p.kills = kills;
    p.deaths = deaths;
    p.ping = ping;
    p.team = team;
    p.bot = bot;
    return p;
}

std::vector<ServerPlayer> four() {
    return {
        player(L"delta", 10, 3, 7, 90, 1, L"=AB="),
        player(L"Alpha", 30, std::nullopt, 2, 40, 2),
        player(L"charlie", 30, 9, 5, 20, 1, L"[x]"),
        player(L"Bravo", 5, 1, 9, 60, 2),
    };
}

std::vector<std::wstring> names(const std::vector<ServerPlayer>& players, const std::vector<std::size_t>& order) {
    std::vector<std::wstring> out;
    for (std::size_t i : order) out.push_back(players[i].name);
    return out;
}

TEST(PlayersView, EachColumnSortsItsOwnValuesTiesByName) {
    const std::vector<ServerPlayer> players = four();
    struct Case {
        const char* what;
        PlayerSort sort;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {"score, most first, ties by name", {PlayerColumn::Score, true}, {L"Alpha", L"charlie", L"delta", L"Bravo"}},
        {"name in any case", {PlayerColumn::Name, false}, {L"Alpha", L"Bravo", L"charlie", L"delta"}},
        {"ping, fastest first", {PlayerColumn::Ping, false}, {L"charlie", L"Alpha", L"Bravo", L"delta"}},
        // A player whose kills the source does not count sorts below every count.
        {"kills, most first, unknown last", {PlayerColumn::Kills, true}, {L"charlie", L"delta", L"Bravo", L"Alpha"}},
        {"tags, none last", {PlayerColumn::Tag, false}, {L"delta", L"charlie", L"Alpha", L"Bravo"}},
        {"team, then name", {PlayerColumn::Team, false}, {L"charlie", L"delta", L"Alpha", L"Bravo"}},
        {"deaths, most first", {PlayerColumn::Deaths, true}, {L"Bravo", L"delta", L"charlie", L"Alpha"}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(players, shown_players(players, c.sort)), c.expected) << c.what;

    EXPECT_EQ(player_sort_after_click({PlayerColumn::Score, true}, PlayerColumn::Score).descending, false);
    EXPECT_EQ(player_sort_after_click({PlayerColumn::Score, true}, PlayerColumn::Name).descending, false);
    EXPECT_EQ(player_sort_after_click({PlayerColumn::Name, false}, PlayerColumn::Kills).descending, true);
    EXPECT_EQ(player_sort_after_click({PlayerColumn::Name, false}, PlayerColumn::Ping).descending, false);
}

TEST(PlayersView, CellsMarkBotsAndNameTeams) {
    const std::vector<ServerTeam> teams = {{L"MEC", 120}, {L"USMC", 80}};
    const ServerPlayer bot = player(L"Ivan", 4, std::nullopt, 2, 0, 2, std::nullopt, true);
    EXPECT_EQ(player_cell_text(bot, PlayerColumn::Name, teams, Lang::English), L"Ivan (bot)");
    EXPECT_EQ(player_cell_text(bot, PlayerColumn::Kills, teams, Lang::English), L"");
    EXPECT_EQ(player_cell_text(bot, PlayerColumn::Tag, teams, Lang::English), L"");
    EXPECT_EQ(player_cell_text(bot, PlayerColumn::Team, teams, Lang::Italian), L"USMC");
    const ServerPlayer human = player(L"x", -3, 0, 1, 45, 3, L"=T=");
    EXPECT_EQ(player_cell_text(human, PlayerColumn::Score, teams, Lang::English), L"-3");
    EXPECT_EQ(player_cell_text(human, PlayerColumn::Kills, teams, Lang::English), L"0");
    EXPECT_EQ(player_cell_text(human, PlayerColumn::Tag, teams, Lang::English), L"=T=");
    // A team the server did not name, or no team at all, by its number.
    EXPECT_EQ(player_cell_text(human, PlayerColumn::Team, teams, Lang::English), L"3");
    EXPECT_EQ(player_cell_text(player(L"y", 0, 0, 0, 0, 0), PlayerColumn::Team, teams, Lang::English), L"0");
    EXPECT_EQ(player_column_title(PlayerColumn::Deaths, Lang::Italian), L"Morti");
}

TEST(PlayersView, FindsPlayersAcrossServersByNameOrTagInAnyCase) {
    std::vector<ServerRow> rows(3);
    rows[0].name = L"Zulu server";
    rows[0].players = {player(L"Sniper", 1, 0, 0, 0, 1, L"=AB="), player(L"Medic", 1, 0, 0, 0, 1)};
    rows[1].name = L"Alpha server";
    rows[1].players = {player(L"sniper", 1, 0, 0, 0, 1), player(L"Bot sniper", 0, 0, 0, 0, 2, std::nullopt, true)};
    rows[2].name = L"Empty";
    struct Case {
        const wchar_t* search;
        bool bots;
        std::vector<std::pair<std::size_t, std::size_t>> expected;
    };
    const Case cases[] = {
        // Same name in any case: by server name then.
        {L"SNIPER", false, {{1, 0}, {0, 0}}},
        {L"SNIPER", true, {{1, 1}, {1, 0}, {0, 0}}},
        {L"ab=", false, {{0, 0}}},
        {L"", false, {{0, 1}, {1, 0}, {0, 0}}},
        {L"nobody", true, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::size_t, std::size_t>> got;
        for (const FoundPlayer& f : find_players(rows, c.search, c.bots)) got.emplace_back(f.row, f.player);
        EXPECT_EQ(got, c.expected) << testing::PrintToString(std::wstring(c.search));
    }
}

}  // namespace
}  // namespace varnhold
