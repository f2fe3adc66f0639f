// The server window, worked with real input against a server list faked on 127.0.0.1:
// opened alone from the command line or from a tile's menu, a server found by typing its
// name and joined with Enter, a password server through its dialog and remembered, and the
// tile's desktop shortcut read back.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/control_ids.h"
#include "tests/e2e/case.h"
#include "tests/e2e/expect.h"
#include "tests/e2e/fake_network.h"
#include "tests/e2e/input.h"
#include "tests/e2e/launcher_process.h"
#include "tests/e2e/machine.h"
#include "tests/e2e/player.h"
#include "tests/e2e/window_watch.h"
#include "tests/support/utf8.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

namespace {

constexpr DWORD kFakeLifetimeMs = 90000;
constexpr wchar_t kServerClass[] = L"VarnholdServers";
constexpr wchar_t kPasswordClass[] = L"VarnholdServerPassword";
constexpr int kSearchBox = 4001;
constexpr int kServerList = 4010;
constexpr int kServerStatus = 4011;
constexpr int kNameColumn = 1;
constexpr int kPingColumn = 5;
constexpr int kProviderColumn = 7;
constexpr int kPasswordBox = 4102;
constexpr int kRememberBox = 4103;
constexpr int kPasswordProblem = 4104;

FakeServer server(const char* name, const char* variant, std::uint16_t game_port, int humans, bool password) {
    FakeServer s;
    s.name = name;
    s.variant = variant;
    s.game_port = game_port;
    s.humans = humans;
    s.password = password;
    return s;
}

// Two Project Reality servers, one with a password, and one of Forgotten Hope 2, which the
// target choice leaves out.
std::vector<FakeServer> scenario() {
    return {
        server("Alpha Kashan", "pr", 16567, 12, false),
        server("Bravo Locked", "pr", 16568, 4, true),
        server("Charlie Omaha", "fh2", 16569, 20, false),
    };
}

struct Network {
    std::vector<FakeServer> all = scenario();
    FakeGameServers game_servers{all, kFakeLifetimeMs};
    FakeHttpServer list{[this](const std::string& path, int) {
                            if (path.rfind("/v2/bf2/servers?", 0) != 0) return HttpAnswer{404, "{}"};
                            return HttpAnswer{200, list_page(all, "", false)};
                        },
                        kFakeLifetimeMs};

    std::wstring sources() const {
        return L" --list-url http://127.0.0.1:" + std::to_wstring(list.port()) + L"/v2/bf2/ --master none";
    }
};

HWND find_visible(const wchar_t* cls, DWORD pid) {
    HWND found = nullptr;
    wait_until(kWindowWait, [&] {
        for (HWND h = FindWindowW(cls, nullptr); h; h = FindWindowExW(nullptr, h, cls, nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner == pid && IsWindowVisible(h)) {
                found = h;
                return true;
            }
        }
        return false;
    });
    return found;
}

// Shown or not.
bool has_window_of_class(DWORD pid, const wchar_t* cls) {
    for (HWND h = FindWindowW(cls, nullptr); h; h = FindWindowExW(nullptr, h, cls, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == pid) return true;
    }
    return false;
}

int rows_of(HWND window) {
    return static_cast<int>(SendMessageW(control(window, kServerList), LVM_GETITEMCOUNT, 0, 0));
}

// The window once the refresh brought the live list: `rows` shown.
HWND server_window(Context& c, Launcher& launcher, int rows) {
    HWND window = find_visible(kServerClass, launcher.pid());
    c.check.require(window != nullptr, L"the server window shows");
    const bool listed = wait_until(kWindowWait, [&] { return rows_of(window) == rows; });
    c.check.require(listed, L"the refresh lists " + std::to_wstring(rows) + L" servers",
                    std::to_wstring(rows_of(window)) + L" rows");
    return window;
}

// Types `name` into the search box (Ctrl+F), until only its row is left.
void search(Context& c, HWND window, const std::wstring& name) {
    bring_to_front(window);
    press_with(VK_CONTROL, 'F');
    const bool focused = wait_until(2000, [&] { return focus_within(control(window, kSearchBox)); });
    c.check.require(focused, L"Ctrl+F puts the focus in the search box");
    type_keys(name);
    const bool one = wait_until(5000, [&] { return rows_of(window) == 1; });
    c.check.require(one, L"typing \"" + name + L"\" leaves one row", std::to_wstring(rows_of(window)) + L" rows");
}

// The password dialog, once it shows; its box masks what is typed.
HWND password_dialog(Context& c, Launcher& launcher) {
    HWND dialog = find_visible(kPasswordClass, launcher.pid());
    c.check.require(dialog != nullptr, L"a password server asks for its password");
    const LONG_PTR style = GetWindowLongPtrW(control(dialog, kPasswordBox), GWL_STYLE);
    c.check.that((style & ES_PASSWORD) != 0, L"the password box masks what is typed");
    return dialog;
}


std::wstring status_of(HWND window) {
    wchar_t text[400] = L"";
    GetWindowTextW(control(window, kServerStatus), text, 400);
    return text;
}


// A right-click on the main window's Project Reality tile, with the real mouse.
bool right_click_tile(HWND main) {
    POINT at{px(kProjectRealityTile.left) + px(kProjectRealityTile.width) / 2,
             px(kProjectRealityTile.top) + px(kProjectRealityTile.height) / 2};
    ClientToScreen(main, &at);
    bring_to_front(main);
    return right_click_screen(at);
}

const wchar_t kAlphaJoin[] = L" +modPath mods/pr +restart 1 +fullscreen 1 +joinServer 127.0.0.1 +port 16567'";
const wchar_t kBravoJoin[] =
    L" +modPath mods/pr +restart 1 +fullscreen 1 +joinServer 127.0.0.1 +port 16568 +password s3rv'";

}  // namespace

// `--servers pr` opens the server window alone, with the focus on the list; the name typed
// into the search box leaves its server, and Enter joins it: the game gets the join line and
// the launcher ends with 0.
E2E_CASE(server_window, alone_search_enter_joins) {
    lay_out_player(c);
    Network network;
    Launcher launcher(c.paths.launcher, L"--servers pr" + network.sources());
    HWND window = server_window(c, launcher, 2);
    c.check.that(focus_within(control(window, kServerList)) || GetForegroundWindow() == window,
                 L"the window is in front");
    c.check.that(!FindWindowW(L"TForm1", nullptr) || !IsWindowVisible(FindWindowW(L"TForm1", nullptr)),
                 L"no main window shows");
    // Loaded on a thread of its own while the window is made: still version 6, themed.
    const auto modules = loaded_modules(launcher.pid());
    const auto comctl = modules.find(L"comctl32.dll");
    const std::wstring comctl_path = comctl == modules.end() ? L"(not loaded)" : comctl->second;
    c.check.that(is_common_controls_6(comctl_path), L"comctl32 version 6 from the side-by-side store", comctl_path);
    wchar_t title[200] = L"";
    GetWindowTextW(window, title, 200);
    c.check.equal(L"title", std::wstring(L"Servers: Project Reality"), std::wstring(title));
    search(c, window, L"alpha");
    press(VK_RETURN);
    expect_game_started(c, launcher, L"Enter in the search box", L"pr.exe", kAlphaJoin);
    const std::string history = file_or_missing(settings_dir() + L"\\history.txt");
    c.check.that(history.find("127.0.0.1:16567") != std::string::npos, L"the join is in the history",
                 from_utf8(history));
}

// The first start from a shortcut to the servers: the language question comes first, on its
// own (no main window is made), then the window in that language; a start-up error ends
// Varnhold after its box, with no window and a non-zero code.
E2E_CASE(server_window, alone_first_run) {
    run_row(L"no language stored", [&] {
        reset_machine(c.game);
        lay_out_game(c.paths, c.game);
        set_install_dir(c.game);
        Network network;
        Launcher launcher(c.paths.launcher, L"--servers pr" + network.sources());
        WindowWatch watch(launcher);
        HWND dialog = watch.wait_class(ids::kLanguageClass);
        c.check.require(dialog != nullptr, L"the language dialog appears", L"windows seen: " + watch.seen_text());
        answer_language_dialog(c, dialog, 1);
        HWND window = watch.wait_class(ids::kServerClass);
        c.check.require(window != nullptr, L"then the server window", L"windows seen: " + watch.seen_text());
        wchar_t title[200] = L"";
        GetWindowTextW(window, title, 200);
        c.check.equal(L"its title, in Italian", std::wstring(L"Server: Project Reality"), std::wstring(title));
        c.check.that(!has_window_of_class(launcher.pid(), ids::kMainClass), L"no main window was made, not even hidden");
        expect_settings(c, L"after choosing Italiano", record(narrow(c.game), "it"));
        bring_to_front(window);
        press(VK_ESCAPE);
        const auto code = launcher.wait_exit(kExitWait);
        c.check.require(code.has_value(), L"Escape closes the window and Varnhold ends");
        c.check.equal(L"exit code", 0LL, static_cast<long long>(*code));
    });
    run_row(L"registry value of the wrong type", [&] {
        reset_machine(c.game);
        lay_out_game(c.paths, c.game);
        const DWORD number = 42;
        set_install_dir_raw(REG_DWORD, &number, sizeof number);
        Launcher launcher(c.paths.launcher, L"--servers pr --list-url http://127.0.0.1:1/ --master none");
        WindowWatch watch(launcher);
        expect_install_dir_error_then_exit(c, launcher, watch);
        c.check.that(!watch.saw(ids::kServerClass), L"no server window shows", L"windows seen: " + watch.seen_text());
    });
}

// Closing the window alone ends Varnhold with 0 and starts nothing.
E2E_CASE(server_window, alone_escape_exits) {
    lay_out_player(c);
    Network network;
    Launcher launcher(c.paths.launcher, L"--servers" + network.sources());
    HWND window = server_window(c, launcher, 3);
    bring_to_front(window);
    press(VK_ESCAPE);
    const auto code = launcher.wait_exit(kExitWait);
    c.check.require(code.has_value(), L"Escape closes the window and Varnhold ends");
    c.check.equal(L"exit code", 0LL, static_cast<long long>(*code));
    c.check.that(read_stub_log(c.stub_log()).empty(), L"no game was started");
}

// A password server: the dialog asks, refuses a password the game's command line cannot
// carry, then joins with the one typed and remembers it (protected, never in the clear);
// the next join finds it offered and joins with Enter alone.
E2E_CASE(server_window, password_remembered) {
    lay_out_player(c);
    Network network;
    for (int round = 0; round < 2; ++round) {
        DeleteFileW(c.stub_log().c_str());
        Launcher launcher(c.paths.launcher, L"--servers pr" + network.sources());
        HWND window = server_window(c, launcher, 2);
        search(c, window, L"bravo");
        press(VK_RETURN);
        HWND dialog = password_dialog(c, launcher);
        if (round == 0) {
            type_keys(L"two words");
            press(VK_RETURN);
            const bool refused = wait_until(3000, [&] {
                wchar_t said[300] = L"";
                GetWindowTextW(control(dialog, kPasswordProblem), said, 300);
                return said[0] != L'\0';
            });
            c.check.require(refused, L"a password with a space is refused in the dialog");
            c.check.that(!gone(dialog), L"the dialog stays after a refusal");
            // The refused text is selected: typing replaces it.
            type_keys(L"s3rv");
            press_with(VK_MENU, 'R');
            c.check.that(wait_until(2000, [&] { return checked(control(dialog, kRememberBox)); }),
                         L"Alt+R ticks Remember");
        } else {
            // Another process cannot read a masked box: the join below shows what it held.
            c.check.that(checked(control(dialog, kRememberBox)), L"a remembered password comes with Remember ticked");
        }
        press(VK_RETURN);
        expect_game_started(c, launcher, round == 0 ? L"the password typed" : L"the password remembered", L"pr.exe",
                            kBravoJoin);
        const std::string stored = file_or_missing(settings_dir() + L"\\server-passwords.dat");
        c.check.that(stored.find("127.0.0.1:16568") != std::string::npos, L"the password is stored for the server");
        c.check.that(stored.find("s3rv") == std::string::npos, L"the stored file holds no clear text");
    }
}

// The list answers at once and a master only after a few seconds, keeping its connection
// open: the window shows the list's servers with their pings while the master is still being
// asked, and says so; then the master's server joins them, with the list where the player
// scrolled it and the selection on the server they chose.
E2E_CASE(server_window, rows_come_before_the_slowest_source) {
    lay_out_player(c);
    constexpr int kListed = 40;
    std::vector<FakeServer> everyone;
    for (int i = 0; i < kListed; ++i)
        everyone.push_back(server(("Listed " + std::to_string(100 + i)).c_str(), "pr",
                                  static_cast<std::uint16_t>(17000 + i), 40 - i, false));
    // The fullest: it sorts first, above every row the player has seen.
    everyone.push_back(server("Zulu Late", "pr", 17100, 60, false));
    FakeGameServers game_servers(everyone, kFakeLifetimeMs);  // gives each its query port
    const std::vector<FakeServer> listed(everyone.begin(), everyone.begin() + kListed);
    const FakeServer late = everyone.back();
    FakeHttpServer list([&listed](const std::string& path, int) {
                            if (path.rfind("/v2/bf2/servers?", 0) != 0) return HttpAnswer{404, "{}"};
                            return HttpAnswer{200, list_page(listed, "", false)};
                        },
                        kFakeLifetimeMs);
    // A master that talks slowly (a long list over a slow line): two bytes every 60 ms, some
    // five seconds for its list.
    MasterManner slow;
    slow.piece_bytes = 2;
    slow.piece_ms = 60;
    FakeMaster master({late}, kFakeLifetimeMs, slow);
    const ULONGLONG start = GetTickCount64();
    Launcher launcher(c.paths.launcher, L"--servers pr --list-url http://127.0.0.1:" + std::to_wstring(list.port()) +
                                            L"/v2/bf2/ --master 127.0.0.1:" + std::to_wstring(master.port()));
    HWND window = find_visible(kServerClass, launcher.pid());
    c.check.require(window != nullptr, L"the server window shows");
    HWND rows = control(window, kServerList);
    const bool pinged = wait_until(kWindowWait, [&] {
        return rows_of(window) == kListed && !list_cell(rows, 0, kPingColumn).empty() &&
               !list_cell(rows, kListed - 1, kPingColumn).empty();
    });
    const ULONGLONG pinged_after = GetTickCount64() - start;
    c.check.note(L"the list's servers with their pings after " + std::to_wstring(pinged_after) + L" ms");
    c.check.require(pinged && rows_of(window) == kListed,
                    L"the list's servers show with their pings before the master has answered",
                    std::to_wstring(rows_of(window)) + L" rows after " + std::to_wstring(pinged_after) +
                        L" ms; the first: " + list_cell(rows, 0, kNameColumn) + L" ping \"" +
                        list_cell(rows, 0, kPingColumn) + L"\", the last: " + list_cell(rows, kListed - 1, kNameColumn) +
                        L" ping \"" + list_cell(rows, kListed - 1, kPingColumn) + L"\"; status: " + status_of(window));
    const std::wstring asking = status_of(window);
    c.check.that(asking.find(L"still asking") != std::wstring::npos && asking.find(L"127.0.0.1") != std::wstring::npos,
                 L"the status line names the master still being asked", asking);

    // The player goes to the last row, which scrolls the list, and back up a few.
    bring_to_front(window);
    SetForegroundWindow(window);
    press(VK_END);
    constexpr int kUp = 4;
    for (int i = 0; i < kUp; ++i) press(VK_UP);
    const auto selected_row = [&] {
        return static_cast<int>(SendMessageW(rows, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    };
    const bool moved = wait_until(3000, [&] { return selected_row() == kListed - 1 - kUp; });
    c.check.require(moved, L"End, then Up, select a row near the end", std::to_wstring(selected_row()));
    const auto top = SendMessageW(rows, LVM_GETTOPINDEX, 0, 0);
    const int on_screen = selected_row() - static_cast<int>(top);
    const std::wstring chosen = list_cell(rows, selected_row(), kNameColumn);
    c.check.that(top > 0, L"the list is scrolled", L"top row " + std::to_wstring(top));
    c.check.require(rows_of(window) == kListed, L"all this before the master's list has ended",
                    std::to_wstring(GetTickCount64() - start) + L" ms");

    const bool joined = wait_until(kWindowWait, [&] { return rows_of(window) == kListed + 1; });
    c.check.require(joined, L"the master's server joins the list",
                    std::to_wstring(rows_of(window)) + L" rows; status: " + status_of(window));
    c.check.equal(L"the new server sorts first", std::wstring(L"Zulu Late"), list_cell(rows, 0, kNameColumn));
    c.check.equal(L"the provider of the master's server", std::wstring(L"127.0.0.1"), list_cell(rows, 0, kProviderColumn));
    c.check.equal(L"the list's servers have no provider", std::wstring(L""), list_cell(rows, 1, kProviderColumn));
    const int selected = selected_row();
    c.check.equal(L"the selection stays on the server chosen", chosen,
                  selected < 0 ? std::wstring(L"(none)") : list_cell(rows, selected, kNameColumn));
    // A row came in above it: the list moved with it, so the chosen server stays on the
    // same line of the screen.
    c.check.equal(L"the chosen server stays where it was on the screen", static_cast<long long>(on_screen),
                  static_cast<long long>(selected - SendMessageW(rows, LVM_GETTOPINDEX, 0, 0)));
    const bool done = wait_until(5000, [&] { return status_of(window).find(L"still asking") == std::wstring::npos; });
    c.check.that(done, L"once the refresh is over, nothing is said to be asked", status_of(window));
    master.stop();
    bring_to_front(window);
    press(VK_ESCAPE);
    const auto code = launcher.wait_exit(kExitWait);
    c.check.require(code.has_value(), L"Escape closes the window and Varnhold ends");
}

// A refresh that a list and a master never answer: the window answers its messages all the
// while, and Escape closes it at once, the refresh given up.
E2E_CASE(server_window, silent_sources_keep_it_answering) {
    lay_out_player(c);
    SilentListener list, master;
    Launcher launcher(c.paths.launcher, L"--servers pr --list-url http://127.0.0.1:" + std::to_wstring(list.port()) +
                                            L"/v2/bf2/ --master 127.0.0.1:" + std::to_wstring(master.port()));
    HWND window = find_visible(kServerClass, launcher.pid());
    c.check.require(window != nullptr, L"the server window shows");
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 500, &result)) ++answered;
        Sleep(100);
    }
    c.check.equal(L"messages answered within 500 ms while the refresh waits", 20LL, static_cast<long long>(answered));
    bring_to_front(window);
    const ULONGLONG before = GetTickCount64();
    press(VK_ESCAPE);
    const auto code = launcher.wait_exit(kExitWait);
    c.check.require(code.has_value(), L"Escape closes the window and Varnhold ends");
    c.check.equal(L"exit code", 0LL, static_cast<long long>(*code));
    c.check.that(GetTickCount64() - before < 3000, L"the refresh is given up at once",
                 std::to_wstring(GetTickCount64() - before) + L" ms");
}

// The keyboard's way to a tile's menu: Shift+F10 on the focused tile, the first in tab order.
E2E_CASE(server_window, tile_menu_from_keyboard) {
    Started s = start_to_main(c);
    bring_to_front(s.main);
    press_with(VK_SHIFT, VK_F10);
    c.check.require(wait_until(5000, menu_shown), L"Shift+F10 on the focused tile opens its menu");
    press(VK_ESCAPE);
    c.check.that(wait_until(5000, [] { return !menu_shown(); }), L"Escape closes the menu");
    c.check.that(read_stub_log(c.stub_log()).empty(), L"nothing was started");
    close_main_window(c, *s.launcher, s.main);
}

// A tile's menu, opened with a right-click: "Servers…" opens the server window of that
// tile's target over the main window; a server's name typed into its search box and Enter
// join it, with the main window's choices. The main window was started with the fakes as its
// list and masters, so nothing reaches past this machine.
E2E_CASE(server_window, tile_menu_opens_servers) {
    lay_out_player(c);
    Network network;
    Started s;
    s.launcher = std::make_unique<Launcher>(c.paths.launcher, network.sources().substr(1));
    s.watch = std::make_unique<WindowWatch>(*s.launcher);
    s.main = expect_main_window(c, *s.watch);
    c.check.require(right_click_tile(s.main) && wait_until(5000, menu_shown), L"a right-click on the tile opens its menu");
    press('S');  // "&Servers…"
    HWND window = server_window(c, *s.launcher, 2);
    wchar_t title[200] = L"";
    GetWindowTextW(window, title, 200);
    c.check.equal(L"title", std::wstring(L"Servers: Project Reality"), std::wstring(title));
    c.check.that(GetWindow(window, GW_OWNER) == s.main, L"the main window owns it");
    search(c, window, L"alpha");
    press(VK_RETURN);
    expect_game_started(c, *s.launcher, L"Enter in the server list opened from the tile", L"pr.exe", kAlphaJoin);
}

// "Create a desktop shortcut": a shortcut named for the target on the desktop that runs this
// exe with --play TARGET from its own folder; made a second time, it replaces its own.
E2E_CASE(server_window, desktop_shortcut) {
    Started s = start_to_main(c);
    PWSTR desktop_path = nullptr;
    SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &desktop_path);
    const std::wstring desktop = desktop_path ? desktop_path : L"";
    CoTaskMemFree(desktop_path);
    const std::wstring shortcut = desktop + L"\\Project Reality (Varnhold).lnk";
    DeleteFileW(shortcut.c_str());
    DeleteFileW((desktop + L"\\Project Reality (Varnhold) (2).lnk").c_str());
    for (int round = 0; round < 2; ++round) {
        c.check.require(right_click_tile(s.main) && wait_until(5000, menu_shown), L"the tile's menu opens");
        press('D');  // "Create a &desktop shortcut"
        HWND box = s.watch->wait_message_box();
        c.check.require(box != nullptr, L"a box says where the shortcut went");
        c.check.that(message_text(box).find(shortcut) != std::wstring::npos, L"the box names the shortcut",
                     message_text(box));
        dismiss_message_box(c, box);
    }
    c.check.that(!file_exists(desktop + L"\\Project Reality (Varnhold) (2).lnk"),
                 L"made again, it replaces its own shortcut");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    c.check.require(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                               reinterpret_cast<void**>(&link))) &&
                        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                        SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ)),
                    L"the shortcut reads back", shortcut);
    wchar_t target[MAX_PATH] = L"", arguments[512] = L"", folder[MAX_PATH] = L"", icon[MAX_PATH] = L"";
    int icon_index = -1;
    link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    link->GetArguments(arguments, 512);
    link->GetWorkingDirectory(folder, MAX_PATH);
    link->GetIconLocation(icon, MAX_PATH, &icon_index);
    file->Release();
    link->Release();
    CoUninitialize();
    c.check.that(same_path(target, c.paths.launcher), L"the shortcut runs this exe", target);
    c.check.equal(L"arguments", std::wstring(L"--play pr"), std::wstring(arguments));
    c.check.that(same_path(folder, folder_of(target)), L"it starts in the exe's folder", folder);
    c.check.that(same_path(icon, c.paths.launcher) && icon_index == 0, L"its icon is the exe's", icon);
    DeleteFileW(shortcut.c_str());
    close_main_window(c, *s.launcher, s.main);
}

// The Players choice, with the real mouse and keys: a part of a player's name typed in
// another case finds him and his server; Enter selects that server among all servers, and
// Enter again joins it. His server is not the one selected before.
E2E_CASE(server_window, player_found_joins_with_enter) {
    lay_out_player(c);
    std::vector<FakeServer> all = {server("Alpha Kashan", "pr", 16567, 12, false),
                                   server("Delta Muttrah", "pr", 16570, 3, false)};
    all[1].player_name = "Sniper";  // the answer names him "[A] Sniper1"
    FakeGameServers game_servers(all, kFakeLifetimeMs);
    FakeHttpServer list([&all](const std::string& path, int) {
                            if (path.rfind("/v2/bf2/servers?", 0) != 0) return HttpAnswer{404, "{}"};
                            return HttpAnswer{200, list_page(all, "", false)};
                        },
                        kFakeLifetimeMs);
    Launcher launcher(c.paths.launcher, L"--servers pr --list-url http://127.0.0.1:" + std::to_wstring(list.port()) +
                                            L"/v2/bf2/ --master none");
    HWND window = server_window(c, launcher, 2);
    HWND servers = control(window, kServerList);
    // The answers' players, not the list's: the window has the servers' own names for them.
    const bool answered = wait_until(kWindowWait, [&] { return !list_cell(servers, 1, kPingColumn).empty(); });
    c.check.require(answered, L"both servers answered their queries");
    c.check.equal(L"the fullest server is selected first", std::wstring(L"Alpha Kashan"),
                  list_cell(servers, static_cast<int>(SendMessageW(servers, LVM_GETNEXTITEM,
                                                                     static_cast<WPARAM>(-1), LVNI_SELECTED)),
                            kNameColumn));
    bring_to_front(window);
    c.check.require(click_control(control(window, ids::ServerPlayersTab)), L"a click on the Players choice");
    HWND found = nullptr;
    c.check.require(wait_until(5000, [&] {
                        found = control(window, ids::ServerFoundList);
                        return found && IsWindowVisible(found) && !IsWindowVisible(servers);
                    }),
                    L"the players found show where the servers were");
    press_with(VK_CONTROL, 'F');
    c.check.require(wait_until(2000, [&] { return focus_within(control(window, kSearchBox)); }),
                    L"Ctrl+F puts the focus in the search box");
    type_keys(L"sNIPER1");
    const bool one = wait_until(5000, [&] {
        return SendMessageW(found, LVM_GETITEMCOUNT, 0, 0) == 1 && list_cell(found, 0, 0) == L"[A] Sniper1";
    });
    c.check.require(one, L"typing a part of his name in another case finds him alone",
                    std::to_wstring(SendMessageW(found, LVM_GETITEMCOUNT, 0, 0)) + L" found, the first: " +
                        list_cell(found, 0, 0));
    c.check.equal(L"with his server", std::wstring(L"Delta Muttrah"), list_cell(found, 0, 2));
    press(VK_RETURN);
    const auto selected_name = [&] {
        const auto at = SendMessageW(servers, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        return at < 0 ? std::wstring(L"(none)") : list_cell(servers, static_cast<int>(at), kNameColumn);
    };
    const bool back = wait_until(5000, [&] {
        return IsWindowVisible(servers) && rows_of(window) == 2 && selected_name() == L"Delta Muttrah";
    });
    c.check.require(back, L"Enter selects his server among all servers",
                    std::to_wstring(rows_of(window)) + L" rows, selected: " + selected_name());
    c.check.that(read_stub_log(c.stub_log()).empty(), L"choosing the player starts nothing yet");
    c.check.require(wait_until(2000, [&] { return focus_within(servers); }), L"the focus is on the servers");
    press(VK_RETURN);
    expect_game_started(c, launcher, L"Enter on the found player's server", L"pr.exe",
                        L" +modPath mods/pr +restart 1 +fullscreen 1 +joinServer 127.0.0.1 +port 16570'");
}

namespace {

constexpr int kPlayerList = 4017;

// Presses F5 until `condition` holds: a refresh comes at most every ten seconds.
bool refresh_until(HWND window, const std::function<bool()>& condition) {
    for (int i = 0; i < 20; ++i) {
        bring_to_front(window);
        press(VK_F5);
        if (wait_until(2000, condition)) return true;
    }
    return false;
}

}  // namespace

// A player made a friend from the players list (Shift+F10), then on no server after a
// refresh, then on another server after the next: the status line names him there.
E2E_CASE(server_window, friend_seen_on_another_server) {
    lay_out_player(c);
    std::vector<FakeServer> all = {server("Alpha Kashan", "pr", 16567, 12, false),
                                   server("Bravo Locked", "pr", 16568, 4, true),
                                   server("Delta New", "pr", 16570, 8, false)};
    FakeGameServers game_servers{all, kFakeLifetimeMs};
    // The list's answers, one a refresh: Alpha and Bravo, Bravo alone, Bravo and Delta.
    volatile LONG pages = 0;
    FakeHttpServer list{[&](const std::string& path, int) {
                            if (path.rfind("/v2/bf2/servers?", 0) != 0) return HttpAnswer{404, "{}"};
                            const LONG page = InterlockedIncrement(&pages);
                            const std::vector<FakeServer> listed =
                                page == 1 ? std::vector<FakeServer>{all[0], all[1]}
                                : page == 2 ? std::vector<FakeServer>{all[1]}
                                            : std::vector<FakeServer>{all[1], all[2]};
                            return HttpAnswer{200, list_page(listed, "", false)};
                        },
                        kFakeLifetimeMs};
    Launcher launcher(c.paths.launcher, L"--servers pr --list-url http://127.0.0.1:" + std::to_wstring(list.port()) +
                                            L"/v2/bf2/ --master none");
    HWND window = server_window(c, launcher, 2);
    // Alpha, the fullest, is selected; Player6 plays there and on no other server listed.
    HWND players = control(window, kPlayerList);
    int at = -1;
    wait_until(5000, [&] {
        const int n = static_cast<int>(SendMessageW(players, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n && at < 0; ++i)
            if (list_cell(players, i, 0) == L"Player6") at = i;
        return at >= 0;
    });
    c.check.require(at >= 0, L"Alpha's players show Player6");
    bring_to_front(window);
    press(VK_TAB);
    c.check.require(wait_until(2000, [&] { return focus_within(players); }), L"Tab reaches the players list");
    press(VK_HOME);
    for (int i = 0; i < at; ++i) press(VK_DOWN);
    press_with(VK_SHIFT, VK_F10);
    c.check.require(wait_until(3000, menu_shown), L"Shift+F10 opens the player's menu");
    press('A');
    const std::wstring friends = settings_dir() + L"\\friends.txt";
    const bool added = wait_until(3000, [&] { return file_or_missing(friends).find("\r\nPlayer6\r\n") != std::string::npos; });
    c.check.require(added, L"Add friend writes him into friends.txt", from_utf8(file_or_missing(friends)));

    c.check.require(refresh_until(window, [&] { return rows_of(window) == 1; }), L"a refresh lists Bravo alone");
    c.check.that(status_of(window).find(L"Player6") == std::wstring::npos, L"nobody is named while he is away",
                 status_of(window));
    const bool named = refresh_until(window, [&] {
        return rows_of(window) == 2 && status_of(window).find(L"Player6 is playing on Delta New") != std::wstring::npos;
    });
    c.check.that(named, L"the next refresh finds him on Delta, and the status line says so", status_of(window));
}

}  // namespace varnhold::e2e
