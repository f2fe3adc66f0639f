#pragma once
// A watch carried out: SlotWatch's decisions over one UDP socket. Each due server is sent the
// query request with an id of its own from the system's random source; an answer counts only
// from the server's own query endpoint, with that id, through the same checks as a refresh's
// answers. The game program is looked at every kWatchGameCheckMs, and once more right before a
// start. Everything the watch must do outside the network (start the game, tell the windows)
// goes through hooks the caller gives.
//
// One thread runs it (run() or step()); any thread may give it commands (add, replace, cancel)
// and read a snapshot, under a lock the caller gives (the standard library of the Windows
// build has no mutex of its own). The socket must be the watch's own: a refresh reading the
// same socket would take the watch's answers, and the watch the refresh's. The hooks run on
// the run's thread, with no lock held, so a hook may give commands itself. The thread is
// ended (run's cancel) and waited for before the run is destroyed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/servers/network_ports.h"
#include "core/watch/slot_watch.h"

namespace varnhold {

// How often the game program is looked for while a watch runs: as often as the decisions need
// it, and no more, since each look walks the system's list of processes.
inline constexpr std::uint64_t kWatchGameCheckMs = kWatchAskEveryMs;
// The longest wait of one step: a cancel is seen within it.
inline constexpr int kWatchLongestWaitMs = 250;
// At most this many datagrams are taken in one step; the rest wait for the next.
inline constexpr int kWatchDatagramsPerStep = 64;

// A copy of a watch's state, for the windows and the tray icon.
struct WatchSnapshot {
    WatchPhase phase = WatchPhase::Watching;
    WatchEnd end = WatchEnd::None;
    bool ended = false;
    WatchSettings settings;
    struct Server {
        WatchedServer server;
        WatchedServerState state;
    };
    std::vector<Server> servers;
    std::optional<std::size_t> started_server;
    int joined_after_seconds = 0;
    std::uint64_t watching_for_ms = 0;
    // The latest action other than None (None before the first): for the texts of a join, a
    // lost race, a re-arm or an alert.
    WatchAction last_action;
};

// A lock, as the system gives one (a critical section on Windows). Held only for a few
// microseconds at a time: never while a hook runs or the socket waits.
class WatchLock {
public:
    virtual ~WatchLock() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

struct WatchHooks {
    // Whether a game program of the game folder runs now.
    std::function<bool()> game_running;
    // Starts the join made ready for `watched` (the watch's server number `server`); true
    // when the game was started. Only ever called with no game running, once a free slot.
    std::function<bool(std::size_t server, const WatchedServer& watched)> start_game;
    // Every change of the state, with the action it came with (None: the state alone).
    std::function<void(const WatchAction& action, const WatchSnapshot& snapshot)> changed;
};

class WatchRun {
public:
    WatchRun(DatagramSocket& udp, RandomSource& random, WatchLock& lock, WatchSettings settings,
             std::vector<WatchedServer> servers, WatchHooks hooks);
    ~WatchRun();
    WatchRun(const WatchRun&) = delete;
    WatchRun& operator=(const WatchRun&) = delete;

    // Commands, from any thread, taken at the run's next step (cancel at once): as SlotWatch's.
    // add() is false when the watch has ended, holds the server or is full (counting the
    // commands not taken yet).
    bool add(const WatchedServer& server);
    void replace(std::vector<WatchedServer> servers);
    void cancel();

    WatchSnapshot snapshot() const;
    bool ended() const;

    // Until the watch has ended or `cancel` is true, each wait at most kWatchLongestWaitMs.
    void run(const CancelFlag& cancel);
    // One round: the commands taken, the game looked at when due, the asks sent, then
    // datagrams taken for up to `most_ms` (less when an event is due sooner). False once the
    // watch has ended.
    bool step(int most_ms, const CancelFlag& cancel);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace varnhold
