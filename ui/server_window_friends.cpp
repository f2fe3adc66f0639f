// The server window's friends: the players list's menu that adds and removes them, the
// Friends choice with their names in a column of its own, and the news of a friend who came
// online, in the status line and as a flash of the window.
#include "ui/server_window.h"

#include <utility>

#include "core/servers/friend_news.h"
#include "ui/common_controls.h"
#include "ui/control_ids.h"

namespace varnhold::ui {

namespace {

constexpr int kFriendsColumnWidth = 180;
constexpr UINT kFlashes = 3;

// A menu item's text: an ampersand of a player's name is shown, not taken as the item's key.
std::wstring menu_text(const std::wstring& shown) {
    std::wstring out;
    for (const wchar_t c : shown) {
        out += c;
        if (c == L'&') out += L'&';
    }
    return out;
}

}  // namespace

void flash_in_taskbar(HWND window) {
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = window;
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    flash.uCount = kFlashes;
    FlashWindowEx(&flash);
}

void ServerWindow::player_menu(POINT at) {
    HWND players = child(ids::ServerPlayerList);
    const bool from_keyboard = at.x == -1 && at.y == -1;
    int item = ListView_GetNextItem(players, -1, LVNI_SELECTED);
    if (!from_keyboard) {
        // A click off the rows names no player.
        LVHITTESTINFO hit{};
        hit.pt = at;
        ScreenToClient(players, &hit.pt);
        item = ListView_HitTest(players, &hit);
    }
    if (item < 0 || static_cast<std::size_t>(item) >= details_order_.size() || state_.settings_folder.empty()) return;
    if (from_keyboard) {
        RECT r{};
        ListView_GetItemRect(players, item, &r, LVIR_LABEL);
        at = {r.left, r.bottom};
        ClientToScreen(players, &at);
    }
    // A copy: the menu runs its own message loop, in which a refresh may replace the details.
    const ServerPlayer player = details_players_[details_order_[static_cast<std::size_t>(item)]];
    if (player.bot) return;  // no one's friend
    // The row the details were made of, for its providers: gone after a refresh, its players
    // are matched by name alone, as on a row no master listed.
    std::vector<std::string> providers;
    for (const ServerRow& row : rows_)
        if (details_of_ && row_has_address(row, *details_of_)) providers = row_provider_names(row, providers_);
    bool known = false;
    for (const Friend& f : friends_) known = known || is_friend(f, player, providers);
    // Only what applies: a friend is removed, or joined when there is room; anyone else added.
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING, known ? ids::PlayerMenuRemoveFriend : ids::PlayerMenuAddFriend,
                text(known ? TextId::FriendRemove : TextId::FriendAdd, lang_));
    if (known)
        AppendMenuW(menu, MF_STRING, ids::PlayerMenuWatchFriend,
                    fill(text(TextId::FriendJoinWhenRoom, lang_), {menu_text(player.name)}).c_str());
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    if (chosen == ids::PlayerMenuWatchFriend) {
        for (const Friend& f : friends_)
            if (is_friend(f, player, providers)) {
                watch_friend(f, player.name);
                break;
            }
        return;
    }
    if (chosen != ids::PlayerMenuAddFriend && chosen != ids::PlayerMenuRemoveFriend) return;
    FileChangeProblem problem = FileChangeProblem::None;
    const bool add = chosen == ids::PlayerMenuAddFriend;
    std::optional<std::vector<Friend>> written =
        add ? add_friend(platform_.ports.files, state_.settings_folder, player, providers, &problem)
            : remove_friend(platform_.ports.files, state_.settings_folder, player, providers, &problem);
    if (!written) {
        tell_file_problem(add ? TextId::FriendNotAdded : TextId::FriendNotRemoved, problem, kFriendsFile, kMaxFriends);
        return;
    }
    friends_ = std::move(*written);
    find_friends();
    // A friend just added who is playing now did not come online: the next pass must not
    // flash for them.
    for (const Friend& online : friends_online(with_friends_, friends_)) {
        bool listed = false;
        for (const Friend& f : friends_before_) listed = listed || same_friend(f, online);
        if (!listed) friends_before_.push_back(online);
    }
    update_list();
}

void ServerWindow::find_friends() {
    with_friends_ = servers_with_friends(rows_, providers_, friends_);
    with_friends_at_.assign(rows_.size(), -1);
    tabs_.friends.clear();
    for (std::size_t i = 0; i < with_friends_.size(); ++i) {
        with_friends_at_[with_friends_[i].row] = static_cast<int>(i);
        tabs_.friends.push_back(row_address(rows_[with_friends_[i].row]));
    }
}

void ServerWindow::friends_pass_ended(bool from_cache) {
    const std::vector<Friend> now = friends_online(with_friends_, friends_);
    const RowsPass pass = from_cache ? RowsPass::Cached : live_pass_seen_ ? RowsPass::Later : RowsPass::FirstLive;
    const FriendNews news = friend_news(friends_before_, now, pass);
    if (!from_cache) {
        friends_before_ = now;
        live_pass_seen_ = true;
    }
    // The news stays until other news: its words name only those of it still playing, and
    // go with the last of them.
    if (!news.named.empty()) friends_named_ = news.named;
    friends_news_ = friends_playing_text(friends_named_, with_friends_, rows_, friends_, lang_);
    update_status();
    if (!from_cache) follow_watched_friend();
    if (news.flash && hwnd_) platform_.flash_window(hwnd_);
}

void ServerWindow::show_friends_column(bool on) {
    if (on == friends_column_ || !hwnd_) return;
    HWND list = child(ids::ServerList);
    friends_column_ = on;
    const int at = static_cast<int>(kServerColumnCount);
    if (!on) {
        ListView_DeleteColumn(list, at);
        return;
    }
    std::wstring title = text(TextId::FriendsColumn, lang_);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
    column.fmt = LVCFMT_LEFT;
    column.cx = px(kFriendsColumnWidth);
    column.pszText = title.data();
    ListView_InsertColumn(list, at, &column);
}

std::wstring ServerWindow::friends_cell(std::size_t row) const {
    if (row >= with_friends_at_.size() || with_friends_at_[row] < 0) return {};
    return friend_names_text(with_friends_[static_cast<std::size_t>(with_friends_at_[row])], rows_);
}

}  // namespace varnhold::ui
