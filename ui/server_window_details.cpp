// The server window's details of the selected server (its players, teams, map and words, its
// site), the split above them, and the Players choice: every player found, and the chosen
// one's server selected in the list of all servers.
#include "ui/server_window.h"

#include <algorithm>
#include <utility>

#include "core/servers/server_details.h"
#include "ui/common_controls.h"
#include "ui/control_ids.h"
#include "ui/form/window_text.h"
#include "ui/server_window_layout.h"

namespace varnhold::ui {

namespace {

// The found players' columns: the player, then the server they play on.
enum class FoundColumn { Name, Tag, Server, Score, Ping };
constexpr int kFoundColumnCount = 5;
constexpr int kFoundColumnWidths[kFoundColumnCount] = {180, 70, 260, 60, 60};

void put_cell(NMLVDISPINFOW& info, const std::wstring& cell) {
    if (!(info.item.mask & LVIF_TEXT) || info.item.cchTextMax <= 0) return;
    const std::size_t n = std::min(cell.size(), static_cast<std::size_t>(info.item.cchTextMax - 1));
    std::copy_n(cell.begin(), n, info.item.pszText);
    info.item.pszText[n] = L'\0';
}

void add_column(HWND list, int at, const std::wstring& title, int width, bool right) {
    std::wstring shown = title;
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
    column.fmt = right ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = width;
    column.pszText = shown.data();
    ListView_InsertColumn(list, at, &column);
}

}  // namespace

void ServerWindow::details_due() {
    if (!hwnd_ || details_posted_) return;
    details_posted_ = true;
    PostMessageW(hwnd_, kDetailsDue, 0, 0);
}

const ServerRow* ServerWindow::details_row() const {
    if (finding_players_) {
        const int f = selected_found();
        return f >= 0 ? &rows_[found_[static_cast<std::size_t>(f)].row] : nullptr;
    }
    const int i = selected_index();
    return i >= 0 ? &rows_[shown_[static_cast<std::size_t>(i)]] : nullptr;
}

void ServerWindow::show_details() {
    details_posted_ = false;
    if (!hwnd_) return;
    const ServerRow* row = details_row();
    const std::optional<ServerAddress> of = row ? std::optional<ServerAddress>(row_address(*row)) : std::nullopt;
    const bool same_server = of.has_value() == details_of_.has_value() && (!of || (of->host == details_of_->host &&
                                                                                   of->port == details_of_->port));
    details_of_ = of;
    const bool had_players = !details_order_.empty();
    details_players_ = row ? row->players : std::vector<ServerPlayer>();
    details_teams_ = row ? row->teams : std::vector<ServerTeam>();
    details_order_ = shown_players(details_players_, player_sort_);
    HWND players = child(ids::ServerPlayerList);
    // An empty list that stays empty has nothing to draw again (the last good list tells
    // no players: the first details are such).
    if (had_players || !details_order_.empty()) {
        // Another server's players from their top; the same server's where the player scrolled.
        ListView_SetItemCountEx(players, static_cast<int>(details_order_.size()), same_server ? LVSICF_NOSCROLL : 0);
        if (!same_server && !details_order_.empty()) ListView_EnsureVisible(players, 0, FALSE);
        InvalidateRect(players, nullptr, FALSE);
    }
    const std::wstring told =
        row ? server_details_text(*row, cell_text(*row, ServerColumn::Provider, lang_, &providers_), lang_)
            : std::wstring();
    if (told != details_text_) {
        details_text_ = told;
        SetDlgItemTextW(hwnd_, ids::ServerDetailsText, details_text_.c_str());
    }
    // Made hidden (create_controls): shown once it holds its first text.
    HWND text = child(ids::ServerDetailsText);
    if (!(GetWindowLongW(text, GWL_STYLE) & WS_VISIBLE)) ShowWindow(text, SW_SHOWNA);
    site_ = row ? web_address_in(row->description) : std::nullopt;
    EnableWindow(child(ids::ServerOpenSite), site_.has_value());
}

void ServerWindow::open_site() {
    // Checked again where it is used: nothing but a whole web address goes to the shell.
    if (!site_ || !is_openable_web_address(*site_)) return;
    platform_.ports.system.shell_open(*site_, L"", L"");
}

void ServerWindow::click_player_header(PlayerColumn column) {
    player_sort_ = player_sort_after_click(player_sort_, column);
    details_order_ = shown_players(details_players_, player_sort_);
    InvalidateRect(child(ids::ServerPlayerList), nullptr, FALSE);
}

LRESULT ServerWindow::notify_players(NMHDR& header) {
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            auto& info = reinterpret_cast<NMLVDISPINFOW&>(header);
            const auto item = static_cast<std::size_t>(info.item.iItem);
            if (item < details_order_.size() && info.item.iSubItem >= 0 &&
                static_cast<std::size_t>(info.item.iSubItem) < kPlayerColumnCount)
                put_cell(info, player_cell_text(details_players_[details_order_[item]],
                                                static_cast<PlayerColumn>(info.item.iSubItem), details_teams_, lang_));
            return 0;
        }
        case LVN_COLUMNCLICK: {
            const int column = reinterpret_cast<NMLISTVIEW&>(header).iSubItem;
            if (column >= 0 && static_cast<std::size_t>(column) < kPlayerColumnCount)
                click_player_header(static_cast<PlayerColumn>(column));
            return 0;
        }
    }
    return 0;
}

// The found players' list is made the first time the Players choice is taken: a window that
// is never asked for a player never pays for it.
void ServerWindow::create_found_list() {
    if (child(ids::ServerFoundList)) return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    Rect r{};
    for (const PlacedControl& p : server_window_places({client.right, client.bottom}, dpi_, details_share_))
        if (p.id == ids::ServerFoundList) r = p.rect;
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_TABSTOP | WS_GROUP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL |
                                    LVS_SHOWSELALWAYS,
                                r.left, r.top, r.width, r.height, hwnd_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids::ServerFoundList)), instance_, nullptr);
    if (!list) return;
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // In the tab order where the servers' list is, which is hidden meanwhile.
    SetWindowPos(list, child(ids::ServerList), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    const std::wstring titles[kFoundColumnCount] = {
        player_column_title(PlayerColumn::Name, lang_), player_column_title(PlayerColumn::Tag, lang_),
        text(TextId::FoundColumnServer, lang_), player_column_title(PlayerColumn::Score, lang_),
        player_column_title(PlayerColumn::Ping, lang_)};
    for (int i = 0; i < kFoundColumnCount; ++i)
        add_column(list, i, titles[i], px(kFoundColumnWidths[i]), i >= static_cast<int>(FoundColumn::Score));
}

void ServerWindow::set_finding_players(bool on) {
    if (on) create_found_list();
    HWND found = child(ids::ServerFoundList);
    if (on && !found) on = false;  // no list could be made: the servers stay
    finding_players_ = on;
    const bool list_had_focus = GetFocus() == child(on ? ids::ServerList : ids::ServerFoundList);
    ShowWindow(child(ids::ServerList), on ? SW_HIDE : SW_SHOWNA);
    if (found) ShowWindow(found, on ? SW_SHOWNA : SW_HIDE);
    if (list_had_focus) SetFocus(child(on ? ids::ServerFoundList : ids::ServerList));
    SendMessageW(child(ids::ServerSearch), EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(text(on ? TextId::ServerPlayersSearchCue : TextId::ServerSearchCue, lang_)));
}

void ServerWindow::update_found() {
    HWND list = child(ids::ServerFoundList);
    if (!finding_players_ || !list) return;
    // The player selected stays selected as the search narrows or the rows come again.
    std::optional<std::pair<ServerAddress, std::wstring>> had;
    if (const int f = selected_found(); f >= 0) {
        const FoundPlayer& was = found_[static_cast<std::size_t>(f)];
        had.emplace(row_address(rows_[was.row]), rows_[was.row].players[was.player].name);
    }
    // The players of the servers the list of all servers would show with these filters, so
    // that the one chosen is there to be selected.
    ServerFilters every = filters_;
    every.search.clear();
    every.tab = ServerTab::All;
    std::vector<bool> listed(rows_.size(), false);
    for (const std::size_t i : shown_rows(rows_, every, sort_, tabs_)) listed[i] = true;
    found_.clear();
    for (const FoundPlayer& f : find_players(rows_, window_text(child(ids::ServerSearch)), false))
        if (listed[f.row]) found_.push_back(f);
    ListView_SetItemCountEx(list, static_cast<int>(found_.size()), LVSICF_NOSCROLL);
    int select = found_.empty() ? -1 : 0;
    if (had)
        for (std::size_t i = 0; i < found_.size(); ++i) {
            const ServerRow& r = rows_[found_[i].row];
            if (row_has_address(r, had->first) && r.players[found_[i].player].name == had->second)
                select = static_cast<int>(i);
        }
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (select >= 0) {
        ListView_SetItemState(list, select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list, select, FALSE);
    }
    InvalidateRect(list, nullptr, FALSE);
    details_due();
}

int ServerWindow::selected_found() const {
    if (!hwnd_ || !finding_players_) return -1;
    HWND list = child(ids::ServerFoundList);
    if (!list) return -1;
    const int i = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    return i >= 0 && static_cast<std::size_t>(i) < found_.size() ? i : -1;
}

void ServerWindow::choose_found_player() {
    const int f = selected_found();
    if (f < 0) return;
    const ServerAddress address = row_address(rows_[found_[static_cast<std::size_t>(f)].row]);
    // Back to all servers with no search: the player's name would hide their server.
    updating_ = true;
    SetDlgItemTextW(hwnd_, ids::ServerSearch, L"");
    for (const int id : {ids::ServerFavouritesTab, ids::ServerHistoryTab, ids::ServerPlayersTab, ids::ServerFriendsTab})
        CheckDlgButton(hwnd_, id, BST_UNCHECKED);
    CheckDlgButton(hwnd_, ids::ServerAllTab, BST_CHECKED);
    updating_ = false;
    set_finding_players(false);
    read_filters();
    update_list(address, Scroll::ToSelection);
    SetFocus(child(ids::ServerList));
}

LRESULT ServerWindow::notify_found(NMHDR& header) {
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            auto& info = reinterpret_cast<NMLVDISPINFOW&>(header);
            const auto item = static_cast<std::size_t>(info.item.iItem);
            if (item >= found_.size()) return 0;
            const ServerRow& row = rows_[found_[item].row];
            const ServerPlayer& player = row.players[found_[item].player];
            switch (static_cast<FoundColumn>(info.item.iSubItem)) {
                case FoundColumn::Name: put_cell(info, player.name); break;
                case FoundColumn::Tag: put_cell(info, player.tag.value_or(L"")); break;
                case FoundColumn::Server: put_cell(info, row.name); break;
                case FoundColumn::Score: put_cell(info, player_cell_text(player, PlayerColumn::Score, row.teams, lang_)); break;
                case FoundColumn::Ping: put_cell(info, player_cell_text(player, PlayerColumn::Ping, row.teams, lang_)); break;
            }
            return 0;
        }
        case LVN_ITEMACTIVATE: choose_found_player(); return 0;
        case LVN_ITEMCHANGED: details_due(); return 0;
    }
    return 0;
}

bool ServerWindow::on_split(POINT at) const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    const Rect band = server_window_split({client.right, client.bottom}, dpi_, details_share_);
    return at.x >= band.left && at.x < band.right() && at.y >= band.top && at.y < band.bottom();
}

void ServerWindow::drag_split(int y) {
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int share = details_share_at({client.right, client.bottom}, dpi_, y);
    if (share == details_share_) return;
    details_share_ = share;
    laid_out_for_ = {-1, -1};
    layout();
}

}  // namespace varnhold::ui
