#include "core/command_line/play_from_command_line.h"

#include <set>

#include "core/game/launch.h"
#include "core/game/launcher_state.h"
#include "core/servers/server_files.h"
#include "core/text.h"

namespace varnhold {

namespace {

// The first program of the game folder that runs: the row's own, then every other program
// the launch table starts from the folder; null when none runs.
const wchar_t* game_program_running(const std::wstring& game_folder, const LaunchRow& row, System& system) {
    if (system.program_running(game_folder + L"\\" + row.program)) return row.program;
    std::set<std::wstring> asked{row.program};
    for (const LaunchRow& other : kLaunchTable) {
        if (!asked.insert(other.program).second) continue;
        if (system.program_running(game_folder + L"\\" + other.program)) return other.program;
    }
    return nullptr;
}

}  // namespace

std::wstring join_fragment(const ServerAddress& server, const std::wstring& password,
                           const std::optional<PlayerLogin>& login) {
    std::wstring fragment = L" +joinServer " + server.host + L" +port " + decimal_text(server.port);
    if (login) fragment += L" +playerName " + login->nick + L" +playerPassword " + login->password;
    if (!password.empty()) fragment += L" +password " + password;
    return fragment;
}

int play_from_command_line(LauncherState& state, const CommandLineRequest& request, Ports& ports) {
    if (state.game_folder.empty()) return kExitStartupFailed;
    state.resolution_fragment = request.resolution_fragment;
    if (!request.join) return launch(state, request.target, request.options, ports);

    const bool other = !request.other_mod.empty();
    const LaunchRow row = other ? other_mod_row(request.other_mod) : launch_row(request.target);
    if (other && !ports.files.folder_exists(state.game_folder + L"\\mods\\" + request.other_mod)) {
        ports.dialogs.message_box(link_refusal(L"The link names the modification " + quoted_as_is(request.other_mod) +
                                                   L", which is not installed: the game folder " + state.game_folder +
                                                   L" has no folder mods\\" + request.other_mod + L".",
                                               request.link),
                                  MessageKind::Error);
        return kExitInvalidCommandLine;
    }
    // The game would take no join, and the copies would swap archives under it: under any
    // of the folder's games, since every target copies over the same mods folders.
    if (!request.options.multi_instance) {
        if (const wchar_t* running = game_program_running(state.game_folder, row, ports.system)) {
            ports.dialogs.message_box(L"The game is running already (" + std::wstring(running) + L" in " +
                                          state.game_folder +
                                          L"), and a running game cannot join another server. Varnhold starts "
                                          L"nothing: close the game, then join again.",
                                      MessageKind::Error);
            return kExitGameRunning;
        }
    }
    LaunchOptions options = request.options;
    options.join = join_fragment(request.join->server, request.join->password,
                                 default_profile_login(ports.files, ports.system));
    // The server list shows the servers joined lately; a history that cannot be written
    // costs the join nothing.
    if (!state.settings_folder.empty()) add_to_history(ports.files, state.settings_folder, request.join->server);
    return launch(state, row, options, ports);
}

}  // namespace varnhold
