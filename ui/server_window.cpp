// The server window itself: making it, its controls and their texts, its messages and keys.
#include "ui/server_window.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "core/command_line/command_line.h"
#include "core/servers/server_files.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_window_settings.h"
#include "core/game/settings_file.h"
#include "ui/common_controls.h"
#include "ui/control_ids.h"
#include "ui/dpi.h"
#include "ui/plain_window.h"
#include "ui/resource_ids.h"
#include "ui/server_refresh.h"
#include "ui/server_window_layout.h"
#include "ui/star_button.h"

namespace varnhold::ui {

namespace {

constexpr UINT_PTR kPingTimer = 1;
constexpr UINT kPingEveryMs = 30'000;

constexpr int kColumnWidths[kServerColumnCount] = {70, 220, 120, 80, 110, 50, 110, 110};
constexpr int kPlayerColumnWidths[kPlayerColumnCount] = {150, 60, 50, 45, 50, 45, 80};

}  // namespace

ServerWindow::ServerWindow(HINSTANCE instance, Platform& platform, LauncherState& state,
                           std::function<LaunchOptions()> options, const ServerExportRequest& sources)
    : instance_(instance),
      platform_(platform),
      state_(state),
      options_(std::move(options)),
      settings_(export_settings(sources)),
      lang_(language_of(state.settings)) {
    // A tile's servers are the window's target choice: the refresh brings every target's,
    // so that another choice needs no new refresh.
    if (settings_.only && settings_.only->kind == RowTarget::Kind::Tile) {
        filters_.target = settings_.only->tile;
        // Any other kind of restriction stays in settings_, which each refresh copies into its
        // job, and update_title names its mod in the title.
        settings_.only.reset();
    }
}

ServerWindow::~ServerWindow() {
    // DestroyWindow below reaches cancel_refresh again through WM_DESTROY; by then job_ is empty
    // and the second call returns at once.
    cancel_refresh();
    if (hwnd_) {
        // The end of the object must not post WM_QUIT to a loop that may still be serving other
        // windows.
        quits_on_close_ = false;
        DestroyWindow(hwnd_);
    }
    if (font_) DeleteObject(font_);
}

bool ServerWindow::create(HWND owner, bool quits_on_close) {
    if (!register_class(instance_,
                        plain_window_class(ids::kServerClass, LoadIconW(instance_, MAKEINTRESOURCEW(IDI_APP)))))
        return false;
    dpi_ = static_cast<int>(dpi_for_system());
    // The choices of the last time; the target is always the one the window was opened for.
    ServerWindowSettings remembered;
    if (!state_.settings_folder.empty())
        remembered = read_server_window_settings(platform_.ports.files, state_.settings_folder);
    sort_ = remembered.sort;
    details_share_ = remembered.details_share ? remembered.details_share : kDefaultDetailsShare;
    const std::optional<Target> target = filters_.target;
    filters_ = remembered.filters;
    filters_.search.clear();
    filters_.target = target;
    // Made at its size at once: under Wine every change of a top-level window's size is a
    // round trip to the display, and each one places every control again.
    const bool sized = remembered.width > 0 && remembered.height > 0;
    // Owned by the main window when opened from it, so that it stays above it; alone, a
    // window of the taskbar of its own.
    hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT | (owner ? 0 : WS_EX_APPWINDOW), ids::kServerClass, L"",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            sized ? remembered.width : px(kServerWindowFirstSize.width),
                            sized ? remembered.height : px(kServerWindowFirstSize.height), owner, nullptr, instance_,
                            this);
    if (!hwnd_) return false;
    // comctl32 may still be loading on its own thread: the window was made meanwhile.
    if (!load_common_controls()) {
        // Never shown: nothing to remember of it, and no loop for its closing to end.
        HWND made = hwnd_;
        detach();
        DestroyWindow(made);
        return false;
    }
    quits_on_close_ = quits_on_close;
    create_controls();
    // The buttons are made unchecked: only what is checked is told.
    for (const auto& [id, on] : {std::pair{ids::ServerHideEmpty, filters_.hide_empty},
                                 std::pair{ids::ServerHideFull, filters_.hide_full},
                                 std::pair{ids::ServerHidePassword, filters_.hide_password},
                                 std::pair{ids::ServerNotInstalled, filters_.show_not_installed},
                                 std::pair{ids::ServerAllTab, filters_.tab == ServerTab::All},
                                 std::pair{ids::ServerFavouritesTab, filters_.tab == ServerTab::Favourites},
                                 std::pair{ids::ServerHistoryTab, filters_.tab == ServerTab::History},
                                 std::pair{ids::ServerFriendsTab, filters_.tab == ServerTab::Friends}})
        if (on) CheckDlgButton(hwnd_, id, BST_CHECKED);
    show_friends_column(filters_.tab == ServerTab::Friends);
    apply_texts();
    // The last good list at once, until the refresh brings a live one.
    if (!state_.settings_folder.empty()) {
        tabs_.favourites = read_favourites(platform_.ports.files, state_.settings_folder);
        tabs_.history = read_history(platform_.ports.files, state_.settings_folder);
        friends_ = read_friends(platform_.ports.files, state_.settings_folder);
        std::string problem;
        std::vector<ServerRow> cached = read_server_cache(platform_.ports.files, state_.settings_folder, &problem);
        // As a refresh gives its rows theirs: a tile's filter and Join need them.
        give_targets(cached, state_.game_folder, platform_.ports.files);
        set_rows(std::move(cached), true);
    } else {
        set_rows({}, true);
    }
    // A window opened while a watch runs shows it, and follows it.
    watch_control().set_observer(hwnd_);
    update_watch();
    return true;
}

// Call it after create has returned true. The refresh comes last, when the window already shows
// the stored rows.
void ServerWindow::show() {
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
    // Activation gave the list the focus, unless the system kept the window in the background.
    HWND focus = GetFocus();
    if (!focus || !IsChild(hwnd_, focus)) SetFocus(child(ids::ServerList));
    SetTimer(hwnd_, kPingTimer, kPingEveryMs, nullptr);
    refresh();
}

void ServerWindow::create_controls() {
    font_ = create_message_font();
    // In tab order.
    struct Child {
        const wchar_t* cls;
        DWORD style;
        DWORD ex_style;
        int id;
    } const children[] = {
        {WC_EDITW, WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, ids::ServerSearch},
        {WC_COMBOBOXW, WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, ids::ServerTargetChoice},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, ids::ServerAllTab},
        {WC_BUTTONW, BS_AUTORADIOBUTTON, 0, ids::ServerFavouritesTab},
        {WC_BUTTONW, BS_AUTORADIOBUTTON, 0, ids::ServerHistoryTab},
        {WC_BUTTONW, BS_AUTORADIOBUTTON, 0, ids::ServerPlayersTab},
        {WC_BUTTONW, BS_AUTORADIOBUTTON, 0, ids::ServerFriendsTab},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerHideEmpty},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerHideFull},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerHidePassword},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerNotInstalled},
        {WC_COMBOBOXW, WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, ids::ServerProviderChoice},
        {WC_LISTVIEWW,
         WS_TABSTOP | WS_GROUP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE,
         ids::ServerList},
        {WC_LISTVIEWW,
         WS_TABSTOP | WS_GROUP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE,
         ids::ServerPlayerList},
        // Read-only, but a stop of the Tab key: the arrows scroll a long description.
        {WC_EDITW, WS_TABSTOP | WS_GROUP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
         WS_EX_CLIENTEDGE, ids::ServerDetailsText},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | WS_DISABLED | BS_PUSHBUTTON, 0, ids::ServerOpenSite},
        {WC_STATICW, SS_NOPREFIX | SS_ENDELLIPSIS | WS_GROUP, 0, ids::ServerStatus},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerReservedSlot},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerAlertOnly},
        // Shown while a watch runs.
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | WS_DISABLED | BS_PUSHBUTTON, 0, ids::ServerCancelWatch},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, ids::ServerWatch},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, ids::ServerJoin},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, ids::ServerRefresh},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_OWNERDRAW, 0, ids::ServerStar},
    };
    // Made where they go, with their texts: a control moved or renamed after it is made is
    // another round of messages for each, and under Wine of requests to its server.
    RECT client{};
    GetClientRect(hwnd_, &client);
    laid_out_for_ = {client.right, client.bottom};
    const std::array<PlacedControl, kServerWindowControls> placed =
        server_window_places({client.right, client.bottom}, dpi_, details_share_);
    for (const Child& c : children) {
        const Rect r =
            std::find_if(placed.begin(), placed.end(), [&](const PlacedControl& p) { return p.id == c.id; })->rect;
        const DWORD shown = c.id == ids::ServerCancelWatch ? 0 : WS_VISIBLE;
        HWND w = CreateWindowExW(c.ex_style, c.cls, initial_text(c.id), WS_CHILD | shown | c.style, r.left, r.top,
                                 r.width, r.height, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance_, nullptr);
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    SendMessageW(child(ids::ServerSearch), EM_LIMITTEXT, 64, 0);
    HWND list = child(ids::ServerList);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (std::size_t i = 0; i < kServerColumnCount; ++i) {
        const auto c = static_cast<ServerColumn>(i);
        std::wstring title = column_title(c, lang_);
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
        column.fmt = c == ServerColumn::Players || c == ServerColumn::Ping ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = px(kColumnWidths[i]);
        column.pszText = title.data();
        // The first column of a list view is always left aligned: a right-aligned one is
        // inserted after it and never first.
        ListView_InsertColumn(list, static_cast<int>(i), &column);
    }
    HWND players = child(ids::ServerPlayerList);
    ListView_SetExtendedListViewStyle(players, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (std::size_t i = 0; i < kPlayerColumnCount; ++i) {
        const auto c = static_cast<PlayerColumn>(i);
        std::wstring title = player_column_title(c, lang_);
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
        column.fmt = c == PlayerColumn::Name || c == PlayerColumn::Tag || c == PlayerColumn::Team ? LVCFMT_LEFT
                                                                                                  : LVCFMT_RIGHT;
        column.cx = px(kPlayerColumnWidths[i]);
        column.pszText = title.data();
        ListView_InsertColumn(players, static_cast<int>(i), &column);
    }
}

const wchar_t* ServerWindow::initial_text(int id) const {
    switch (id) {
        case ids::ServerHideEmpty: return text(TextId::ServerHideEmpty, lang_);
        case ids::ServerHideFull: return text(TextId::ServerHideFull, lang_);
        case ids::ServerHidePassword: return text(TextId::ServerHidePassword, lang_);
        case ids::ServerNotInstalled: return text(TextId::ServerNotInstalled, lang_);
        case ids::ServerAllTab: return text(TextId::ServerAllServers, lang_);
        case ids::ServerFavouritesTab: return text(TextId::ServerFavourites, lang_);
        case ids::ServerHistoryTab: return text(TextId::ServerHistory, lang_);
        case ids::ServerPlayersTab: return text(TextId::ServerPlayersTab, lang_);
        case ids::ServerFriendsTab: return text(TextId::ServerFriendsTab, lang_);
        case ids::ServerOpenSite: return text(TextId::ServerOpenSite, lang_);
        case ids::ServerJoin: return text(TextId::ServerJoin, lang_);
        case ids::ServerWatch: return text(TextId::ServerWatch, lang_);
        case ids::ServerCancelWatch: return text(TextId::ServerCancelWatch, lang_);
        case ids::ServerReservedSlot: return text(TextId::ServerReservedSlot, lang_);
        case ids::ServerAlertOnly: return text(TextId::ServerAlertOnly, lang_);
        case ids::ServerRefresh: return text(TextId::ServerRefresh, lang_);
        case ids::ServerStar: return text(TextId::ServerStarOff, lang_);
        default: return L"";
    }
}

void ServerWindow::apply_texts() {
    updating_ = true;
    SendMessageW(child(ids::ServerSearch), EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(text(TextId::ServerSearchCue, lang_)));
    HWND choice = child(ids::ServerTargetChoice);
    for (const Tile& t : kTiles)
        SendMessageW(choice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.title));
    SendMessageW(choice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text(TextId::ServerWindowAll, lang_)));
    int chosen = static_cast<int>(kTiles.size());
    for (std::size_t i = 0; i < kTiles.size(); ++i)
        if (filters_.target && kTiles[i].target == *filters_.target) chosen = static_cast<int>(i);
    SendMessageW(choice, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    update_title();
    updating_ = false;
}

void ServerWindow::update_title() {
    // The chosen target comes first, then the mod the window was restricted to, then the wording
    // for all servers.
    const std::wstring name = filters_.target ? std::wstring(target_title(*filters_.target))
                              : settings_.only   ? settings_.only->mod
                                                 : std::wstring(text(TextId::ServerWindowAll, lang_));
    SetWindowTextW(hwnd_, fill(text(TextId::ServerWindowTitle, lang_), {name}).c_str());
}

// Scales a size for 96 dpi to the screen: px(220) is 220 at 96 dpi and 330 at 144.
int ServerWindow::px(int v) const { return MulDiv(v, dpi_, 96); }

void ServerWindow::layout() {
    if (!hwnd_) return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (client.right == laid_out_for_.cx && client.bottom == laid_out_for_.cy) return;
    laid_out_for_ = {client.right, client.bottom};
    HDWP moves = BeginDeferWindowPos(kServerWindowControls);
    for (const PlacedControl& p : server_window_places({client.right, client.bottom}, dpi_, details_share_)) {
        HWND control = child(p.id);
        // The found players' list is made only when first asked for.
        if (control && moves)
            moves = DeferWindowPos(moves, control, nullptr, p.rect.left, p.rect.top, p.rect.width, p.rect.height,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (moves) EndDeferWindowPos(moves);
}

void ServerWindow::command(int id, int code) {
    if (updating_) return;
    switch (id) {
        case ids::ServerSearch:
            if (code == EN_CHANGE) {
                read_filters();
                update_list();
            }
            break;
        case ids::ServerTargetChoice:
            if (code == CBN_SELCHANGE) {
                read_filters();
                update_title();
                update_list();
            }
            break;
        case ids::ServerProviderChoice:
            if (code == CBN_SELCHANGE && !updating_) {
                read_filters();
                update_list();
            }
            break;
        case ids::ServerAllTab:
        case ids::ServerFavouritesTab:
        case ids::ServerHistoryTab:
        case ids::ServerPlayersTab:
        case ids::ServerFriendsTab:
        case ids::ServerHideEmpty:
        case ids::ServerHideFull:
        case ids::ServerHidePassword:
        case ids::ServerNotInstalled:
            if (code == BN_CLICKED) {
                read_filters();
                update_list();
            }
            break;
        case ids::ServerJoin:
            if (code == BN_CLICKED) join_selected();
            break;
        case ids::ServerWatch:
            if (code == BN_CLICKED) watch_selected();
            break;
        case ids::ServerCancelWatch:
            if (code == BN_CLICKED) cancel_watch();
            break;
        case ids::ServerRefresh:
            if (code == BN_CLICKED) refresh();
            break;
        case ids::ServerStar:
            // Drawn by the window, the button tells the second click of a quick pair apart; it
            // is a press all the same, as on the other buttons.
            if (code == BN_CLICKED || code == BN_DOUBLECLICKED) toggle_favourite();
            break;
        case ids::ServerOpenSite:
            if (code == BN_CLICKED) open_site();
            break;
        case IDCANCEL: DestroyWindow(hwnd_); break;
    }
}

bool ServerWindow::dialog_message(MSG& msg) {
    if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
    if (msg.message == WM_KEYDOWN) {
        const bool control = GetKeyState(VK_CONTROL) < 0;
        const bool in_choice = GetDlgCtrlID(msg.hwnd) == ids::ServerTargetChoice ||
                               GetParent(msg.hwnd) == child(ids::ServerTargetChoice);
        switch (msg.wParam) {
            case VK_F5: refresh(); return true;
            case 'F':
                if (!control) break;
                SetFocus(child(ids::ServerSearch));
                SendMessageW(child(ids::ServerSearch), EM_SETSEL, 0, -1);
                return true;
            case VK_RETURN: {
                // Enter on a button presses it; in the list or the search box it joins, but
                // among the players found it selects the player's server.
                const int id = GetDlgCtrlID(msg.hwnd);
                if (id == ids::ServerFoundList || (id == ids::ServerSearch && finding_players_)) {
                    choose_found_player();
                    return true;
                }
                if (id == ids::ServerList || id == ids::ServerSearch || id == ids::ServerJoin) {
                    join_selected();
                    return true;
                }
                // The window is no dialog: no button of it is made the default one as the
                // focus moves, so the dialog manager would take Enter for OK.
                if (SendMessageW(msg.hwnd, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                    SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
                    return true;
                }
                break;
            }
            case VK_TAB:
                // A multiline edit takes every key, Tab too, and hands Tab on only to a dialog's
                // own manager: the details' text would keep the focus for good.
                if (GetDlgCtrlID(msg.hwnd) == ids::ServerDetailsText && !control) {
                    HWND next = GetNextDlgTabItem(hwnd_, msg.hwnd, GetKeyState(VK_SHIFT) < 0);
                    if (next) {
                        SetFocus(next);
                        if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                            SendMessageW(next, EM_SETSEL, 0, -1);
                    }
                    return true;
                }
                break;
            case VK_ESCAPE:
                if (in_choice && SendMessageW(child(ids::ServerTargetChoice), CB_GETDROPPEDSTATE, 0, 0)) break;
                DestroyWindow(hwnd_);
                return true;
            case VK_DOWN:
            case VK_UP:
            case VK_NEXT:
            case VK_PRIOR:
                // From the search box, the arrows move through the rows without leaving it.
                if (GetDlgCtrlID(msg.hwnd) == ids::ServerSearch) {
                    SendMessageW(child(finding_players_ ? ids::ServerFoundList : ids::ServerList), WM_KEYDOWN,
                                 msg.wParam, msg.lParam);
                    return true;
                }
                break;
        }
    }
    return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

LRESULT ServerWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SIZE: layout(); return 0;
        case WM_GETMINMAXINFO: {
            auto& info = *reinterpret_cast<MINMAXINFO*>(lparam);
            info.ptMinTrackSize.x = px(kServerWindowLeastSize.width);
            info.ptMinTrackSize.y = px(kServerWindowLeastSize.height);
            return 0;
        }
        case WM_COMMAND: command(LOWORD(wparam), HIWORD(wparam)); return 0;
        case WM_NOTIFY: return notify(*reinterpret_cast<NMHDR*>(lparam));
        case WM_CONTEXTMENU:
            // A right click on a row, the menu key or Shift+F10 in the players list or the
            // server list.
            if (reinterpret_cast<HWND>(wparam) == child(ids::ServerPlayerList)) {
                player_menu({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
                return 0;
            }
            if (reinterpret_cast<HWND>(wparam) == child(ids::ServerList)) {
                server_menu({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
                return 0;
            }
            break;
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
            if (item.CtlType != ODT_BUTTON || item.CtlID != static_cast<UINT>(ids::ServerStar)) break;
            draw_star_button(item, star_on_, dpi_);
            return TRUE;
        }
        case WM_TIMER:
            if (wparam == kPingTimer) requery_shown();
            if (wparam == kWatchTimer) update_watch();
            return 0;
        case kWatchChanged: update_watch(); return 0;
        case kRefreshEnded: refresh_ended(static_cast<std::uintptr_t>(lparam)); return 0;
        case kRefreshRows: refresh_rows(static_cast<std::uintptr_t>(lparam)); return 0;
        case kDetailsDue: show_details(); return 0;
        case WM_SETCURSOR:
            if (reinterpret_cast<HWND>(wparam) == hwnd_ && LOWORD(lparam) == HTCLIENT) {
                POINT at{};
                GetCursorPos(&at);
                ScreenToClient(hwnd_, &at);
                if (on_split(at)) {
                    SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
                    return TRUE;
                }
            }
            break;
        case WM_LBUTTONDOWN:
            if (on_split({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)})) {
                dragging_split_ = true;
                SetCapture(hwnd_);
            }
            return 0;
        case WM_MOUSEMOVE:
            if (dragging_split_) drag_split(GET_Y_LPARAM(lparam));
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (dragging_split_) {
                dragging_split_ = false;
                if (message == WM_LBUTTONUP) ReleaseCapture();
            }
            return 0;
        case WM_ACTIVATE:
            // As a dialog does: the focus goes back to the control that had it, the list at
            // first. The default handling would give it to the window itself, where no key
            // does anything, and take it from the list on the first show.
            if (LOWORD(wparam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                focus_before_deactivation_ = focus && IsChild(hwnd_, focus) ? focus : nullptr;
                return 0;
            }
            if (HIWORD(wparam)) return 0;  // minimized
            SetFocus(focus_before_deactivation_ && IsWindow(focus_before_deactivation_) &&
                             IsChild(hwnd_, focus_before_deactivation_)
                         ? focus_before_deactivation_
                         : child(ids::ServerList));
            return 0;
        case WM_DESTROY: {
            cancel_refresh();
            if (!state_.settings_folder.empty()) {
                ServerWindowSettings remembered;
                remembered.sort = sort_;
                remembered.filters = filters_;
                remembered.filters.search.clear();
                WINDOWPLACEMENT place{};
                place.length = sizeof place;
                GetWindowPlacement(hwnd_, &place);
                remembered.width = place.rcNormalPosition.right - place.rcNormalPosition.left;
                remembered.height = place.rcNormalPosition.bottom - place.rcNormalPosition.top;
                remembered.details_share = details_share_;
                write_server_window_settings(platform_.ports.files, state_.settings_folder, remembered);
            }
            KillTimer(hwnd_, kPingTimer);
            KillTimer(hwnd_, kWatchTimer);
            // The watch goes on without the window, from its notification-area icon.
            watch_control().set_observer(nullptr);
            const bool quits = quits_on_close_;
            HWND owner = GetWindow(hwnd_, GW_OWNER);
            detach();
            // A watch running keeps the message loop going (application.cpp).
            if (quits) PostQuitMessage(0);
            if (owner) SetForegroundWindow(owner);
            return 0;
        }
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace varnhold::ui
