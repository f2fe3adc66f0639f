// The windows' side of a run: the command line's answer, or the main window and its
// message loop.
#include "ui/main_window.h"
#include "common/system_library.h"
#include "core/command_line/command_line.h"
#include "core/command_line/play_from_command_line.h"
#include "core/errors.h"
#include "core/join/link_registration.h"
#include "core/servers/server_export.h"
#include "ui/common_controls.h"
#include "ui/language_dialog.h"
#include "ui/platform.h"
#include "ui/server_window.h"
#include "ui/slot_watcher.h"
#include "ui/watch_handoff.h"
#include "core/command_line/watch_handoff.h"
#include "core/command_line/watch_join.h"
#include "core/servers/server_files.h"
#include "core/servers/server_text.h"
#include "core/text.h"
#include "core/wipe.h"

namespace varnhold::ui {

namespace {

// A watch of full servers goes on with every window closed, from its notification-area icon:
// the loop then ends only once it is over. `windows_closed`: none is open at the start.
// `reopen` is what the icon's "Open servers" does once the windows are closed. `hand_over`,
// when set, gives the watch to a new process as the last window closes (true: it has it); it
// gives up when its argument turns false (a window was opened again meanwhile).
struct Loop {
    Form* main_window = nullptr;
    bool windows_closed = false;
    std::function<void()> reopen;
    std::function<bool(const std::function<bool()>& windows_still_closed)> hand_over;
};

// The windows' pages given back once the last window closed during a watch: the watch needs
// few of them, and a process that lives on behind an icon should weigh what it does, not what
// its windows did. Both sizes -1 ask the system to take out of the working set as much as it
// can; the pages come back from memory if they are touched again. Looked up when first needed,
// as the rest of the watch is.
void give_back_window_pages() {
    using SetWorkingSetFn = BOOL(WINAPI*)(HANDLE, SIZE_T, SIZE_T);
    static const auto set_working_set = system_function<SetWorkingSetFn>(L"kernel32.dll", "SetProcessWorkingSetSize");
    if (set_working_set) set_working_set(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

// The watch handed to a new process as the last window closes, its "Open servers" reading the
// servers from `servers`.
std::function<bool(const std::function<bool()>&)> hand_over_to_new_process(Platform& platform,
                                                                           const ServerExportRequest& servers) {
    return [&platform, servers](const std::function<bool()>& windows_still_closed) {
        SlotWatcher* watcher = existing_slot_watcher();
        return watcher &&
               hand_watch_over(*watcher, servers, platform.ports.system.own_program_path(), windows_still_closed);
    };
}

BOOL CALLBACK find_server_window(HWND window, LPARAM found_at) {
    if (!ServerWindow::of(window) || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found_at) = window;
    return FALSE;
}

// A server window of this thread brought to the front; false when none is open.
bool bring_server_window_forward() {
    using EnumThreadWindowsFn = BOOL(WINAPI*)(DWORD, WNDENUMPROC, LPARAM);
    static const auto enum_thread_windows = loaded_function<EnumThreadWindowsFn>(L"user32.dll", "EnumThreadWindows");
    HWND found = nullptr;
    if (enum_thread_windows)
        enum_thread_windows(GetCurrentThreadId(), find_server_window, reinterpret_cast<LPARAM>(&found));
    if (!found) return false;
    if (GetWindowLongW(found, GWL_STYLE) & WS_MINIMIZE) ShowWindow(found, SW_RESTORE);
    SetForegroundWindow(found);
    return true;
}

int message_loop(Loop& loop) {
    MSG msg;
    BOOL got;
    int code = 0;
    SlotWatcher* wired = nullptr;
    for (;;) {
        SlotWatcher* watcher = existing_slot_watcher();
        if (loop.windows_closed && !(watcher && watcher->holds_process())) return code;
        // The icon's "Open servers": the server window open, or one opened again. A window
        // opened so is one the loop waits for, whatever the closed window asked at its close.
        if (watcher && watcher != wired && loop.reopen) {
            wired = watcher;
            watcher->on_open_servers([&loop, watcher] {
                if (bring_server_window_forward()) return;
                watcher->on_ended({});
                loop.windows_closed = false;
                loop.reopen();
            });
        }
        got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) return 1;
        if (got == 0) {
            code = static_cast<int>(msg.wParam);
            watcher = existing_slot_watcher();
            if (!(watcher && watcher->holds_process())) return code;
            // The last window closed during a watch: the icon stays, and can open them again.
            loop.windows_closed = true;
            loop.main_window = nullptr;
            // The icon's "Open servers" taken while the watch is being handed over keeps it here.
            if (loop.hand_over && loop.hand_over([&loop] { return loop.windows_closed; })) return code;
            if (loop.windows_closed) give_back_window_pages();
            continue;
        }
        Form* main_window = loop.main_window;
        // Tab and the arrow keys move between the main window's controls as in a dialog;
        // the server window, when open, has its own keys.
        ServerWindow* servers = ServerWindow::of(msg.hwnd);
        if (servers && servers->dialog_message(msg)) continue;
        if (!main_window || !main_window->dialog_message(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// After a start-up sequence run with the window hidden: the click on the tile, without
// ever showing the window.
int play(MainWindow& window, Platform& platform, const CommandLineRequest& request) {
    // The start-up sequence has shown its error already; a launch from half a start-up
    // could start the game with the wrong files.
    if (window.startup_failed()) return kExitStartupFailed;
    return play_from_command_line(window.launcher_state(), request, platform.ports);
}

// The start-up sequence for a run that shows no main window: the language question on its
// own, nothing else to fill in. A main window made only to stay hidden would be work the
// server window's first frame waits for.
class StartupWithoutWindow : public FrontEnd {
public:
    StartupWithoutWindow(HINSTANCE instance, Platform& platform) : instance_(instance), platform_(platform) {}
    void show_language_dialog() override {
        LanguageDialog dialog(instance_, platform_);
        if (dialog.create(nullptr)) dialog.show_modal(nullptr);
    }
    void apply_language(Lang) override {}
    void prepare_resolutions(const ScreenChoices&) override {}

private:
    HINSTANCE instance_;
    Platform& platform_;
};

// The server window alone, opened again from a watch's icon once the windows were closed:
// the one open already brought to the front.
std::unique_ptr<ServerWindow> open_servers(HINSTANCE instance, Platform& platform, LauncherState& state,
                                           const CommandLineRequest& request, std::unique_ptr<ServerWindow> open) {
    if (open && open->open()) {
        SetForegroundWindow(open->hwnd());
        return open;
    }
    open.reset();
    auto servers = std::make_unique<ServerWindow>(instance, platform, state, [&request] { return request.options; },
                                                  request.servers);
    if (!servers->create(nullptr, true)) {
        MessageBoxW(nullptr, L"Varnhold could not create its server window.", L"Varnhold", MB_OK | MB_ICONERROR);
        return nullptr;
    }
    servers->show();
    return servers;
}

// The server window alone: the start-up sequence as --play runs it, then the window, whose
// joins use what --play would.
int servers_alone(HINSTANCE instance, Platform& platform, const CommandLineRequest& request) {
    start_loading_common_controls();
    LauncherState state;
    StartupWithoutWindow front(instance, platform);
    try {
        if (run_startup(state, platform.ports, front) == StartupEnd::ProcessEnded) return 0;
    } catch (const LauncherError& e) {
        // Half a start-up could join with the wrong files.
        platform.ports.dialogs.message_box(e.message(), MessageKind::Error);
        return kExitStartupFailed;
    }
    ServerWindow servers(instance, platform, state, [&request] { return request.options; }, request.servers);
    if (!servers.create(nullptr, true)) {
        MessageBoxW(nullptr, L"Varnhold could not create its server window.", L"Varnhold", MB_OK | MB_ICONERROR);
        return 1;
    }
    servers.show();
    std::unique_ptr<ServerWindow> again;
    Loop loop;
    loop.reopen = [&] { again = open_servers(instance, platform, state, request, std::move(again)); };
    loop.hand_over = hand_over_to_new_process(platform, request.servers);
    const int code = message_loop(loop);
    end_slot_watcher();
    return code;
}

// The code a watch from the command line ends with, by how the watch ended.
int watch_exit_code(const WatchStatus& status) {
    switch (status.phase) {
        case WatchPhase::Joined:
        case WatchPhase::Unchecked:
        case WatchPhase::Alerted: return 0;
        case WatchPhase::Cancelled:
            if (status.end == WatchEnd::NickSeen) return 0;
            if (status.end == WatchEnd::StartFailed) return 1;
            return kExitWatchEnded;
        case WatchPhase::Watching:
        case WatchPhase::Verifying:
        case WatchPhase::WaitingForGame: break;
    }
    return kExitWatchEnded;
}

// A watch that runs with no window open, from its icon until it ends, with a command line's
// watch's exit code. "Open servers" opens `for_servers`' window; `hand_over`: when that window
// closes, the watch goes to a new process, as it does from any window.
int watch_from_icon(HINSTANCE instance, Platform& platform, LauncherState& state, const CommandLineRequest& for_servers,
                    bool hand_over) {
    std::unique_ptr<ServerWindow> servers;
    Loop loop;
    loop.windows_closed = true;
    loop.reopen = [&] { servers = open_servers(instance, platform, state, for_servers, std::move(servers)); };
    if (hand_over) loop.hand_over = hand_over_to_new_process(platform, for_servers.servers);
    message_loop(loop);
    SlotWatcher* watcher = existing_slot_watcher();
    const int code = watcher ? watch_exit_code(watcher->status()) : kExitWatchEnded;
    servers.reset();
    end_slot_watcher();
    return code;
}

// --when-free: the start-up without a window, the join armed (its boxes and codes as a join's),
// then the watch from its icon until it ends. Its "Open servers" opens the target's server
// window.
int watch_from_command_line(HINSTANCE instance, Platform& platform, const CommandLineRequest& request) {
    LauncherState state;
    StartupWithoutWindow front(instance, platform);
    try {
        if (run_startup(state, platform.ports, front) == StartupEnd::ProcessEnded) return 0;
    } catch (const LauncherError& e) {
        platform.ports.dialogs.message_box(e.message(), MessageKind::Error);
        return kExitStartupFailed;
    }
    Arming arming = arm_join(state, request, platform.ports);
    if (!arming.armed) return arming.exit_code;
    const Lang lang = language_of(state.settings);
    const ServerAddress& address = request.join->server;
    const std::wstring shown = address.host + L":" + decimal_text(address.port);
    // The server is asked by its address: a name is resolved once, now.
    std::optional<std::uint32_t> ip = parse_dotted_ipv4(narrowed_ascii(address.host));
    NetworkPorts* network = platform.watch_network ? platform.watch_network : platform.network;
    if (!ip && network) {
        const CancelFlag never(false);
        ip = network->resolver.resolve_ipv4(narrowed_ascii(address.host), 5000, never);
    }
    if (!ip) {
        platform.ports.dialogs.message_box(fill(text(TextId::WatchHostNotFound, lang), {shown}), MessageKind::Error);
        return 1;
    }
    std::vector<ServerRow> last_list;
    if (!state.settings_folder.empty()) last_list = read_server_cache(platform.ports.files, state.settings_folder, nullptr);
    WatchedServer server = watched_server_of(*ip, address.port, last_list);
    if (server.name.empty()) server.name = shown;
    last_list.clear();

    CommandLineRequest for_servers = request;
    RowTarget target;
    if (request.other_mod.empty()) {
        target.kind = RowTarget::Kind::Tile;
        target.tile = request.target;
    } else {
        target.kind = RowTarget::Kind::OtherMod;
        target.mod = request.other_mod;
    }
    for_servers.servers.only = target;
    for_servers.join.reset();

    SlotWatcher& watcher = slot_watcher(instance, platform);
    watcher.set_language(lang);
    WatchSettings settings = *request.when_free;
    settings.nick = arming.armed->nick;
    if (!watcher.watch(std::move(*arming.armed), server, settings)) {
        end_slot_watcher();
        return 1;
    }
    return watch_from_icon(instance, platform, state, for_servers, false);
}


// Boxes of a start-up and an arming in a process the watch is handed to: none is shown. The
// process that hands it over showed them when it armed the joins, and goes on watching when
// anything here does not go as it went there.
class QuietDialogs : public Dialogs {
public:
    void message_box(const std::wstring&, MessageKind kind) override {
        if (kind == MessageKind::Error) error = true;
    }
    std::optional<std::wstring> browse_for_folder(const std::wstring&) override {
        asked = true;
        return std::nullopt;
    }
    bool error = false;
    bool asked = false;
};

class QuietStartup : public FrontEnd {
public:
    void show_language_dialog() override { asked = true; }
    void apply_language(Lang) override {}
    void prepare_resolutions(const ScreenChoices&) override {}
    bool asked = false;
};

// --continue-watch: the watch another Varnhold hands over as its last window closes
// (ui/watch_handoff.h), armed again here, quietly, then carried on from the icon until it ends,
// with the exit codes of a command line's watch.
int carry_on_watch(HINSTANCE instance, Platform& platform) {
    HandoffFromParent parent;
    if (!parent.connected()) {
        platform.ports.dialogs.message_box(
            std::wstring(L"Varnhold.exe ") + kCarryOnWatchArgument +
                L" carries on a watch that Varnhold hands over when its last window closes, and was given none, so it "
                L"starts nothing. Start Varnhold.exe without it.",
            MessageKind::Error);
        return kExitInvalidCommandLine;
    }
    std::optional<std::string> text = parent.read_handoff();
    if (!text) return 0;  // the parent went away, or sent what is no handoff: it carries on
    HandoffReading reading =
        read_handoff(*text, platform.ports.system.screen_width(), platform.ports.system.screen_height());
    wipe(*text);
    if (!reading.handoff) {
        parent.tell("refused");
        return 0;
    }
    WatchHandoff& handoff = *reading.handoff;

    QuietDialogs quiet;
    Ports quiet_ports{platform.ports.files, platform.ports.registry, platform.ports.ansi, quiet,
                      platform.ports.system};
    LauncherState state;
    QuietStartup front;
    bool ready = false;
    try {
        ready = run_startup(state, quiet_ports, front) == StartupEnd::WindowOpens && !front.asked;
    } catch (const LauncherError&) {
        ready = false;
    }
    std::vector<std::pair<ArmedJoin, WatchedServer>> armed;
    for (HandedJoin& join : handoff.joins) {
        if (!ready) break;
        Arming arming = arm_join(state, join.request, quiet_ports);
        if (!arming.armed) ready = false;
        else armed.emplace_back(std::move(*arming.armed), join.server);
    }
    if (!ready || quiet.error || quiet.asked) {
        parent.tell("refused");
        return 0;
    }
    if (!parent.tell("armed") || !parent.wait_for("go", 30000)) return 0;

    const Lang lang = language_of(state.settings);
    SlotWatcher& watcher = slot_watcher(instance, platform);
    watcher.set_language(lang);
    WatchSettings settings = handoff.settings;
    settings.nick = armed.front().first.nick;
    // The other process asked the servers moments ago.
    settings.first_ask_after_ms = kWatchAskEveryMs;
    settings.watched_before_ms = handoff.watched_for_ms;
    bool watching = false;
    if (!handoff.friend_name.empty()) {
        std::optional<FriendFollow> follow;
        if (handoff.follow) {
            follow.emplace();
            follow->watched = handoff.follow->watched;
            if (handoff.follow->list_url) follow->list.list_url = *handoff.follow->list_url;
            follow->list.masters.clear();
            follow->list.user_agent = varnhold_user_agent();
            if (handoff.follow->only.kind != RowTarget::Kind::None) follow->list.only = handoff.follow->only;
            follow->place = RefreshPlace{state.settings_folder, state.game_folder};
            follow->options = handoff.follow->options;
            follow->resolution_fragment = handoff.follow->resolution_fragment;
            state.resolution_fragment = handoff.follow->resolution_fragment;
            follow->arm = [&platform, &state, options = handoff.follow->options, lang](const ServerRow& row) {
                return arm_row_quietly(platform, state, options, lang, row);
            };
        }
        watching = watcher.watch_friend(handoff.friend_name, std::move(armed), settings, std::move(follow));
    } else {
        watching = watcher.watch(armed.front().first, armed.front().second, settings);
        for (std::size_t i = 1; watching && i < armed.size(); ++i)
            watcher.watch(armed[i].first, armed[i].second, settings);
    }
    armed.clear();
    if (!watching) {
        end_slot_watcher();
        return 1;
    }
    parent.tell("watching");
    parent.close();

    CommandLineRequest for_servers;
    for_servers.kind = CommandLineRequest::Kind::ServerWindow;
    for_servers.servers = handoff.servers;
    for_servers.options = handoff.joins.front().request.options;
    for_servers.options.join.reset();
    handoff.joins.clear();
    return watch_from_icon(instance, platform, state, for_servers, true);
}

}  // namespace

int run_windows(HINSTANCE instance, Platform& platform, const std::vector<std::wstring>& arguments) {
    if (arguments.size() == 1 && arguments[0] == kCarryOnWatchArgument) return carry_on_watch(instance, platform);
    CommandLineRequest request;
    if (!arguments.empty())
        request = read_command_line(arguments, platform.ports.system.screen_width(),
                                    platform.ports.system.screen_height());
    switch (request.kind) {
        case CommandLineRequest::Kind::Invalid:
            platform.ports.dialogs.message_box(request.text, MessageKind::Error);
            return kExitInvalidCommandLine;
        case CommandLineRequest::Kind::Help:
            MessageBoxW(nullptr, request.text.c_str(), L"Varnhold", MB_OK | MB_ICONINFORMATION);
            return kExitHelp;
        case CommandLineRequest::Kind::RegisterLinks:
        case CommandLineRequest::Kind::UnregisterLinks: {
            const std::wstring program = platform.ports.system.own_program_path();
            const LinkRegistration done = request.kind == CommandLineRequest::Kind::RegisterLinks
                                              ? register_links(platform.ports.registry, program)
                                              : unregister_links(platform.ports.registry, program);
            if (!done.done) {
                platform.ports.dialogs.message_box(done.text, MessageKind::Error);
                return 1;
            }
            MessageBoxW(nullptr, done.text.c_str(), L"Varnhold", MB_OK | MB_ICONINFORMATION);
            return 0;
        }
        case CommandLineRequest::Kind::Servers: {
            // No window: the refresh runs on this thread, which has none to keep responsive.
            if (!platform.network) return kExitNoSourceAnswered;
            const CancelFlag never(false);
            return export_servers(request.servers, platform.ports, *platform.network, never);
        }
        case CommandLineRequest::Kind::ServerWindow:
            return servers_alone(instance, platform, request);
        case CommandLineRequest::Kind::Play:
            if (request.when_free) return watch_from_command_line(instance, platform, request);
            break;
        case CommandLineRequest::Kind::NoArguments:
            break;
    }

    MainWindow window(instance, platform);
    switch (window.create()) {
        case MainWindow::Created::Failed:
            MessageBoxW(nullptr, L"Varnhold could not create its window.", L"Varnhold",
                        MB_OK | MB_ICONERROR);
            return 1;
        case MainWindow::Created::ProcessEnded:
            return 0;
        case MainWindow::Created::Ready:
            break;
    }
    if (request.kind == CommandLineRequest::Kind::Play) return play(window, platform, request);
    window.set_server_sources(request.servers);
    window.show();
    std::unique_ptr<ServerWindow> again;
    Loop loop;
    loop.main_window = &window;
    loop.hand_over = hand_over_to_new_process(platform, request.servers);
    const std::function<LaunchOptions()> options = [&window] { return window.options(); };
    loop.reopen = [&] {
        if (again && again->open()) {
            SetForegroundWindow(again->hwnd());
            return;
        }
        again.reset();
        again = std::make_unique<ServerWindow>(instance, platform, window.launcher_state(), options, request.servers);
        if (again->create(nullptr, true)) again->show();
    };
    const int code = message_loop(loop);
    again.reset();
    end_slot_watcher();
    return code;
}

}  // namespace varnhold::ui
