#pragma once
// The six launch targets, the option fragment and the launch procedure.
#include <array>
#include <string>
#include <vector>

#include "core/ports.h"
#include "core/shader_archives.h"

namespace varnhold {

struct LauncherState;

enum class Tile { Image10, Image11, Image9, Image8, Image19, Image25 };

struct LaunchTarget {
    Tile tile;
    const wchar_t* file;    // started from the game folder
    const wchar_t* prefix;  // put in front of the arguments; may be empty
    std::vector<CopyRoutine> copies;  // made in this order before the start
};
extern const std::array<LaunchTarget, 6> kLaunchTargets;
const LaunchTarget& launch_target(Tile tile);

// The five option boxes and the port box as the player left them.
struct LaunchOptions {
    bool CheckBox1 = false;  // +fullscreen 0
    bool CheckBox2 = false;  // +restart
    bool CheckBox3 = false;  // +multi
    bool CheckBox4 = false;  // +playNow
    bool CheckBox5 = false;  // +port
    std::wstring Edit1;
};

// Appends the option fragment to state.OptionArgs.
void parametri(LauncherState& state, const LaunchOptions& options);
// The full argument text for a target, from the state's fragments.
std::wstring launch_arguments(const LaunchTarget& target, const LauncherState& state);

// Returned by launch when it started nothing and the process goes on.
constexpr int kNotLaunched = -1;

// Copies, arguments, start, end of the process (through the System port). Returns the
// exit code it ended with: 0 when the game started, 1 when the shell refused it. With the
// game folder unknown it tells the player, does nothing else and returns kNotLaunched.
int launch(LauncherState& state, Tile tile, const LaunchOptions& options, Ports& ports);

}  // namespace varnhold
