#pragma once
// core/watch/ is a watch of full servers: the servers asked often but politely until one has
// room for the player, the game started then, and the join checked by the player's own name
// appearing on the server. It sees core/'s own files, game/, join/ and servers/; what a join
// needs is made ready by command_line/ (watch_join.h) when the watch starts, so that a free
// slot costs only the start.
//
// SlotWatch is the decisions alone, on a clock the caller gives: pure, so that every rate,
// back-off and race can be played through in a test without waiting. WatchRun (watch_run.h)
// carries them out over the network ports.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/servers/network_ports.h"
#include "core/servers/server_row.h"

namespace varnhold {

// How often a watched server is asked: every kWatchAskEveryMs and a random part of up to
// kWatchJitterMs more, so that many watchers never ask in step, and no two asks of one server
// ever fall within kWatchAskEveryMs (ten servers: ten queries in any 2 s at most); a server that did not
// answer its last ask within kWatchAnswerWithinMs is shown as not answering and asked every
// kWatchSilentAskEveryMs. No server is ever asked twice within kWatchAtMostEveryMs.
inline constexpr std::uint64_t kWatchAskEveryMs = 2000;
inline constexpr std::uint64_t kWatchJitterMs = 300;
inline constexpr std::uint64_t kWatchAnswerWithinMs = 1500;
inline constexpr std::uint64_t kWatchSilentAskEveryMs = 5000;
inline constexpr std::uint64_t kWatchAtMostEveryMs = 1000;
// After the start: the joined server asked this often until the player's name is on it.
inline constexpr std::uint64_t kWatchVerifyEveryMs = 1000;
// A friend's watch reads the community list (the list alone, no server asked) this often to
// follow the friend from server to server.
inline constexpr std::uint64_t kWatchFriendListEveryMs = 60000;
inline constexpr int kDefaultVerifySeconds = 120;
inline constexpr int kMaxVerifySeconds = 3600;
// At most this many servers in one watch.
inline constexpr std::size_t kMaxWatchedServers = 32;

// The room a server has for one more human: max − reserved − occupied, where occupied counts
// every listed player, bots included, except on co-op servers (game type gpm_coop), where
// bots give their place to humans. `holds_reserved_slot`: the player has a reserved slot
// there, so the reserved slots are room too. Never below 0.
int free_slots_for_human(const ServerRow& answer, bool holds_reserved_slot);

// Whether the player `nick` (the default profile's nick) is among the row's players: by the
// name without its tag, or, where the source gave tag and name as one string, by its last
// word. Exact, in the nick's case, as the game shows it; bots never.
bool player_is_on(const ServerRow& answer, const std::wstring& nick);

struct WatchSettings {
    std::wstring nick;                  // empty: the join cannot be checked (then never cancelled by it)
    bool holds_reserved_slot = false;   // "I have a reserved slot here"
    bool alert_only = false;            // tell the player instead of starting the game
    int verify_seconds = kDefaultVerifySeconds;
    // A watch carried on from another process: its servers were asked there moments ago, and
    // it has been watching for a while already.
    std::uint64_t first_ask_after_ms = 0;
    std::uint64_t watched_before_ms = 0;
};

struct WatchedServer {
    Endpoint query;  // asked here: the server's query port
    std::wstring name;  // as the list shows it, for the texts; may be empty
};

// What a watch is doing, for the window's status and the tray icon's tooltip.
enum class WatchPhase {
    Watching,         // asking the servers
    Verifying,        // the game started (or being started) for a server; waiting for the
                      // player's name on it
    WaitingForGame,   // the race was lost; watching again once that game has ended
    Joined,           // ended: the name appeared
    Alerted,          // ended: alert only, a server had room
    Cancelled,        // ended: by the player, the player's name seen, a game started elsewhere,
                      // or the start failed (see WatchEnd)
    Unchecked,        // ended: the game started, but without a nick the join could not be checked
};
enum class WatchEnd { None, ByPlayer, NickSeen, GameStartedElsewhere, StartFailed };

// What the caller must do now, from a call of SlotWatch.
struct WatchAction {
    enum class Kind {
        None,
        StartGame,  // start the join prepared for `server`, then call started()
        Alert,      // `server` has room: flash, sound, a balloon; the watch has ended
        Joined,     // the name appeared on `server` after `seconds` since the start; ended
        LostRace,   // the name did not appear within the time: watching again after that game
        Rearmed,    // the game started for `server` has ended without the name: watching again
        Unchecked,  // the game started for `server`; without a nick the join cannot be checked: ended
        Ended,      // the watch ended without a join (see end())
    };
    Kind kind = Kind::None;
    std::size_t server = 0;  // into the watch's servers
    int seconds = 0;
};

struct WatchedServerState {
    bool answered_once = false;
    bool silent = false;      // its last ask got no answer within kWatchAnswerWithinMs
    int free_slots = 0;       // by the last answer
    int players = 0;          // listed, bots included
    int max_players = 0;
    std::uint64_t next_ask_ms = 0;
    std::optional<std::uint64_t> asked_ms;  // an ask waiting for its answer
    std::optional<std::uint64_t> last_asked_ms;
};

class SlotWatch {
public:
    // `jitter` gives a random 32-bit value each call (the system's random source in use,
    // a script in the tests). The first ask of every server is due at `now_ms`.
    SlotWatch(WatchSettings settings, std::vector<WatchedServer> servers, std::uint64_t now_ms,
              std::uint32_t (*jitter)(void*), void* jitter_context);

    // Adds a server to a watch that is asking (the first of several to have room wins);
    // false when it is watched already or the watch holds kMaxWatchedServers.
    bool add(const WatchedServer& server, std::uint64_t now_ms);
    // A friend's watch: the servers where the friend plays now, in place of the ones watched
    // (their state kept for those that stay).
    void replace(const std::vector<WatchedServer>& servers, std::uint64_t now_ms);

    // The servers whose ask is due at `now_ms`, each marked asked then: the caller sends one
    // query to each. Only the joined server while verifying; none while waiting for the game.
    std::vector<std::size_t> due(std::uint64_t now_ms);
    // When due() next has a server, or the next end of an ask, a verify deadline: the caller
    // sleeps until then at most. Nullopt when nothing comes due by itself: the watch has
    // ended, waits for game_running(false) or for started(), or watches no server.
    std::optional<std::uint64_t> next_event_ms() const;

    // A server's answer, as row_from_answer made it, and its asks that had no answer in time.
    WatchAction answered(std::size_t server, const ServerRow& answer, std::uint64_t now_ms);
    WatchAction tick(std::uint64_t now_ms);
    // Whether a game program of the game folder runs now; the caller tells it at least every
    // kWatchAskEveryMs. While watching, a running game is one started elsewhere: the watch
    // ends, and so it does between StartGame and started(): the caller looks once more right
    // before the start. After the start, the started game seen running and then ended without
    // the name, or its end while waiting after a lost race, is the re-arm (Rearmed).
    WatchAction game_running(bool running, std::uint64_t now_ms);
    // The caller's start of StartGame: `ok` false ends the watch (StartFailed). Until it is
    // called nothing is due and no answer starts anything.
    WatchAction started(bool ok, std::uint64_t now_ms);
    // Ends the watch (ByPlayer) unless it has ended already: no later slot starts anything.
    void cancel();

    WatchPhase phase() const { return phase_; }
    WatchEnd end() const { return end_; }
    bool ended() const;
    const std::vector<WatchedServer>& servers() const { return servers_; }
    const WatchedServerState& state(std::size_t server) const { return states_[server]; }
    const WatchSettings& settings() const { return settings_; }
    // The server the game was started for, while verifying or waiting, and after a join.
    std::optional<std::size_t> started_server() const { return started_; }
    std::uint64_t since_ms() const { return since_ms_; }  // when the watch began
    // Seconds from the start to the name's appearing, once Joined.
    int joined_after_seconds() const { return joined_after_seconds_; }
    // Grows with every change a window shows (the phase, the servers, a server's counts, its
    // first answer or its silence), not with each ask or each answer that says the same again:
    // a caller tells its observers of these only.
    std::uint64_t changes() const { return changes_; }

private:
    std::uint64_t next_regular_ask(std::uint64_t from_ms);
    std::uint64_t due_at(const WatchedServerState& state) const;
    WatchAction end_with(WatchPhase phase, WatchEnd end, WatchAction::Kind kind, std::size_t server);
    WatchAction rearm(std::uint64_t now_ms);
    void take_answer(WatchedServerState& state, const ServerRow& answer, std::uint64_t now_ms);
    std::optional<std::size_t> index_of(const Endpoint& query) const;

    WatchSettings settings_;
    std::vector<WatchedServer> servers_;
    std::vector<WatchedServerState> states_;
    std::uint32_t (*jitter_)(void*);
    void* jitter_context_;
    WatchPhase phase_ = WatchPhase::Watching;
    WatchEnd end_ = WatchEnd::None;
    std::optional<std::size_t> started_;
    std::uint64_t started_ms_ = 0;
    std::uint64_t since_ms_ = 0;
    bool start_pending_ = false;      // StartGame told, started() not yet called
    bool game_seen_running_ = false;  // after the start: the started game was seen running
    int joined_after_seconds_ = 0;
    std::uint64_t changes_ = 0;
};

}  // namespace varnhold
