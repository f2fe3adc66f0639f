#pragma once
// The program's command line, for desktop shortcuts and other game launchers:
//   Varnhold.exe --play TARGET [--resolution WxH] [--windowed] [--no-intro] [--multi]
//                [--play-now] [--port N]
// Each option stands for one of the window's controls, so a start from the command line
// does what a click on the tile does with the same choices. Pure: the caller splits the
// command line into arguments and tells the screen size.
#include <array>
#include <string>
#include <vector>

#include "core/launch.h"
#include "core/ports.h"

namespace varnhold {

// The names a command line gives the six tiles.
struct CommandLineTarget {
    const wchar_t* name;
    Target target;
};
extern const std::array<CommandLineTarget, 6> kCommandLineTargets;

struct CommandLineRequest {
    enum class Kind {
        NoArguments,  // the window opens as always
        Help,         // `text` is the usage
        Play,         // start `target` with `options` and `resolution_fragment`, without the window
        Invalid,      // `text` says what is wrong and lists the valid values
    };
    Kind kind = Kind::NoArguments;
    Target target = Target::StockGame;
    LaunchOptions options;
    // The resolution fragment the window would hold with the same choice on this screen.
    std::wstring resolution_fragment;
    std::wstring text;
};

// The process exit codes of a command line that starts nothing.
constexpr int kExitHelp = 0;
constexpr int kExitStartupFailed = 1;
constexpr int kExitInvalidCommandLine = 2;

struct LauncherState;

// `arguments` excludes the program name. The screen size decides which resolutions are
// valid, by the same rules the window uses to offer them.
CommandLineRequest read_command_line(const std::vector<std::wstring>& arguments, int screen_width,
                                     int screen_height);

// After a start-up sequence that went through: what a click on the request's tile does with
// the request's choices. Without a game folder nothing is started. Returns the exit code.
int play_from_command_line(LauncherState& state, const CommandLineRequest& request, Ports& ports);

// The usage, with the resolutions this screen offers.
std::wstring command_line_usage(int screen_width, int screen_height);

}  // namespace varnhold
