// The tiles' menu, the server window and the password dialog, over the fakes of the ports
// (no network: the window shows the rows a test gives it).
#include "tests/ui/harness.h"
#include "ui/server_window.h"

namespace varnhold::ui_test {

namespace {

ServerRow row(const wchar_t* name, const wchar_t* map, int humans, int max_players, std::optional<int> ping,
              std::uint16_t port, bool password = false) {
    ServerRow r;
    r.ip = 0x01020304;
    r.port = port;
    r.name = name;
    r.map = map;
    r.game_type = L"gpm_cq";
    r.variant = L"pr";
    r.humans = humans;
    r.max_players = max_players;
    r.ping_ms = ping;
    r.password = password;
    r.target = RowTarget{RowTarget::Kind::Tile, Target::ProjectReality, L"", true};
    return r;
}

// Four servers whose orders by players and by ping differ, one without a ping.
std::vector<ServerRow> rows() {
    return {
        row(L"Alpha Kashan", L"kashan_desert", 10, 64, 40, 16567),
        row(L"Bravo Locked", L"muttrah_city", 30, 64, std::nullopt, 16568, true),
        row(L"Charlie Empty", L"fallujah_west", 0, 64, 5, 16569),
        row(L"Delta Full", L"kashan_desert", 64, 64, 90, 16570),
    };
}

// The watch the window drives, as the window sees it: what it was handed, and the state it
// tells. (The window tests have no network to watch with.)
struct FakeWatch final : ui::WatchControl {
    struct Watched {
        ArmedJoin join;
        WatchedServer server;
        WatchSettings settings;
    };
    std::vector<Watched> watched;
    std::wstring friend_name;
    // A friend's servers when the watch started, then at each replacement.
    std::vector<std::vector<WatchedServer>> friend_servers;
    // How the watch was told to follow the friend by the list.
    std::optional<ui::FriendFollow> follow;
    ui::WatchStatus now;
    int cancels = 0;
    HWND observer = nullptr;
    std::size_t holds = 32;  // servers a watch takes

    bool watch(ArmedJoin join, const WatchedServer& server, const WatchSettings& settings) override {
        if (now.running && now.servers.size() >= holds) return false;
        watched.push_back({join, server, settings});
        now.running = true;
        now.phase = WatchPhase::Watching;
        now.servers.push_back({server, {}});
        return true;
    }
    bool watch_friend(const std::wstring& name, std::vector<std::pair<ArmedJoin, WatchedServer>> servers,
                      const WatchSettings& settings, std::optional<ui::FriendFollow> given) override {
        friend_name = name;
        follow = std::move(given);
        now = ui::WatchStatus();
        now.running = true;
        now.friend_name = name;
        friend_servers.emplace_back();
        for (auto& [join, server] : servers) {
            watched.push_back({join, server, settings});
            friend_servers.back().push_back(server);
            now.servers.push_back({server, {}});
        }
        return true;
    }
    void replace_friend_servers(std::vector<std::pair<ArmedJoin, WatchedServer>> servers) override {
        friend_servers.emplace_back();
        now.servers.clear();
        for (auto& [join, server] : servers) {
            friend_servers.back().push_back(server);
            now.servers.push_back({server, {}});
        }
    }
    void cancel() override {
        ++cancels;
        now.running = false;
        now.phase = WatchPhase::Cancelled;
        now.end = WatchEnd::ByPlayer;
    }
    ui::WatchStatus status() const override { return now; }
    void set_observer(HWND window) override { observer = window; }
};

struct Servers {
    Launcher launcher;
    FakeWatch watch;
    std::unique_ptr<ui::ServerWindow> window;
    std::vector<ServerRow> given;

    explicit Servers(std::vector<ServerRow> rows_given = rows(), const std::string& language = "en")
        : launcher(language), given(std::move(rows_given)) {
        launcher.create();
        open();
    }
    // A new window in the same world: it finds the files the last one left. `first`: the
    // rows of its first refresh, the ones given at the start when none.
    void open(std::optional<std::vector<ServerRow>> first = std::nullopt) {
        window = std::make_unique<ui::ServerWindow>(GetModuleHandleW(nullptr), *launcher.platform,
                                                    launcher.form->launcher_state(), [] { return LaunchOptions{}; },
                                                    ServerExportRequest{});
        window->use_watch(watch);
        check(window->create(launcher.main(), false), "the server window is made");
        window->set_rows(first ? std::move(*first) : given, false);
        window->show();  // no network here: its refresh has nothing to ask
        pump();
    }
    HWND control(int id) const { return GetDlgItem(window->hwnd(), id); }
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> out;
        for (std::size_t i = 0; i < window->shown_count(); ++i) out.push_back(window->shown_row(i).name);
        return out;
    }
};

std::wstring joined(const std::vector<std::wstring>& names) {
    std::wstring out;
    for (const auto& n : names) out += (out.empty() ? L"" : L", ") + n;
    return out;
}

// A click on the header of `column`, as the mouse gives it.
void click_header(HWND list, int column) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    RECT r{};
    SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
    pump();
}

std::wstring list_text(HWND list, int item, int column) {
    wchar_t buffer[200] = L"";
    LVITEMW it{};
    it.iSubItem = column;
    it.pszText = buffer;
    it.cchTextMax = 200;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
    return buffer;
}

// The rows of a refresh that ended: the same servers, or others, in another order.
std::vector<ServerRow> rows_at(std::initializer_list<std::uint16_t> ports) {
    std::vector<ServerRow> out;
    for (const std::uint16_t port : ports) {
        for (const ServerRow& r : rows())
            if (r.port == port) out.push_back(r);
        if (out.empty() || out.back().port != port)
            out.push_back(row(L"Elsewhere", L"dragon_valley", 1, 64, 10, port, true));
    }
    return out;
}

void select_port(Servers& s, std::uint16_t port) {
    for (std::size_t i = 0; i < s.window->shown_count(); ++i)
        if (s.window->shown_row(i).port == port)
            ListView_SetItemState(s.control(ids::ServerList), static_cast<int>(i), LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
}

std::optional<std::uint16_t> selected_port(Servers& s) {
    const int i = ListView_GetNextItem(s.control(ids::ServerList), -1, LVNI_SELECTED);
    if (i < 0 || static_cast<std::size_t>(i) >= s.window->shown_count()) return std::nullopt;
    return s.window->shown_row(static_cast<std::size_t>(i)).port;
}


// The star button as it is on the screen: which of its pixels are dark, i.e. nearer the
// buttons' text colour than their face, leaving out the button's edge and its focus rectangle.
struct StarPixels {
    int width = 0, height = 0;
    std::vector<bool> dark;
    bool at(int x, int y) const { return dark[static_cast<std::size_t>(y * width + x)]; }
    int count() const {
        int n = 0;
        for (const bool d : dark) n += d;
        return n;
    }
};

int brightness(COLORREF c) { return GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c); }

StarPixels star_pixels(HWND star) {
    RedrawWindow(star, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pump(100);
    const Rect r = client_rect(star);
    const int threshold = (brightness(GetSysColor(COLOR_BTNFACE)) + brightness(GetSysColor(COLOR_BTNTEXT))) / 2;
    const bool text_is_dark = brightness(GetSysColor(COLOR_BTNTEXT)) < threshold;
    StarPixels p;
    p.width = r.width;
    p.height = r.height;
    p.dark.assign(static_cast<std::size_t>(std::max(0, r.width * r.height)), false);
    const int edge = at_dpi(4);
    const WindowDc dc(star);
    for (int y = edge; y < r.height - edge; ++y)
        for (int x = edge; x < r.width - edge; ++x) {
            const COLORREF c = GetPixel(dc.get(), x, y);
            p.dark[static_cast<std::size_t>(y * r.width + x)] =
                c != CLR_INVALID && (brightness(c) < threshold) == text_is_dark;
        }
    return p;
}
}  // namespace

void tile_menu_items_and_default() {
    Launcher l("en");
    l.create();
    ShowWindow(l.main(), SW_SHOWNORMAL);
    pump();
    std::vector<std::wstring> items;
    UINT default_item = 0;
    const bool shown = when_shown(
        L"#32768",
        [&](HWND menu_window) {
            HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, MN_GETHMENU, 0, 0));
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                wchar_t text[100] = L"";
                GetMenuStringW(menu, static_cast<UINT>(i), text, 100, MF_BYPOSITION);
                items.push_back(text);
            }
            default_item = GetMenuDefaultItem(menu, FALSE, 0);
            EndMenu();
        },
        [&] {
            // Shift+F10 on the focused Project Reality tile: the context menu of its window.
            SendMessageW(l.main(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(l.control(ids::ProjectRealityTile)), -1);
        });
    check(shown, "the tile's menu opens from the keyboard");
    equal("the menu's items", std::wstring(L"&Play, &Servers\u2026, Create a &desktop shortcut"), joined(items));
    equal("the default item is Play", static_cast<long long>(ids::TileMenuPlay), static_cast<long long>(default_item));
    check(l.world.system.shell_calls.empty(), "closing the menu starts nothing");
}

void server_window_columns_and_sorting() {
    Servers s;
    HWND list = s.control(ids::ServerList);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    equal("columns", 8LL, static_cast<long long>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)));
    std::vector<std::wstring> titles;
    for (int i = 0; i < 8; ++i) {
        wchar_t text[100] = L"";
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 100;
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        titles.push_back(text);
    }
    check(titles[1] == L"Name" && titles[2] == L"Map" && titles[4] == L"Players" && titles[5] == L"Ping" &&
              titles[7] == L"Provider",
          "the columns are lock, name, map, mode, players, ping, mod, provider: " + testing::utf8(joined(titles)));
    const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
    check((style & LVS_OWNERDATA) && (style & LVS_REPORT), "a virtual list in report view");
    check((SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT) != 0, "full-row select");
    check(GetFocus() == list, "the list has the focus when the window opens");

    equal("the default order: players, most first", std::wstring(L"Delta Full, Bravo Locked, Alpha Kashan, Charlie Empty"),
          joined(s.names()));
    equal("cells come from the rows", std::wstring(L"Delta Full"), list_text(list, 0, 1));
    click_header(list, 5);  // ping
    equal("by ping, fastest first, no ping last", std::wstring(L"Charlie Empty, Alpha Kashan, Delta Full, Bravo Locked"),
          joined(s.names()));
    click_header(list, 5);
    equal("by ping reversed, no ping still last",
          std::wstring(L"Delta Full, Alpha Kashan, Charlie Empty, Bravo Locked"), joined(s.names()));
    equal("the list draws the new order", std::wstring(L"Delta Full"), list_text(list, 0, 1));
}

void server_window_filters_status_and_star() {
    Servers s;
    SetWindowTextW(s.control(ids::ServerSearch), L"KASHAN");
    pump();
    equal("the search finds name or map in any case", std::wstring(L"Delta Full, Alpha Kashan"), joined(s.names()));
    equal("the list holds the rows shown", 2LL,
          static_cast<long long>(SendMessageW(s.control(ids::ServerList), LVM_GETITEMCOUNT, 0, 0)));
    const std::wstring status = text_of(s.control(ids::ServerStatus));
    check(status.find(L"2") != std::wstring::npos && status.find(L"4") != std::wstring::npos,
          "the status line counts 2 shown of 4: " + testing::utf8(status));
    check(status.find(L"refreshing") == std::wstring::npos,
          "no network: the status line tells of no refresh: " + testing::utf8(status));
    SetWindowTextW(s.control(ids::ServerSearch), L"");
    SendMessageW(s.control(ids::ServerHideFull), BM_CLICK, 0, 0);
    SendMessageW(s.control(ids::ServerHideEmpty), BM_CLICK, 0, 0);
    SendMessageW(s.control(ids::ServerHidePassword), BM_CLICK, 0, 0);
    pump();
    equal("hide full, empty and password servers", std::wstring(L"Alpha Kashan"), joined(s.names()));

    // The star on the selected row: a favourite, then none again.
    const std::wstring favourites = testing::kSettingsDir + L"\\favourites.txt";
    SendMessageW(s.control(ids::ServerStar), BM_CLICK, 0, 0);
    pump();
    check(s.launcher.world.files.bytes(favourites).find("1.2.3.4:16567") != std::string::npos,
          "the star makes the server a favourite");
    equal("the star's name says it", std::wstring(L"Favourite"), text_of(s.control(ids::ServerStar)));
    SendMessageW(s.control(ids::ServerFavouritesTab), BM_CLICK, 0, 0);
    pump();
    equal("the favourites tab", std::wstring(L"Alpha Kashan"), joined(s.names()));
    SendMessageW(s.control(ids::ServerStar), BM_CLICK, 0, 0);
    pump();
    check(s.launcher.world.files.bytes(favourites).find("1.2.3.4:16567") == std::string::npos,
          "a second press takes it out");
}

// The star is drawn, since many fonts (Wine's among them) lack its mark: an outline for a
// server that is not a favourite, filled for one that is, the same star either way. Its
// name is the word a screen reader says.
void server_window_draws_the_star() {
    Servers s;
    HWND star = s.control(ids::ServerStar);
    SetFocus(s.control(ids::ServerList));
    select_port(s, 16567);
    pump();
    check((GetWindowLongPtrW(star, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW, "the star is drawn by the window");
    equal("not a favourite: its name", std::wstring(L"Not a favourite"), text_of(star));
    const StarPixels off = star_pixels(star);
    SendMessageW(star, BM_CLICK, 0, 0);
    pump();
    equal("a favourite: its name", std::wstring(L"Favourite"), text_of(star));
    SetFocus(s.control(ids::ServerList));  // no focus rectangle on either drawing
    const StarPixels on = star_pixels(star);
    check(off.width > 0 && off.width == on.width && off.height == on.height, "the button keeps its size");
    if (off.width == 0 || off.width != on.width || off.height != on.height) return;

    // The outline's middle is the star's: there, the outline leaves the face showing and the
    // filled star covers it.
    long long sum_x = 0, sum_y = 0;
    const int outline = off.count();
    check(outline >= at_dpi(30), "the outline is drawn: " + std::to_string(outline) + " dark pixels");
    if (outline == 0) return;
    for (int y = 0; y < off.height; ++y)
        for (int x = 0; x < off.width; ++x)
            if (off.at(x, y)) {
                sum_x += x;
                sum_y += y;
            }
    const int cx = static_cast<int>(sum_x / outline), cy = static_cast<int>(sum_y / outline);
    // Well inside the inner corners, even at 96 DPI where they lie 3 pixels from the middle.
    const int reach = std::max(1, at_dpi(1));
    int middle_off = 0, middle_on = 0, cells = 0;
    for (int y = cy - reach; y <= cy + reach; ++y)
        for (int x = cx - reach; x <= cx + reach; ++x) {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > reach * reach) continue;
            ++cells;
            middle_off += off.at(x, y);
            middle_on += on.at(x, y);
        }
    equal("off: the star's middle shows the face", 0LL, static_cast<long long>(middle_off));
    equal("on: the star's middle is filled", static_cast<long long>(cells), static_cast<long long>(middle_on));
    int outline_kept = 0;
    for (std::size_t i = 0; i < off.dark.size(); ++i) outline_kept += off.dark[i] && on.dark[i];
    check(outline_kept == outline, "the filled star lies on the same outline (" + std::to_string(outline_kept) +
                                       " of " + std::to_string(outline) + " outline pixels)");
    check(on.count() >= outline + outline / 3,
          "filled, it is darker: " + std::to_string(on.count()) + " dark pixels against " + std::to_string(outline));

    // A quick second click is a press too, as on any button: off with the first, on again
    // with the second, and drawn so.
    const Rect r = client_rect(star);
    const LPARAM at = MAKELPARAM(r.width / 2, r.height / 2);
    SendMessageW(star, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(star, WM_LBUTTONUP, 0, at);
    pump();
    equal("the first click of a pair takes the favourite out", std::wstring(L"Not a favourite"), text_of(star));
    SendMessageW(star, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(star, WM_LBUTTONUP, 0, at);
    pump();
    equal("the second puts it back", std::wstring(L"Favourite"), text_of(star));
    check(s.launcher.world.files.bytes(testing::kSettingsDir + L"\\favourites.txt").find("1.2.3.4:16567") !=
              std::string::npos,
          "in the favourites file too");
    SetFocus(s.control(ids::ServerList));
    check(star_pixels(star).dark == on.dark, "and the star is drawn filled again");
}

// "Servers…" opens the tile's server window over the main window, and its join takes the
// main window's choices as they are when the player joins, not as they were at opening.
void servers_from_the_main_window_join_with_its_choices() {
    Launcher l("en");
    l.create();
    ShowWindow(l.main(), SW_SHOWNORMAL);
    l.unfold();
    pump();
    l.form->open_servers(Target::ProjectReality);
    ui::ServerWindow* servers = l.form->server_window();
    check(servers && servers->open(), "the server window opens");
    if (!servers || !servers->open()) return;
    equal("its title", std::wstring(L"Servers: Project Reality"), text_of(servers->hwnd()));
    check(GetWindow(servers->hwnd(), GW_OWNER) == l.main(), "the main window owns it");
    SendMessageW(l.control(ids::WindowedBox), BM_CLICK, 0, 0);
    servers->set_rows({rows()[0], rows()[2]}, false);
    SetFocus(GetDlgItem(servers->hwnd(), ids::ServerList));
    press_keys_in(servers->hwnd(), {VK_DOWN});
    servers->join_selected();
    const auto& calls = l.world.system.shell_calls;
    check(calls.size() == 1, "the join starts the game once");
    if (calls.size() == 1)
        check(calls[0].parameters.find(L"+fullscreen 0") != std::wstring::npos &&
                  calls[0].parameters.find(L"+joinServer 1.2.3.4 +port 16569") != std::wstring::npos,
              "windowed, ticked after opening, and the row the arrow moved to: " +
                  testing::utf8(calls[0].parameters));
}

// Another window of the desktop comes to the front and goes again: the keys go back where
// they were, not to the window itself, where none of them does anything.
void server_window_keeps_its_focus_across_activation() {
    Servers s;
    HWND list = s.control(ids::ServerList);
    check(GetFocus() == list, "the list has the focus when the window opens");
    HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    for (HWND had : {list, s.control(ids::ServerSearch)}) {
        SetFocus(had);
        SetActiveWindow(other);
        pump();
        check(GetActiveWindow() == other, "the other window is in front");
        SetActiveWindow(s.window->hwnd());
        pump();
        check(GetFocus() == had, "the focus comes back to the control that had it: " + testing::utf8(text_of(had)));
    }
    DestroyWindow(other);
    pump();
}

// Closed at one size, opened again at it, with the list filling the room the controls around
// it leave, as after a resize by hand.
void server_window_opens_at_its_last_size() {
    Servers s;
    RECT list_after_resize{}, client_after_resize{};
    SetWindowPos(s.window->hwnd(), nullptr, 0, 0, 860, 460, SWP_NOMOVE | SWP_NOZORDER);
    pump();
    GetClientRect(s.window->hwnd(), &client_after_resize);
    GetWindowRect(s.control(ids::ServerList), &list_after_resize);
    MapWindowPoints(nullptr, s.window->hwnd(), reinterpret_cast<POINT*>(&list_after_resize), 2);
    DestroyWindow(s.window->hwnd());
    pump();
    s.open();
    RECT window{}, client{}, list{};
    GetWindowRect(s.window->hwnd(), &window);
    GetClientRect(s.window->hwnd(), &client);
    GetWindowRect(s.control(ids::ServerList), &list);
    MapWindowPoints(nullptr, s.window->hwnd(), reinterpret_cast<POINT*>(&list), 2);
    equal("the width it was closed at", 860LL, static_cast<long long>(window.right - window.left));
    equal("the height it was closed at", 460LL, static_cast<long long>(window.bottom - window.top));
    check(EqualRect(&client, &client_after_resize) && EqualRect(&list, &list_after_resize),
          "the list where a resize to that size put it");
    check(list.right < client.right && list.bottom < client.bottom && list.right > client.right / 2,
          "the list fills the width inside the window");
}

void password_dialog_refuses_and_masks() {
    Servers s;
    SetWindowTextW(s.control(ids::ServerSearch), L"bravo");
    pump();
    equal("one row", 1LL, static_cast<long long>(s.window->shown_count()));
    bool masked = false, refused = false, stayed = false;
    const bool shown = when_shown(
        ids::kPasswordClass,
        [&](HWND dialog) {
            HWND box = GetDlgItem(dialog, ids::PasswordBox);
            masked = (GetWindowLongPtrW(box, GWL_STYLE) & ES_PASSWORD) != 0;
            SetWindowTextW(box, L"two words");
            SendMessageW(GetDlgItem(dialog, ids::PasswordOk), BM_CLICK, 0, 0);
            refused = !text_of(GetDlgItem(dialog, ids::PasswordProblem)).empty();
            stayed = IsWindowVisible(dialog) != FALSE;
            SetWindowTextW(box, L"s3rv");
            SendMessageW(GetDlgItem(dialog, ids::PasswordOk), BM_CLICK, 0, 0);
        },
        [&] { s.window->join_selected(); });
    check(shown, "a password server asks for its password");
    check(masked, "the password box masks what is typed");
    check(refused, "a password the game's command line cannot carry is refused in the dialog");
    check(stayed, "the dialog stays after the refusal");
    const auto& calls = s.launcher.world.system.shell_calls;
    check(calls.size() == 1, "the join starts the game once");
    if (calls.size() == 1)
        check(calls[0].parameters.find(L"+joinServer 1.2.3.4 +port 16568 +password s3rv") != std::wstring::npos,
              "the game joins with the password: " + testing::utf8(calls[0].parameters));
}

// A refresh that ends (twice: a refresh and the pings after it) while the password dialog is
// open replaces the window's rows; the join still goes to the server the player chose, with
// the password typed for it.
void a_refresh_ending_during_the_password_joins_the_chosen_server() {
    Servers s;
    SetWindowTextW(s.control(ids::ServerSearch), L"bravo");
    pump();
    const bool shown = when_shown(
        ids::kPasswordClass,
        [&](HWND dialog) {
            s.window->set_rows(rows_at({17001, 17002, 17003, 17004}), false);
            s.window->set_rows(rows_at({17005, 17006, 17007, 17008}), false);
            SetWindowTextW(GetDlgItem(dialog, ids::PasswordBox), L"s3rv");
            SendMessageW(GetDlgItem(dialog, ids::PasswordOk), BM_CLICK, 0, 0);
        },
        [&] { s.window->join_selected(); });
    check(shown, "the password server asks for its password");
    const auto& calls = s.launcher.world.system.shell_calls;
    check(calls.size() == 1, "the join starts the game once");
    if (calls.size() == 1)
        check(calls[0].parameters.find(L"+joinServer 1.2.3.4 +port 16568 +password s3rv") != std::wstring::npos,
              "the chosen server, with its password: " + testing::utf8(calls[0].parameters));
}

// The selection stays on its server when a refresh brings the rows in another order, or
// fewer of them, so that Enter joins what the player selected.
void the_selection_follows_its_server_across_a_refresh() {
    struct Case {
        const char* what;
        std::uint16_t selected;
        std::initializer_list<std::uint16_t> after;
        std::optional<std::uint16_t> expected;
    };
    const Case cases[] = {
        {"reordered", 16567, {16570, 16569, 16567, 16568}, 16567},
        {"shrunk", 16569, {16569, 16567}, 16569},
        {"shrunk below the selected place", 16569, {16570}, 16570},  // gone: the first row
    };
    for (const Case& c : cases) {
        Servers s;
        select_port(s, c.selected);
        pump();
        check(selected_port(s) == c.selected, std::string(c.what) + ": selected before");
        s.window->set_rows(rows_at(c.after), false);
        pump();
        check(selected_port(s) == c.expected,
              std::string(c.what) + ": selected after, port " + std::to_string(selected_port(s).value_or(0)));
    }
}

namespace {

ServerPlayer player(const wchar_t* name, int score, int ping, int team, bool bot = false) {
    ServerPlayer p;
    p.name = name;
    p.score = score;
    p.ping = ping;
    p.team = team;
    p.bot = bot;
    p.deaths = score / 10;
    return p;
}

// The four servers with who plays on them: the one shown last in the default order holds
// the player the search looks for.
std::vector<ServerRow> rows_with_players() {
    std::vector<ServerRow> out = rows();
    for (ServerRow& r : out) r.players_listed = true;
    ServerRow& alpha = out[0];
    alpha.map_size = 64;
    alpha.players = {player(L"Zed", 20, 20, 1), player(L"anna", 10, 50, 2), player(L"Bob", 30, 80, 1, true)};
    alpha.players[0].tag = L"[ZZ]";
    alpha.teams = {ServerTeam{L"MEC", 120}, ServerTeam{L"USMC", 80}};
    alpha.bots = 1;
    alpha.description = L"Fair play. Rules at https://club.example/rules.";
    out[1].players = {player(L"Wolfram", 5, 60, 2)};
    ServerRow& charlie = out[2];
    charlie.humans = 1;
    charlie.players = {player(L"SniperWolf", 44, 35, 1), player(L"WolfBot", 3, 0, 2, true)};
    charlie.teams = {ServerTeam{L"PLA", 7}, ServerTeam{L"USMC", 9}};
    out[3].players = {player(L"Delta One", 1, 90, 1)};
    out[3].description = L"Files at ftp://files.example/ and www.club.example";
    return out;
}

// The players list's cells of one column, top to bottom.
std::wstring column_cells(HWND list, int column) {
    std::wstring out;
    const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) out += (i ? L", " : L"") + list_text(list, i, column);
    return out;
}

void press_in(Servers& s, const std::vector<WORD>& keys, bool shift = false) {
    press_keys_through([&](MSG& msg) { return s.window->dialog_message(msg); }, keys, shift);
}

bool contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

}  // namespace

// The selected server's players, teams, map and words below the list, the first row's from
// the start; another row selected, its own.
void server_window_shows_the_selected_servers_details() {
    Servers s(rows_with_players());
    HWND players = s.control(ids::ServerPlayerList);
    const LONG_PTR style = GetWindowLongPtrW(players, GWL_STYLE);
    check((style & LVS_REPORT) && IsWindowVisible(players), "the players are a list view in report view, shown");
    check(IsWindowVisible(s.control(ids::ServerDetailsText)), "the details' text is shown");
    equal("the first row's players from the start (Delta Full)", std::wstring(L"Delta One"), column_cells(players, 0));
    select_port(s, 16567);
    pump();
    equal("the selected server's players, best score first, a bot marked", std::wstring(L"Bob (bot), Zed, anna"),
          column_cells(players, 0));
    equal("their tags", std::wstring(L", [ZZ], "), column_cells(players, 1));
    equal("their scores", std::wstring(L"30, 20, 10"), column_cells(players, 2));
    equal("their teams by name", std::wstring(L"MEC, MEC, USMC"), column_cells(players, 6));
    const std::wstring details = text_of(s.control(ids::ServerDetailsText));
    for (const wchar_t* part : {L"Map: kashan_desert", L"Mode: gpm_cq", L"Map size: 64", L"MEC: 120 points",
                                L"USMC: 80 points", L"Fair play. Rules at https://club.example/rules."})
        check(contains(details, part), "the details tell " + testing::utf8(part) + ": " + testing::utf8(details));
    select_port(s, 16569);
    pump();
    equal("another server selected: its players", std::wstring(L"SniperWolf, WolfBot (bot)"), column_cells(players, 0));
    const std::wstring other = text_of(s.control(ids::ServerDetailsText));
    check(contains(other, L"Map: fallujah_west") && contains(other, L"PLA: 7 points") &&
              !contains(other, L"MEC") && !contains(other, L"Fair play"),
          "and its own details, none of the last one's: " + testing::utf8(other));
    // A refresh that finds the same server empty: its players go from the list.
    std::vector<ServerRow> emptied = rows_with_players();
    for (ServerRow& r : emptied)
        if (r.port == 16569) r.players.clear();
    s.window->set_rows(emptied, false);
    pump();
    equal("the same server with no players left: none listed", 0LL,
          static_cast<long long>(SendMessageW(players, LVM_GETITEMCOUNT, 0, 0)));
}

// A click on a players' header sorts by that column, a second reverses it, as the servers'.
void server_window_sorts_the_players() {
    Servers s(rows_with_players());
    HWND players = s.control(ids::ServerPlayerList);
    select_port(s, 16567);
    pump();
    click_header(players, 0);
    equal("by name, from A in any case", std::wstring(L"anna, Bob (bot), Zed"), column_cells(players, 0));
    click_header(players, 0);
    equal("by name reversed", std::wstring(L"Zed, Bob (bot), anna"), column_cells(players, 0));
    click_header(players, 5);
    equal("by ping, fastest first", std::wstring(L"20, 50, 80"), column_cells(players, 5));
    equal("the names move with their pings", std::wstring(L"Zed, anna, Bob (bot)"), column_cells(players, 0));
    click_header(players, 5);
    equal("by ping reversed", std::wstring(L"80, 50, 20"), column_cells(players, 5));
    equal("and back", std::wstring(L"Bob (bot), anna, Zed"), column_cells(players, 0));
    select_port(s, 16569);
    pump();
    equal("another server's players in the order chosen", std::wstring(L"35, 0"), column_cells(players, 5));
}

// The Players choice finds a player by a part of his name typed in another case; Enter
// selects his server in the list of all servers, and Join joins it.
void server_window_finds_a_player_and_joins_his_server() {
    Servers s(rows_with_players());
    select_port(s, 16567);
    pump();
    SendMessageW(s.control(ids::ServerPlayersTab), BM_CLICK, 0, 0);
    pump();
    HWND found = s.control(ids::ServerFoundList);
    check(found && IsWindowVisible(found) && !IsWindowVisible(s.control(ids::ServerList)),
          "the players found stand where the servers were");
    if (!found) return;
    SetFocus(s.control(ids::ServerSearch));
    SetWindowTextW(s.control(ids::ServerSearch), L"sNIPERw");
    pump();
    equal("one player found, not the bot of the same name", 1LL,
          static_cast<long long>(SendMessageW(found, LVM_GETITEMCOUNT, 0, 0)));
    equal("his name", std::wstring(L"SniperWolf"), list_text(found, 0, 0));
    equal("his server", std::wstring(L"Charlie Empty"), list_text(found, 0, 2));
    equal("his score", std::wstring(L"44"), list_text(found, 0, 3));
    SetWindowTextW(s.control(ids::ServerSearch), L"WOLF");
    pump();
    equal("a shorter part finds both players, by name", std::wstring(L"SniperWolf, Wolfram"), column_cells(found, 0));
    SetWindowTextW(s.control(ids::ServerSearch), L"sniperWOLF");
    pump();
    press_in(s, {VK_RETURN});
    pump();
    check(IsWindowVisible(s.control(ids::ServerList)) && !IsWindowVisible(found) &&
              is_checked(s.control(ids::ServerAllTab)),
          "Enter goes back to the list of all servers");
    equal("with every server in it", 4LL, static_cast<long long>(s.window->shown_count()));
    check(selected_port(s) == 16569,
          "his server selected: port " + std::to_string(selected_port(s).value_or(0)));
    check(s.launcher.world.system.shell_calls.empty(), "Enter on a player found joins nothing yet");
    SendMessageW(s.control(ids::ServerJoin), BM_CLICK, 0, 0);
    pump();
    const auto& calls = s.launcher.world.system.shell_calls;
    check(calls.size() == 1, "Join starts the game once");
    if (calls.size() == 1)
        check(contains(calls[0].parameters, L"+joinServer 1.2.3.4 +port 16569"),
              "Join joins his server: " + testing::utf8(calls[0].parameters));

    // A double-click on a player found does as Enter does.
    SendMessageW(s.control(ids::ServerPlayersTab), BM_CLICK, 0, 0);
    SetWindowTextW(s.control(ids::ServerSearch), L"wolfr");
    pump();
    RECT r{};
    ListView_GetItemRect(found, 0, &r, LVIR_LABEL);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(found, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(found, WM_LBUTTONUP, 0, at);
    SendMessageW(found, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(found, WM_LBUTTONUP, 0, at);
    pump();
    check(IsWindowVisible(s.control(ids::ServerList)) && selected_port(s) == 16568,
          "a double-click selects his server: port " + std::to_string(selected_port(s).value_or(0)));
}

// Tab goes from the servers to their players and on to the details' text; the arrows move
// through the players.
void server_window_tab_reaches_the_details() {
    Servers s(rows_with_players());
    select_port(s, 16567);
    pump();
    SetFocus(s.control(ids::ServerList));
    press_in(s, {VK_TAB});
    equal("Tab from the servers: their players", static_cast<long long>(ids::ServerPlayerList),
          static_cast<long long>(focused_id()));
    HWND players = s.control(ids::ServerPlayerList);
    press_in(s, {VK_DOWN, VK_DOWN});
    const int at = ListView_GetNextItem(players, -1, LVNI_SELECTED);
    check(at >= 1, "the arrows move through the players: at " + std::to_string(at));
    equal("the servers keep their selection", 16567LL, static_cast<long long>(selected_port(s).value_or(0)));
    press_in(s, {VK_TAB});
    equal("Tab again: the details' text", static_cast<long long>(ids::ServerDetailsText),
          static_cast<long long>(focused_id()));
    press_in(s, {VK_TAB});
    equal("Tab out of the text: the site button", static_cast<long long>(ids::ServerOpenSite),
          static_cast<long long>(focused_id()));
    press_in(s, {VK_TAB}, true);
    equal("Shift+Tab back into the text", static_cast<long long>(ids::ServerDetailsText),
          static_cast<long long>(focused_id()));
    press_in(s, {VK_TAB}, true);
    equal("Shift+Tab back to the players", static_cast<long long>(ids::ServerPlayerList),
          static_cast<long long>(focused_id()));
    press_in(s, {VK_TAB}, true);
    equal("and to the servers", static_cast<long long>(ids::ServerList), static_cast<long long>(focused_id()));
}

// The site button opens only an http:// or https:// address found in the server's words,
// and nothing else, however it is pressed.
void server_window_opens_only_web_sites() {
    struct Case {
        const char* what;
        std::wstring description;
        const wchar_t* opened;  // nullptr: the button stays disabled and nothing opens
    } const cases[] = {
        {"no words", L"", nullptr},
        {"an ftp address and a bare host", L"Files at ftp://files.example/ and www.club.example", nullptr},
        {"a file address", L"file://C:/Windows/system32/calc.exe", nullptr},
        {"a script", L"javascript:alert(1)", nullptr},
        {"a web address ending a sentence", L"Rules at HTTPS://club.example/rules.", L"HTTPS://club.example/rules"},
    };
    for (const Case& c : cases) {
        std::vector<ServerRow> given = rows_with_players();
        given[0].description = c.description;
        Servers s(given);
        select_port(s, 16567);
        pump();
        HWND site = s.control(ids::ServerOpenSite);
        check((IsWindowEnabled(site) != FALSE) == (c.opened != nullptr),
              std::string(c.what) + ": the button is " + (IsWindowEnabled(site) ? "enabled" : "disabled"));
        SendMessageW(site, BM_CLICK, 0, 0);
        // A press that reached the window whatever the button's state.
        SendMessageW(s.window->hwnd(), WM_COMMAND, MAKEWPARAM(ids::ServerOpenSite, BN_CLICKED),
                     reinterpret_cast<LPARAM>(site));
        pump();
        const auto& calls = s.launcher.world.system.shell_calls;
        if (!c.opened) {
            check(calls.empty(), std::string(c.what) + ": nothing opens");
            continue;
        }
        check(!calls.empty(), std::string(c.what) + ": the press opens it");
        for (const auto& call : calls)
            check(call.file == c.opened && call.parameters.empty(),
                  std::string(c.what) + ": opens the address alone: " + testing::utf8(call.file));
    }
}

// ---------------------------------------------------------------------------------------
// Friends

namespace {

const std::wstring kFriendsPath = testing::kSettingsDir + L"\\friends.txt";
const std::string kFriendsHeader = "# Friends, one a line: NAME, or NAME<TAB>PID<TAB>PROVIDER\r\n";

ServerPlayer named(const wchar_t* name, std::optional<std::wstring> tag = std::nullopt, bool bot = false) {
    ServerPlayer p;
    p.name = name;
    p.tag = std::move(tag);
    p.bot = bot;
    return p;
}

// rows() with players on them: `bob_on` the port Bob plays on (0: nowhere).
std::vector<ServerRow> rows_with_friends(std::uint16_t bob_on = 16568) {
    std::vector<ServerRow> out = rows();
    for (ServerRow& r : out) {
        if (r.port == 16567) r.players = {named(L"Anna", L"[XX]"), named(L"Stranger"), named(L"Bob", std::nullopt, true)};
        if (r.port == 16569) r.players = {named(L"Someone")};
        if (r.port == bob_on) r.players.push_back(named(L"Bob"));
    }
    return out;
}

// Opens a new window in the same world with `friends` as friends.txt (none: no file), its
// flashes counted, and the rows of a first refresh.
void open_with_friends(Servers& s, const std::optional<std::string>& friends, int& flashes,
                       std::vector<ServerRow> first) {
    if (friends)
        s.launcher.world.files.put_file(kFriendsPath, *friends);
    else
        s.launcher.world.files.remove_file(kFriendsPath);
    s.launcher.platform->flash_window = [&flashes, &s](HWND window) {
        if (s.window && window == s.window->hwnd()) ++flashes;
    };
    s.open(std::move(first));
}

// The players list's menu on the selected server's player `name`, from the keyboard
// (Shift+F10 and the menu key come as WM_CONTEXTMENU without a point): its items, and the
// first taken when `take` (else closed).
std::vector<std::wstring> menu_items(HWND players, LPARAM at, bool take);

std::vector<std::wstring> player_menu(Servers& s, std::uint16_t port, const std::wstring& name, bool take) {
    select_port(s, port);
    pump();
    HWND players = s.control(ids::ServerPlayerList);
    for (std::size_t i = 0; i < s.window->shown_player_count(); ++i)
        if (s.window->shown_player(i).name == name)
            ListView_SetItemState(players, static_cast<int>(i), LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
    SetFocus(players);
    pump();
    return menu_items(players, -1, take);
}

// The items of the menu a WM_CONTEXTMENU at `at` (screen coordinates; -1 from the keyboard)
// opens on the players list, the first taken when `take`.
std::vector<std::wstring> menu_items(HWND players, LPARAM at, bool take) {
    std::vector<std::wstring> items;
    when_shown(
        L"#32768",
        [&](HWND menu_window) {
            HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, MN_GETHMENU, 0, 0));
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                wchar_t text[100] = L"";
                GetMenuStringW(menu, static_cast<UINT>(i), text, 100, MF_BYPOSITION);
                items.push_back(text);
            }
            if (!take) {
                EndMenu();
                return;
            }
            PostMessageW(menu_window, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageW(menu_window, WM_KEYDOWN, VK_RETURN, 0);
        },
        [&] { SendMessageW(players, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(players), at); });
    pump();
    return items;
}

// The menu on `name` of the server at `port`, the first item taken, with a refresh ending
// while it is open that gives the server `later` rows.
void player_menu_across_a_refresh(Servers& s, std::uint16_t port, const std::wstring& name,
                                  const std::vector<ServerRow>& later) {
    select_port(s, port);
    pump();
    HWND players = s.control(ids::ServerPlayerList);
    for (std::size_t i = 0; i < s.window->shown_player_count(); ++i)
        if (s.window->shown_player(i).name == name)
            ListView_SetItemState(players, static_cast<int>(i), LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
    SetFocus(players);
    pump();
    when_shown(
        L"#32768",
        [&](HWND menu_window) {
            s.window->set_rows(later, false);
            pump();  // the details follow the new rows, under the open menu
            PostMessageW(menu_window, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageW(menu_window, WM_KEYDOWN, VK_RETURN, 0);
        },
        [&] { SendMessageW(players, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(players), -1); });
    pump();
}

}  // namespace

// The players list's menu makes the player a friend, in friends.txt, and takes them out
// again; a file that cannot be written is told, naming it, and nothing changes.
void players_menu_adds_and_removes_a_friend() {
    Servers s;
    int flashes = 0;
    open_with_friends(s, std::nullopt, flashes, rows_with_friends());
    equal("a player who is no friend: Add", std::wstring(L"&Add friend"),
          joined(player_menu(s, 16567, L"Anna", true)));
    checks.equal_bytes("friends.txt holds the name without the tag", kFriendsHeader + "Anna\r\n",
                       s.launcher.world.files.bytes(kFriendsPath));
    equal("the window knows the friend", 1LL, static_cast<long long>(s.window->friends().size()));
    equal("a friend: Remove, and joined when there is room",
          std::wstring(L"&Remove friend, &Join Anna when there is room"), joined(player_menu(s, 16567, L"Anna", true)));
    checks.equal_bytes("taken out of friends.txt", kFriendsHeader, s.launcher.world.files.bytes(kFriendsPath));
    check(s.window->friends().empty(), "and out of the window's friends");
    check(player_menu(s, 16567, L"Bob", false).empty(), "a bot has no menu");
    // A right click names the player under the pointer, and a click below the rows none.
    HWND players = s.control(ids::ServerPlayerList);
    int anna = 0;
    for (std::size_t i = 0; i < s.window->shown_player_count(); ++i)
        if (s.window->shown_player(i).name == L"Anna") anna = static_cast<int>(i);
    RECT first{};
    ListView_GetItemRect(players, anna, &first, LVIR_LABEL);
    // Anna selected: the click below the rows must not take her.
    ListView_SetItemState(players, anna, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    const auto screen_at = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(players, &p);
        return MAKELPARAM(p.x, p.y);
    };
    check(!menu_items(players, screen_at(first.left + 4, (first.top + first.bottom) / 2), false).empty(),
          "a right click on a player opens the menu");
    check(menu_items(players, screen_at(first.left + 4, client_rect(players).height - 4), false).empty(),
          "a right click below the rows opens none");
    check(flashes == 0, "no flash for friends added or removed");

    // A refresh ending while the menu is open, the same server now with others on it: the
    // one the menu was opened on is the friend.
    std::vector<ServerRow> later = rows_with_friends();
    for (ServerRow& r : later)
        if (r.port == 16567) r.players = {named(L"Other"), named(L"Newcomer"), named(L"Third")};
    player_menu_across_a_refresh(s, 16567, L"Stranger", later);
    checks.equal_bytes("the player the menu was opened on is added, not who took his place", kFriendsHeader + "Stranger\r\n",
                       s.launcher.world.files.bytes(kFriendsPath));
    bool stranger_shown = false;
    for (std::size_t i = 0; i < s.window->shown_player_count(); ++i)
        stranger_shown = stranger_shown || s.window->shown_player(i).name == L"Stranger";
    check(s.window->shown_player_count() == 3 && !stranger_shown, "the details show the server's new players");
    s.window->set_rows(rows_with_friends(), false);
    pump();
    player_menu(s, 16567, L"Stranger", true);
    checks.equal_bytes("and taken out again", kFriendsHeader, s.launcher.world.files.bytes(kFriendsPath));

    // The file cannot be replaced: the player hears of it, with the file, and it stays.
    s.launcher.world.files.fail(testing::FileOp::Replace, kFriendsPath, 5);
    const std::size_t told = s.launcher.world.dialogs.messages.size();
    player_menu(s, 16567, L"Stranger", true);
    const auto& messages = s.launcher.world.dialogs.messages;
    check(messages.size() == told + 1, "one message");
    if (messages.size() == told + 1)
        check(messages.back().text.find(L"The friend was not added.") != std::wstring::npos &&
                  messages.back().text.find(kFriendsPath) != std::wstring::npos,
              "it says what was not done, naming the file: " + testing::utf8(messages.back().text));
    checks.equal_bytes("friends.txt as it was", kFriendsHeader, s.launcher.world.files.bytes(kFriendsPath));
    check(s.window->friends().empty(), "no friend the file does not hold");
}

// The Friends choice lists the servers where friends play, their names in a column of its
// own, and the first rows after opening name the friends online without a flash.
void friends_choice_lists_their_servers() {
    Servers s;
    int flashes = 0;
    open_with_friends(s, "Anna\r\nBob\r\nDora\r\n", flashes, rows_with_friends());
    SendMessageW(s.control(ids::ServerFriendsTab), BM_CLICK, 0, 0);
    pump();
    equal("the servers where friends play", std::wstring(L"Bravo Locked, Alpha Kashan"), joined(s.names()));
    HWND list = s.control(ids::ServerList);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    equal("a column more", 9LL, static_cast<long long>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)));
    equal("Bob on Bravo", std::wstring(L"Bob"), list_text(list, 0, 8));
    equal("Anna on Alpha, with her tag; the bot of Bob's name is no friend", std::wstring(L"[XX] Anna"),
          list_text(list, 1, 8));
    const std::wstring status = text_of(s.control(ids::ServerStatus));
    check(status.find(L"[XX] Anna is playing on Alpha Kashan") != std::wstring::npos &&
              status.find(L"Bob is playing on Bravo Locked") != std::wstring::npos,
          "the status line names the friends online: " + testing::utf8(status));
    check(flashes == 0, "the first rows after opening flash nothing");
    SendMessageW(s.control(ids::ServerAllTab), BM_CLICK, 0, 0);
    pump();
    equal("every server again", 4LL, static_cast<long long>(s.window->shown_count()));
    equal("without the friends' column", 8LL, static_cast<long long>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)));
}

// A friend on no server in the last rows and on one in a refresh's flashes the window, and
// the status line names them while they play.
void a_friend_coming_online_flashes_the_window() {
    Servers s;
    int flashes = 0;
    open_with_friends(s, "Bob\r\n", flashes, rows_with_friends(0));
    struct Step {
        const char* what;
        std::uint16_t bob_on;
        int flashes;
        bool named;
    };
    const Step steps[] = {
        {"Bob comes online", 16568, 1, true},
        {"still there: no news", 16568, 1, true},
        {"on another server: still online", 16570, 1, true},
        {"gone", 0, 1, false},
        {"back", 16569, 2, true},
    };
    for (const Step& step : steps) {
        s.window->set_rows(rows_with_friends(step.bob_on), false);
        pump();
        equal(std::string(step.what) + ": flashes", static_cast<long long>(step.flashes),
              static_cast<long long>(flashes));
        const std::wstring status = text_of(s.control(ids::ServerStatus));
        check((status.find(L"Bob is playing on") != std::wstring::npos) == step.named,
              std::string(step.what) + ": the status line " + testing::utf8(status));
    }
    // A player made a friend while playing did not come online.
    player_menu(s, 16567, L"Anna", true);
    s.window->set_rows(rows_with_friends(16569), false);
    pump();
    equal("a friend added while playing flashes nothing", 2LL, static_cast<long long>(flashes));
}

// ---------------------------------------------------------------------------------------
// The watch of full servers

namespace {

// The menu a WM_CONTEXTMENU at `at` (screen coordinates; -1 from the keyboard) opens on
// `list`: its items and its default item's id; the item at `take` chosen (-1: closed).
struct Menu {
    std::vector<std::wstring> items;
    UINT default_item = 0;
};
Menu context_menu(HWND list, LPARAM at, int take) {
    Menu seen;
    when_shown(
        L"#32768",
        [&](HWND menu_window) {
            HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, MN_GETHMENU, 0, 0));
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                wchar_t text[100] = L"";
                GetMenuStringW(menu, static_cast<UINT>(i), text, 100, MF_BYPOSITION);
                seen.items.push_back(text);
            }
            seen.default_item = GetMenuDefaultItem(menu, FALSE, 0);
            if (take < 0) {
                EndMenu();
                return;
            }
            for (int i = 0; i <= take; ++i) PostMessageW(menu_window, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageW(menu_window, WM_KEYDOWN, VK_RETURN, 0);
        },
        [&] { SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), at); });
    pump();
    return seen;
}

void click(HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
    pump();
}

// Alt and a letter, as the keyboard gives it to the control that has the focus, through the
// window's keys.
void press_alt(Servers& s, wchar_t letter) {
    const HWND focus = GetFocus();
    PostMessageW(focus, WM_SYSCHAR, letter, static_cast<LPARAM>(1u | (1u << 29)));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!s.window->dialog_message(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    pump();
}

ui::WatchStatus watching(std::vector<std::pair<const wchar_t*, bool>> servers, std::uint64_t for_ms) {
    ui::WatchStatus status;
    status.running = true;
    status.watching_for_ms = for_ms;
    std::uint16_t port = 29900;
    for (const auto& [name, silent] : servers) {
        ui::WatchStatus::Server server;
        server.server = WatchedServer{Endpoint{0x01020304, port++}, name};
        server.state.silent = silent;
        status.servers.push_back(server);
    }
    return status;
}

}  // namespace

// Watch on a password server asks for the password then, and hands the watch a join made
// ready: the very program, line and folder a join of the row starts, and the server's query
// port to ask. Nothing starts meanwhile; a password dialog cancelled watches nothing.
void watch_asks_the_password_when_it_starts() {
    std::vector<ServerRow> given = rows();
    given[1].query_port = 29911;
    const auto with_password = [](HWND dialog) {
        SetWindowTextW(GetDlgItem(dialog, ids::PasswordBox), L"s3rv");
        SendMessageW(GetDlgItem(dialog, ids::PasswordOk), BM_CLICK, 0, 0);
    };
    Servers s(given);
    SetWindowTextW(s.control(ids::ServerSearch), L"bravo");
    pump();
    check(when_shown(ids::kPasswordClass, with_password, [&] { click(s.control(ids::ServerWatch)); }),
          "Watch on a password server asks for the password at once");
    check(s.launcher.world.system.shell_calls.empty(), "the watch starts no game");
    equal("one server watched", 1LL, static_cast<long long>(s.watch.watched.size()));
    if (s.watch.watched.size() != 1) return;
    const FakeWatch::Watched& w = s.watch.watched[0];
    check(w.server.query == (Endpoint{0x01020304, 29911}), "asked at the row's query port");
    equal("named as the row", std::wstring(L"Bravo Locked"), w.server.name);
    equal("the window follows the watch", reinterpret_cast<std::uintptr_t>(s.window->hwnd()),
          reinterpret_cast<std::uintptr_t>(s.watch.observer));

    // The same row joined at once: the armed join is what that join starts.
    Servers joined_now(given);
    SetWindowTextW(joined_now.control(ids::ServerSearch), L"bravo");
    pump();
    when_shown(ids::kPasswordClass, with_password, [&] { joined_now.window->join_selected(); });
    const auto& calls = joined_now.launcher.world.system.shell_calls;
    check(calls.size() == 1, "the join starts the game");
    if (calls.size() == 1) {
        equal("the same program", calls[0].file, w.join.program);
        equal("the same line, password and all", calls[0].parameters, w.join.arguments);
        check(w.join.arguments.find(L"+joinServer 1.2.3.4 +port 16568 +password s3rv") != std::wstring::npos,
              "the join of the row: " + testing::utf8(w.join.arguments));
    }

    // Another row: the query port the list does not know is the default one; a cancelled
    // password watches nothing.
    SetWindowTextW(s.control(ids::ServerSearch), L"alpha");
    pump();
    click(s.control(ids::ServerWatch));
    check(s.watch.watched.size() == 2 && s.watch.watched[1].server.query == (Endpoint{0x01020304, 29900}),
          "a second row is added, asked at the default query port");
    SetWindowTextW(s.control(ids::ServerSearch), L"bravo");
    pump();
    when_shown(
        ids::kPasswordClass, [](HWND dialog) { SendMessageW(GetDlgItem(dialog, ids::PasswordCancel), BM_CLICK, 0, 0); },
        [&] { click(s.control(ids::ServerWatch)); });
    equal("a cancelled password watches nothing", 2LL, static_cast<long long>(s.watch.watched.size()));
    check(s.launcher.world.system.shell_calls.empty(), "and starts nothing");

    // A watch that holds all it can: the row is not added, and the player hears why.
    s.watch.holds = 2;
    SetWindowTextW(s.control(ids::ServerSearch), L"charlie");
    pump();
    const std::size_t told = s.launcher.world.dialogs.messages.size();
    click(s.control(ids::ServerWatch));
    const auto& messages = s.launcher.world.dialogs.messages;
    check(messages.size() == told + 1 && messages.back().text.find(L"as many as it can") != std::wstring::npos,
          "a full watch says so");
}

// The server list's menu, from the keyboard and by a right click on a row: Join (its default),
// Watch and the star, each done to the row it was opened on.
void server_list_menu_joins_watches_and_stars() {
    Servers s;
    HWND list = s.control(ids::ServerList);
    select_port(s, 16567);
    SetFocus(list);
    pump();
    const Menu closed = context_menu(list, -1, -1);
    equal("the row's menu", std::wstring(L"&Join, &Watch, Add to &favourites"), joined(closed.items));
    equal("Join is its default", static_cast<long long>(ids::ServerMenuJoin),
          static_cast<long long>(closed.default_item));
    check(s.watch.watched.empty() && s.launcher.world.system.shell_calls.empty(), "closed, it does nothing");

    context_menu(list, -1, 1);
    check(s.watch.watched.size() == 1 && s.watch.watched[0].server.name == L"Alpha Kashan",
          "Watch watches the row");
    context_menu(list, -1, 2);
    check(s.launcher.world.files.bytes(testing::kSettingsDir + L"\\favourites.txt").find("1.2.3.4:16567") !=
              std::string::npos,
          "the star's item makes it a favourite");
    equal("and then takes it out", std::wstring(L"&Join, &Watch, Remove from &favourites"),
          joined(context_menu(list, -1, -1).items));

    // A right click on another row: that row selected, and its menu's.
    int charlie = -1;
    for (std::size_t i = 0; i < s.window->shown_count(); ++i)
        if (s.window->shown_row(i).port == 16569) charlie = static_cast<int>(i);
    RECT r{};
    ListView_GetItemRect(list, charlie, &r, LVIR_LABEL);
    POINT p{r.left + 4, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    context_menu(list, MAKELPARAM(p.x, p.y), 1);
    check(selected_port(s) == 16569, "the row clicked is selected");
    check(s.watch.watched.size() == 2 && s.watch.watched[1].server.name == L"Charlie Empty",
          "and its Watch watches it");
    context_menu(list, MAKELPARAM(p.x, p.y), 0);
    const auto& calls = s.launcher.world.system.shell_calls;
    check(calls.size() == 1 && calls[0].parameters.find(L"+joinServer 1.2.3.4 +port 16569") != std::wstring::npos,
          "its Join joins it");
}

// The two boxes reach the watch's settings; while it runs they are the running watch's, so
// they are disabled, and Cancel watch shows; cancelled, the status line says so.
void watch_choices_reach_its_settings() {
    struct Case {
        bool reserved;
        bool alert_only;
    } const cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        const std::string what = std::string("reserved ") + (c.reserved ? "on" : "off") + ", alert only " +
                                 (c.alert_only ? "on" : "off");
        Servers s;
        HWND cancel = s.control(ids::ServerCancelWatch);
        check(!IsWindowVisible(cancel), what + ": no Cancel watch before a watch");
        if (c.reserved) click(s.control(ids::ServerReservedSlot));
        if (c.alert_only) click(s.control(ids::ServerAlertOnly));
        click(s.control(ids::ServerWatch));
        check(s.watch.watched.size() == 1, what + ": watched");
        if (s.watch.watched.size() != 1) continue;
        const WatchSettings& settings = s.watch.watched[0].settings;
        check(settings.holds_reserved_slot == c.reserved && settings.alert_only == c.alert_only,
              what + ": the settings say it");
        equal(what + ": the default time to see the name", static_cast<long long>(kDefaultVerifySeconds),
              static_cast<long long>(settings.verify_seconds));
        check(IsWindowVisible(cancel) && IsWindowEnabled(cancel), what + ": Cancel watch shows");
        check(!IsWindowEnabled(s.control(ids::ServerReservedSlot)) && !IsWindowEnabled(s.control(ids::ServerAlertOnly)),
              what + ": the boxes are the running watch's");
        click(cancel);
        equal(what + ": cancelled", 1LL, static_cast<long long>(s.watch.cancels));
        check(!IsWindowVisible(cancel), what + ": Cancel watch goes");
        check(IsWindowEnabled(s.control(ids::ServerReservedSlot)) && IsWindowEnabled(s.control(ids::ServerAlertOnly)),
              what + ": the boxes are a new watch's again");
        const std::wstring status = text_of(s.control(ids::ServerStatus));
        check(status.rfind(L"Watch cancelled", 0) == 0, what + ": the status line says it: " + testing::utf8(status));
    }
}

// The status line's words for each state of a watch, in either language.
void watch_status_line_texts() {
    struct Case {
        const char* what;
        ui::WatchStatus status;
        Lang lang;
        const wchar_t* expected;
    };
    const auto with = [](ui::WatchStatus status, auto change) {
        change(status);
        return status;
    };
    const ui::WatchStatus three = watching({{L"Alpha", false}, {L"Bravo", true}, {L"Charlie", false}}, 125'000);
    const Case cases[] = {
        {"no watch yet", ui::WatchStatus(), Lang::English, L""},
        {"one server", watching({{L"Alpha Kashan", false}}, 35'400), Lang::English, L"Watching Alpha Kashan for 35 s"},
        {"a server without a name", watching({{L"", false}}, 0), Lang::English, L"Watching 1.2.3.4:29900 for 0 s"},
        {"three, one not answering", three, Lang::English, L"Watching 3 servers for 2 min \u00b7 Bravo not answering"},
        {"two not answering",
         with(three, [](ui::WatchStatus& s) { s.servers[2].state.silent = true; }), Lang::English,
         L"Watching 3 servers for 2 min \u00b7 2 servers not answering"},
        {"in Italian", three, Lang::Italian, L"Sorveglio 3 server da 2 min \u00b7 Bravo non risponde"},
        {"a friend", with(watching({{L"Alpha", false}}, 61'000), [](ui::WatchStatus& s) { s.friend_name = L"Bob"; }),
         Lang::English, L"Watching the servers of Bob for 1 min"},
        {"a friend on no server", with(watching({}, 5'000), [](ui::WatchStatus& s) { s.friend_name = L"Bob"; }),
         Lang::English, L"Watching for Bob, on no server now, for 5 s"},
        {"verifying", with(three, [](ui::WatchStatus& s) { s.phase = WatchPhase::Verifying; s.started_server = 2; }),
         Lang::English, L"The game started for Charlie; waiting for your name on it"},
        {"the race lost", with(three, [](ui::WatchStatus& s) { s.phase = WatchPhase::WaitingForGame; }), Lang::English,
         L"The race for the slot was lost; watching again after the game"},
        {"joined",
         with(three, [](ui::WatchStatus& s) { s.running = false; s.phase = WatchPhase::Joined; s.joined_after_seconds = 7; }),
         Lang::English, L"Joined after 7 s"},
        {"joined, in Italian",
         with(three, [](ui::WatchStatus& s) { s.running = false; s.phase = WatchPhase::Joined; s.joined_after_seconds = 7; }),
         Lang::Italian, L"Entrato dopo 7 s"},
        {"started without a login to check it by",
         with(three, [](ui::WatchStatus& s) { s.running = false; s.phase = WatchPhase::Unchecked; s.started_server = 0; }),
         Lang::English, L"The game started for Alpha; the join could not be checked (the profile has no login)"},
        {"alert only",
         with(three, [](ui::WatchStatus& s) { s.running = false; s.phase = WatchPhase::Alerted; s.started_server = 1; }),
         Lang::English, L"Bravo has room"},
        {"cancelled by the player",
         with(three, [](ui::WatchStatus& s) { s.running = false; s.phase = WatchPhase::Cancelled; s.end = WatchEnd::ByPlayer; }),
         Lang::English, L"Watch cancelled"},
        {"cancelled by the name seen",
         with(three, [](ui::WatchStatus& s) { s.running = false; s.phase = WatchPhase::Cancelled; s.end = WatchEnd::NickSeen; }),
         Lang::English, L"Watch cancelled because your name was seen on a watched server"},
        {"cancelled by a game started elsewhere",
         with(three, [](ui::WatchStatus& s) {
             s.running = false;
             s.phase = WatchPhase::Cancelled;
             s.end = WatchEnd::GameStartedElsewhere;
         }),
         Lang::English, L"Watch cancelled because the game was started by other means"},
        {"a start that failed",
         with(three, [](ui::WatchStatus& s) { s.running = false; s.phase = WatchPhase::Cancelled; s.end = WatchEnd::StartFailed; }),
         Lang::English, L"Watch ended because the game could not be started"},
    };
    for (const Case& c : cases) equal(c.what, std::wstring(c.expected), ui::watch_status_text(c.status, c.lang));

    // The window shows the watch's state first when told of a change, and counts on.
    Servers s;
    s.watch.now = watching({{L"Alpha Kashan", false}}, 35'000);
    PostMessageW(s.window->hwnd(), ui::kWatchChanged, 0, 0);
    pump();
    const std::wstring status = text_of(s.control(ids::ServerStatus));
    check(status.rfind(L"Watching Alpha Kashan for 35 s \u00b7 ", 0) == 0 && status.find(L"4") != std::wstring::npos,
          "the watch first, then the list's status: " + testing::utf8(status));
    s.watch.now.watching_for_ms = 125'000;
    // The line is written again every second: at most a few seconds' wait.
    bool counted = false;
    for (int waited = 0; waited < 5000 && !counted; waited += 100) {
        pump(100);
        counted = text_of(s.control(ids::ServerStatus)).rfind(L"Watching Alpha Kashan for 2 min", 0) == 0;
    }
    check(counted, "the time goes on without news: " + testing::utf8(text_of(s.control(ids::ServerStatus))));
}

// The watch's buttons and choices show their whole words in either language: a box's text
// beside its mark, a button's inside its edges.
void watch_controls_hold_their_texts() {
    for (const char* language : {"en", "it"}) {
        Servers s(rows(), language);
        for (const int id : {ids::ServerReservedSlot, ids::ServerAlertOnly, ids::ServerWatch, ids::ServerCancelWatch}) {
            HWND control = s.control(id);
            std::wstring shown = text_of(control);
            shown.erase(std::remove(shown.begin(), shown.end(), L'&'), shown.end());
            const WindowDc dc(control);
            HGDIOBJ before = SelectObject(dc.get(), reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
            SIZE extent{};
            GetTextExtentPoint32W(dc.get(), shown.c_str(), static_cast<int>(shown.size()), &extent);
            SelectObject(dc.get(), before);
            const bool box = id == ids::ServerReservedSlot || id == ids::ServerAlertOnly;
            // A box's mark and the gap after it; a button's edges and some air.
            const int beside = box ? GetSystemMetrics(SM_CXMENUCHECK) + at_dpi(6) : at_dpi(12);
            check(extent.cx + beside <= client_rect(control).width,
                  std::string(language) + ": \"" + testing::utf8(shown) + "\" in " +
                      std::to_string(client_rect(control).width) + " pixels, needs " +
                      std::to_string(extent.cx + beside));
        }
    }
}

// "Join NAME when there is room" on a friend watches the servers the friend is on, and
// follows the friend to another server on a later refresh; a password server that has no
// remembered password is not asked for in the middle of a refresh.
void a_friend_is_joined_when_there_is_room() {
    Servers s;
    int flashes = 0;
    open_with_friends(s, "Bob\r\n", flashes, rows_with_friends(16569));
    select_port(s, 16569);
    pump();
    HWND players = s.control(ids::ServerPlayerList);
    for (std::size_t i = 0; i < s.window->shown_player_count(); ++i)
        if (s.window->shown_player(i).name == L"Bob")
            ListView_SetItemState(players, static_cast<int>(i), LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
    SetFocus(players);
    pump();
    const Menu menu = context_menu(players, -1, 1);
    equal("the friend's menu", std::wstring(L"&Remove friend, &Join Bob when there is room"), joined(menu.items));
    equal("the friend watched", std::wstring(L"Bob"), s.watch.friend_name);
    check(s.watch.friend_servers.size() == 1 && s.watch.friend_servers[0].size() == 1 &&
              s.watch.friend_servers[0][0].name == L"Charlie Empty",
          "on the server Bob plays on");
    check(s.launcher.world.files.bytes(kFriendsPath).find("Bob") != std::string::npos, "Bob stays a friend");

    s.window->set_rows(rows_with_friends(16570), false);
    pump();
    check(s.watch.friend_servers.size() == 2 && s.watch.friend_servers[1].size() == 1 &&
              s.watch.friend_servers[1][0].name == L"Delta Full",
          "Bob moved: his new server watched in place of the old");
    s.window->set_rows(rows_with_friends(16570), false);
    pump();
    equal("Bob stayed: nothing replaced", 2LL, static_cast<long long>(s.watch.friend_servers.size()));
    const std::size_t told = s.launcher.world.dialogs.messages.size();
    s.window->set_rows(rows_with_friends(16568), false);
    pump();
    check(s.watch.friend_servers.size() == 3 && s.watch.friend_servers[2].empty(),
          "Bob on a password server with no remembered password: nothing armed");
    check(s.launcher.world.dialogs.messages.size() == told && !FindWindowW(ids::kPasswordClass, nullptr),
          "and nothing asked in the middle of a refresh");

    // The watch follows Bob by the list too, and arms where he goes with no window at all.
    check(s.watch.follow.has_value(), "the watch is told how to follow the friend");
    if (s.watch.follow) {
        const ui::FriendFollow follow = *s.watch.follow;
        equal("it follows Bob", std::wstring(L"Bob"), follow.watched.name);
        DestroyWindow(s.window->hwnd());
        pump();
        const std::size_t before = s.launcher.world.dialogs.messages.size();
        const std::vector<ServerRow> now = rows_with_friends(16570);
        const auto delta = follow.arm(now[3]);
        check(delta && delta->second.name == L"Delta Full" && delta->first.server.port == 16570 &&
                  delta->first.arguments.find(L"+joinServer ") != std::wstring::npos,
              "the window closed, Bob's new server is armed for its join");
        check(!follow.arm(now[1]), "a password server with no remembered password is not");
        check(s.launcher.world.dialogs.messages.size() == before && !FindWindowW(ids::kPasswordClass, nullptr),
              "and nothing is asked or shown for it");
    }

    // A name with an ampersand shows it, and keeps the item's own key.
    std::vector<ServerRow> with_ampersand = rows_with_friends(0);
    with_ampersand[0].players.push_back(named(L"R&B"));
    open_with_friends(s, "R&B\r\n", flashes, with_ampersand);
    equal("the name as it is", std::wstring(L"&Remove friend, &Join R&&B when there is room"),
          joined(player_menu(s, 16567, L"R&B", false)));
}

// Tab reaches the watch's controls in the order they lie, Cancel watch only while a watch
// runs; Alt+W watches; closing the window leaves the watch running, and a window opened
// meanwhile shows it.
void keyboard_reaches_the_watch_and_closing_leaves_it() {
    Servers s(rows_with_players());
    select_port(s, 16567);  // a server with a site: its button takes the focus
    pump();
    SetFocus(s.control(ids::ServerOpenSite));
    check(focused_id() == ids::ServerOpenSite, "the site button has the focus");
    const int order[] = {ids::ServerReservedSlot, ids::ServerAlertOnly, ids::ServerWatch, ids::ServerJoin};
    for (const int id : order) {
        press_in(s, {VK_TAB});
        equal("Tab to " + std::to_string(id), static_cast<long long>(id), static_cast<long long>(focused_id()));
    }
    SetFocus(s.control(ids::ServerList));
    press_alt(s, L'w');
    equal("Alt+W watches the selected row", 1LL, static_cast<long long>(s.watch.watched.size()));
    SetFocus(s.control(ids::ServerWatch));
    press_in(s, {VK_RETURN});
    equal("Enter on Watch presses it", 2LL, static_cast<long long>(s.watch.watched.size()));
    check(s.launcher.world.system.shell_calls.empty(), "and joins nothing");
    SetFocus(s.control(ids::ServerOpenSite));
    press_in(s, {VK_TAB});
    equal("while it runs: Tab to Cancel watch, past the boxes", static_cast<long long>(ids::ServerCancelWatch),
          static_cast<long long>(focused_id()));
    press_in(s, {VK_TAB});
    equal("then Watch", static_cast<long long>(ids::ServerWatch), static_cast<long long>(focused_id()));

    DestroyWindow(s.window->hwnd());
    pump();
    equal("closing the window cancels nothing", 0LL, static_cast<long long>(s.watch.cancels));
    check(s.watch.observer == nullptr, "and leaves the watch without a window to tell");
    s.open();
    check(IsWindowVisible(s.control(ids::ServerCancelWatch)), "a window opened meanwhile can cancel it");
    check(text_of(s.control(ids::ServerStatus)).rfind(L"Watching 2 servers", 0) == 0,
          "and shows it: " + testing::utf8(text_of(s.control(ids::ServerStatus))));
    equal("and follows it", reinterpret_cast<std::uintptr_t>(s.window->hwnd()),
          reinterpret_cast<std::uintptr_t>(s.watch.observer));
}

}  // namespace varnhold::ui_test
