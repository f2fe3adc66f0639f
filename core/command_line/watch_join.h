#pragma once
// A join made ready before its server has room: what play_from_command_line does for a join
// (the other modification installed, no game running, the shader archives copied, the option
// fragment with the profile's login and the password), done when the watch starts, so that
// the free slot costs only the start. The password is known by then: remembered, or asked
// for when the watch starts, never when the slot frees.
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "core/command_line/command_line.h"
#include "core/game/launch.h"
#include "core/ports.h"
#include "core/servers/server_row.h"
#include "core/watch/slot_watch.h"

namespace varnhold {

struct LauncherState;

struct ArmedJoin {
    ServerAddress server;
    std::wstring program;    // full path, started as launch starts it
    std::wstring arguments;  // exactly what launch would pass (the password in it)
    std::wstring folder;     // the working folder: the game folder
    std::wstring game_folder;
    std::wstring nick;       // the default profile's nick; empty when it has no login
    // What it was armed from (the password in it): a watch handed to another process is
    // armed there again from it.
    CommandLineRequest request;
    ArmedJoin() = default;
    // Made once, not where each copy is made: the request is large.
    ArmedJoin(const ArmedJoin&);
    ArmedJoin& operator=(const ArmedJoin&);
    ArmedJoin(ArmedJoin&&) noexcept;
    ArmedJoin& operator=(ArmedJoin&&) noexcept;
    ~ArmedJoin();  // wipes the arguments, which hold the passwords
};

struct Arming {
    std::optional<ArmedJoin> armed;
    // When there is no join: what the player was told (a box was shown) and the exit code a
    // command line ends with.
    std::wstring problem;
    int exit_code = 0;
};

// Everything a Play request with a join needs, checked and done, the game not started: the
// same boxes and refusals as play_from_command_line, the copies made (their warnings shown
// now), the history written. `request.join` must be set.
Arming arm_join(LauncherState& state, const CommandLineRequest& request, Ports& ports);

// The start alone, as launch starts the game, without ending the process.
ShellResult start_armed(const ArmedJoin& join, System& system);

// The watched server of a join to `ip` (its host resolved) on `game_port`: asked on the query
// port of the last good list's row of that address, named as that row is; without such a row,
// on the query port most servers use (kDefaultQueryPort), with no name.
WatchedServer watched_server_of(std::uint32_t ip, std::uint16_t game_port, const std::vector<ServerRow>& last_list);

// Whether a game program of the armed join's game folder runs (every program of the launch
// table there), as the watch asks it.
bool armed_game_running(const ArmedJoin& join, System& system);

}  // namespace varnhold
