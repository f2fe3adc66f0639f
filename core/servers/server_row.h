#pragma once
// One server of the server list as every part of it holds one: its address, what it runs,
// who plays, its ping, and which sources and masters named it; and one source's outcome.
// The readers of each source (the list API, the masters, the servers' own answers) make
// these and the refresh merges them, so this header includes nothing of either.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/game/tiles.h"

namespace varnhold {

// Where a row's values came from; a row may have several.
enum ServerSource : std::uint8_t {
    kFromList = 1 << 0,
    kFromMaster = 1 << 1,
    kFromQuery = 1 << 2,
    kFromFavourite = 1 << 3,
    kFromHistory = 1 << 4,
    kFromCache = 1 << 5,
};

// What a row's variant maps to: one of the six tiles, an installed (or, with
// `installed` false, missing) modification of mods\NAME, or nothing joinable.
struct RowTarget {
    enum class Kind { None, Tile, OtherMod };
    Kind kind = Kind::None;
    Target tile = Target::StockGame;
    std::wstring mod;        // OtherMod: the folder name
    bool installed = false;  // OtherMod: mods\NAME exists in the game folder
};

// At most this many players and teams are kept of a server; past them, its first.
constexpr std::size_t kMaxRowPlayers = 256;
constexpr std::size_t kMaxRowTeams = 8;
// How many characters of a player's or team's name and tag a row keeps.
constexpr std::size_t kMaxPlayerText = 64;
// How many characters of a server's description a row keeps.
constexpr std::size_t kMaxDescriptionText = 512;

// One player on a server, as its own answer or the community list tells them. Texts are
// cleaned and cut as names are (clean_shown_text).
struct ServerPlayer {
    std::wstring name;             // without the clan tag where the source gives it apart
    std::optional<std::wstring> tag;  // the clan tag; none when the source gives one string
    int score = 0;
    std::optional<int> kills;      // none when the source does not count them
    int deaths = 0;
    int ping = 0;
    int team = 0;                  // the team's number as the source gives it
    bool bot = false;
    long long pid = 0;             // the player's account with the server's provider; 0: none
};

struct ServerTeam {
    std::wstring name;
    int score = 0;
};

struct ServerRow {
    std::uint32_t ip = 0;          // host byte order
    std::uint16_t port = 0;        // game port; 0 when not known (then not joinable)
    std::uint16_t query_port = 0;  // 0 when not known
    std::wstring name;             // shown texts: cleaned and cut (see clean_shown_text)
    std::wstring map;
    int map_size = 0;
    std::wstring game_type;        // e.g. gpm_cq
    std::wstring variant;          // the mod, as the server reports it
    int humans = 0;
    int bots = 0;
    int reserved = 0;
    int max_players = 0;
    std::optional<int> ping_ms;    // measured here; none when it did not answer
    bool password = false;
    bool ranked = false;
    std::uint8_t sources = 0;      // ServerSource bits
    // Which of the refresh's masters listed it: bit i for RefreshResult::providers[i].
    std::uint16_t providers = 0;
    RowTarget target;
    // Who plays, when a source told: a server's own answer wins over the list's.
    std::vector<ServerPlayer> players;
    std::vector<ServerTeam> teams;
    bool players_listed = false;  // a source told who plays (an empty server too)
    bool players_cut = false;     // the source named more than kMaxRowPlayers or kMaxRowTeams
    // The server's own words about itself (its sponsor text), cleaned as names are and cut to
    // kMaxDescriptionText; empty when none. Only a server's own answer tells it.
    std::wstring description;
};

// One source's outcome for the export and the status line.
struct SourceOutcome {
    std::string name;  // "list", "master:HOST", "queries", "cache"
    bool ok = false;
    int servers = 0;
    std::string error;  // empty when ok
};

// At most this many masters are asked (one bit each in ServerRow::providers).
constexpr std::size_t kMaxRefreshMasters = 16;

struct MasterAddress {
    std::string host;
    std::uint16_t port = 28910;
};

// The masters in use (core/master_server.h keeps the table and where it comes from).
std::vector<MasterAddress> default_masters();

}  // namespace varnhold
