#include "core/command_line/play_from_command_line.h"

#include <set>

#include "core/game/launch.h"
#include "core/game/launcher_state.h"
#include "core/servers/server_files.h"
#include "core/text.h"
#include "core/wipe.h"

namespace varnhold {


std::wstring join_fragment(const ServerAddress& server, const std::wstring& password,
                           const std::optional<PlayerLogin>& login) {
    std::wstring fragment = L" +joinServer " + server.host + L" +port " + decimal_text(server.port);
    if (login) fragment += L" +playerName " + login->nick + L" +playerPassword " + login->password;
    if (!password.empty()) fragment += L" +password " + password;
    return fragment;
}

const wchar_t* game_program_running(const std::wstring& game_folder, const LaunchRow& row, System& system) {
    // The row's own first; one look at the processes for all of them, which a watch repeats
    // every two seconds.
    std::vector<const wchar_t*> programs{row.program};
    std::set<std::wstring> asked{row.program};
    for (const LaunchRow& other : kLaunchTable)
        if (asked.insert(other.program).second) programs.push_back(other.program);
    std::vector<std::wstring> paths;
    for (const wchar_t* program : programs) paths.push_back(game_folder + L"\\" + program);
    const std::size_t running = system.first_program_running(paths);
    return running < programs.size() ? programs[running] : nullptr;
}

LaunchRow join_row(const CommandLineRequest& request) {
    return request.other_mod.empty() ? launch_row(request.target) : other_mod_row(request.other_mod);
}

PreparedJoin prepare_join(LauncherState& state, const CommandLineRequest& request, Ports& ports,
                          bool refuse_beside_running) {
    PreparedJoin done;
    const auto refuse = [&](const std::wstring& text, int code) {
        ports.dialogs.message_box(text, MessageKind::Error);
        done.problem = text;
        done.exit_code = code;
        return std::move(done);
    };
    if (state.game_folder.empty()) {
        done.exit_code = kExitStartupFailed;
        return done;
    }
    state.resolution_fragment = request.resolution_fragment;
    const bool other = !request.other_mod.empty();
    const LaunchRow row = join_row(request);
    if (other && !ports.files.folder_exists(state.game_folder + L"\\mods\\" + request.other_mod))
        return refuse(link_refusal(L"The link names the modification " + quoted_as_is(request.other_mod) +
                                       L", which is not installed: the game folder " + state.game_folder +
                                       L" has no folder mods\\" + request.other_mod + L".",
                                   request.link),
                      kExitInvalidCommandLine);
    // The game would take no join, and the copies would swap archives under it: under any
    // of the folder's games, since every target copies over the same mods folders.
    if (!request.options.multi_instance || refuse_beside_running) {
        if (const wchar_t* running = game_program_running(state.game_folder, row, ports.system))
            return refuse(fill(text(TextId::JoinGameRunning, language_of(state.settings)),
                               {std::wstring(running), state.game_folder}),
                          kExitGameRunning);
    }
    LaunchOptions options = request.options;
    done.login = default_profile_login(ports.files, ports.system);
    options.join = join_fragment(request.join->server, request.join->password, done.login);
    // The server list shows the servers joined lately; a history that cannot be written
    // costs the join nothing.
    if (!state.settings_folder.empty()) add_to_history(ports.files, state.settings_folder, request.join->server);
    done.launch = prepare_launch(state, row, options, ports);
    wipe(*options.join);
    if (!done.launch) done.exit_code = kExitStartupFailed;
    return done;
}

int play_from_command_line(LauncherState& state, const CommandLineRequest& request, Ports& ports) {
    if (state.game_folder.empty()) return kExitStartupFailed;
    if (!request.join) {
        state.resolution_fragment = request.resolution_fragment;
        return launch(state, request.target, request.options, ports);
    }
    const PreparedJoin join = prepare_join(state, request, ports);
    if (!join.launch) return join.exit_code;
    const int code = start_prepared(*join.launch, state, ports).started ? 0 : 1;
    ports.system.exit_process(code);
    return code;
}

}  // namespace varnhold
