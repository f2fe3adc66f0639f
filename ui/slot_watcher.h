#pragma once
// The process's watch of full servers: one at a time, holding every server watched (the
// first with room wins), carried out by WatchRun on a thread of its own. It tells the windows
// through a message, and shows a notification-area icon while it runs, so a watch goes on
// with every window closed. Nothing of it is made or loaded before the first watch: the
// notification-area call is looked up then, so the exe's imports stay as they were.
//
// The run asks the windows' thread to look for the game and to start it (a sent message,
// answered at once by an idle loop and by every modal one): the ports, COM for the shell's
// start and the owner of its boxes are that thread's, and the start costs no more than the
// message. Its socket is the platform's watch_network, never the server list's.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/command_line/watch_handoff.h"
#include "core/command_line/watch_join.h"
#include "core/language.h"
#include "core/servers/friends.h"
#include "core/servers/server_list.h"
#include "core/watch/slot_watch.h"
#include "ui/platform.h"

namespace varnhold::ui {

// Posted to the observer window when the watch's status changed (wparam, lparam: 0).
constexpr UINT kWatchChanged = WM_APP + 60;
// What the notification area sends the watch's hidden window (class ids::kWatchClass) of
// its icon: lparam's low word the mouse or keyboard message.
constexpr UINT kWatchIconMessage = WM_APP + 64;

// A copy of the watch's state, for the status line and the tooltip.
struct WatchStatus {
    bool running = false;  // a watch is on (asking, verifying or waiting for the game)
    WatchPhase phase = WatchPhase::Watching;
    WatchEnd end = WatchEnd::None;
    struct Server {
        WatchedServer server;
        WatchedServerState state;
    };
    std::vector<Server> servers;
    std::optional<std::size_t> started_server;
    int joined_after_seconds = 0;
    std::uint64_t watching_for_ms = 0;
    std::wstring friend_name;  // a friend's watch: whom
};

// How a friend's watch follows the friend by itself, whether a window is open or not: the
// community list read every kWatchFriendListEveryMs while the watch asks its servers (the list
// alone: no server is asked for it), and the friend's servers of it watched in place of the
// ones it had. A friend the list shows on no server leaves the servers as they are.
struct FriendFollow {
    Friend watched;
    RefreshSettings list;  // the list's address, the agent and the target; its masters go unasked
    RefreshPlace place;
    // The player's choices the rows' joins are armed with (a watch handed to another process
    // arms them there with the same).
    LaunchOptions options;
    std::wstring resolution_fragment;
    // A row's join armed on the windows' thread with no window and no dialog (a password server
    // needs a remembered password); nothing when it cannot be.
    std::function<std::optional<std::pair<ArmedJoin, WatchedServer>>(const ServerRow&)> arm;
};

class SlotWatcher {
public:
    SlotWatcher(HINSTANCE instance, Platform& platform);
    ~SlotWatcher();  // cancels the watch and waits for its thread
    SlotWatcher(const SlotWatcher&) = delete;
    SlotWatcher& operator=(const SlotWatcher&) = delete;

    // Starts a watch of `server` with its armed join, or adds it to the watch running (whose
    // settings then stay). False, with a box shown, when it could not be.
    bool watch(ArmedJoin join, const WatchedServer& server, const WatchSettings& settings);
    // A friend's watch: the servers where `friend_name` plays now, each with its armed join;
    // `follow`, when given, follows the friend by the list (FriendFollow), and
    // replace_friend_servers() after each refresh a window makes. A server watched already
    // keeps the join it has.
    bool watch_friend(const std::wstring& friend_name, std::vector<std::pair<ArmedJoin, WatchedServer>> servers,
                      const WatchSettings& settings, std::optional<FriendFollow> follow = std::nullopt);
    void replace_friend_servers(std::vector<std::pair<ArmedJoin, WatchedServer>> servers);
    void cancel();
    bool running() const;
    // A watch runs, or its icon still shows the balloon of how it ended: the process waits
    // for it before it ends.
    bool holds_process() const;
    WatchStatus status() const;
    // The notification-area icon's tooltip as last set (empty before the first watch).
    std::wstring tooltip() const;
    // What another process needs to carry this watch on: while it asks its servers (no game
    // on its way or being checked) and every join was armed from a request; nothing otherwise.
    std::optional<WatchHandoff> handoff() const;
    // The handoff's steps: asking stops with the joins kept (a slot found meanwhile starts
    // nothing); resume starts the same watch again, let_go ends it quietly, its icon taken
    // away, since the other process has it now.
    void pause_for_handoff();
    void resume_after_handoff();
    void let_go();
    // The language of the icon's texts and of the boxes (English until told).
    void set_language(Lang lang);

    // `window` is posted kWatchChanged on every change; null: none. One observer.
    void set_observer(HWND window);
    // Called once the watch has ended (on the thread of the windows): the program's message
    // loop ends there when no window is open.
    void on_ended(std::function<void()> ended);
    // What the icon's "Open servers" does; without it the menu has no such item.
    void on_open_servers(std::function<void()> open);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The process's one watcher, made at the first call.
SlotWatcher& slot_watcher(HINSTANCE instance, Platform& platform);
// Null until the first watch.
SlotWatcher* existing_slot_watcher();
// Ends the watch and its thread, and forgets the watcher: run_windows calls it before the
// ports the watch uses are gone.
void end_slot_watcher();

}  // namespace varnhold::ui
