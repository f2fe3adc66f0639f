#pragma once
// What the server window shows of who plays: a server's players in the order the player
// chose, each cell's text, and every player of every server found by a part of a name, for
// finding a player across the list. Pure, as server_view is.
#include <cstddef>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/servers/server_row.h"

namespace varnhold {

// The players list's columns, in the order the window shows them.
enum class PlayerColumn { Name, Tag, Score, Kills, Deaths, Ping, Team };
constexpr std::size_t kPlayerColumnCount = 7;

struct PlayerSort {
    PlayerColumn column = PlayerColumn::Score;
    bool descending = true;
};

// A click on a column's header: the same column reversed, or the new one in its natural
// direction (numbers from the largest, texts from A, the ping from the fastest).
PlayerSort player_sort_after_click(const PlayerSort& current, PlayerColumn clicked);

// The indices into `players` in the shown order; ties by name, then as the source listed them.
std::vector<std::size_t> shown_players(const std::vector<ServerPlayer>& players, const PlayerSort& sort);

// A column's header, and a cell's text: a bot's name marked "bot", kills and tag blank when
// the source has none, the team by its name when the server named its teams.
std::wstring player_column_title(PlayerColumn column, Lang lang);
std::wstring player_cell_text(const ServerPlayer& player, PlayerColumn column, const std::vector<ServerTeam>& teams,
                              Lang lang);

// One player of one row, as found by a search across every server.
struct FoundPlayer {
    std::size_t row = 0;     // index into the rows searched
    std::size_t player = 0;  // index into that row's players
};

// Every player of `rows` whose name or tag holds `search` in any case (every player when it
// is empty), by name, then by server; bots only when `with_bots`.
std::vector<FoundPlayer> find_players(const std::vector<ServerRow>& rows, const std::wstring& search,
                                      bool with_bots);

}  // namespace varnhold
