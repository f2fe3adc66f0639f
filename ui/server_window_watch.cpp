// The server window's watch of full servers: Watch on a row (the button, the server list's
// menu) or on a friend (the players list's menu), its join armed when it starts, its state in
// the status line, and the watch going on when the window closes.
#include "ui/server_window.h"

#include <algorithm>
#include <utility>

#include "core/command_line/row_join.h"
#include "core/command_line/watch_join.h"
#include "core/servers/query_round.h"
#include "core/servers/server_passwords.h"
#include "core/servers/server_text.h"
#include "core/text.h"
#include "ui/common_controls.h"
#include "ui/control_ids.h"
#include "ui/password_dialog.h"

namespace varnhold::ui {

namespace {

constexpr UINT kWatchTextEveryMs = 1000;  // the status line's "for N s" goes on counting

// The process's watcher, made only at the first watch: until then the window asks nothing of
// it, so that the first frame and the exe's imports stay as they were.
class ProcessWatch final : public WatchControl {
public:
    ProcessWatch(HINSTANCE instance, Platform& platform, Lang lang)
        : instance_(instance), platform_(platform), lang_(lang) {}

    bool watch(ArmedJoin join, const WatchedServer& server, const WatchSettings& settings) override {
        return made().watch(std::move(join), server, settings);
    }
    bool watch_friend(const std::wstring& friend_name, std::vector<std::pair<ArmedJoin, WatchedServer>> servers,
                      const WatchSettings& settings, std::optional<FriendFollow> follow) override {
        return made().watch_friend(friend_name, std::move(servers), settings, std::move(follow));
    }
    void replace_friend_servers(std::vector<std::pair<ArmedJoin, WatchedServer>> servers) override {
        if (SlotWatcher* watcher = existing_slot_watcher()) watcher->replace_friend_servers(std::move(servers));
    }
    void cancel() override {
        if (SlotWatcher* watcher = existing_slot_watcher()) watcher->cancel();
    }
    WatchStatus status() const override {
        const SlotWatcher* watcher = existing_slot_watcher();
        return watcher ? watcher->status() : WatchStatus();
    }
    void set_observer(HWND window) override {
        observer_ = window;
        if (SlotWatcher* watcher = existing_slot_watcher()) watcher->set_observer(window);
    }

private:
    SlotWatcher& made() {
        SlotWatcher& watcher = slot_watcher(instance_, platform_);
        watcher.set_language(lang_);
        watcher.set_observer(observer_);
        return watcher;
    }

    HINSTANCE instance_;
    Platform& platform_;
    Lang lang_;
    HWND observer_ = nullptr;
};

bool same_address(const ServerAddress& a, const ServerAddress& b) { return a.host == b.host && a.port == b.port; }

std::wstring server_shown(const WatchedServer& server) {
    if (!server.name.empty()) return server.name;
    return text_from_utf8(dotted_ipv4(server.query.ip)) + L":" + decimal_text(server.query.port);
}

std::wstring duration_text(std::uint64_t ms, Lang lang) {
    const std::uint64_t seconds = ms / 1000;
    return seconds < 60 ? fill(text(TextId::WatchSeconds, lang), {decimal_text(seconds)})
                        : fill(text(TextId::WatchMinutes, lang), {decimal_text(seconds / 60)});
}

}  // namespace

std::optional<std::pair<ArmedJoin, WatchedServer>> arm_row_quietly(Platform& platform, LauncherState& state,
                                                                   const LaunchOptions& options, Lang lang,
                                                                   const ServerRow& row) {
    if (!join_problem(row, lang).empty()) return std::nullopt;
    std::wstring password;
    if (row.password) {
        if (state.settings_folder.empty()) return std::nullopt;
        password = remembered_password(platform.ports.files, platform.ports.system, state.settings_folder,
                                       row_address(row), nullptr)
                       .value_or(L"");
        if (password.empty()) return std::nullopt;
    }
    RowJoin join = join_request(row, options, state.resolution_fragment, password, lang);
    wipe_password(password);
    if (!join.request) return std::nullopt;
    Arming arming = arm_join(state, *join.request, platform.ports);
    if (join.request->join) wipe_password(join.request->join->password);
    if (!arming.armed) return std::nullopt;
    return std::pair<ArmedJoin, WatchedServer>(std::move(*arming.armed),
                                               WatchedServer{refresh::query_endpoint(row), row.name});
}

std::wstring watch_status_text(const WatchStatus& status, Lang lang) {
    const auto started = [&]() -> std::wstring {
        if (status.started_server && *status.started_server < status.servers.size())
            return server_shown(status.servers[*status.started_server].server);
        return status.servers.empty() ? std::wstring() : server_shown(status.servers.front().server);
    };
    switch (status.phase) {
        case WatchPhase::Watching: {
            if (!status.running) return {};  // no watch yet
            const std::wstring since = duration_text(status.watching_for_ms, lang);
            std::wstring line =
                !status.friend_name.empty()
                    ? fill(text(status.servers.empty() ? TextId::WatchFriendNowhere : TextId::WatchWatchingFriend, lang),
                           {status.friend_name, since})
                : status.servers.size() == 1
                    ? fill(text(TextId::WatchWatchingOne, lang), {server_shown(status.servers.front().server), since})
                    : fill(text(TextId::WatchWatchingMany, lang), {decimal_text(status.servers.size()), since});
            std::size_t silent = 0;
            const WatchedServer* one_silent = nullptr;
            for (const WatchStatus::Server& s : status.servers)
                if (s.state.silent) {
                    ++silent;
                    one_silent = &s.server;
                }
            if (silent == 1)
                line += L" \u00b7 " + fill(text(TextId::WatchNotAnsweringOne, lang), {server_shown(*one_silent)});
            else if (silent > 1)
                line += L" \u00b7 " + fill(text(TextId::WatchNotAnsweringMany, lang), {decimal_text(silent)});
            return line;
        }
        case WatchPhase::Verifying: return fill(text(TextId::WatchVerifying, lang), {started()});
        case WatchPhase::WaitingForGame: return text(TextId::WatchLostRace, lang);
        case WatchPhase::Joined:
            return fill(text(TextId::WatchJoined, lang), {decimal_text(status.joined_after_seconds)});
        case WatchPhase::Alerted: return fill(text(TextId::WatchAlerted, lang), {started()});
        case WatchPhase::Unchecked: return fill(text(TextId::WatchNotChecked, lang), {started()});
        case WatchPhase::Cancelled:
            switch (status.end) {
                case WatchEnd::NickSeen: return text(TextId::WatchCancelledNickSeen, lang);
                case WatchEnd::GameStartedElsewhere: return text(TextId::WatchCancelledGameStarted, lang);
                case WatchEnd::StartFailed: return text(TextId::WatchStartFailed, lang);
                case WatchEnd::ByPlayer:
                case WatchEnd::None: break;
            }
            return text(TextId::WatchCancelledByPlayer, lang);
    }
    return {};
}

WatchControl& ServerWindow::watch_control() {
    if (watch_) return *watch_;
    process_watch_ = std::make_unique<ProcessWatch>(instance_, platform_, lang_);
    watch_ = process_watch_.get();
    return *watch_;
}

WatchSettings ServerWindow::watch_settings(const std::wstring& nick) const {
    WatchSettings settings;
    settings.nick = nick;
    // As the filters read their boxes: no import of its own for it.
    const auto checked = [this](int id) { return SendMessageW(child(id), BM_GETCHECK, 0, 0) == BST_CHECKED; };
    settings.holds_reserved_slot = checked(ids::ServerReservedSlot);
    settings.alert_only = checked(ids::ServerAlertOnly);
    return settings;
}

void ServerWindow::watch_selected() {
    if (finding_players_) {
        const int f = selected_found();
        if (f >= 0) watch_row(found_[static_cast<std::size_t>(f)].row);
        return;
    }
    int i = selected_index();
    if (i < 0 && !shown_.empty()) i = 0;
    if (i < 0) return;
    watch_row(shown_[static_cast<std::size_t>(i)]);
}

std::optional<std::pair<ArmedJoin, WatchedServer>> ServerWindow::arm_row(const ServerRow& row, bool may_ask) {
    std::optional<CommandLineRequest> request = request_for_row(row, may_ask);
    if (!request) return std::nullopt;
    Arming arming;
    {
        // Everything the join needs, now: the password was asked above, never at the slot.
        const ScopedOwner owner(platform_, hwnd_);
        arming = arm_join(state_, *request, platform_.ports);
    }
    if (request->join) wipe_password(request->join->password);
    if (!arming.armed) return std::nullopt;  // the player was told why
    return std::pair<ArmedJoin, WatchedServer>(*arming.armed, WatchedServer{refresh::query_endpoint(row), row.name});
}

void ServerWindow::watch_row(std::size_t index) {
    // A copy: the password dialog and the boxes of the arming run messages.
    const ServerRow row = rows_[index];
    std::optional<std::pair<ArmedJoin, WatchedServer>> armed = arm_row(row, true);
    if (!armed) return;
    const WatchSettings settings = watch_settings(armed->first.nick);
    WatchControl& watch = watch_control();
    watch.set_observer(hwnd_);
    const bool adding = watch.status().running;
    // A watch that could not start told why; one full adds nothing, and says so here.
    if (!watch.watch(std::move(armed->first), armed->second, settings) && adding) {
        const ScopedOwner owner(platform_, hwnd_);
        platform_.ports.dialogs.message_box(
            fill(text(TextId::WatchFull, lang_), {decimal_text(kMaxWatchedServers)}), MessageKind::Warning);
    }
    update_watch();
}

void ServerWindow::watch_friend(const Friend& watched, const std::wstring& name) {
    // Copies, as the passwords and boxes run messages in which the rows may be replaced.
    std::vector<ServerRow> on;
    for (const ServerWithFriends& server : with_friends_)
        for (const FriendPlaying& playing : server.friends)
            if (same_friend(friends_[playing.friend_index], watched)) {
                on.push_back(rows_[server.row]);
                break;
            }
    if (on.empty()) {
        const ScopedOwner owner(platform_, hwnd_);
        platform_.ports.dialogs.message_box(fill(text(TextId::WatchFriendOnNoServer, lang_), {name}),
                                            MessageKind::Warning);
        return;
    }
    std::vector<std::pair<ArmedJoin, WatchedServer>> servers;
    for (const ServerRow& row : on) {
        if (servers.size() == kMaxWatchedServers) break;
        if (auto armed = arm_row(row, true)) servers.push_back(std::move(*armed));
    }
    if (servers.empty()) return;
    const WatchSettings settings = watch_settings(servers.front().first.nick);
    WatchControl& watch = watch_control();
    watch.set_observer(hwnd_);
    friend_armed_ = servers;
    // The watch follows the friend by the list too, whether this window stays open or not.
    FriendFollow follow;
    follow.watched = watched;
    follow.list = settings_;
    follow.place = RefreshPlace{state_.settings_folder, state_.game_folder};
    follow.options = options_();
    follow.resolution_fragment = state_.resolution_fragment;
    follow.arm = [&platform = platform_, &state = state_, options = options_(), lang = lang_](const ServerRow& row) {
        return arm_row_quietly(platform, state, options, lang, row);
    };
    if (watch.watch_friend(name, std::move(servers), settings, std::move(follow)))
        watched_friend_ = watched;
    else
        friend_armed_.clear();
    update_watch();
}

void ServerWindow::follow_watched_friend() {
    if (!watched_friend_) return;
    const WatchStatus status = watch_control().status();
    if (!status.running || status.friend_name.empty()) {
        watched_friend_.reset();
        friend_armed_.clear();
        return;
    }
    // A game on its way, or running: nothing is armed beside it.
    if (status.phase != WatchPhase::Watching) return;
    std::vector<ServerRow> on;
    for (const ServerWithFriends& server : with_friends_)
        for (const FriendPlaying& playing : server.friends)
            if (same_friend(friends_[playing.friend_index], *watched_friend_)) {
                on.push_back(rows_[server.row]);
                break;
            }
    std::vector<std::pair<ArmedJoin, WatchedServer>> now;
    bool changed = on.size() != friend_armed_.size();
    for (const ServerRow& row : on) {
        if (now.size() == kMaxWatchedServers) break;
        const ServerAddress address = row_address(row);
        const auto kept = std::find_if(friend_armed_.begin(), friend_armed_.end(),
                                       [&](const auto& armed) { return same_address(armed.first.server, address); });
        if (kept != friend_armed_.end()) {
            now.push_back(*kept);
            continue;
        }
        changed = true;
        // No dialog in the middle of a refresh: a password server needs a remembered password.
        if (auto armed = arm_row(row, false)) now.push_back(std::move(*armed));
    }
    if (!changed) return;
    friend_armed_ = now;
    watch_control().replace_friend_servers(std::move(now));
    update_watch();
}

void ServerWindow::cancel_watch() {
    watch_control().cancel();
    update_watch();
}

void ServerWindow::update_watch() {
    if (!hwnd_) return;
    const WatchStatus status = watch_control().status();
    watch_text_ = watch_status_text(status, lang_);
    HWND cancel = child(ids::ServerCancelWatch);
    HWND reserved = child(ids::ServerReservedSlot);
    HWND alert = child(ids::ServerAlertOnly);
    // The choices are a new watch's: a watch running keeps its own, and a row watched is
    // added to it.
    HWND focus = GetFocus();
    if (status.running) {
        EnableWindow(cancel, TRUE);
        ShowWindow(cancel, SW_SHOWNA);
        if (focus == reserved || focus == alert) SetFocus(cancel);
        SetTimer(hwnd_, kWatchTimer, kWatchTextEveryMs, nullptr);
    } else {
        if (focus == cancel) SetFocus(child(ids::ServerWatch));
        ShowWindow(cancel, SW_HIDE);
        EnableWindow(cancel, FALSE);
        KillTimer(hwnd_, kWatchTimer);
        watched_friend_.reset();
        friend_armed_.clear();
    }
    EnableWindow(reserved, !status.running);
    EnableWindow(alert, !status.running);
    update_status();
}

void ServerWindow::server_menu(POINT at) {
    HWND list = child(ids::ServerList);
    const bool from_keyboard = at.x == -1 && at.y == -1;
    int item = selected_index();
    if (!from_keyboard) {
        // A right click selects the row under the pointer, as Join and the star take it; off
        // the rows, no menu.
        LVHITTESTINFO hit{};
        hit.pt = at;
        ScreenToClient(list, &hit.pt);
        item = ListView_HitTest(list, &hit);
        if (item < 0 || static_cast<std::size_t>(item) >= shown_.size()) return;
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(list, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    if (item < 0) return;
    if (from_keyboard) {
        RECT r{};
        ListView_GetItemRect(list, item, &r, LVIR_LABEL);
        at = {r.left, r.bottom};
        ClientToScreen(list, &at);
    }
    const ServerRow& row = rows_[shown_[static_cast<std::size_t>(item)]];
    // The server the menu is opened on: a refresh may replace the rows while it is open.
    const ServerAddress address = row_address(row);
    bool favourite = false;
    for (const ServerAddress& a : tabs_.favourites) favourite = favourite || row_has_address(row, a);
    const bool has_star = !state_.settings_folder.empty() && row.port != 0;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING, ids::ServerMenuJoin, text(TextId::ServerJoin, lang_));
    AppendMenuW(menu, MF_STRING, ids::ServerMenuWatch, text(TextId::ServerWatch, lang_));
    if (has_star)
        AppendMenuW(menu, MF_STRING, ids::ServerMenuFavourite,
                    text(favourite ? TextId::ServerMenuFavouriteRemove : TextId::ServerMenuFavouriteAdd, lang_));
    SetMenuDefaultItem(menu, ids::ServerMenuJoin, FALSE);
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < rows_.size() && !index; ++i)
        if (row_has_address(rows_[i], address)) index = i;
    if (!index) return;
    switch (chosen) {
        case ids::ServerMenuJoin: join_row(*index); break;
        case ids::ServerMenuWatch: watch_row(*index); break;
        case ids::ServerMenuFavourite: toggle_favourite(); break;
        default: break;
    }
}

}  // namespace varnhold::ui
