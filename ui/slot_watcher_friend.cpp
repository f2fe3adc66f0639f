// A friend's watch follows the friend: the community list read now and then on a thread of
// its own (the list alone, so that no server is asked for it), the friend's servers of it
// armed on the windows' thread and watched in place of the ones the friend has left. Apart
// from slot_watcher.cpp, which runs the watch itself.
#include "ui/slot_watcher_impl.h"

#include <utility>

#include "core/servers/query_round.h"

namespace varnhold::ui {

namespace {

DWORD WINAPI read_list_thread(void* parameter) {
    auto* held = static_cast<std::shared_ptr<ListLook>*>(parameter);
    const std::shared_ptr<ListLook> look = *held;
    delete held;
    try {
        look->rows = read_community_list(look->settings, look->place, *look->http, *look->files, look->cancel);
    } catch (...) {
        look->rows.reset();  // a list that could not be read tells nothing of the friend
    }
    if (!look->cancel) PostMessageW(look->window, kFriendListRead, 0, reinterpret_cast<LPARAM>(look.get()));
    return 0;
}

}  // namespace

void SlotWatcher::Impl::start_list_look() {
    // One read at a time, and only while the watch asks its servers: a game on its way or
    // running has nothing armed beside it.
    if (look || !on || !follow || shown.phase != WatchPhase::Watching || !platform.network) return;
    auto next = std::make_shared<ListLook>();
    next->settings = follow->list;
    next->place = follow->place;
    next->http = &platform.network->http;
    next->files = &platform.ports.files;
    next->window = hwnd_;
    auto* held = new std::shared_ptr<ListLook>(next);
    next->thread = CreateThread(nullptr, 0, read_list_thread, held, 0, nullptr);
    if (!next->thread) {
        delete held;  // the next tick tries again
        return;
    }
    look = std::move(next);
}

void SlotWatcher::Impl::end_list_look() {
    if (!look) return;
    // The read ends within 200 ms of its cancel; the network it uses must outlive it.
    look->cancel = true;
    WaitForSingleObject(look->thread, INFINITE);
    CloseHandle(look->thread);
    look.reset();
}

void SlotWatcher::Impl::list_read(ListLook* done) {
    if (!look || look.get() != done) return;  // a read of a watch that has ended
    WaitForSingleObject(look->thread, INFINITE);  // it has posted: its end is at hand
    CloseHandle(look->thread);
    const std::optional<std::vector<ServerRow>> rows = std::move(look->rows);
    look.reset();
    if (rows) follow_rows(*rows, {});
}

void SlotWatcher::Impl::follow_rows(const std::vector<ServerRow>& rows, const std::vector<std::string>& providers) {
    const auto following = [this] {
        return on && run && follow && !friend_name.empty() && shown.phase == WatchPhase::Watching;
    };
    if (!following()) return;
    const std::vector<Friend> one{follow->watched};
    // A copy: an arming that shows a box (a copy that failed) runs messages, in which the
    // watch may end or start the game.
    const auto arm = follow->arm;
    std::vector<Armed> now;
    for (const ServerWithFriends& server : servers_with_friends(rows, providers, one)) {
        if (now.size() == kMaxWatchedServers) break;
        const ServerRow& row = rows[server.row];
        const Endpoint query = refresh::query_endpoint(row);
        if (const Armed* watched = armed_for(query); watched && watched->current) {
            now.push_back(*watched);
            continue;
        }
        // No dialog: the window may be closed, and the player may be elsewhere.
        if (auto armed = arm(row)) now.push_back({armed->second, std::move(armed->first)});
        if (!following()) return;
    }
    // On no server of the list: between two rounds, or on a server the list does not show.
    if (now.empty()) return;
    replace_servers(std::move(now));
}

void SlotWatcher::Impl::replace_servers(std::vector<Armed> armed) {
    // A server watched already keeps the join it was armed with.
    for (Armed& a : armed)
        for (const Armed& old : joins)
            if (old.current && old.server.query == a.server.query) a.join = old.join;
    std::vector<WatchedServer> watched;
    for (const Armed& a : armed) watched.push_back(a.server);
    // The joins of the servers the friend has just left stay until the run has taken the
    // change, so a start already on its way still finds its own; older ones go.
    for (Armed& old : joins) {
        if (!old.current) continue;
        bool kept = false;
        for (const Armed& a : armed) kept = kept || a.server.query == old.server.query;
        if (kept) continue;
        old.current = false;
        armed.push_back(std::move(old));
    }
    joins = std::move(armed);
    run->replace(std::move(watched));
    // The windows and the tooltip show the new servers from the run's next snapshot.
}

}  // namespace varnhold::ui
