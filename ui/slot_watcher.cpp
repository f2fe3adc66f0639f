#include "ui/slot_watcher.h"

#include <shellapi.h>

#include <atomic>
#include <utility>

#include "common/system_library.h"
#include "core/command_line/watch_texts.h"
#include "core/language.h"
#include "core/text.h"
#include "core/watch/watch_run.h"
#include "ui/control_ids.h"
#include "ui/resource_ids.h"
#include "ui/window_base.h"

namespace varnhold::ui {

namespace {

// The watch's own messages to its window, on the windows' thread.
constexpr UINT kChanged = WM_APP + 61;     // the run told a change: take them
constexpr UINT kStartNow = WM_APP + 62;    // lparam: a StartCall; the answer is whether it started
constexpr UINT kGameRunning = WM_APP + 63; // the answer is whether a game program runs
constexpr UINT kTrayMessage = kWatchIconMessage;
constexpr UINT kRunEnded = WM_APP + 65;    // the run's thread is at its end
constexpr UINT_PTR kTooltipTimer = 1;
constexpr UINT_PTR kLingerTimer = 2;
constexpr UINT kTooltipEveryMs = 5000;
// An ending told in a balloon keeps the icon, and so the process, long enough to be read.
constexpr UINT kLingerMs = 8000;
constexpr UINT kIconId = 1;
constexpr int kMenuCancel = 1;
constexpr int kMenuOpenServers = 2;

using NotifyIconFn = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);

struct StartCall {
    Endpoint query;
};

void copy_text(wchar_t* to, std::size_t size, const std::wstring& text) {
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    for (std::size_t i = 0; i < n; ++i) to[i] = text[i];
    to[n] = L'\0';
}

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

// The run's lock: a critical section, the one lock this runtime has.
class SectionLock : public WatchLock {
public:
    SectionLock() { InitializeCriticalSection(&section_); }
    ~SectionLock() override { DeleteCriticalSection(&section_); }
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;
    void lock() override { EnterCriticalSection(&section_); }
    void unlock() override { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

}  // namespace

struct SlotWatcher::Impl : WindowBase<SlotWatcher::Impl> {
    Impl(HINSTANCE instance, Platform& platform) : instance(instance), platform(platform) {
        InitializeCriticalSection(&lock);
    }
    ~Impl() {
        cancelled = true;  // a start the run asks for while it is stopped starts nothing
        stop_run();
        remove_icon();
        if (hwnd_) DestroyWindow(hwnd_);
        DeleteCriticalSection(&lock);
    }

    HINSTANCE instance;
    Platform& platform;
    Lang lang = Lang::English;
    HWND observer = nullptr;
    std::function<void()> ended;
    std::function<void()> open_servers;

    // The run and its thread. The joins are read and the game started on the windows'
    // thread only: the ports are that thread's.
    SectionLock run_lock;  // made before the run, gone after it
    std::unique_ptr<WatchRun> run;
    CancelFlag stop{false};
    HANDLE thread = nullptr;
    struct Armed {
        WatchedServer server;
        ArmedJoin join;
        bool current = true;  // a friend's watch: among the servers last given
    };
    std::vector<Armed> joins;
    std::wstring friend_name;
    bool cancelled = false;
    WPARAM generation = 0;  // of the run: a late word of a run before it is not this run's

    // What the run told, for the windows' thread to take (under `lock`).
    CRITICAL_SECTION lock;
    std::vector<WatchAction> actions;
    std::optional<WatchSnapshot> latest;
    bool change_posted = false;

    // What the windows' thread knows (no lock).
    WatchSnapshot shown;
    bool on = false;       // a watch runs
    bool lingering = false;
    ULONGLONG balloon_at = 0;  // when the last balloon was shown; 0: none yet
    bool icon_shown = false;
    bool icon_versioned = false;  // the icon tells its menu by WM_CONTEXTMENU
    std::wstring tooltip;
    NotifyIconFn notify_icon = nullptr;
    UINT taskbar_created = 0;

    bool make_window();
    bool start(std::vector<Armed> armed, const WatchSettings& settings);
    void stop_run();
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void take_changes();
    void tell(const WatchAction& action, const WatchSnapshot& snapshot);
    void watch_over();
    void cancel_watch();
    void finish();
    bool start_game(const Endpoint& query);
    bool game_running();
    const Armed* armed_for(const Endpoint& query) const;
    std::wstring name_of(const WatchSnapshot::Server& server) const;
    std::wstring name_of(std::size_t index, const WatchSnapshot& snapshot) const;

    void show_icon();
    void update_tooltip();
    void balloon(const std::wstring& text);
    void remove_icon();
    NOTIFYICONDATAW icon_data() const;
    void menu();

    static DWORD WINAPI run_thread(void* parameter);
};

bool SlotWatcher::Impl::make_window() {
    if (hwnd_) return true;
    WNDCLASSEXW wc{};
    wc.lpszClassName = ids::kWatchClass;
    if (!register_class(instance, wc)) return false;
    // Hidden, never shown: a top-level window rather than a message-only one, since only a
    // top-level window hears that the taskbar was made again (its icons lost) and can own
    // the icon's menu.
    CreateWindowExW(WS_EX_TOOLWINDOW, ids::kWatchClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, this);
    taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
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
    lingering = false;
    balloon_at = 0;
    KillTimer(hwnd_, kLingerTimer);
    std::vector<WatchedServer> servers;
    for (const Armed& a : joins) servers.push_back(a.server);
    WatchSettings with_nick = settings;
    if (with_nick.nick.empty() && !joins.empty()) with_nick.nick = joins.front().join.nick;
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
        for (;;) {
            const DWORD woke = MsgWaitForMultipleObjectsEx(1, &thread, INFINITE, QS_SENDMESSAGE, 0);
            if (woke != WAIT_OBJECT_0 + 1) break;
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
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
    // A Cancel taken before the run's next step: no later slot starts anything.
    if (cancelled) return false;
    const Armed* armed = armed_for(query);
    if (!armed) return false;
    const ArmedJoin join = armed->join;
    const ShellResult r = start_armed(join, platform.ports.system);
    if (r.started) return true;
    // The run is told at once; the box waits for the player.
    ReplyMessage(FALSE);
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

void SlotWatcher::Impl::tell(const WatchAction& action, const WatchSnapshot& snapshot) {
    const std::wstring name = name_of(action.server, snapshot);
    switch (action.kind) {
        case WatchAction::Kind::Alert:
            balloon(fill(text(TextId::TrayAlert, lang), {name}));
            MessageBeep(MB_ICONASTERISK);
            if (observer) platform.flash_window(observer);
            break;
        case WatchAction::Kind::Joined:
            balloon(fill(text(TextId::TrayJoined, lang), {decimal_text(action.seconds)}));
            break;
        case WatchAction::Kind::LostRace:
            balloon(fill(text(TextId::TrayLostRace, lang), {name, decimal_text(snapshot.settings.verify_seconds)}));
            break;
        case WatchAction::Kind::Rearmed: balloon(fill(text(TextId::TrayRearmed, lang), {name})); break;
        case WatchAction::Kind::Unchecked: balloon(fill(text(TextId::TrayUnchecked, lang), {name})); break;
        case WatchAction::Kind::Ended:
            switch (snapshot.end) {
                case WatchEnd::NickSeen: {
                    // The server the name was seen on is not told: the first watched stands for it.
                    std::wstring where = name_of(action.server, snapshot);
                    balloon(fill(text(TextId::TrayNickSeen, lang), {where}));
                    break;
                }
                case WatchEnd::GameStartedElsewhere: balloon(text(TextId::TrayGameElsewhere, lang)); break;
                // The player's own Cancel needs no word, and a refused start had its box.
                case WatchEnd::ByPlayer:
                case WatchEnd::StartFailed:
                case WatchEnd::None: break;
            }
            break;
        case WatchAction::Kind::None:
        case WatchAction::Kind::StartGame: break;
    }
}

// The watch has ended: its thread is let go, and the icon with it, after a balloon has been
// shown long enough to be read.
void SlotWatcher::Impl::watch_over() {
    if (!on) return;
    on = false;
    KillTimer(hwnd_, kTooltipTimer);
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

NOTIFYICONDATAW SlotWatcher::Impl::icon_data() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd_;
    data.uID = kIconId;
    return data;
}

void SlotWatcher::Impl::show_icon() {
    // Looked up now, not imported: the exe's imports stay those of a run without a watch.
    if (!notify_icon) notify_icon = system_function<NotifyIconFn>(L"shell32.dll", "Shell_NotifyIconW");
    tooltip.clear();
    if (!notify_icon) {
        update_tooltip();
        return;
    }
    NOTIFYICONDATAW data = icon_data();
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                               LR_SHARED));
    copy_text(data.szTip, sizeof data.szTip / sizeof data.szTip[0], L"Varnhold");
    if (icon_shown) notify_icon(NIM_DELETE, &data);
    icon_shown = notify_icon(NIM_ADD, &data) != FALSE;
    if (!icon_shown) {
        update_tooltip();
        return;
    }
    // The menu key and Shift+F10 on the icon send WM_CONTEXTMENU, Enter and Space NIN_KEYSELECT.
    data.uVersion = NOTIFYICON_VERSION;
    icon_versioned = notify_icon(NIM_SETVERSION, &data) != FALSE;
    update_tooltip();
}

void SlotWatcher::Impl::update_tooltip() {
    WatchSummary summary;
    summary.phase = shown.phase;
    for (const WatchSnapshot::Server& s : shown.servers) summary.names.push_back(name_of(s));
    summary.started = shown.started_server;
    summary.friend_name = friend_name;
    summary.watching_for_ms = shown.watching_for_ms;
    const std::wstring tip = watch_tooltip(lang, summary);
    if (tip == tooltip) return;
    tooltip = tip;
    if (!icon_shown) return;
    NOTIFYICONDATAW data = icon_data();
    data.uFlags = NIF_TIP;
    copy_text(data.szTip, sizeof data.szTip / sizeof data.szTip[0], tip);
    notify_icon(NIM_MODIFY, &data);
}

void SlotWatcher::Impl::balloon(const std::wstring& said) {
    if (!icon_shown) return;
    balloon_at = GetTickCount64();
    NOTIFYICONDATAW data = icon_data();
    data.uFlags = NIF_INFO;
    copy_text(data.szInfo, sizeof data.szInfo / sizeof data.szInfo[0], said);
    copy_text(data.szInfoTitle, sizeof data.szInfoTitle / sizeof data.szInfoTitle[0], L"Varnhold");
    data.dwInfoFlags = NIIF_INFO;
    notify_icon(NIM_MODIFY, &data);
}

void SlotWatcher::Impl::remove_icon() {
    if (!icon_shown || !notify_icon) return;
    NOTIFYICONDATAW data = icon_data();
    notify_icon(NIM_DELETE, &data);
    icon_shown = false;
}

void SlotWatcher::Impl::menu() {
    HMENU popup = CreatePopupMenu();
    if (!popup) return;
    AppendMenuW(popup, MF_STRING | (on ? 0 : MF_GRAYED), kMenuCancel, text(TextId::TrayMenuCancel, lang));
    if (open_servers) AppendMenuW(popup, MF_STRING, kMenuOpenServers, text(TextId::TrayMenuOpenServers, lang));
    POINT at{};
    GetCursorPos(&at);
    // The menu closes when the player clicks elsewhere only when its window is in front.
    SetForegroundWindow(hwnd_);
    const int chosen =
        static_cast<int>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, hwnd_,
                                        nullptr));
    PostMessageW(hwnd_, WM_NULL, 0, 0);
    DestroyMenu(popup);
    if (chosen == kMenuCancel) {
        cancel_watch();
    } else if (chosen == kMenuOpenServers && open_servers) {
        open_servers();
    }
}

LRESULT SlotWatcher::Impl::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case kChanged: take_changes(); return 0;
        case kStartNow: return start_game(reinterpret_cast<const StartCall*>(lparam)->query) ? 1 : 0;
        case kGameRunning: return game_running() ? 1 : 0;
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
    return w.start(std::move(armed), settings);
}

bool SlotWatcher::watch_friend(const std::wstring& friend_name, std::vector<std::pair<ArmedJoin, WatchedServer>> servers,
                               const WatchSettings& settings) {
    Impl& w = *impl_;
    if (w.on) cancel();
    std::vector<Impl::Armed> armed;
    for (auto& [join, server] : servers) armed.push_back({server, std::move(join)});
    w.friend_name = friend_name;
    return w.start(std::move(armed), settings);
}

void SlotWatcher::replace_friend_servers(std::vector<std::pair<ArmedJoin, WatchedServer>> servers) {
    Impl& w = *impl_;
    if (!w.on || !w.run || w.friend_name.empty()) return;
    std::vector<WatchedServer> watched;
    std::vector<Impl::Armed> armed;
    for (auto& [join, server] : servers) {
        watched.push_back(server);
        armed.push_back({server, std::move(join)});
    }
    // The joins of the servers the friend has just left stay until the run has taken the
    // change, so a start already on its way still finds its own; older ones go.
    for (Impl::Armed& old : w.joins) {
        if (!old.current) continue;
        bool kept = false;
        for (const Impl::Armed& a : armed) kept = kept || a.server.query == old.server.query;
        if (kept) continue;
        old.current = false;
        armed.push_back(std::move(old));
    }
    w.joins = std::move(armed);
    w.run->replace(std::move(watched));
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
