#pragma once
// What a command line that asks to play does once the start-up went through: the same as a
// click on its tile with its choices, and for a join the checks a click never needs (the
// link's modification installed, no game running from the folder already). Reaches the
// system only through the ports.
#include <optional>
#include <string>

#include "core/command_line/command_line.h"
#include "core/game/launch.h"
#include "core/join/player_profile.h"
#include "core/ports.h"
#include "core/join/server_link.h"

namespace varnhold {

struct LauncherState;

// After a start-up sequence that went through: what a click on the request's tile does with
// the request's choices. Without a game folder nothing is started. Returns the exit code.
//
// A join first makes sure that a link's other modification is installed and that no game
// program of the launch table runs from the game folder already (unless --multi), telling
// the player and starting nothing otherwise; then the option fragment carries the join
// fragment, with the default profile's login when it has one.
int play_from_command_line(LauncherState& state, const CommandLineRequest& request, Ports& ports);

// A join made ready up to its start, as play_from_command_line and a watch's arming make it:
// the checks above (each refusal told in a box), the history, the copies and what the shell
// is to start. Without `launch`: `problem` is what the player was told (empty when the game
// folder is unknown) and `exit_code` the code a command line ends with.
struct PreparedJoin {
    std::optional<PreparedLaunch> launch;
    std::optional<PlayerLogin> login;  // the default profile's, which the arguments hold
    std::wstring problem;
    int exit_code = 0;
};
// `refuse_beside_running`: a running game refuses the join even with --multi.
PreparedJoin prepare_join(LauncherState& state, const CommandLineRequest& request, Ports& ports,
                          bool refuse_beside_running = false);

// The first program of the game folder that runs: the row's own, then every other program
// the launch table starts from the folder; null when none runs.
const wchar_t* game_program_running(const std::wstring& game_folder, const LaunchRow& row, System& system);
// The row a join request starts: its tile's, or its other modification's.
LaunchRow join_row(const CommandLineRequest& request);

// What takes the port's place in a join: " +joinServer HOST +port PORT", then
// " +playerName NICK +playerPassword PASSWORD" with a login, then " +password TEXT" with a
// server password.
std::wstring join_fragment(const ServerAddress& server, const std::wstring& password,
                           const std::optional<PlayerLogin>& login);

}  // namespace varnhold
