// The watch of a full server, from the command line (`--play TARGET --join HOST:PORT
// --when-free`, or a bf2:// link with --when-free) and from the server window's Watch,
// against a game server faked on 127.0.0.1 that is full until the case frees a slot. The stub game shows when and how the game
// started; the fake shows how often it was asked, and lets the player's own name appear on
// it, or a stranger take the slot first.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>

#include "ui/control_ids.h"
#include "tests/e2e/case.h"
#include "tests/e2e/expect.h"
#include "tests/e2e/fake_network.h"
#include "tests/e2e/input.h"
#include "tests/e2e/launcher_process.h"
#include "tests/e2e/machine.h"
#include "tests/e2e/player.h"
#include "tests/e2e/window_watch.h"
#include "tests/support/window_text.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

namespace {

constexpr DWORD kFakeLifetimeMs = 180000;
// The watched server's game port, as a command line or a link names it; its query port is
// the fake's, which the last good list tells.
constexpr std::uint16_t kGamePort = 16567;
const char kNick[] = "Alpha";
const char kPassword[] = "secret";
// The limit from the server's first answer with room to the game's start.
constexpr std::uint64_t kSlotToStartLimitMs = 2500;
// Asks come every 2 to 2.3 s; a first ask waits for the launcher's start under Wine.
constexpr DWORD kFirstAsksWithinMs = 20000;
// Between two asks of one server the watch leaves 1000 ms by its own clock; the fake sees
// them closer or farther apart as the two processes are scheduled and the loopback delivers,
// which on a busy machine of two cores takes more than a tick. Asks twice as often as allowed
// still fail.
constexpr std::uint64_t kAskSpacingMarginMs = 250;
// The watch is handed to the new process within about 10 s of the last window closing.
constexpr DWORD kHandOverMs = 15000;

// A full Project Reality server: 60 humans and 4 bots of 64.
FakeServer full_server() {
    FakeServer s;
    s.name = "Watched Kashan";
    s.variant = "pr";
    s.map = "kashan_desert";
    s.game_port = kGamePort;
    s.max_players = 64;
    s.humans = 60;
    s.bots = 4;
    return s;
}

// One more human fits (the fake's own reading of the rule: reserved slots are not room).
void free_a_slot(FakeServer& s) { s.humans = s.max_players - s.reserved - s.bots - 1; }
// `name` joins, with a clan tag as the game shows it ("[VH] Alpha"), taking a place.
void joins(FakeServer& s, const std::string& tag, const std::string& name) {
    s.named_players.insert(s.named_players.begin(), FakeServer::Named{tag, name});
    ++s.humans;
}

// The last good list of the server window holds the fake, so the watch finds its query port.
void remember_in_last_good_list(const std::vector<FakeServer>& servers) {
    make_folders(settings_dir());
    write_file(settings_dir() + L"\\servers-cache.json", list_page(servers, "", false));
}

std::wstring joined_address() { return L"127.0.0.1:" + std::to_wstring(kGamePort); }

// The profiles are the case's own: none before it, and none left after it, however it ends.
struct CaseProfiles {
    explicit CaseProfiles(Context& c) { start_without_profiles(c); }
    ~CaseProfiles() { remove_profiles(); }
    CaseProfiles(const CaseProfiles&) = delete;
    CaseProfiles& operator=(const CaseProfiles&) = delete;
};

// A player with a game folder, settings, and a default profile that logs in as `nick` (no
// login when it is empty).
void lay_out_watcher(Context& c, const char* nick = kNick) {
    lay_out_player(c);
    remove_profiles();
    write_profile(nick, protected_password(kPassword));
}

// The line the game gets from a plain join with `arguments`, which the watch must give it
// exactly; the log and the join's own traces are cleared again.
std::wstring plain_join_line(Context& c, const std::wstring& arguments) {
    std::wstring line;
    {
        Launcher launcher(c.paths.launcher, arguments);
        WindowWatch watch(launcher);
        watch_until_exit(launcher, watch);
        c.check.equal(L"a plain join shows no window", L"(none)", watch.seen_text());
        c.check.require(wait_until(kExitWait, [&] { return read_stub_log(c.stub_log()).size() == 1; }),
                        L"a plain join starts the game (the line a watch must give it)", c.stub_log());
        line = received_arguments(read_stub_log(c.stub_log())[0]);
    }
    c.check.note(L"a plain join's line: " + shown(line));
    DeleteFileW(c.stub_log().c_str());
    return line;
}

std::size_t starts(const Context& c) { return read_stub_log(c.stub_log()).size(); }

// Waits until the fake has been asked `count` times in all.
void expect_asked(Context& c, const FakeGameServers& fakes, int count, const std::wstring& what) {
    const bool asked = wait_until(kFirstAsksWithinMs, [&] { return fakes.requests_of(0) >= count; });
    c.check.require(asked, what + L": the watch asks the server by its query port",
                    std::to_wstring(fakes.requests_of(0)) + L" asks came");
}

// No two asks of the server closer than a second, and how far apart they came; the asks
// from the `first` on (those before are another's: the server window's refresh).
void expect_polite(Context& c, const FakeGameServers& fakes, const std::wstring& what, std::size_t first = 0,
                   std::size_t server = 0) {
    std::vector<std::uint64_t> times = fakes.request_times(server);
    times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(std::min(first, times.size())));
    std::uint64_t closest = ~0ull, widest = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        closest = std::min(closest, times[i] - times[i - 1]);
        widest = std::max(widest, times[i] - times[i - 1]);
    }
    if (times.size() < 2) return;
    c.check.note(what + L": " + std::to_wstring(times.size()) + L" asks, " + std::to_wstring(closest) + L" to " +
                 std::to_wstring(widest) + L" ms apart");
    c.check.that(closest + kAskSpacingMarginMs >= 1000, what + L": never asked twice within a second",
                 L"two asks " + std::to_wstring(closest) + L" ms apart");
}

// The game started once more, `count` in all: its line is `line`, from the game folder; the
// start came within the limit of the server's first answer with room. Returns the start.
StubStart expect_started(Context& c, const FakeGameServers& fakes, std::size_t count, const std::wstring& line,
                         const std::wstring& program, std::uint64_t freed_ms, const std::wstring& what,
                         std::size_t server = 0) {
    const bool started = wait_until(kExitWait, [&] { return starts(c) >= count; });
    c.check.require(started, what + L": the game starts", std::to_wstring(starts(c)) + L" starts");
    const StubStart s = read_stub_log(c.stub_log())[count - 1];
    c.check.equal(what + L": the game gets the very line of a plain join", line, received_arguments(s));
    c.check.that(same_path(c.game + L"\\" + program, s.module), what + L": " + program + L" of the game folder",
                 shown(s.module));
    c.check.that(same_path(c.game, s.cwd), what + L": working folder is the game folder", shown(s.cwd));
    const std::uint64_t answered = fakes.first_answer_since_change_ms(server);
    c.check.require(answered != 0 && s.clock_ms != 0, what + L": the free slot was told and the start timed");
    const long long from_answer = static_cast<long long>(s.clock_ms) - static_cast<long long>(answered);
    c.check.note(what + L": the game started " + std::to_wstring(from_answer) +
                 L" ms after the server first answered with room, " +
                 std::to_wstring(static_cast<long long>(s.clock_ms) - static_cast<long long>(freed_ms)) +
                 L" ms after the slot freed");
    c.check.that(from_answer >= 0 && static_cast<std::uint64_t>(from_answer) <= kSlotToStartLimitMs,
                 what + L": started within 2.5 s of the first answer with room, not before it",
                 std::to_wstring(from_answer) + L" ms");
    return s;
}

// The watch is asking the full server and has started nothing: asked twice at least.
void expect_watching(Context& c, const Launcher& launcher, const FakeGameServers& fakes, const std::wstring& what) {
    expect_asked(c, fakes, 2, what);
    c.check.equal(what + L": nothing starts while the server is full", 0LL, static_cast<long long>(starts(c)));
    c.check.require(launcher.running(), what + L": the watch goes on (Varnhold runs)");
}

// The last window closed while watching: the watch goes on in a new process of the same
// program, started by the first, which ends with 0 once the new one has taken the watch.
// Returns the new process, followed from here on.
std::unique_ptr<Launcher> expect_handed_over(Context& c, const Launcher& first, const std::wstring& what) {
    const std::optional<DWORD> pid = handed_watch_process(first.pid(), kHandOverMs);
    c.check.require(pid.has_value(),
                    what + L": the watch is handed to a new process the first started (the watch's window shows)",
                    first.running() ? L"the first process still runs" : L"the first process ended");
    std::unique_ptr<Launcher> handed = Launcher::adopt(*pid);
    const std::wstring program = image_of(handed->process());
    c.check.that(same_path(c.paths.launcher, program), what + L": the new process is Varnhold.exe", shown(program));
    const std::optional<DWORD> code = first.wait_exit(kHandOverMs);
    c.check.require(code.has_value(), what + L": the watch is handed to a new process and the first ends");
    c.check.equal(what + L": the first process ends with exit code 0", 0LL, static_cast<long long>(*code));
    c.check.require(handed->running(), what + L": with the window closed the watch goes on (its new process runs)");
    return handed;
}

// Escape on the server window, the last one: the watch's new process, followed from here on.
std::unique_ptr<Launcher> close_and_follow(Context& c, HWND window, const Launcher& first) {
    bring_to_front(window);
    press(VK_ESCAPE);
    c.check.require(wait_until(5000, [&] { return !IsWindow(window) || !IsWindowVisible(window); }),
                    L"Escape closes the window");
    return expect_handed_over(c, first, L"the window closed");
}

// Once the watch has ended, Varnhold ends by itself: no window was open.
std::optional<DWORD> expect_ends(Context& c, Launcher& launcher, WindowWatch& watch, DWORD within_ms,
                                 const std::wstring& what) {
    std::optional<DWORD> code;
    for (Deadline d(within_ms); !code && !d.passed();) {
        watch.wait_for([](HWND) { return false; }, 200);
        code = launcher.wait_exit(0);
    }
    c.check.that(code.has_value(), what + L": Varnhold ends by itself once the watch has ended");
    if (code) c.check.note(what + L": exit code " + std::to_wstring(*code));
    return code;
}

// ---------------------------------------------------------------------------------------
// The server window

constexpr wchar_t kServerClass[] = L"VarnholdServers";
constexpr int kServerList = 4010;
constexpr int kServerStatus = 4011;
constexpr int kNameColumn = 1;


std::wstring status_of(HWND window) {
    wchar_t text[400] = L"";
    GetWindowTextW(control(window, kServerStatus), text, 400);
    return text;
}

// Waits until the status line holds `part`; false when it never does.
bool status_says(HWND window, const std::wstring& part, DWORD ms) {
    return wait_until(ms, [&] { return status_of(window).find(part) != std::wstring::npos; });
}


// The server window (Project Reality's servers over a faked list of one server), its one
// row chosen with the mouse and watched with a click on Watch, once the refresh has asked
// the server; `refresh_asks`: how many asks came before the click.
HWND watch_from_window(Context& c, Launcher& launcher, const FakeGameServers& fakes, int& refresh_asks) {
    HWND window = nullptr;
    wait_until(kWindowWait, [&] { return (window = visible_window(kServerClass, launcher.pid())) != nullptr; });
    c.check.require(window != nullptr, L"the server window shows");
    HWND rows = control(window, kServerList);
    c.check.require(wait_until(kWindowWait, [&] { return SendMessageW(rows, LVM_GETITEMCOUNT, 0, 0) == 1; }),
                    L"the refresh lists the watched server");
    c.check.require(wait_until(kWindowWait, [&] { return fakes.requests_of(0) >= 1; }),
                    L"the refresh asks the server for its row");
    Sleep(300);  // its answer read
    refresh_asks = fakes.requests_of(0);
    bring_to_front(window);
    const std::optional<POINT> cell = cell_centre(rows, 0, kNameColumn);
    c.check.require(cell && click_screen(*cell), L"a click chooses the server's row", g_last_click);
    c.check.require(click_control(control(window, ids::ServerWatch)), L"a click on Watch", g_last_click);
    c.check.that(status_says(window, L"Watching Watched Kashan for", 5000),
                 L"the status line says what is watched, and for how long", shown(status_of(window)));
    return window;
}

// Varnhold's server window of Project Reality over the list at `port`, no master asked.
std::wstring servers_of_list(int port) {
    return L"--servers pr --list-url http://127.0.0.1:" + std::to_wstring(port) + L"/v2/bf2/ --master none";
}

// One full server listed by a fake list, the line a plain join to it gives, and the server
// window over that list with the server watched from its row.
struct WatchedFromWindow {
    explicit WatchedFromWindow(Context& c)
        : all{full_server()},
          fakes(all, kFakeLifetimeMs),
          list([this](const std::string&, int) { return HttpAnswer{200, list_page(all, "", false)}; },
               kFakeLifetimeMs),
          line(plain_join_line(c, L"--play pr --join " + joined_address())),
          launcher(c.paths.launcher, servers_of_list(list.port())),
          window(watch_from_window(c, launcher, fakes, refresh_asks)) {}

    std::vector<FakeServer> all;
    FakeGameServers fakes;
    FakeHttpServer list;
    std::wstring line;
    Launcher launcher;
    int refresh_asks = 0;  // the asks of the window's refresh, before the watch
    HWND window;
};

std::wstring watch_line(const std::wstring& verify) {
    return L"--play pr --join " + joined_address() + L" --when-free --verify-seconds " + verify;
}

}  // namespace

// The whole watch: the server is full, the watch asks it every 2 s and starts nothing; a slot
// frees and the game starts within 2.5 s of the server's first answer with room, with the
// very line a plain join gives; the player's name appears on the server (with a clan tag),
// which is the join checked, and Varnhold ends.
E2E_CASE(watch, joins_when_a_slot_frees) {
    const CaseProfiles profiles(c);
    lay_out_watcher(c);
    std::vector<FakeServer> all = {full_server()};
    FakeGameServers fakes(all, kFakeLifetimeMs);
    remember_in_last_good_list(all);
    const std::wstring line = plain_join_line(c, L"--play pr --join " + joined_address());
    c.check.equal(L"the plain join asked no server", 0LL, static_cast<long long>(fakes.requests()));

    Launcher launcher(c.paths.launcher, watch_line(L"30"));
    WindowWatch watch(launcher);
    expect_watching(c, launcher, fakes, L"full");
    expect_asked(c, fakes, 3, L"full");
    c.check.equal(L"no window shows while watching", L"(none)", watch.seen_text());
    const std::uint64_t freed = fakes.change(0, free_a_slot);
    expect_started(c, fakes, 1, line, L"pr.exe", freed, L"a slot freed");
    const StubStart started = read_stub_log(c.stub_log())[0];
    // The player is on the server five seconds later, as the game would take to connect;
    // until then the join is checked every second (four asks at least, where the watch's
    // own pace of 2 s would make three at most).
    wait_until(8000, [&] { return clock_ms() >= started.clock_ms + 5000; });
    const std::uint64_t named = fakes.change(0, [](FakeServer& s) { joins(s, "[VH]", kNick); });
    const auto code = expect_ends(c, launcher, watch, 15000, L"the name appeared");
    c.check.equal(L"joined: exit code 0", 0LL, static_cast<long long>(code.value_or(9999)));
    c.check.equal(L"the game started once", 1LL, static_cast<long long>(starts(c)));
    c.check.equal(L"no window showed", L"(none)", watch.seen_text());
    const std::vector<std::uint64_t> times = fakes.request_times(0);
    const auto checking = std::count_if(times.begin(), times.end(), [&](std::uint64_t t) {
        return t >= started.clock_ms && t < named;
    });
    c.check.that(checking >= 4, L"after the start the server is asked every second until the name is on it",
                 std::to_wstring(checking) + L" asks in the 5 s after the start");
    expect_polite(c, fakes, L"the whole watch");
}

// A stranger takes the slot before the player's name appears: the race is lost once the
// time to check has passed. While that game runs (the stub held) nothing is asked and no
// second game starts, though the server has room again; once it has ended the watch goes
// on, and the next free slot starts the game a second time, which joins.
E2E_CASE(watch, lost_race_waits_for_the_game) {
    const CaseProfiles profiles(c);
    lay_out_watcher(c);
    std::vector<FakeServer> all = {full_server()};
    FakeGameServers fakes(all, kFakeLifetimeMs);
    remember_in_last_good_list(all);
    const std::wstring line = plain_join_line(c, L"--play pr --join " + joined_address());
    const std::wstring hold = c.game + L"\\varnhold_stub.hold";
    write_file(hold, "");

    Launcher launcher(c.paths.launcher, watch_line(L"3"));
    WindowWatch watch(launcher);
    expect_watching(c, launcher, fakes, L"full");
    const std::uint64_t freed = fakes.change(0, free_a_slot);
    const StubStart first = expect_started(c, fakes, 1, line, L"pr.exe", freed, L"the first free slot");
    fakes.change(0, [](FakeServer& s) { joins(s, "", "Stranger"); });
    // The check's 3 s pass without the name; the game still runs, and the server has room
    // again: the watch waits for that game, asks nothing, starts nothing.
    wait_until(5000, [&] { return clock_ms() >= first.clock_ms + 4500; });
    fakes.change(0, free_a_slot);
    const int asks_waiting = fakes.requests_of(0);
    Sleep(5000);
    c.check.equal(L"while the lost race's game runs: no second game", 1LL, static_cast<long long>(starts(c)));
    c.check.equal(L"while the lost race's game runs: the server is not asked", static_cast<long long>(asks_waiting),
                  static_cast<long long>(fakes.requests_of(0)));
    c.check.require(launcher.running(), L"the watch waits for the game (Varnhold runs)");

    // The game ends: the watch asks again and the free slot starts the game once more.
    const std::uint64_t released = clock_ms();
    DeleteFileW(hold.c_str());
    const StubStart second = expect_started(c, fakes, 2, line, L"pr.exe", released, L"after the game ended");
    c.check.note(L"the second start came " + std::to_wstring(static_cast<long long>(second.clock_ms - released)) +
                 L" ms after the first game was let go");
    fakes.change(0, [](FakeServer& s) { joins(s, "", kNick); });
    const auto code = expect_ends(c, launcher, watch, 15000, L"the name appeared after the second start");
    c.check.equal(L"joined: exit code 0", 0LL, static_cast<long long>(code.value_or(9999)));
    c.check.equal(L"two starts in all", 2LL, static_cast<long long>(starts(c)));
    expect_polite(c, fakes, L"the whole watch");
    DeleteFileW(hold.c_str());
}

// A web page's link with --when-free watches the link's server, and starts the game with the
// line the link alone gives.
E2E_CASE(watch, link_when_free) {
    const CaseProfiles profiles(c);
    lay_out_watcher(c);
    std::vector<FakeServer> all = {full_server()};
    FakeGameServers fakes(all, kFakeLifetimeMs);
    remember_in_last_good_list(all);
    const std::wstring link = L"\"bf2://" + joined_address() + L"?mod=pr\"";
    const std::wstring line = plain_join_line(c, link);

    Launcher launcher(c.paths.launcher, link + L" --when-free");
    WindowWatch watch(launcher);
    expect_watching(c, launcher, fakes, L"the link's server, full");
    const std::uint64_t freed = fakes.change(0, free_a_slot);
    expect_started(c, fakes, 1, line, L"pr.exe", freed, L"the link's server has room");
    fakes.change(0, [](FakeServer& s) { joins(s, "", kNick); });
    const auto code = expect_ends(c, launcher, watch, 15000, L"the name appeared");
    c.check.equal(L"joined: exit code 0", 0LL, static_cast<long long>(code.value_or(9999)));
    c.check.equal(L"the game started once", 1LL, static_cast<long long>(starts(c)));
}

// Alert only: a free slot starts nothing; the watch ends with its alert, and Varnhold with it.
E2E_CASE(watch, alert_only_starts_nothing) {
    const CaseProfiles profiles(c);
    lay_out_watcher(c);
    std::vector<FakeServer> all = {full_server()};
    FakeGameServers fakes(all, kFakeLifetimeMs);
    remember_in_last_good_list(all);

    Launcher launcher(c.paths.launcher, watch_line(L"30") + L" --alert-only");
    WindowWatch watch(launcher);
    expect_watching(c, launcher, fakes, L"alert only, full");
    fakes.change(0, free_a_slot);
    c.check.require(wait_until(10000, [&] { return fakes.first_answer_since_change_ms(0) != 0; }),
                    L"the server answers with room");
    const auto code = expect_ends(c, launcher, watch, 20000, L"alert only");
    c.check.equal(L"alert only: exit code 0", 0LL, static_cast<long long>(code.value_or(9999)));
    Sleep(1000);
    c.check.equal(L"alert only: no game started", 0LL, static_cast<long long>(starts(c)));
}

// The rule of a free slot, read from the server's own answer: reserved slots are no room
// unless the player holds one (--reserved-slot), and on a co-op server bots give their
// place to humans. A row whose server has no room yet starts nothing until a slot for a
// human frees.
E2E_CASE(watch, free_slot_rule) {
    struct Row {
        const wchar_t* name;
        std::function<void(FakeServer&)> set_up;
        const wchar_t* options;
        bool room_at_once;
    };
    const Row rows[] = {
        {L"the last places are reserved",
         [](FakeServer& s) {
             s.reserved = 4;
             s.humans = s.max_players - s.reserved - s.bots;
         },
         L"", false},
        {L"the last places are reserved, and the player holds one",
         [](FakeServer& s) {
             s.reserved = 4;
             s.humans = s.max_players - s.reserved - s.bots;
         },
         L" --reserved-slot", true},
        {L"co-op, full of bots",
         [](FakeServer& s) {
             s.game_type = "gpm_coop";
             s.humans = 20;
             s.bots = s.max_players - s.humans;
         },
         L"", true},
        {L"conquest, full of bots",
         [](FakeServer& s) {
             s.humans = 20;
             s.bots = s.max_players - s.humans;
         },
         L"", false},
    };
    const CaseProfiles profiles(c);
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            lay_out_watcher(c);
            std::vector<FakeServer> all = {full_server()};
            row.set_up(all[0]);
            FakeGameServers fakes(all, kFakeLifetimeMs);
            remember_in_last_good_list(all);
            const std::wstring line = plain_join_line(c, L"--play pr --join " + joined_address());
            Launcher launcher(c.paths.launcher, watch_line(L"30") + row.options);
            WindowWatch watch(launcher);
            std::uint64_t freed = 0;
            if (row.room_at_once) {
                // The very first answer has room (the fake's first answer since no change):
                // the game starts from it.
                expect_asked(c, fakes, 1, row.name);
                const std::vector<std::uint64_t> times = fakes.request_times(0);
                freed = times.empty() ? 0 : times[0];
            } else {
                // No room for a human yet; then one place that is no one's reserved, no bot's.
                expect_watching(c, launcher, fakes, row.name);
                freed = fakes.change(0, free_a_slot);
            }
            expect_started(c, fakes, 1, line, L"pr.exe", freed, row.name);
            fakes.change(0, [](FakeServer& s) { joins(s, "", kNick); });
            expect_ends(c, launcher, watch, 15000, row.name);
        });
    }
}

// The player's own moves end the watch: the player's name seen on the watched server (the
// player joined by other means), or the game started from the game folder by other means.
// A slot that frees afterwards starts nothing.
E2E_CASE(watch, own_moves_end_it) {
    const CaseProfiles profiles(c);
    run_row(L"the player's name on the server", [&] {
        lay_out_watcher(c);
        std::vector<FakeServer> all = {full_server()};
        FakeGameServers fakes(all, kFakeLifetimeMs);
        remember_in_last_good_list(all);
        Launcher launcher(c.paths.launcher, watch_line(L"30"));
        WindowWatch watch(launcher);
        expect_watching(c, launcher, fakes, L"full");
        fakes.change(0, [](FakeServer& s) {
            s.named_players.insert(s.named_players.begin(), FakeServer::Named{"=TAG=", kNick});
        });
        const auto code = expect_ends(c, launcher, watch, 15000, L"the name seen");
        c.check.equal(L"the name seen: exit code 0 (the player is on the server)", 0LL,
                      static_cast<long long>(code.value_or(9999)));
        fakes.change(0, free_a_slot);
        Sleep(3000);
        c.check.equal(L"the name seen: nothing started", 0LL, static_cast<long long>(starts(c)));
    });
    run_row(L"the game started by other means", [&] {
        lay_out_watcher(c);
        std::vector<FakeServer> all = {full_server()};
        FakeGameServers fakes(all, kFakeLifetimeMs);
        remember_in_last_good_list(all);
        Launcher launcher(c.paths.launcher, watch_line(L"30"));
        WindowWatch watch(launcher);
        expect_watching(c, launcher, fakes, L"full");
        const std::wstring hold = c.game + L"\\varnhold_stub.hold";
        write_file(hold, "");
        {
            Launcher game(c.game + L"\\fh2.exe");
            c.check.require(wait_until(kExitWait, [&] { return starts(c) == 1; }), L"another game runs");
            const auto code = expect_ends(c, launcher, watch, 15000, L"a game started elsewhere");
            c.check.equal(L"a game started elsewhere: exit code 3 (the watch ended without a join)", 3LL,
                          static_cast<long long>(code.value_or(9999)));
            fakes.change(0, free_a_slot);
            DeleteFileW(hold.c_str());
            c.check.that(game.wait_exit(kExitWait).has_value(), L"the other game ends when let go");
        }
        Sleep(3000);
        c.check.equal(L"a game started elsewhere: only that one", 1LL, static_cast<long long>(starts(c)));
        DeleteFileW(hold.c_str());
    });
}

// A profile without a login: there is no name to look for, so the start cannot be checked;
// the game starts at the free slot and the watch ends with it.
E2E_CASE(watch, no_nick_starts_unchecked) {
    const CaseProfiles profiles(c);
    lay_out_watcher(c, "");
    std::vector<FakeServer> all = {full_server()};
    FakeGameServers fakes(all, kFakeLifetimeMs);
    remember_in_last_good_list(all);
    const std::wstring line = plain_join_line(c, L"--play pr --join " + joined_address());
    Launcher launcher(c.paths.launcher, watch_line(L"30"));
    WindowWatch watch(launcher);
    expect_watching(c, launcher, fakes, L"full");
    const std::uint64_t freed = fakes.change(0, free_a_slot);
    expect_started(c, fakes, 1, line, L"pr.exe", freed, L"no nick");
    const auto code = expect_ends(c, launcher, watch, 15000, L"no nick");
    c.check.equal(L"no nick: exit code 0", 0LL, static_cast<long long>(code.value_or(9999)));
    c.check.equal(L"no nick: the game started once", 1LL, static_cast<long long>(starts(c)));
}

// The watch's options make sense only with --when-free, and a watch never starts a second
// game: each such command line is refused in a box, exit code 2, and nothing starts.
E2E_CASE(watch, refused_command_lines) {
    struct Row {
        const wchar_t* name;
        std::wstring arguments;
        const wchar_t* said;  // what the box says is wrong
    };
    const Row rows[] = {
        {L"--when-free with --multi", watch_line(L"30") + L" --multi",
         L"--when-free and --multi are given together: a watch never starts a second game beside a running one."},
        {L"--verify-seconds without --when-free", L"--play pr --join " + joined_address() + L" --verify-seconds 30",
         L"--verify-seconds is given without --when-free, so there is no watch for it."},
        {L"--reserved-slot without --when-free", L"--play pr --join " + joined_address() + L" --reserved-slot",
         L"--reserved-slot is given without --when-free, so there is no watch for it."},
        {L"--alert-only without --when-free", L"--play pr --join " + joined_address() + L" --alert-only",
         L"--alert-only is given without --when-free, so there is no watch for it."},
        {L"--when-free without a server", L"--play pr --when-free",
         L"--when-free is given without --join HOST, so there is no server to watch."},
        {L"--verify-seconds 0", watch_line(L"0"), L"\"0\" is not a number of seconds for --verify-seconds."},
        {L"--verify-seconds past an hour", watch_line(L"3601"),
         L"\"3601\" is not a number of seconds for --verify-seconds."},
    };
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            const std::string stored = lay_out_player(c);
            Launcher launcher(c.paths.launcher, row.arguments);
            WindowWatch watch(launcher);
            HWND box = watch.wait_message_box();
            c.check.require(box != nullptr, std::wstring(row.name) + L": a box says what is wrong",
                            L"windows seen: " + watch.seen_text());
            const std::wstring text = message_text(box);
            c.check.that(text.find(row.said) != std::wstring::npos, std::wstring(row.name) + L": the box says why",
                         shown(text));
            dismiss_message_box(c, box);
            const auto code = watch_until_exit(launcher, watch);
            c.check.equal(std::wstring(row.name) + L": exit code 2", 2LL, static_cast<long long>(code.value_or(9999)));
            expect_nothing_started(c, stored);
        });
    }
}

// From the server window: Watch on a full server's row, the status line telling the watch's
// steps: watching, the game started and the name looked for, joined. The window stays open,
// and Escape closes it afterwards.
E2E_CASE(watch, from_the_server_window) {
    const CaseProfiles profiles(c);
    lay_out_watcher(c);
    WatchedFromWindow w(c);
    FakeGameServers& fakes = w.fakes;
    Launcher& launcher = w.launcher;
    const std::wstring& line = w.line;
    HWND window = w.window;
    const int asks = fakes.requests_of(0);
    expect_asked(c, fakes, asks + 2, L"watched from the window");
    c.check.equal(L"nothing starts while the server is full", 0LL, static_cast<long long>(starts(c)));
    const std::uint64_t freed = fakes.change(0, free_a_slot);
    expect_started(c, fakes, 1, line, L"pr.exe", freed, L"a slot freed");
    c.check.that(status_says(window, L"The game started for Watched Kashan; waiting for your name on it", 5000),
                 L"the status line says the join is being checked", shown(status_of(window)));
    fakes.change(0, [](FakeServer& s) { joins(s, "", kNick); });
    c.check.that(status_says(window, L"Joined after ", 10000), L"the status line says the join was seen",
                 shown(status_of(window)));
    c.check.require(launcher.running(), L"the window stays open after the join");
    c.check.equal(L"the game started once", 1LL, static_cast<long long>(starts(c)));
    bring_to_front(window);
    press(VK_ESCAPE);
    c.check.that(launcher.wait_exit(kExitWait).has_value(), L"Escape closes the window and Varnhold ends");
}

// Watch, then the window closed: the watch goes on without it (its icon in the notification
// area), starts the game at the free slot, and once the join is seen Varnhold ends.
E2E_CASE(watch, goes_on_with_the_window_closed) {
    const CaseProfiles profiles(c);
    lay_out_watcher(c);
    WatchedFromWindow w(c);
    FakeGameServers& fakes = w.fakes;
    Launcher& launcher = w.launcher;
    const std::wstring& line = w.line;
    const int refresh_asks = w.refresh_asks;
    HWND window = w.window;
    const std::unique_ptr<Launcher> handed = close_and_follow(c, window, launcher);
    // The first has ended: these asks are the new process's.
    const int asks = fakes.requests_of(0);
    expect_asked(c, fakes, asks + 2, L"the window closed");
    c.check.equal(L"nothing starts while the server is full", 0LL, static_cast<long long>(starts(c)));
    const std::uint64_t freed = fakes.change(0, free_a_slot);
    expect_started(c, fakes, 1, line, L"pr.exe", freed, L"a slot freed, the window closed");
    fakes.change(0, [](FakeServer& s) { joins(s, "", kNick); });
    WindowWatch watch(*handed);
    const auto code = expect_ends(c, *handed, watch, 15000, L"the join seen, no window open");
    c.check.equal(L"joined: exit code 0", 0LL, static_cast<long long>(code.value_or(9999)));
    c.check.equal(L"no window came back", L"(none)", watch.seen_text());
    // Across the two processes: the new one's first ask keeps its distance from the first's last.
    expect_polite(c, fakes, L"the whole watch", static_cast<std::size_t>(refresh_asks));
}

// "Join Bob when there is room" on a friend, then the window closed: the watch reads the
// community list by itself, finds Bob on another full server, watches that one in place of
// the first, and joins it when a slot frees there; the server Bob left is not joined.
E2E_CASE(watch, follows_a_friend_with_the_window_closed) {
    const CaseProfiles profiles(c);
    lay_out_watcher(c);
    write_file(settings_dir() + L"\\friends.txt", "Bob\r\n");
    constexpr std::uint16_t kSecondPort = 16568;
    FakeServer first = full_server();
    first.humans = 59;
    joins(first, "", "Bob");
    FakeServer second = full_server();
    second.name = "Second Muttrah";
    second.map = "muttrah_city";
    second.game_port = kSecondPort;
    std::vector<FakeServer> all = {first, second};
    FakeGameServers fakes(all, kFakeLifetimeMs);
    // Bob moves: a stranger takes his place on the first, he takes one on the second; both stay full.
    std::vector<FakeServer> moved = all;
    moved[0].named_players.clear();
    moved[1].humans = 59;
    joins(moved[1], "", "Bob");
    volatile LONG bob_moved = 0;
    const std::string before = list_page(all, "", false);
    const std::string after = list_page(moved, "", false);
    FakeHttpServer list([&](const std::string&, int) { return HttpAnswer{200, bob_moved ? after : before}; },
                        kFakeLifetimeMs);
    const std::wstring line = plain_join_line(c, L"--play pr --join 127.0.0.1:" + std::to_wstring(kSecondPort));
    Launcher launcher(c.paths.launcher, servers_of_list(list.port()));
    HWND window = nullptr;
    wait_until(kWindowWait, [&] { return (window = visible_window(kServerClass, launcher.pid())) != nullptr; });
    c.check.require(window != nullptr, L"the server window shows");
    HWND rows = control(window, kServerList);
    // The rows move as the servers' answers come: the row is looked for once both answered.
    c.check.require(wait_until(kWindowWait, [&] {
                        return SendMessageW(rows, LVM_GETITEMCOUNT, 0, 0) == 2 && fakes.requests_of(0) >= 1 &&
                               fakes.requests_of(1) >= 1;
                    }),
                    L"the refresh lists both servers and asks them");
    Sleep(300);  // their answers read
    const auto row_named = [&](const std::wstring& name) {
        for (int i = 0; i < 2; ++i)
            if (list_cell(rows, i, kNameColumn) == name) return i;
        return -1;
    };
    const int at = row_named(L"Watched Kashan");
    c.check.require(at >= 0, L"the refresh lists the server Bob plays on");
    bring_to_front(window);
    const std::optional<POINT> cell = cell_centre(rows, at, kNameColumn);
    c.check.require(cell && click_screen(*cell), L"a click chooses Bob's server", g_last_click);
    const bool chosen = wait_until(3000, [&] {
        const auto selected = SendMessageW(rows, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        return selected >= 0 && list_cell(rows, static_cast<int>(selected), kNameColumn) == L"Watched Kashan";
    });
    c.check.require(chosen, L"Bob's server is the row chosen");
    HWND players = control(window, ids::ServerPlayerList);
    int bob = -1;
    wait_until(5000, [&] {
        const int n = static_cast<int>(SendMessageW(players, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n && bob < 0; ++i)
            if (list_cell(players, i, 0) == L"Bob") bob = i;
        return bob >= 0;
    });
    c.check.require(bob >= 0, L"its players show Bob");
    press(VK_TAB);
    c.check.require(wait_until(2000, [&] { return focus_within(players); }), L"Tab reaches the players list");
    press(VK_HOME);
    for (int i = 0; i < bob; ++i) press(VK_DOWN);
    press_with(VK_SHIFT, VK_F10);
    c.check.require(wait_until(3000, menu_shown), L"Shift+F10 opens Bob's menu");
    press('J');
    c.check.that(status_says(window, L"Bob", 5000), L"the status line says whom the watch follows",
                 shown(status_of(window)));
    const int first_asks = fakes.requests_of(0);
    c.check.require(wait_until(kFirstAsksWithinMs, [&] { return fakes.requests_of(0) >= first_asks + 2; }),
                    L"the watch asks Bob's server");
    const std::unique_ptr<Launcher> handed = close_and_follow(c, window, launcher);
    // The new process asks Bob's server, the first having ended.
    const int handed_asks = fakes.requests_of(0);
    c.check.require(wait_until(kFirstAsksWithinMs, [&] { return fakes.requests_of(0) >= handed_asks + 2; }),
                    L"the new process asks Bob's server");

    const int second_asks = fakes.requests_of(1);
    fakes.change(0, [](FakeServer& s) { s.named_players.clear(); });
    fakes.change(1, [](FakeServer& s) {
        s.humans = 59;
        joins(s, "", "Bob");
    });
    InterlockedExchange(&bob_moved, 1);
    // The list is read once a minute; then the second server is asked every 2 s.
    const bool followed = wait_until(90000, [&] { return fakes.requests_of(1) >= second_asks + 2; });
    c.check.require(followed, L"within the list's minute the watch follows Bob to his new server",
                    std::to_wstring(fakes.requests_of(1) - second_asks) + L" asks of it");
    c.check.equal(L"nothing starts while both are full", 0LL, static_cast<long long>(starts(c)));
    const int left_asks = fakes.requests_of(0);
    Sleep(5000);
    c.check.that(fakes.requests_of(0) == left_asks, L"the server Bob left is asked no more",
                 std::to_wstring(fakes.requests_of(0) - left_asks) + L" asks in 5 s");
    const std::uint64_t freed = fakes.change(1, free_a_slot);
    expect_started(c, fakes, 1, line, L"pr.exe", freed, L"a slot freed on Bob's new server", 1);
    fakes.change(1, [](FakeServer& s) { joins(s, "", kNick); });
    WindowWatch watch(*handed);
    const auto code = expect_ends(c, *handed, watch, 15000, L"the join seen, no window open");
    c.check.equal(L"joined: exit code 0", 0LL, static_cast<long long>(code.value_or(9999)));
    c.check.equal(L"no window came back", L"(none)", watch.seen_text());
    expect_polite(c, fakes, L"Bob's first server, across the two processes", static_cast<std::size_t>(first_asks));
    expect_polite(c, fakes, L"Bob's new server", static_cast<std::size_t>(second_asks), 1);
}

}  // namespace varnhold::e2e
