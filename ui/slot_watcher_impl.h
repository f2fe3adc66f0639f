#pragma once
// The watcher's inside, shared by slot_watcher.cpp (the run, its thread and the windows'
// side of it) and slot_watcher_tray.cpp (the notification-area icon, its tooltip, balloons
// and menu), which is apart so that each file stays one thing to read. Nothing else
// includes it.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <memory>

#include "core/watch/watch_run.h"
#include "ui/slot_watcher.h"
#include "ui/window_base.h"

namespace varnhold::ui {

// The message the icon's clicks and keys come in: show_icon asks for it, handle answers it.
inline constexpr UINT kTrayMessage = kWatchIconMessage;
// A friend's watch: the list's read is over (lparam: its ListLook), and the timer of the next.
inline constexpr UINT kFriendListRead = WM_APP + 66;
inline constexpr UINT_PTR kFriendListTimer = 3;

using NotifyIconFn = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);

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

// One read of the community list for a friend's watch, on a thread of its own, which holds a
// share of it: it posts kFriendListRead (lparam: this) once `rows` is written, unless cancelled.
struct ListLook {
    RefreshSettings settings;
    RefreshPlace place;
    HttpClient* http = nullptr;
    FileSystem* files = nullptr;
    HWND window = nullptr;
    CancelFlag cancel{false};
    std::optional<std::vector<ServerRow>> rows;
    HANDLE thread = nullptr;
};

struct SlotWatcher::Impl : WindowBase<SlotWatcher::Impl> {
    Impl(HINSTANCE instance, Platform& platform) : instance(instance), platform(platform) {
        InitializeCriticalSection(&lock);
    }
    ~Impl() {
        cancelled = true;  // a start the run asks for while it is stopped starts nothing
        end_list_look();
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
    std::optional<FriendFollow> follow;
    std::shared_ptr<ListLook> look;  // the list's read under way, if any
    bool cancelled = false;
    bool handing_over = false;  // paused for a handoff: nothing starts
    WatchSettings settings;     // the run's, for a resumed watch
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
    void halt();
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

    // Following a friend (slot_watcher_friend.cpp).
    void start_list_look();
    void end_list_look();
    void list_read(ListLook* done);
    void follow_rows(const std::vector<ServerRow>& rows, const std::vector<std::string>& providers);
    void replace_servers(std::vector<Armed> armed);
};

}  // namespace varnhold::ui
