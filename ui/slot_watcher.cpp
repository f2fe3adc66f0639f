#include "ui/slot_watcher.h"

#include <utility>

#include "common/system_library.h"
#include "core/language.h"
#include "core/text.h"
#include "ui/control_ids.h"
#include "ui/slot_watcher_impl.h"

namespace varnhold::ui {

namespace {

// Calls of user32 the watch alone makes, looked up with the first watch: what every start
// imports stays as it was (tests/exe/imports.txt).
template <typename Fn>
Fn user32(const char* name) {
    return loaded_function<Fn>(L"user32.dll", name);
}

// The watch's own messages to its window, on the windows' thread.
constexpr UINT kChanged = WM_APP + 61;     // the run told a change: take them
constexpr UINT kStartNow = WM_APP + 62;    // lparam: a StartCall; the answer is whether it started
constexpr UINT kGameRunning = WM_APP + 63; // the answer is whether a game program runs
constexpr UINT kRunEnded = WM_APP + 65;    // the run's thread is at its end
constexpr UINT_PTR kTooltipTimer = 1;
constexpr UINT_PTR kLingerTimer = 2;
constexpr UINT kTooltipEveryMs = 5000;
// An ending told in a balloon keeps the icon, and so the process, long enough to be read.
constexpr UINT kLingerMs = 8000;

struct StartCall {
    Endpoint query;
};

std::wstring file_name_of(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Holds a critical section for one scope.
class Locked {
public:
    explicit Locked(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
    ~Locked() { LeaveCriticalSection(&section_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CRITICAL_SECTION& section_;
};

}  // namespace

bool SlotWatcher::Impl::make_window() {
    if (hwnd_) return true;
    WNDCLASSEXW wc{};
    wc.lpszClassName = ids::kWatchClass;
    if (!register_class(instance, wc)) return false;
    // Hidden, never shown: a top-level window rather than a message-only one, since only a
    // top-level window hears that the taskbar was made again (its icons lost) and can own
    // the icon's menu.
    CreateWindowExW(WS_EX_TOOLWINDOW, ids::kWatchClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, this);
    using RegisterWindowMessageFn = UINT(WINAPI*)(LPCWSTR);
    static const auto register_message = user32<RegisterWindowMessageFn>("RegisterWindowMessageW");
    taskbar_created = register_message ? register_message(L"TaskbarCreated") : 0;
    return hwnd_ != nullptr;
}

const SlotWatcher::Impl::Armed* SlotWatcher::Impl::armed_for(const Endpoint& query) const {
    for (const Armed& a : joins)
        if (a.server.query == query) return &a;
    return nullptr;
}

std::wstring SlotWatcher::Impl::name_of(const WatchSnapshot::Server& server) const {
    if (!server.server.name.empty()) return server.server.name;
    if (const Armed* a = armed_for(server.server.query))
        return a->join.server.host + L":" + decimal_text(a->join.server.port);
    const std::uint32_t ip = server.server.query.ip;
    return decimal_text(ip >> 24) + L"." + decimal_text((ip >> 16) & 255) + L"." + decimal_text((ip >> 8) & 255) +
           L"." + decimal_text(ip & 255);
}

std::wstring SlotWatcher::Impl::name_of(std::size_t index, const WatchSnapshot& snapshot) const {
    return index < snapshot.servers.size() ? name_of(snapshot.servers[index]) : std::wstring();
}

bool SlotWatcher::Impl::start(std::vector<Armed> armed, const WatchSettings& settings) {
    const std::wstring first = armed.empty() ? std::wstring() : armed.front().join.server.host;
    NetworkPorts* network = platform.watch_network;
    if (!make_window() || !network) {
        platform.ports.dialogs.message_box(fill(text(TextId::WatchCouldNotStart, lang), {first}), MessageKind::Error);
        return false;
    }
    stop_run();  // the thread of a watch that ended
    joins = std::move(armed);
    cancelled = false;
    handing_over = false;
    lingering = false;
    balloon_at = 0;
    KillTimer(hwnd_, kLingerTimer);
    std::vector<WatchedServer> servers;
    for (const Armed& a : joins) servers.push_back(a.server);
    WatchSettings with_nick = settings;
    if (with_nick.nick.empty() && !joins.empty()) with_nick.nick = joins.front().join.nick;
    this->settings = with_nick;
    WatchHooks hooks;
    HWND window = hwnd_;
    hooks.game_running = [window] { return SendMessageW(window, kGameRunning, 0, 0) != 0; };
    hooks.start_game = [window](std::size_t, const WatchedServer& watched) {
        StartCall call{watched.query};
        return SendMessageW(window, kStartNow, 0, reinterpret_cast<LPARAM>(&call)) != 0;
    };
    hooks.changed = [this](const WatchAction& action, const WatchSnapshot& snapshot) {
        bool post = false;
        {
            Locked held(lock);
            if (action.kind != WatchAction::Kind::None) actions.push_back(action);
            latest = snapshot;
            post = !change_posted;
            change_posted = true;
        }
        if (post) PostMessageW(hwnd_, kChanged, 0, 0);
    };
    run = std::make_unique<WatchRun>(network->udp, network->random, run_lock, with_nick, servers, std::move(hooks));
    stop = false;
    ++generation;
    thread = CreateThread(nullptr, 0, run_thread, this, 0, nullptr);
    if (!thread) {
        run.reset();
        joins.clear();
        platform.ports.dialogs.message_box(fill(text(TextId::WatchCouldNotStart, lang), {first}), MessageKind::Error);
        return false;
    }
    on = true;
    shown = run->snapshot();
    show_icon();
    SetTimer(hwnd_, kTooltipTimer, kTooltipEveryMs, nullptr);
    if (follow) SetTimer(hwnd_, kFriendListTimer, static_cast<UINT>(kWatchFriendListEveryMs), nullptr);
    if (observer) PostMessageW(observer, kWatchChanged, 0, 0);
    return true;
}

DWORD WINAPI SlotWatcher::Impl::run_thread(void* parameter) {
    auto* self = static_cast<Impl*>(parameter);
    try {
        self->run->run(self->stop);
    } catch (...) {
        // A run that failed is a watch that ended: the windows' thread hears of it below.
    }
    PostMessageW(self->hwnd_, kRunEnded, self->generation, 0);
    return 0;
}

void SlotWatcher::Impl::stop_run() {
    if (run) run->cancel();
    stop = true;
    if (thread) {
        // The run may be waiting for this thread to answer a start or a look at the game:
        // the calls sent to it are taken while waiting.
        using PeekMessageFn = BOOL(WINAPI*)(LPMSG, HWND, UINT, UINT, UINT);
        static const auto peek = user32<PeekMessageFn>("PeekMessageW");
        for (;;) {
            const DWORD woke =
                MsgWaitForMultipleObjectsEx(1, &thread, INFINITE, peek ? QS_SENDMESSAGE : 0, 0);
            if (woke != WAIT_OBJECT_0 + 1) break;
            MSG msg;
            peek(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        CloseHandle(thread);
        thread = nullptr;
    }
    run.reset();
}

bool SlotWatcher::Impl::game_running() {
    if (joins.empty()) return false;
    return armed_game_running(joins.front().join, platform.ports.system);
}

bool SlotWatcher::Impl::start_game(const Endpoint& query) {
    // A Cancel taken before the run's next step: no later slot starts anything; nor one
    // found while the watch goes to another process, which asks the server itself.
    if (cancelled || handing_over) return false;
    const Armed* armed = armed_for(query);
    if (!armed) return false;
    const ArmedJoin join = armed->join;
    const ShellResult r = start_armed(join, platform.ports.system);
    if (r.started) return true;
    // The run is told at once; the box waits for the player.
    using ReplyMessageFn = BOOL(WINAPI*)(LRESULT);
    static const auto reply = user32<ReplyMessageFn>("ReplyMessage");
    if (reply) reply(FALSE);
    platform.ports.dialogs.message_box(start_refused_text(lang, file_name_of(join.program), join.folder,
                                                          platform.ports.system.error_text(r.error)),
                                       MessageKind::Error);
    return false;
}

void SlotWatcher::Impl::take_changes() {
    std::vector<WatchAction> told;
    std::optional<WatchSnapshot> snapshot;
    {
        Locked held(lock);
        told.swap(actions);
        snapshot.swap(latest);
        change_posted = false;
    }
    if (!snapshot || !on) return;
    shown = *snapshot;
    for (const WatchAction& action : told) tell(action, shown);
    update_tooltip();
    if (observer) PostMessageW(observer, kWatchChanged, 0, 0);
    if (shown.ended) watch_over();
}

// The watch has ended: its thread is let go, and the icon with it, after a balloon has been
// shown long enough to be read.
void SlotWatcher::Impl::watch_over() {
    if (!on) return;
    on = false;
    KillTimer(hwnd_, kTooltipTimer);
    KillTimer(hwnd_, kFriendListTimer);
    end_list_look();
    stop_run();
    const ULONGLONG since = balloon_at ? GetTickCount64() - balloon_at : kLingerMs;
    if (icon_shown && since < kLingerMs) {
        lingering = true;
        SetTimer(hwnd_, kLingerTimer, static_cast<UINT>(kLingerMs - since), nullptr);
        return;
    }
    finish();
}

void SlotWatcher::Impl::finish() {
    KillTimer(hwnd_, kLingerTimer);
    lingering = false;
    remove_icon();
    joins.clear();
    if (observer) PostMessageW(observer, kWatchChanged, 0, 0);
    if (ended) ended();
}

LRESULT SlotWatcher::Impl::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case kChanged: take_changes(); return 0;
        case kStartNow: return start_game(reinterpret_cast<const StartCall*>(lparam)->query) ? 1 : 0;
        case kGameRunning: return game_running() ? 1 : 0;
        case kFriendListRead: list_read(reinterpret_cast<ListLook*>(lparam)); return 0;
        case kRunEnded:
            // Its thread is over, and so is the watch, told or not (a run that failed).
            if (wparam != generation) return 0;
            take_changes();
            if (on) watch_over();
            return 0;
        case WM_TIMER:
            if (wparam == kTooltipTimer && run) {
                shown.watching_for_ms = run->snapshot().watching_for_ms;
                update_tooltip();
            } else if (wparam == kLingerTimer) {
                finish();
            } else if (wparam == kFriendListTimer) {
                start_list_look();
            }
            return 0;
        case kTrayMessage:
            switch (LOWORD(lparam)) {
                // A versioned icon sends WM_CONTEXTMENU after the button's release as well.
                case WM_RBUTTONUP:
                    if (!icon_versioned) menu();
                    break;
                case WM_CONTEXTMENU: menu(); break;
                case WM_LBUTTONDBLCLK:
                case NIN_KEYSELECT:
                    if (open_servers) open_servers();
                    else menu();
                    break;
                default: break;
            }
            return 0;
        default:
            if (taskbar_created && message == taskbar_created && icon_shown) {
                icon_shown = false;
                show_icon();
                return 0;
            }
            return DefWindowProcW(hwnd_, message, wparam, lparam);
    }
}

SlotWatcher::SlotWatcher(HINSTANCE instance, Platform& platform) : impl_(new Impl(instance, platform)) {}

SlotWatcher::~SlotWatcher() = default;

bool SlotWatcher::watch(ArmedJoin join, const WatchedServer& server, const WatchSettings& settings) {
    Impl& w = *impl_;
    if (w.on && w.run) {
        // Added to the watch that runs, whose settings stay.
        if (w.armed_for(server.query)) return true;
        if (!w.run->add(server)) return false;
        w.joins.push_back({server, std::move(join)});
        return true;
    }
    std::vector<Impl::Armed> armed;
    armed.push_back({server, std::move(join)});
    w.friend_name.clear();
    w.follow.reset();
    return w.start(std::move(armed), settings);
}

bool SlotWatcher::watch_friend(const std::wstring& friend_name, std::vector<std::pair<ArmedJoin, WatchedServer>> servers,
                               const WatchSettings& settings, std::optional<FriendFollow> follow) {
    Impl& w = *impl_;
    if (w.on) cancel();
    std::vector<Impl::Armed> armed;
    for (auto& [join, server] : servers) armed.push_back({server, std::move(join)});
    w.friend_name = friend_name;
    w.follow = std::move(follow);
    return w.start(std::move(armed), settings);
}

void SlotWatcher::replace_friend_servers(std::vector<std::pair<ArmedJoin, WatchedServer>> servers) {
    Impl& w = *impl_;
    if (!w.on || !w.run || w.friend_name.empty()) return;
    std::vector<Impl::Armed> armed;
    for (auto& [join, server] : servers) armed.push_back({server, std::move(join)});
    w.replace_servers(std::move(armed));
}

void SlotWatcher::Impl::cancel_watch() {
    cancelled = true;
    if (!on) return;
    // Told at once, not at the run's next step: the windows show it ended now.
    if (run) {
        run->cancel();
        shown = run->snapshot();
    }
    stop_run();
    {
        Locked held(lock);
        actions.clear();
        latest.reset();
    }
    update_tooltip();
    if (observer) PostMessageW(observer, kWatchChanged, 0, 0);
    watch_over();
}

void SlotWatcher::cancel() { impl_->cancel_watch(); }

std::optional<WatchHandoff> SlotWatcher::handoff() const {
    const Impl& w = *impl_;
    if (!w.on || !w.run || w.lingering || w.cancelled || w.handing_over) return std::nullopt;
    const WatchSnapshot now = w.run->snapshot();
    if (now.ended || now.phase != WatchPhase::Watching) return std::nullopt;
    WatchHandoff h;
    h.settings = now.settings;
    h.settings.nick.clear();
    h.settings.first_ask_after_ms = 0;
    h.settings.watched_before_ms = 0;
    h.watched_for_ms = now.watching_for_ms;
    h.friend_name = w.friend_name;
    if (w.follow) {
        HandedFollow follow;
        follow.watched = w.follow->watched;
        follow.list_url = w.follow->list.list_url;
        // A modification's window reads every target's rows (its target is a filter there).
        if (w.follow->list.only) follow.only = *w.follow->list.only;
        follow.options = w.follow->options;
        follow.resolution_fragment = w.follow->resolution_fragment;
        h.follow = std::move(follow);
    }
    for (const WatchSnapshot::Server& server : now.servers) {
        const Impl::Armed* armed = w.armed_for(server.server.query);
        if (!armed || !armed->join.request.join) return std::nullopt;
        HandedJoin join;
        join.request = armed->join.request;
        join.server = server.server;
        h.joins.push_back(std::move(join));
    }
    if (h.joins.empty()) return std::nullopt;
    return h;
}

// Asking stopped, the joins kept: the run's thread let go, with what it told and will tell.
void SlotWatcher::Impl::halt() {
    KillTimer(hwnd_, kTooltipTimer);
    KillTimer(hwnd_, kFriendListTimer);
    end_list_look();
    if (run) shown.watching_for_ms = run->snapshot().watching_for_ms;
    stop_run();
    // The stopped run's last words (its end above all) are no longer the watch's.
    ++generation;
    Locked held(lock);
    actions.clear();
    latest.reset();
}

void SlotWatcher::pause_for_handoff() {
    Impl& w = *impl_;
    if (!w.on) return;
    w.handing_over = true;
    w.halt();
}

void SlotWatcher::resume_after_handoff() {
    Impl& w = *impl_;
    if (!w.on || !w.handing_over) return;
    std::vector<Impl::Armed> armed = std::move(w.joins);
    WatchSettings settings = w.settings;
    settings.watched_before_ms = w.shown.watching_for_ms;
    // Asked moments ago, before the pause.
    settings.first_ask_after_ms = kWatchAskEveryMs;
    w.on = false;
    if (!w.start(std::move(armed), settings)) {
        w.remove_icon();
        if (w.observer) PostMessageW(w.observer, kWatchChanged, 0, 0);
    }
}

void SlotWatcher::let_go() {
    Impl& w = *impl_;
    w.cancelled = true;
    w.handing_over = false;
    w.halt();
    KillTimer(w.hwnd(), kLingerTimer);
    w.on = false;
    w.lingering = false;
    w.remove_icon();
    w.joins.clear();
    if (w.observer) PostMessageW(w.observer, kWatchChanged, 0, 0);
}

bool SlotWatcher::running() const { return impl_->on; }

bool SlotWatcher::holds_process() const { return impl_->on || impl_->lingering; }

WatchStatus SlotWatcher::status() const {
    const Impl& w = *impl_;
    WatchStatus s;
    s.running = w.on;
    s.phase = w.shown.phase;
    s.end = w.shown.end;
    for (const WatchSnapshot::Server& server : w.shown.servers) s.servers.push_back({server.server, server.state});
    s.started_server = w.shown.started_server;
    s.joined_after_seconds = w.shown.joined_after_seconds;
    s.watching_for_ms = w.run ? w.run->snapshot().watching_for_ms : w.shown.watching_for_ms;
    s.friend_name = w.friend_name;
    return s;
}

std::wstring SlotWatcher::tooltip() const { return impl_->tooltip; }

void SlotWatcher::set_observer(HWND window) { impl_->observer = window; }

void SlotWatcher::set_language(Lang lang) { impl_->lang = lang; }

void SlotWatcher::on_ended(std::function<void()> ended) { impl_->ended = std::move(ended); }

void SlotWatcher::on_open_servers(std::function<void()> open) { impl_->open_servers = std::move(open); }

namespace {
std::unique_ptr<SlotWatcher>& the_watcher() {
    static std::unique_ptr<SlotWatcher> watcher;
    return watcher;
}
}  // namespace

SlotWatcher& slot_watcher(HINSTANCE instance, Platform& platform) {
    std::unique_ptr<SlotWatcher>& watcher = the_watcher();
    if (!watcher) watcher = std::make_unique<SlotWatcher>(instance, platform);
    return *watcher;
}

SlotWatcher* existing_slot_watcher() { return the_watcher().get(); }

void end_slot_watcher() { the_watcher().reset(); }

}  // namespace varnhold::ui
