#pragma once
// A watch handed from the process whose last window closed to a new Varnhold process started
// for it alone (--continue-watch), which weighs what a command line's watch weighs rather
// than what a process that had windows keeps. What goes over is what the joins were armed
// from, never the armed command lines themselves: the new process reads it as it reads any
// outside text, each field checked by the command line's own rules, and arms every join
// again itself, so nothing in the text can add to the game's command line.
//
// The text is UTF-8, one "key value" a line, each value with its spaces, controls and '%'
// written as %XX. A join's lines follow its "join" line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/command_line/command_line.h"
#include "core/servers/friends.h"
#include "core/servers/server_export.h"
#include "core/watch/slot_watch.h"

namespace varnhold {

// Larger than any handoff of kMaxWatchedServers joins with long names and passwords.
inline constexpr std::size_t kMaxHandoffBytes = 64 * 1024;

struct HandedJoin {
    // Kind::Play with the join, the target (or other modification), the options and the
    // resolution fragment, as the window made it.
    CommandLineRequest request;
    WatchedServer server;
    HandedJoin() = default;
    HandedJoin(const HandedJoin&) = default;
    HandedJoin& operator=(const HandedJoin&) = default;
    ~HandedJoin();  // wipes the password
};

// A friend's watch goes on following the friend by the list.
struct HandedFollow {
    Friend watched;
    std::optional<std::string> list_url;  // the list's base URL; the API's own when unset
    RowTarget only;                       // the target whose rows the list is read for
    LaunchOptions options;                // what the joins of the friend's new servers use
    std::wstring resolution_fragment;
};

struct WatchHandoff {
    WatchSettings settings;  // the nick is the new process's own (its profile)
    std::uint64_t watched_for_ms = 0;  // told on in the tooltip
    std::wstring friend_name;          // a friend's watch: whom
    std::optional<HandedFollow> follow;
    // Where "Open servers" in the new process reads the servers from.
    ServerExportRequest servers;
    std::vector<HandedJoin> joins;
};

std::string write_handoff(const WatchHandoff& handoff);

struct HandoffReading {
    std::optional<WatchHandoff> handoff;
    std::string problem;  // when there is none: what did not read (for the log of a test)
};
// Every field checked as the command line checks it on this screen; a text that breaks any
// rule, or holds more than a watch can, gives no handoff at all.
HandoffReading read_handoff(const std::string& bytes, int screen_width, int screen_height);

}  // namespace varnhold
