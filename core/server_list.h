#pragma once
// The server list: every live server of every target, from the community list API, the
// master servers, each server's own answer, the player's favourites and history, and the
// last good list on disk, merged into one row per game address. Pure: the network comes
// through network_ports.h, files through the FileSystem port.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/launch.h"
#include "core/network_ports.h"
#include "core/ports.h"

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

struct RefreshSettings {
    // The list API's base URL, ending in '/'.
    std::string list_url = "https://api.bflist.io/v2/bf2/";
    std::vector<MasterAddress> masters = default_masters();  // the default table unless replaced; empty: none
    std::string user_agent;              // "Varnhold/VERSION"
    // Only this target's rows, when set.
    std::optional<RowTarget> only;
};

struct RefreshResult {
    std::vector<ServerRow> rows;
    std::vector<SourceOutcome> sources;
    bool any_source_answered = false;  // the list, a master, or a query
    // The masters' names as the player knows them (BF2Hub, OpenSpy; a master of no known
    // name by its host), one for each bit of ServerRow::providers.
    std::vector<std::string> providers;
};

// How far a refresh has come: its rows as they stand (merged, with the pings that came, in
// the order and with the targets the result will have), and the sources still being asked
// ("list", "master:HOST", "names" for the favourites' and history's look-ups, "queries").
struct RefreshProgress {
    std::vector<ServerRow> rows;
    std::vector<std::string> asking;
    const std::vector<std::string>* providers = nullptr;  // as RefreshResult::providers
};
// Called on the refresh's own thread, as sources and answers come, at most every 100 ms.
using RefreshProgressSink = std::function<void(const RefreshProgress&)>;

// Where the refresh finds and keeps the player's files, and what it knows of the game.
struct RefreshPlace {
    std::wstring settings_folder;  // favourites.txt, history.txt, the last good list
    std::wstring game_folder;      // empty when unknown: other modifications get no target
};

// One refresh of every source, favourites and history included, all of them at once: each
// source on a task of its own with its own deadline, the servers asked as soon as a source
// names them (each once), and the whole refresh over within 15 s. The last good list stands
// in only when neither the list nor any master answered, and a refresh that got live rows
// becomes the new last good list. Returns within 200 ms of `cancel` becoming true.
// `progress`, when given, is handed the rows as they come.
RefreshResult refresh_servers(const RefreshSettings& settings, const RefreshPlace& place, NetworkPorts& network,
                              FileSystem& files, const CancelFlag& cancel,
                              const RefreshProgressSink& progress = nullptr);

// The servers of `rows` asked again as a refresh asks them (all at once from one socket,
// one retry, the same checks of who answered), without the lists: for the pings of the rows
// a window shows. Only rows with a known query port are asked; the others come back as they
// were. An answer updates its rows' values, game port and ping; a server that did not answer
// loses its ping but keeps the rest. `game_folder` and `files` give a row whose variant
// changed its new target. Cancelled, the rows come back unchanged; it returns within 200 ms
// of `cancel` becoming true.
std::vector<ServerRow> requery_servers(std::vector<ServerRow> rows, const std::wstring& game_folder,
                                      NetworkPorts& network, FileSystem& files, const CancelFlag& cancel);

// The rows and sources as UTF-8 JSON: {"servers": [...], "sources": [...]}.
std::string servers_json(const RefreshResult& result);

}  // namespace varnhold
