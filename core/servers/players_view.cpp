#include "core/servers/players_view.h"

#include <algorithm>

#include "core/servers/server_view.h"
#include "core/text.h"

namespace varnhold {

namespace {

int compare_numbers(long long a, long long b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compare_names(const std::wstring& a, const std::wstring& b) {
    const int order = search_folded(a).compare(search_folded(b));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The column's order, ascending; a player without kills or a tag after those with them.
int compare_column(const ServerPlayer& a, const ServerPlayer& b, PlayerColumn column) {
    switch (column) {
        case PlayerColumn::Name: return compare_names(a.name, b.name);
        case PlayerColumn::Tag:
            if (a.tag.has_value() != b.tag.has_value()) return a.tag ? -1 : 1;
            return a.tag ? compare_names(*a.tag, *b.tag) : 0;
        case PlayerColumn::Score: return compare_numbers(a.score, b.score);
        case PlayerColumn::Kills:
            if (a.kills.has_value() != b.kills.has_value()) return a.kills ? 1 : -1;
            return a.kills ? compare_numbers(*a.kills, *b.kills) : 0;
        case PlayerColumn::Deaths: return compare_numbers(a.deaths, b.deaths);
        case PlayerColumn::Ping: return compare_numbers(a.ping, b.ping);
        case PlayerColumn::Team: return compare_numbers(a.team, b.team);
    }
    return 0;
}

bool holds(const std::wstring& text, const std::wstring& folded_search) {
    return search_folded(text).find(folded_search) != std::wstring::npos;
}

}  // namespace

PlayerSort player_sort_after_click(const PlayerSort& current, PlayerColumn clicked) {
    if (current.column == clicked) return PlayerSort{clicked, !current.descending};
    const bool numbers_from_the_top = clicked == PlayerColumn::Score || clicked == PlayerColumn::Kills ||
                                      clicked == PlayerColumn::Deaths;
    return PlayerSort{clicked, numbers_from_the_top};
}

std::vector<std::size_t> shown_players(const std::vector<ServerPlayer>& players, const PlayerSort& sort) {
    std::vector<std::size_t> shown(players.size());
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = i;
    std::stable_sort(shown.begin(), shown.end(), [&](std::size_t left, std::size_t right) {
        int order = compare_column(players[left], players[right], sort.column);
        if (sort.descending) order = -order;
        if (order == 0) order = compare_names(players[left].name, players[right].name);
        return order < 0;
    });
    return shown;
}

std::wstring player_column_title(PlayerColumn column, Lang lang) {
    switch (column) {
        case PlayerColumn::Name: return text(TextId::PlayerColumnName, lang);
        case PlayerColumn::Tag: return text(TextId::PlayerColumnTag, lang);
        case PlayerColumn::Score: return text(TextId::PlayerColumnScore, lang);
        case PlayerColumn::Kills: return text(TextId::PlayerColumnKills, lang);
        case PlayerColumn::Deaths: return text(TextId::PlayerColumnDeaths, lang);
        case PlayerColumn::Ping: return text(TextId::PlayerColumnPing, lang);
        case PlayerColumn::Team: return text(TextId::PlayerColumnTeam, lang);
    }
    return L"";
}

std::wstring player_cell_text(const ServerPlayer& player, PlayerColumn column, const std::vector<ServerTeam>& teams,
                              Lang lang) {
    switch (column) {
        case PlayerColumn::Name:
            return player.bot ? fill(text(TextId::PlayerBot, lang), {player.name}) : player.name;
        case PlayerColumn::Tag: return player.tag.value_or(L"");
        case PlayerColumn::Score: return decimal_text(player.score);
        case PlayerColumn::Kills: return player.kills ? decimal_text(*player.kills) : L"";
        case PlayerColumn::Deaths: return decimal_text(player.deaths);
        case PlayerColumn::Ping: return decimal_text(player.ping);
        case PlayerColumn::Team: {
            // Teams are numbered from 1 in the servers' answers; a team the server named is
            // shown by its name.
            const int index = player.team - 1;
            if (index >= 0 && static_cast<std::size_t>(index) < teams.size() && !teams[index].name.empty())
                return teams[static_cast<std::size_t>(index)].name;
            return decimal_text(player.team);
        }
    }
    return L"";
}

std::vector<FoundPlayer> find_players(const std::vector<ServerRow>& rows, const std::wstring& search,
                                      bool with_bots) {
    const std::wstring folded = search_folded(search);
    std::vector<FoundPlayer> found;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<ServerPlayer>& players = rows[r].players;
        for (std::size_t p = 0; p < players.size(); ++p) {
            const ServerPlayer& player = players[p];
            if (player.bot && !with_bots) continue;
            if (!folded.empty() && !holds(player.name, folded) && !(player.tag && holds(*player.tag, folded)))
                continue;
            found.push_back(FoundPlayer{r, p});
        }
    }
    std::stable_sort(found.begin(), found.end(), [&rows](const FoundPlayer& a, const FoundPlayer& b) {
        const int order = compare_names(rows[a.row].players[a.player].name, rows[b.row].players[b.player].name);
        if (order != 0) return order < 0;
        return compare_names(rows[a.row].name, rows[b.row].name) < 0;
    });
    return found;
}

}  // namespace varnhold
