// The floor for the server window's first frame: a program built like Varnhold.exe that
// opens a plain window holding the same standard controls at the same places, with the same
// texts, columns and rows (the bench's last good list as Varnhold writes and reads it, its
// first row selected and shown with what that list tells of it), and waits to be closed. Everything it shows is worked out before its
// window is made, so that it pays for the controls and their drawing only.
//
//   server_floor.exe                      the window
//   server_floor.exe --write-cache PATH   writes the bench's last good list with Varnhold's own
//                                         writer, for the server window to open with
//
// Its rows are the list's, read back from the same bytes, so the two hold the same rows.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/servers/players_view.h"
#include "core/servers/server_details.h"
#include "core/servers/server_files.h"
#include "core/servers/server_list_api.h"
#include "core/servers/server_row.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_view.h"
#include "ui/control_ids.h"
#include "ui/dpi.h"
#include "ui/server_window_layout.h"

namespace {

using namespace varnhold;

constexpr int kRows = 300;
constexpr Lang kLang = Lang::English;
const wchar_t kTeamNames[2][4] = {L"US", L"MEC"};

// The bench's servers: each as full as its number says, every player named, tagged on most,
// with a score, kills, deaths and a ping; the bots last, with no account.
std::vector<ServerRow> bench_rows() {
    std::vector<ServerRow> rows(kRows);
    for (int i = 0; i < kRows; ++i) {
        ServerRow& r = rows[static_cast<std::size_t>(i)];
        r.ip = (10u << 24) | (static_cast<std::uint32_t>(i / 65536 % 256) << 16) |
               (static_cast<std::uint32_t>(i / 256 % 256) << 8) | static_cast<std::uint32_t>(i % 256 + 1);
        r.port = static_cast<std::uint16_t>(16567 + i % 5);
        r.query_port = static_cast<std::uint16_t>(29900 + i % 5);
        const wchar_t* variant = i % 3 == 0 ? L"pr" : i % 3 == 1 ? L"fh2" : L"bf2";
        r.variant = variant;
        r.map = i % 3 == 0 ? L"muttrah_city_2" : i % 3 == 1 ? L"omaha_beach" : L"strike_at_karkand";
        r.name = L"Bench server " + std::to_wstring(i) + L" | " + variant + L" 24/7";
        r.map_size = 16 << (i % 3);
        r.game_type = L"gpm_cq";
        r.humans = i % 50;
        r.bots = i % 7;
        r.max_players = 64;
        r.reserved = i % 4;
        r.password = i % 11 == 0;
        r.ranked = i % 5 == 0;
        r.sources = kFromCache;
        r.target.kind = RowTarget::Kind::Tile;
        r.target.tile = i % 3 == 0 ? Target::ProjectReality : i % 3 == 1 ? Target::ForgottenHope2 : Target::StockGame;
        r.players_listed = true;
        for (int j = 0; j < r.humans + r.bots; ++j) {
            ServerPlayer p;
            p.bot = j >= r.humans;
            p.name = (p.bot ? L"Bot " : L"Player ") + std::to_wstring(i) + L"-" + std::to_wstring(j);
            if (!p.bot && j % 4 != 3) p.tag = L"=T" + std::to_wstring(j % 9) + L"=";
            p.score = (j * 37 + i * 11) % 120;
            p.kills = (j * 13 + i) % 40;
            p.deaths = (j * 7 + i) % 30;
            p.ping = p.bot ? 0 : 20 + (j * 17 + i) % 180;
            p.team = 1 + j % 2;
            p.pid = p.bot ? 0 : 40000000LL + i * 100 + j;
            r.players.push_back(p);
        }
        r.teams = {ServerTeam{kTeamNames[0], 0}, ServerTeam{kTeamNames[1], 0}};
        for (const ServerPlayer& p : r.players) r.teams[static_cast<std::size_t>(p.team - 1)].score += p.score;
    }
    return rows;
}

// The last good list as Varnhold writes it (server_cache_json: no players, for a list that old
// no longer tells who plays), and its rows as Varnhold reads them back: what the server
// window opens with.
std::string cache_bytes() { return server_cache_json(bench_rows()); }

std::vector<ServerRow> cached_rows() {
    const std::vector<ServerRow> made = bench_rows();
    std::vector<ServerRow> rows = read_list_page(cache_bytes(), kMaxServerRows).rows;
    // The window finds each variant's target in the game folder, which here holds them all.
    for (std::size_t i = 0; i < rows.size() && i < made.size(); ++i) {
        rows[i].sources = kFromCache;
        rows[i].target = made[i].target;
    }
    return rows;
}

int write_cache(const wchar_t* path) {
    const std::string bytes = cache_bytes();
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size() ? 0 : 1;
}

// What the window shows, worked out before it is made.
struct Shown {
    std::wstring title;
    std::vector<std::array<std::wstring, kServerColumnCount>> servers;
    std::vector<std::array<std::wstring, kPlayerColumnCount>> players;
    std::wstring details;
    std::wstring status;
    bool site = false;
};

Shown shown_of(const std::vector<ServerRow>& rows) {
    Shown s;
    s.title = fill(text(TextId::ServerWindowTitle, kLang), {std::wstring(text(TextId::ServerWindowAll, kLang))});
    const std::vector<std::size_t> order = shown_rows(rows, ServerFilters{}, default_server_sort(), ServerTabs{});
    for (const std::size_t i : order) {
        std::array<std::wstring, kServerColumnCount> cells;
        for (std::size_t c = 0; c < kServerColumnCount; ++c)
            cells[c] = cell_text(rows[i], static_cast<ServerColumn>(c), kLang);
        s.servers.push_back(std::move(cells));
    }
    if (!order.empty()) {
        const ServerRow& first = rows[order.front()];
        for (const std::size_t p : shown_players(first.players, PlayerSort{})) {
            std::array<std::wstring, kPlayerColumnCount> cells;
            for (std::size_t c = 0; c < kPlayerColumnCount; ++c)
                cells[c] = player_cell_text(first.players[p], static_cast<PlayerColumn>(c), first.teams, kLang);
            s.players.push_back(std::move(cells));
        }
        s.details = server_details_text(first, cell_text(first, ServerColumn::Provider, kLang), kLang);
        s.site = web_address_in(first.description).has_value();
    }
    ServerStatus status;
    status.found = status.shown = order.size();
    status.from_cache = true;
    status.refreshing = true;
    s.status = status_line(status, kLang);
    return s;
}

Shown* g_shown = nullptr;

void put_cell(NMLVDISPINFOW& info, const std::wstring& cell) {
    if (!(info.item.mask & LVIF_TEXT) || info.item.cchTextMax <= 0) return;
    const std::size_t n = std::min(cell.size(), static_cast<std::size_t>(info.item.cchTextMax - 1));
    std::copy_n(cell.begin(), n, info.item.pszText);
    info.item.pszText[n] = L'\0';
}

template <std::size_t N>
void put_row(NMLVDISPINFOW& info, const std::vector<std::array<std::wstring, N>>& rows) {
    const auto item = static_cast<std::size_t>(info.item.iItem);
    if (item < rows.size() && info.item.iSubItem >= 0 && static_cast<std::size_t>(info.item.iSubItem) < N)
        put_cell(info, rows[item][static_cast<std::size_t>(info.item.iSubItem)]);
}

LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NOTIFY && g_shown) {
        auto& header = *reinterpret_cast<NMHDR*>(lp);
        if (header.code == LVN_GETDISPINFOW) {
            auto& info = reinterpret_cast<NMLVDISPINFOW&>(header);
            if (header.idFrom == static_cast<UINT_PTR>(ids::ServerList)) put_row(info, g_shown->servers);
            if (header.idFrom == static_cast<UINT_PTR>(ids::ServerPlayerList)) put_row(info, g_shown->players);
        }
        return 0;
    }
    if (m == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

void add_columns(HWND list, std::size_t count, const int* widths, int dpi, std::wstring (*title)(std::size_t),
                 bool (*right)(std::size_t)) {
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (std::size_t i = 0; i < count; ++i) {
        std::wstring shown = title(i);
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
        column.fmt = right(i) ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = MulDiv(widths[i], dpi, 96);
        column.pszText = shown.data();
        ListView_InsertColumn(list, static_cast<int>(i), &column);
    }
}

// The server window's column widths at 96 DPI (ui/server_window.cpp).
constexpr int kServerColumnWidths[kServerColumnCount] = {70, 220, 120, 80, 110, 50, 110, 110};
constexpr int kPlayerColumnWidths[kPlayerColumnCount] = {150, 60, 50, 45, 50, 45, 80};

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int show) {
    // Read by hand: the shell's parser would bring shell32 into the floor.
    const std::wstring line = GetCommandLineW();
    const std::wstring option = L" --write-cache ";
    if (const std::size_t at = line.find(option); at != std::wstring::npos) {
        std::wstring path = line.substr(at + option.size());
        path.erase(std::remove(path.begin(), path.end(), L'"'), path.end());
        return write_cache(path.c_str());
    }

    Shown shown = shown_of(cached_rows());
    g_shown = &shown;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    const int dpi = static_cast<int>(ui::dpi_for_system());
    const auto px = [dpi](int at_96_dpi) { return MulDiv(at_96_dpi, dpi, 96); };
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);

    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"ServerFloor";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, L"ServerFloor", shown.title.c_str(),
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                             px(ui::kServerWindowFirstSize.width), px(ui::kServerWindowFirstSize.height), nullptr,
                             nullptr, inst, nullptr);
    RECT client{};
    GetClientRect(w, &client);
    const auto placed = ui::server_window_places({client.right, client.bottom}, dpi);
    const auto make = [&](const wchar_t* cls, DWORD style, DWORD ex_style, int id, const wchar_t* caption) {
        ui::Rect r{};
        for (const ui::PlacedControl& p : placed)
            if (p.id == id) r = p.rect;
        HWND c = CreateWindowExW(ex_style, cls, caption, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.width,
                                 r.height, w, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
    };
    const auto t = [](TextId id) { return text(id, kLang); };
    HWND search = make(WC_EDITW, WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, ids::ServerSearch, L"");
    HWND target = make(WC_COMBOBOXW, WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
                       ids::ServerTargetChoice, L"");
    make(WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, ids::ServerAllTab, t(TextId::ServerAllServers));
    make(WC_BUTTONW, BS_AUTORADIOBUTTON, 0, ids::ServerFavouritesTab, t(TextId::ServerFavourites));
    make(WC_BUTTONW, BS_AUTORADIOBUTTON, 0, ids::ServerHistoryTab, t(TextId::ServerHistory));
    make(WC_BUTTONW, BS_AUTORADIOBUTTON, 0, ids::ServerPlayersTab, t(TextId::ServerPlayersTab));
    make(WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerHideEmpty, t(TextId::ServerHideEmpty));
    make(WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerHideFull, t(TextId::ServerHideFull));
    make(WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerHidePassword,
         t(TextId::ServerHidePassword));
    make(WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerNotInstalled,
         t(TextId::ServerNotInstalled));
    HWND provider = make(WC_COMBOBOXW, WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
                         ids::ServerProviderChoice, L"");
    const DWORD list_style = WS_TABSTOP | WS_GROUP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
    HWND list = make(WC_LISTVIEWW, list_style, WS_EX_CLIENTEDGE, ids::ServerList, L"");
    HWND players = make(WC_LISTVIEWW, list_style, WS_EX_CLIENTEDGE, ids::ServerPlayerList, L"");
    make(WC_EDITW, WS_TABSTOP | WS_GROUP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE,
         ids::ServerDetailsText, shown.details.c_str());
    make(WC_BUTTONW, WS_TABSTOP | WS_GROUP | (shown.site ? 0 : WS_DISABLED) | BS_PUSHBUTTON, 0, ids::ServerOpenSite,
         t(TextId::ServerOpenSite));
    make(WC_STATICW, SS_NOPREFIX | SS_ENDELLIPSIS | WS_GROUP, 0, ids::ServerStatus, shown.status.c_str());
    make(WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, ids::ServerJoin, t(TextId::ServerJoin));
    make(WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, ids::ServerRefresh, t(TextId::ServerRefresh));
    // A plain button with the star's words: the window draws its star itself.
    make(WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, ids::ServerStar, t(TextId::ServerStarOff));

    CheckDlgButton(w, ids::ServerAllTab, BST_CHECKED);
    SendMessageW(search, EM_LIMITTEXT, 64, 0);
    SendMessageW(search, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(t(TextId::ServerSearchCue)));
    for (const Tile& tile : kTiles) SendMessageW(target, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tile.title));
    SendMessageW(target, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t(TextId::ServerWindowAll)));
    SendMessageW(target, CB_SETCURSEL, kTiles.size(), 0);
    SendMessageW(provider, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t(TextId::ServerEveryProvider)));
    SendMessageW(provider, CB_SETCURSEL, 0, 0);
    add_columns(
        list, kServerColumnCount, kServerColumnWidths, dpi,
        [](std::size_t i) { return column_title(static_cast<ServerColumn>(i), kLang); },
        [](std::size_t i) {
            const auto c = static_cast<ServerColumn>(i);
            return c == ServerColumn::Players || c == ServerColumn::Ping;
        });
    add_columns(
        players, kPlayerColumnCount, kPlayerColumnWidths, dpi,
        [](std::size_t i) { return player_column_title(static_cast<PlayerColumn>(i), kLang); },
        [](std::size_t i) {
            const auto c = static_cast<PlayerColumn>(i);
            return !(c == PlayerColumn::Name || c == PlayerColumn::Tag || c == PlayerColumn::Team);
        });
    ListView_SetItemCountEx(list, static_cast<int>(shown.servers.size()), LVSICF_NOSCROLL);
    if (!shown.servers.empty()) ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(players, static_cast<int>(shown.players.size()), 0);

    ShowWindow(w, show);
    UpdateWindow(w);
    SetFocus(list);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(w, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DeleteObject(font);
    return 0;
}
