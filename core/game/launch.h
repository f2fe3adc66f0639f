#pragma once
// core/game/ is the game on this machine: its tiles (tiles.h), where it is installed
// (game_folder), the settings file Varnhold keeps (settings_file), the start-up state
// (launcher_state), the shader archives each modification needs (shader_archives), the
// screen sizes (resolution), and here, how each tile starts the game: the option fragment
// and the launch procedure. It sees only core/'s own files.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/ports.h"
#include "core/game/shader_archives.h"
#include "core/game/tiles.h"

namespace varnhold {

struct LauncherState;

struct LaunchRow {
    Target target;
    const wchar_t* program;  // started from the game folder: the tile's
    std::wstring prefix;  // put in front of the arguments; may be empty
    std::vector<GameCopy> copies;  // made in this order before the start
};
extern const std::array<LaunchRow, 6> kLaunchTable;
const LaunchRow& launch_row(Target target);

// A modification without a tile, in mods\`name` of the game folder: started as the Special
// Forces row is, from its own folder. `name` must have passed mod_name_problem.
LaunchRow other_mod_row(const std::wstring& name);

// The five option boxes and the port box as the player left them.
struct LaunchOptions {
    bool windowed = false;        // "+fullscreen 0"
    bool skip_intro = false;      // "+restart"
    bool multi_instance = false;  // "+multi"
    bool play_now = false;        // "+playNow"
    bool use_port = false;        // "+port", with `port` as typed
    std::wstring port;
    // A join's fragment, which takes the port's place: the port is then the server's.
    std::optional<std::wstring> join;
};

// The option fragment, made afresh for each launch.
std::wstring option_fragment(const LaunchOptions& options);
// The full argument text for a target: its prefix, the resolution fragment, the options.
std::wstring launch_arguments(const LaunchRow& row, const LauncherState& state, const LaunchOptions& options);

// Returned by launch when it started nothing and the process goes on.
constexpr int kNotLaunched = -1;

// A launch made ready and not yet started: the copies made (their warnings shown), and what
// the shell is to start.
struct PreparedLaunch {
    std::wstring program;    // the full path of the row's program in the game folder
    std::wstring arguments;  // launch_arguments
    std::wstring folder;     // the working folder: the game folder
    PreparedLaunch() = default;
    PreparedLaunch(const PreparedLaunch&) = default;
    PreparedLaunch& operator=(const PreparedLaunch&) = default;
    ~PreparedLaunch();  // wipes the arguments, which may hold passwords
};

// The row's copies, each refused one told in a warning, and the start made ready. With the
// game folder unknown it tells the player, does nothing else and returns nullopt.
std::optional<PreparedLaunch> prepare_launch(LauncherState& state, const LaunchRow& row, const LaunchOptions& options,
                                             Ports& ports);
// The start of a prepared launch; a refusal is told in a box naming the program and the
// folder. The process goes on.
ShellResult start_prepared(const PreparedLaunch& prepared, const LauncherState& state, Ports& ports);

// Copies, arguments, start, end of the process (through the System port). Returns the
// exit code it ended with: 0 when the game started, 1 when the shell refused it. With the
// game folder unknown it tells the player, does nothing else and returns kNotLaunched.
int launch(LauncherState& state, Target target, const LaunchOptions& options, Ports& ports);
int launch(LauncherState& state, const LaunchRow& row, const LaunchOptions& options, Ports& ports);

}  // namespace varnhold
