#pragma once
// core/command_line/ is what a start of Varnhold is asked to do: this reader of its command
// line, play_from_command_line (which carries a request out through the ports) and row_join
// (a row of the server window as the same request). It sees every other room of core/.
//
// The program's command line, for desktop shortcuts, other game launchers and the links of
// web server lists:
//   Varnhold.exe --play TARGET [--resolution WxH] [--windowed] [--no-intro] [--multi]
//                [--play-now] [--port N]
//   Varnhold.exe --play TARGET --join HOST[:PORT] [--password TEXT] [the options but --port]
//   Varnhold.exe "bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT]"
//   either join with --when-free [--verify-seconds N] [--reserved-slot] [--alert-only]:
//                the server watched until it has room, then joined (never with --multi)
//   Varnhold.exe --register-links | --unregister-links
//   Varnhold.exe --servers [TARGET] [--export FILE] [--list-url URL] [--master HOST[:PORT]]...
// Each option stands for one of the window's controls, so a start from the command line
// does what a click on the tile does with the same choices; a join puts the server in the
// port's place. Reading is pure: the caller splits the command line into arguments and
// tells the screen size. One table of arguments says which verb each is or goes with, which
// function reads its value, the rules it keeps and how the usage explains it.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/game/launch.h"
#include "core/servers/server_export.h"
#include "core/join/server_link.h"
#include "core/watch/slot_watch.h"

namespace varnhold {

// The server of a join, and its password (empty: none).
struct ServerJoin {
    ServerAddress server;
    std::wstring password;
};

struct CommandLineRequest {
    enum class Kind {
        NoArguments,      // the window opens as always (`servers`: the list and masters its
                          // server lists ask, when --list-url or --master is given alone)
        Help,             // `text` is the usage
        Play,             // start `target` with `options` and `resolution_fragment`, without the window
        RegisterLinks,    // make Varnhold the user's handler of bf2:// links
        UnregisterLinks,  // and take it back
        Servers,          // write the server list `servers` asks for, without the window
        ServerWindow,     // the server window alone for `servers` (its file left empty), no main window
        Invalid,          // `text` says what is wrong and lists the valid values
    };
    Kind kind = Kind::NoArguments;
    Target target = Target::StockGame;
    // A link's modification without a tile (mods\NAME), started in place of `target`.
    std::wstring other_mod;
    // Play: the server to join, if any.
    std::optional<ServerJoin> join;
    // The link the request came from, if any; shown only with its passwords hidden.
    std::wstring link;
    LaunchOptions options;
    // The resolution fragment the window would hold with the same choice on this screen.
    std::wstring resolution_fragment;
    // Play with a join and --when-free: watch the server until it has room, then join. The
    // nick is filled in when the watch starts.
    std::optional<WatchSettings> when_free;
    // Servers and ServerWindow: what to refresh, and where to write it.
    ServerExportRequest servers;
    std::wstring text;
};

// The process exit codes of a command line that starts nothing.
constexpr int kExitHelp = 0;
constexpr int kExitStartupFailed = 1;
constexpr int kExitInvalidCommandLine = 2;
// A join that found the game running from the game folder already.
constexpr int kExitGameRunning = 1;
// A watch (--when-free) that ended without a join: cancelled, or the game started by other means.
constexpr int kExitWatchEnded = 3;

// `arguments` excludes the program name. The screen size decides which resolutions are
// valid, by the same rules the window uses to offer them.
CommandLineRequest read_command_line(const std::vector<std::wstring>& arguments, int screen_width,
                                     int screen_height);

// The usage, with the resolutions this screen offers.
std::wstring command_line_usage(int screen_width, int screen_height);

// The box of a link that is refused: `problem`, the link with its passwords hidden, and what
// a link may hold.
std::wstring link_refusal(const std::wstring& problem, const std::wstring& link);

}  // namespace varnhold
