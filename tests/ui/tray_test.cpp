// The watch away from the window: the process's watcher over a real socket against a fake
// server on the loopback, the game started on the windows' thread through the fake ports,
// the tooltip, the alert and the ends by the player's own moves.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/language.h"
#include "tests/ui/harness.h"
#include "core/servers/server_files.h"
#include "ui/platform.h"
#include "ui/slot_watcher.h"
#include "win32/network.h"

namespace varnhold::ui_test {

namespace {

std::string z(const std::string& text) { return text + std::string(1, '\0'); }

// A BF2 server's query answer in one packet: its counts and its players' names.
std::string answer_packet(const std::string& request, int humans, int max_players,
                          const std::vector<std::string>& names) {
    std::string out = std::string(1, '\0') + request.substr(3, 4) + z("splitnum") + static_cast<char>(0x80) + '\0';
    for (const auto& kv : std::vector<std::pair<std::string, std::string>>{
             {"hostname", "Fake"}, {"mapname", "Map"}, {"gametype", "gpm_cq"}, {"gamevariant", "pr"},
             {"numplayers", std::to_string(humans)}, {"maxplayers", std::to_string(max_players)},
             {"bf2_reservedslots", "0"}, {"password", "0"}, {"hostport", "16567"}})
        out += z(kv.first) + z(kv.second);
    out += '\0';
    std::string players = std::string(1, '\x01') + z("player_") + '\0';
    std::string bots = z("AIBot_") + '\0';
    for (int i = 0; i < humans; ++i) {
        players += z(i < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i)] : "p" + std::to_string(i));
        bots += z("0");
    }
    return out + players + '\0' + bots + std::string(2, '\0');
}

// A server on 127.0.0.1 that answers every query with its seats as they stand: full until
// `free` is set, with `nick` among its players once `joined` is set.
class FakeServer {
public:
    FakeServer() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(socket_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        int size = sizeof at;
        getsockname(socket_, reinterpret_cast<sockaddr*>(&at), &size);
        port = ntohs(at.sin_port);
        DWORD wait_ms = 50;
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait_ms), sizeof wait_ms);
        thread_ = CreateThread(nullptr, 0, serve, this, 0, nullptr);
    }
    ~FakeServer() {
        stop_ = true;
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
        closesocket(socket_);
        WSACleanup();
    }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::uint16_t port = 0;
    std::atomic<bool> free{false};
    std::atomic<bool> joined{false};
    std::atomic<int> asked{0};
    // When above 0: the nick appears after this many answers with a free slot, as if the
    // game started for it had joined.
    std::atomic<int> joins_after_free{0};

private:
    static DWORD WINAPI serve(void* parameter) {
        auto* self = static_cast<FakeServer*>(parameter);
        char buffer[1500];
        while (!self->stop_) {
            sockaddr_in from{};
            int size = sizeof from;
            const int got = recvfrom(self->socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (got != 11) continue;
            ++self->asked;
            const std::string request(buffer, static_cast<std::size_t>(got));
            if (self->free && self->joins_after_free > 0 && ++self->free_answers_ > self->joins_after_free)
                self->joined = true;
            const bool joined = self->joined;
            const int humans = self->free && !joined ? 63 : 64;
            const std::string answer =
                answer_packet(request, humans, 64, joined ? std::vector<std::string>{"Alpha"} : std::vector<std::string>{});
            sendto(self->socket_, answer.data(), static_cast<int>(answer.size()), 0, reinterpret_cast<sockaddr*>(&from),
                   size);
        }
        return 0;
    }

    SOCKET socket_ = INVALID_SOCKET;
    HANDLE thread_ = nullptr;
    std::atomic<bool> stop_{false};
    int free_answers_ = 0;  // the server's thread's own
};

// Counts the watcher's word that the watch changed.
struct Observer {
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == ui::kWatchChanged) ++told;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    Observer() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VarnholdTestObserver";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        told = 0;
    }
    ~Observer() { DestroyWindow(window); }
    HWND window = nullptr;
    static int told;
};
int Observer::told = 0;

struct Watching {
    testing::FakeWorld world;
    win32::Win32Network network;
    std::unique_ptr<ui::Platform> platform;
    FakeServer server;
    Observer observer;
    int flashes = 0;
    ArmedJoin join;
    WatchedServer watched;

    Watching() {
        platform = std::make_unique<ui::Platform>(ui::Platform{world.ports, [](HWND) {}});
        platform->watch_network = &network.ports();
        platform->flash_window = [this](HWND) { ++flashes; };
        join.server = ServerAddress{L"127.0.0.1", 16567};
        join.program = kGame + L"\\pr.exe";
        join.arguments = L" +modPath mods/pr +restart 1 +fullscreen 1 +joinServer 127.0.0.1 +port 16567'";
        join.folder = kGame;
        join.game_folder = kGame;
        join.nick = L"Alpha";
        watched.query = Endpoint{0x7F000001, server.port};
        watched.name = L"Fake server";
    }
    ~Watching() { ui::end_slot_watcher(); }
    ui::SlotWatcher& watcher() { return ui::slot_watcher(GetModuleHandleW(nullptr), *platform); }
    bool start(bool alert_only) {
        ui::SlotWatcher& w = watcher();
        w.set_observer(observer.window);
        WatchSettings settings;
        settings.nick = L"Alpha";
        settings.alert_only = alert_only;
        settings.verify_seconds = 30;
        return w.watch(join, watched, settings);
    }
};

// Pumps the windows' messages until `done`, at most `most_ms`; whether it came.
bool pump_until(const std::function<bool()>& done, int most_ms) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(most_ms);
    while (!done()) {
        if (GetTickCount64() > until) return false;
        pump(20);
    }
    return true;
}

// The game's own files of a player whose default profile holds Alpha's login.
void lay_out_profile(testing::FakeWorld& w) {
    const std::wstring profiles = L"C:\\Users\\player\\Documents\\Battlefield 2\\Profiles";
    w.files.put_file(profiles + L"\\Global.con", "GlobalSettings.setDefaultUser \"0001\"\r\n");
    std::string stored;
    for (unsigned char b : testing::FakeSystem::fake_protect(std::string("secret") + '\0')) {
        const char* digits = "0123456789abcdef";
        stored += digits[b >> 4];
        stored += digits[b & 15];
    }
    w.files.put_file(profiles + L"\\0001\\Profile.con",
                     "LocalProfile.setGamespyNick \"Alpha\"\r\nLocalProfile.setPassword \"" + stored + "\"\r\n");
}

// A watch that never ends would hold run_windows for good: this ends it, as the player's
// Cancel would, after a time no passing run comes near.
void CALLBACK give_up(HWND, UINT, UINT_PTR, DWORD) {
    if (ui::SlotWatcher* watcher = ui::existing_slot_watcher()) watcher->cancel();
}

}  // namespace

void a_watch_starts_the_armed_join_at_the_free_slot() {
    Watching w;
    check(w.start(false), "the watch starts");
    check(w.watcher().running(), "it runs");
    equal("the tooltip says what is watched and for how long", std::wstring(L"Varnhold: watching Fake server for 0 s"),
          w.watcher().tooltip());
    // Full: asked, nothing started.
    check(pump_until([&] { return w.server.asked >= 2; }, 8000), "the full server is asked again");
    check(w.world.system.shell_calls.empty(), "nothing starts while the server is full");
    w.server.free = true;
    check(pump_until([&] { return !w.world.system.shell_calls.empty(); }, 6000), "the free slot starts the game");
    if (w.world.system.shell_calls.size() == 1) {
        equal("the program", w.join.program, w.world.system.shell_calls[0].file);
        equal("the armed line", w.join.arguments, w.world.system.shell_calls[0].parameters);
        equal("the folder", w.join.folder, w.world.system.shell_calls[0].directory);
    }
    check(w.world.system.exit_codes.empty(), "the process goes on after the start");
    check(pump_until([&] { return w.watcher().status().phase == WatchPhase::Verifying; }, 3000),
          "the join is checked");
    equal("the tooltip while the join is checked",
          std::wstring(L"Varnhold: game started for Fake server, looking for your name"), w.watcher().tooltip());
    w.server.joined = true;
    check(pump_until([&] { return !w.watcher().running(); }, 5000), "the nick on the server ends the watch");
    check(w.watcher().status().phase == WatchPhase::Joined, "joined");
    equal("exactly one start", 1LL, static_cast<long long>(w.world.system.shell_calls.size()));
    check(Observer::told > 0, "the observer was told");
    check(w.flashes == 0, "a join flashes nothing");
}

void an_alert_only_watch_starts_nothing_and_flashes() {
    Watching w;
    w.server.free = true;
    check(w.start(true), "the watch starts");
    check(pump_until([&] { return !w.watcher().running(); }, 6000), "the free slot ends the watch");
    check(w.watcher().status().phase == WatchPhase::Alerted, "alerted");
    check(w.world.system.shell_calls.empty(), "nothing is started");
    equal("the observer's window flashes once", 1LL, static_cast<long long>(w.flashes));
}

void a_watch_ends_by_the_players_own_moves() {
    {
        Watching w;
        check(w.start(false), "the watch starts");
        check(pump_until([&] { return w.server.asked >= 1; }, 4000), "the server is asked");
        const int before = Observer::told;
        w.watcher().cancel();
        check(!w.watcher().running(), "Cancel ends the watch at once");
        check(!w.watcher().holds_process(), "nothing more keeps the process");
        pump();
        check(Observer::told > before, "the observer was told");
        w.server.free = true;
        pump(2500);
        check(w.world.system.shell_calls.empty(), "no later slot starts anything");
    }
    {
        Watching w;
        check(w.start(false), "the watch starts");
        w.world.system.running.insert(kGame + L"\\bf2.exe");
        check(pump_until([&] { return !w.watcher().running(); }, 4000), "a game started elsewhere ends the watch");
        check(w.watcher().status().end == WatchEnd::GameStartedElsewhere, "as a game started elsewhere");
        w.server.free = true;
        pump(2500);
        check(w.world.system.shell_calls.empty(), "nothing starts beside that game");
    }
}

// The steps of a watch handed to another process: what it tells that process, asking stopped
// (a slot found then starts nothing here), then either the same watch again or the watch let go
// with nothing left of it.
void a_watch_handed_over_stops_here_or_resumes() {
    {
        Watching w;
        w.join.request.kind = CommandLineRequest::Kind::Play;
        w.join.request.target = Target::ProjectReality;
        w.join.request.join = ServerJoin{w.join.server, L"pass"};
        check(w.start(false), "the watch starts");
        check(pump_until([&] { return w.server.asked >= 1; }, 4000), "the server is asked");
        const std::optional<WatchHandoff> handoff = w.watcher().handoff();
        check(handoff.has_value(), "a watch asking its server can be handed over");
        if (handoff && handoff->joins.size() == 1) {
            equal("the server it asks", static_cast<long long>(w.watched.query.port),
                  static_cast<long long>(handoff->joins[0].server.query.port));
            equal("what the join was armed from", std::wstring(L"pass"), handoff->joins[0].request.join->password);
            equal("the watch's settings", 30LL, static_cast<long long>(handoff->settings.verify_seconds));
            check(handoff->settings.nick.empty(), "the nick is the other process's own");
        } else {
            check(false, "one join in it");
        }
        w.watcher().pause_for_handoff();
        check(!w.watcher().handoff(), "a paused watch is not handed again");
        const int asked = w.server.asked;
        w.server.free = true;
        pump(3000);
        equal("paused, the server is asked no more", static_cast<long long>(asked),
              static_cast<long long>(w.server.asked.load()));
        check(w.world.system.shell_calls.empty(), "a paused watch starts nothing");
        w.watcher().resume_after_handoff();
        check(w.watcher().running(), "the watch resumed runs");
        check(pump_until([&] { return !w.world.system.shell_calls.empty(); }, 6000),
              "the resumed watch starts the game at the free slot");
        check(pump_until([&] { return w.watcher().status().phase == WatchPhase::Verifying; }, 3000),
              "the join is checked");
        check(!w.watcher().handoff(), "a watch checking its join is not handed over");
    }
    {
        Watching w;
        check(w.start(false), "a watch starts");
        check(!w.watcher().handoff(), "a join armed from no request cannot be handed over");
        check(pump_until([&] { return w.server.asked >= 1; }, 4000), "its server is asked");
        w.watcher().pause_for_handoff();
        w.watcher().let_go();
        check(!w.watcher().running(), "let go, no watch runs here");
        check(!w.watcher().holds_process(), "nothing holds the process: no balloon lingers");
        w.server.free = true;
        pump(3000);
        check(w.world.system.shell_calls.empty(), "nothing starts here after the watch was let go");
    }
}

// The icon's menu from the keyboard (the menu key on the icon): Cancel and Open servers, and
// Cancel ends the watch.
void the_icons_menu_cancels_the_watch() {
    Watching w;
    int opened = 0;
    check(w.start(false), "the watch starts");
    w.watcher().on_open_servers([&opened] { ++opened; });
    HWND hidden = FindWindowExW(nullptr, nullptr, ids::kWatchClass, nullptr);
    check(hidden != nullptr, "the watch has its window");
    const auto open_menu = [&] { SendMessageW(hidden, ui::kWatchIconMessage, 0, MAKELPARAM(WM_CONTEXTMENU, 0)); };
    std::vector<std::wstring> items;
    check(when_shown(
              L"#32768",
              [&](HWND menu_window) {
                  HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, MN_GETHMENU, 0, 0));
                  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                      wchar_t item[100] = L"";
                      GetMenuStringW(menu, static_cast<UINT>(i), item, 100, MF_BYPOSITION);
                      items.push_back(item);
                  }
                  EndMenu();
              },
              open_menu),
          "the menu opens");
    equal("its items", std::wstring(L"&Cancel watch, &Open servers"),
          items.size() == 2 ? items[0] + L", " + items[1] : std::wstring(L"(") + std::to_wstring(items.size()) + L")");
    check(w.watcher().running(), "closing the menu cancels nothing");
    check(when_shown(
              L"#32768",
              [&](HWND menu_window) {
                  PostMessageW(menu_window, WM_KEYDOWN, VK_DOWN, 0);
                  PostMessageW(menu_window, WM_KEYDOWN, VK_DOWN, 0);
                  PostMessageW(menu_window, WM_KEYDOWN, VK_RETURN, 0);
              },
              open_menu),
          "the menu opens again");
    equal("Open servers opens them", 1LL, static_cast<long long>(opened));
    check(w.watcher().running(), "opening the servers leaves the watch on");
    check(when_shown(
              L"#32768",
              [&](HWND menu_window) {
                  PostMessageW(menu_window, WM_KEYDOWN, VK_DOWN, 0);
                  PostMessageW(menu_window, WM_KEYDOWN, VK_RETURN, 0);
              },
              open_menu),
          "the menu opens a third time");
    check(!w.watcher().running(), "Cancel watch ends the watch");
    equal("the watch ended by the player", static_cast<long long>(WatchEnd::ByPlayer),
          static_cast<long long>(w.watcher().status().end));
}

// --when-free: the start-up without a window, the join armed, the watch on the query port the
// last list gave, the start at the free slot, and the process's end once it joined.
void when_free_from_the_command_line_joins_then_ends() {
    Launcher l("en");
    lay_out_profile(l.world);
    FakeServer server;
    server.free = true;
    server.joins_after_free = 2;
    win32::Win32Network network;
    l.platform->watch_network = &network.ports();
    ServerRow listed;
    listed.ip = 0x7F000001;
    listed.port = 16567;
    listed.query_port = server.port;
    listed.name = L"Listed";
    check(write_server_cache(l.world.files, testing::kSettingsDir, {listed}), "the last list is written");
    const ULONGLONG began = GetTickCount64();
    const UINT_PTR guard = SetTimer(nullptr, 0, 30000, give_up);
    const int code = ui::run_windows(GetModuleHandleW(nullptr), *l.platform,
                                     {L"--play", L"pr", L"--join", L"127.0.0.1:16567", L"--when-free"});
    KillTimer(nullptr, guard);
    equal("the exit code of a join", 0LL, static_cast<long long>(code));
    check(GetTickCount64() - began < 29000, "it ended by itself");
    check(server.asked >= 3, "the server was asked on the list's query port until the nick was on it");
    if (l.world.system.shell_calls.size() == 1) {
        equal("the program", kGame + L"\\pr.exe", l.world.system.shell_calls[0].file);
        equal("the join line", std::wstring(L" +modPath mods/pr +restart 1 +fullscreen 1 +joinServer 127.0.0.1 +port 16567 +playerName Alpha "
                           L"+playerPassword secret'"),
              l.world.system.shell_calls[0].parameters);
    } else {
        equal("exactly one start", 1LL, static_cast<long long>(l.world.system.shell_calls.size()));
    }
    check(l.world.system.exit_codes.empty(), "the start did not end the process");
    check(ui::existing_slot_watcher() == nullptr, "the watcher is gone with the run");
}

void when_free_refuses_beside_a_running_game() {
    Launcher l("en");
    l.world.system.running.insert(kGame + L"\\fh2.exe");
    const int code = ui::run_windows(GetModuleHandleW(nullptr), *l.platform,
                                     {L"--play", L"pr", L"--join", L"127.0.0.1:16567", L"--when-free"});
    equal("the exit code of a join beside a running game", static_cast<long long>(kExitGameRunning),
          static_cast<long long>(code));
    equal("one box", 1LL, static_cast<long long>(l.world.dialogs.messages.size()));
    check(l.world.system.shell_calls.empty(), "nothing started");
    check(ui::existing_slot_watcher() == nullptr, "no watch was made");
}

}  // namespace varnhold::ui_test
