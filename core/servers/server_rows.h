#pragma once
// The rows of the server list as a join may use them: which target a server's variant maps
// to, which addresses from the network are fit to join, and the merge of every source's
// rows into one row per game address. Pure: the game folder is asked through FileSystem.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ports.h"
#include "core/servers/server_row.h"

namespace varnhold {

// More rows than this, from one source or from all of them, are refused.
constexpr std::size_t kMaxServerRows = 4000;
// The query port a server has unless a list says otherwise.
constexpr std::uint16_t kDefaultQueryPort = 29900;

// What a server's variant maps to: the six tiles' variants (`pr_...` is Project Reality
// too), else the modification of that name in mods\NAME of `game_folder`. A variant that
// fails the link's mod name rule, or any other modification while no game folder is known,
// maps to no target.
RowTarget target_of_variant(const std::wstring& variant, const std::wstring& game_folder, FileSystem& files);

// Every row's target by its variant, as target_of_variant gives it, the game folder asked
// once a variant (in any case): for the rows of a refresh and for the last good list alike.
void give_targets(std::vector<ServerRow>& rows, const std::wstring& game_folder, FileSystem& files);

// The target's name as the command line and the export write it: bf2, xpack, pr, fh2, opk2,
// sandbox, or a modification's folder name; empty for no target.
std::wstring row_target_name(const RowTarget& target);
bool same_target(const RowTarget& a, const RowTarget& b);

// Whether an IPv4 address from the network can be joined as a link's host could: not
// 0.0.0.0/8, not multicast or the broadcast address. Private and loopback addresses pass.
bool joinable_ipv4(std::uint32_t ip);

// How far a row's values are trusted: a server's own answer over a list's, a list's over a
// master's key values, those over the last good list. Favourites and history bring no values.
enum class RowRank { Placeholder = 0, Cache = 1, Master = 2, List = 3, Query = 4 };

struct RankedRow {
    ServerRow row;
    RowRank rank = RowRank::Placeholder;
};

// One row per game address (IP and port). A row whose game port is not known (0) joins the
// row with the same IP and query port, if there is one. Values come from the highest rank
// that has the row, and who plays from the highest that told it (an answer without players
// leaves the list's); `sources` and `providers` gather every source's bits; a ping is kept
// from whichever has it. Rows with a game port come first, each where its address first
// appeared.
std::vector<RankedRow> merge_ranked_rows(std::vector<RankedRow> rows);
std::vector<ServerRow> merge_rows(std::vector<RankedRow> rows);

}  // namespace varnhold
