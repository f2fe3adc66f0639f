#pragma once
// core/servers/ is the server list. Its sources: the list API (server_list_api), the masters
// (master_server), each server's own answer (server_query), read by refresh_sources and
// query_round and put together here; the rows (server_row.h, merged by server_rows), the
// player's files beside the settings (server_files, server_passwords,
// server_window_settings, friends, which also finds the friends among the rows), what the
// window shows (server_view), the export (server_export,
// servers_json) and the network's ports (network_ports.h). It sees core/, core/game/ and
// core/join/.
//
// The server list: every live server of every target, from the community list API, the
// master servers, each server's own answer, the player's favourites and history, and the
// last good list on disk, merged into one row per game address. Pure: the network comes
// through network_ports.h, files through the FileSystem port.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/servers/network_ports.h"
#include "core/ports.h"
#include "core/servers/server_row.h"

namespace varnhold {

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

// The community list alone, every page as a refresh reads it (the same caps), without the
// masters, the last good list or a query of any server: for a watch that follows a friend,
// which looks often and must not ask every server each time. The rows get their targets, and
// are `settings.only`'s alone when it is set; a server the list names twice comes once.
// Nullopt when the list gave no page (`error`, when given, says why).
std::optional<std::vector<ServerRow>> read_community_list(const RefreshSettings& settings, const RefreshPlace& place,
                                                          HttpClient& http, FileSystem& files, const CancelFlag& cancel,
                                                          std::string* error = nullptr);

// The rows and sources as UTF-8 JSON: {"servers": [...], "sources": [...]}.
std::string servers_json(const RefreshResult& result);

}  // namespace varnhold
