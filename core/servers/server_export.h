#pragma once
// The server list for scripts: `Varnhold.exe --servers [TARGET] --export FILE`. No window and
// no question: the game folder is found as at start-up but never asked for, one refresh of
// every source runs, and its rows go to FILE as JSON, written whole or not at all.
#include <optional>
#include <string>
#include <vector>

#include "core/servers/network_ports.h"
#include "core/ports.h"
#include "core/servers/server_list.h"

namespace varnhold {

struct ServerExportRequest {
    std::optional<RowTarget> only;  // TARGET: only its rows
    std::wstring file;              // --export
    // --list-url, checked (http:// or https://, ending in '/'); the API's own when unset.
    std::optional<std::string> list_url;
    // --master, each checked; the built-in table when unset, none when empty (--master none).
    std::optional<std::vector<MasterAddress>> masters;
};

// Exit codes of an export.
constexpr int kExitSomeSourceAnswered = 0;
constexpr int kExitNoSourceAnswered = 1;  // the file's sources say why
constexpr int kExitExportNotWritten = 3;  // FILE could not be written; nothing was left half-written

// "Varnhold/VERSION", the User-Agent the list API is sent.
std::string varnhold_user_agent();

// Where the player's server files live and which game folder rows are mapped against, found
// as start-up finds them (the game's registry entry, then the settings file) without writing
// or asking anything: a folder that cannot be found is left empty, and so are the settings
// folder when there is no roaming application data folder.
RefreshPlace quiet_refresh_place(Ports& ports);

// The refresh's settings for `request`: RefreshSettings' own (the API's base URL, the
// masters' built-in table) with what the request replaces, and the target filter.
RefreshSettings export_settings(const ServerExportRequest& request);

// Writes `json` to `file` through a temporary file beside it and one rename: a file that
// cannot be finished leaves `file` as it was. False when it could not be written.
bool write_export_file(FileSystem& files, const std::wstring& file, const std::string& json);

// The whole run. Never shows a box: a script waits for the exit code.
int export_servers(const ServerExportRequest& request, Ports& ports, NetworkPorts& network, const CancelFlag& cancel);

}  // namespace varnhold
