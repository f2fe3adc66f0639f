#pragma once
// Watching the launcher's windows: waits with deadlines, the kinds of window it showed and
// in what order, and the boxes, buttons and texts found in them.
#include <windows.h>

#include <optional>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/launcher_process.h"

namespace varnhold::e2e {

// ---------------------------------------------------------------------------------------
// Time

class Deadline {
public:
    explicit Deadline(DWORD ms) : end_(GetTickCount64() + ms) {}
    bool passed() const { return GetTickCount64() >= end_; }

private:
    ULONGLONG end_;
};

constexpr DWORD kWindowWait = 30000;  // a first start in a fresh prefix can be slow
constexpr DWORD kExitWait = 20000;
constexpr DWORD kPoll = 25;

// Polls `condition` until it holds or the deadline passes.
bool wait_until(DWORD ms, const std::function<bool()>& condition);

// ---------------------------------------------------------------------------------------
// Windows and what they hold

std::wstring class_of(HWND h);
std::vector<HWND> descendants(HWND top);
// A control by its id anywhere below the window (the radio items may sit inside their group).
HWND control(HWND top, int id);
// A cell of the launcher's list view: the text is read into the launcher's own memory, as a
// list view fills only a buffer of its process. "(not opened)" or "(not read)" when it cannot be.
std::wstring list_cell(HWND list, int item, int column);
// The middle of a list view's cell on the screen, asked in the launcher's own memory (a list
// view writes only into its own process).
std::optional<POINT> cell_centre(HWND list, int item, int column);
// The visible top-level window of class `cls` that process `pid` owns, or null.
HWND visible_window(const wchar_t* cls, DWORD pid);
// The watch handed over when the last window closed: the process that owns the watch's
// hidden window (ids::kWatchClass), is not `first_pid` and was started by it; nothing when
// none shows within `ms`.
std::optional<DWORD> handed_watch_process(DWORD first_pid, DWORD ms);
// A menu (a popup's or a window's) is open.
bool menu_shown();
bool is_folder_browser(HWND h);
bool is_message_box(HWND h);
// What kind of window this is, for reports and order checks: its class, or "message box"
// or "folder browser".
std::wstring kind_of(HWND h);
bool gone(HWND h);

// The message text of a message box: the static with id 0xFFFF on Windows; failing that,
// the longest static text in the box.
std::wstring message_text(HWND box);
std::vector<std::wstring> static_texts(HWND box);
// The first visible button, or the one with `id`.
HWND visible_button(HWND box, int id = -1);

// ---------------------------------------------------------------------------------------
// Waiting for the launcher's windows

// Watches the launcher's visible top-level windows while waiting, and remembers every kind
// it saw, in order of first sight, so a case can tell what came before what.
class WindowWatch {
public:
    explicit WindowWatch(const Launcher& launcher) : launcher_(launcher) {}

    // Waits for a visible window accepted by `want`. Stops early when the launcher ends.
    HWND wait_for(const std::function<bool(HWND)>& want, DWORD ms = kWindowWait);
    HWND wait_class(const wchar_t* cls, DWORD ms = kWindowWait);
    HWND wait_message_box(DWORD ms = kWindowWait);
    HWND wait_folder_browser(DWORD ms = kWindowWait);
    // The kinds seen so far, in order of first sight.
    const std::vector<std::wstring>& seen() const { return seen_; }
    std::wstring seen_text() const;
    bool saw(const std::wstring& kind) const { return seen_set_.count(kind) != 0; }

private:
    const Launcher& launcher_;
    std::vector<std::wstring> seen_;
    std::set<std::wstring> seen_set_;
};

}  // namespace varnhold::e2e
