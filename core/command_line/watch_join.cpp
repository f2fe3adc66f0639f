#include "core/command_line/watch_join.h"

#include <utility>

#include "core/command_line/play_from_command_line.h"
#include "core/game/launcher_state.h"
#include "core/servers/server_rows.h"
#include "core/wipe.h"

namespace varnhold {

ArmedJoin::ArmedJoin(const ArmedJoin&) = default;
ArmedJoin& ArmedJoin::operator=(const ArmedJoin&) = default;
ArmedJoin::ArmedJoin(ArmedJoin&&) noexcept = default;
ArmedJoin& ArmedJoin::operator=(ArmedJoin&&) noexcept = default;

ArmedJoin::~ArmedJoin() {
    wipe(arguments);
    if (request.join) wipe(request.join->password);
}

Arming arm_join(LauncherState& state, const CommandLineRequest& request, Ports& ports) {
    Arming arming;
    if (!request.join) {
        arming.exit_code = kExitInvalidCommandLine;
        return arming;
    }
    // A watch never starts a second game beside a running one, whatever the options say.
    PreparedJoin prepared = prepare_join(state, request, ports, true);
    if (!prepared.launch) {
        arming.problem = std::move(prepared.problem);
        arming.exit_code = prepared.exit_code;
        return arming;
    }
    ArmedJoin join;
    join.server = request.join->server;
    join.program = prepared.launch->program;
    join.arguments = prepared.launch->arguments;
    join.folder = prepared.launch->folder;
    join.game_folder = state.game_folder;
    join.request = request;
    join.request.when_free.reset();
    if (prepared.login) {
        join.nick = prepared.login->nick;
        wipe(prepared.login->password);
    }
    arming.armed = std::move(join);
    return arming;
}

ShellResult start_armed(const ArmedJoin& join, System& system) {
    return system.shell_open(join.program, join.arguments, join.folder);
}

WatchedServer watched_server_of(std::uint32_t ip, std::uint16_t game_port, const std::vector<ServerRow>& last_list) {
    WatchedServer watched;
    watched.query = Endpoint{ip, kDefaultQueryPort};
    for (const ServerRow& row : last_list) {
        if (row.ip != ip || row.port != game_port || row.query_port == 0) continue;
        watched.query.port = row.query_port;
        watched.name = row.name;
        break;
    }
    return watched;
}

bool armed_game_running(const ArmedJoin& join, System& system) {
    if (join.game_folder.empty()) return false;
    return game_program_running(join.game_folder, kLaunchTable[0], system) != nullptr;
}

}  // namespace varnhold
