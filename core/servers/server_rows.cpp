#include "core/servers/server_rows.h"

#include <optional>
#include <unordered_map>
#include <utility>

#include "core/join/server_link.h"
#include "core/text.h"
#include "core/game/tiles.h"

namespace varnhold {

namespace {

// The tile whose modification a server's variant names: the variant a server reports is the
// folder name of the mod it runs (mods\NAME), the same names the launch table starts.
const Tile* tile_of_variant(const std::wstring& variant) {
    if (const Tile* tile = tile_of_folder(variant)) return tile;
    for (const Tile& tile : kTiles)
        if (tile.variant_prefix && variant.size() > std::wstring(tile.variant_prefix).size() &&
            starts_ignoring_case(variant, tile.variant_prefix))
            return &tile;
    return nullptr;
}

void move_players(ServerRow& into, ServerRow& from) {
    into.players = std::move(from.players);
    into.teams = std::move(from.teams);
    into.players_listed = from.players_listed;
    into.players_cut = from.players_cut;
}

std::uint64_t game_key(const ServerRow& row) { return (std::uint64_t{row.ip} << 16) | row.port; }
std::uint64_t query_key(const ServerRow& row) { return (std::uint64_t{row.ip} << 16) | row.query_port; }

}  // namespace

RowTarget target_of_variant(const std::wstring& variant, const std::wstring& game_folder, FileSystem& files) {
    RowTarget target;
    if (!mod_name_problem(variant).empty()) return target;
    if (const Tile* tile = tile_of_variant(variant)) {
        target.kind = RowTarget::Kind::Tile;
        target.tile = tile->target;
        return target;
    }
    if (game_folder.empty()) return target;
    target.kind = RowTarget::Kind::OtherMod;
    target.mod = variant;
    target.installed = files.folder_exists(game_folder + L"\\mods\\" + variant);
    return target;
}

void give_targets(std::vector<ServerRow>& rows, const std::wstring& game_folder, FileSystem& files) {
    std::unordered_map<std::wstring, RowTarget> targets;
    for (ServerRow& row : rows) {
        std::wstring variant_key = row.variant;
        for (wchar_t& c : variant_key)
            if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        auto found = targets.find(variant_key);
        if (found == targets.end())
            found = targets.emplace(variant_key, target_of_variant(row.variant, game_folder, files)).first;
        row.target = found->second;
        // The folder is the row's own spelling of the name, as the game is started with it.
        if (row.target.kind == RowTarget::Kind::OtherMod) row.target.mod = row.variant;
    }
}

std::wstring row_target_name(const RowTarget& target) {
    switch (target.kind) {
        case RowTarget::Kind::None: return L"";
        case RowTarget::Kind::OtherMod: return target.mod;
        case RowTarget::Kind::Tile: return tile_of(target.tile).folder;
    }
    return L"";
}

bool same_target(const RowTarget& a, const RowTarget& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case RowTarget::Kind::None: return true;
        case RowTarget::Kind::Tile: return a.tile == b.tile;
        case RowTarget::Kind::OtherMod: return equal_ignoring_case(a.mod, b.mod);
    }
    return false;
}

bool joinable_ipv4(std::uint32_t ip) {
    const std::uint32_t first = ip >> 24;
    if (first == 0) return false;                   // "this network"
    if (first >= 224 && first <= 239) return false;  // multicast
    if (ip == 0xFFFFFFFFu) return false;            // broadcast
    return true;
}

std::vector<RankedRow> merge_ranked_rows(std::vector<RankedRow> rows) {
    std::vector<RankedRow> merged;
    merged.reserve(rows.size());
    std::unordered_map<std::uint64_t, std::size_t> by_game;   // rows with a game port
    std::unordered_map<std::uint64_t, std::size_t> by_query;  // every row with a query port
    // By merged row: the rank of the source whose players it holds, none while none told.
    // Who plays comes from the best source that told it, whatever the order the rows come
    // in: an answer without a players section leaves the list's players in place.
    std::vector<std::optional<RowRank>> players_told;
    // Each row is taken once, so its values and players are moved, never copied: a full
    // server's players are most of a row.
    const auto absorb = [](RankedRow& into, std::optional<RowRank>& told, RankedRow& from) {
        ServerRow known;
        move_players(known, into.row);
        ServerRow offered;
        move_players(offered, from.row);
        const std::uint8_t sources = into.row.sources | from.row.sources;
        const std::uint16_t providers = into.row.providers | from.row.providers;
        std::optional<int> ping = into.row.ping_ms ? into.row.ping_ms : from.row.ping_ms;
        if (from.row.ping_ms && from.rank == RowRank::Query) ping = from.row.ping_ms;
        if (from.rank > into.rank) {
            const std::uint16_t port = into.row.port ? into.row.port : from.row.port;
            const std::uint16_t query_port = from.row.query_port ? from.row.query_port : into.row.query_port;
            into.row = std::move(from.row);
            into.rank = from.rank;
            if (!into.row.port) into.row.port = port;
            into.row.query_port = query_port;
        } else {
            if (!into.row.port) into.row.port = from.row.port;
            if (!into.row.query_port) into.row.query_port = from.row.query_port;
        }
        if (offered.players_listed && (!told || from.rank > *told)) {
            move_players(into.row, offered);
            told = from.rank;
        } else {
            move_players(into.row, known);
        }
        into.row.sources = sources;
        into.row.providers = providers;
        into.row.ping_ms = ping;
    };
    const auto add = [&](RankedRow& item) {
        merged.push_back(std::move(item));
        const RankedRow& added = merged.back();
        players_told.push_back(added.row.players_listed ? std::optional<RowRank>(added.rank) : std::nullopt);
        const std::size_t at = merged.size() - 1;
        if (added.row.port) by_game.emplace(game_key(added.row), at);
        if (added.row.query_port) by_query.emplace(query_key(added.row), at);
    };
    // Rows with a game port first, so that one without finds the row its query port belongs to.
    for (RankedRow& item : rows) {
        if (!item.row.port) continue;
        const auto found = by_game.find(game_key(item.row));
        if (found == by_game.end()) {
            add(item);
            continue;
        }
        const std::size_t at = found->second;
        if (item.row.query_port) by_query.emplace(query_key(item.row), at);
        absorb(merged[at], players_told[at], item);
    }
    for (RankedRow& item : rows) {
        if (item.row.port) continue;
        const auto found = item.row.query_port ? by_query.find(query_key(item.row)) : by_query.end();
        if (found == by_query.end()) {
            add(item);
            continue;
        }
        absorb(merged[found->second], players_told[found->second], item);
    }
    return merged;
}

std::vector<ServerRow> merge_rows(std::vector<RankedRow> rows) {
    std::vector<ServerRow> out;
    for (RankedRow& item : merge_ranked_rows(std::move(rows))) out.push_back(std::move(item.row));
    return out;
}

}  // namespace varnhold
