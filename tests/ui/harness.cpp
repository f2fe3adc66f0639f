// What every window test uses: the checks, the windows' measures at this density, the
// message pump, clicks, waiting for a window, and a launcher over the fakes.
#include "tests/ui/harness.h"

// How a check shows a Rect: the harness looks for it in the namespace of Rect.
namespace varnhold::ui {
std::wstring describe(const Rect& r) {
    return L"{" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L" " + std::to_wstring(r.width) + L"x" +
           std::to_wstring(r.height) + L"}";
}
}  // namespace varnhold::ui

namespace varnhold::ui_test {

int dpi = 96;

// Runs `action` on the first visible top-level window of `window_class` once it appears,
// from a timer, so from inside whatever modal loop shows it. `action` must close it.
struct Waiter {
    const wchar_t* window_class;
    std::function<void(HWND)> action;
    DWORD deadline;
    bool done = false;
};

// ---------------------------------------------------------------------------------------
// Checks

testing::Check checks(testing::Check::Passes::Counted);

std::string show(const Rect& r) { return testing::utf8(ui::describe(r)); }

// ---------------------------------------------------------------------------------------
// Window helpers

Rect at_dpi(const Rect& r) { return ui::scale(r, dpi); }
int at_dpi(int v) { return ui::scale(v, dpi); }

Rect client_rect(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Where a child window lies in its parent's client area.
Rect rect_in_parent(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

HWND item(HWND top, int id) {
    HWND found = GetDlgItem(top, id);
    return found;
}

bool is_checked(HWND h) { return SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void pump(int milliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    MSG msg;
    do {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (milliseconds) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

// A press and release of the left button at client coordinates, as the system sends them.
void click_at(HWND window, int x, int y) {
    const LPARAM at = MAKELPARAM(at_dpi(x), at_dpi(y));
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window, WM_LBUTTONUP, 0, at);
}

// A click with the real mouse, as the system routes it: through whatever child window
// lies at that point (a label lets it through, a link takes it).
bool on_screen(HWND window, int x, int y) {
    POINT p{at_dpi(x), at_dpi(y)};
    ClientToScreen(window, &p);
    return p.x >= 0 && p.y >= 0 && p.x < GetSystemMetrics(SM_CXSCREEN) && p.y < GetSystemMetrics(SM_CYSCREEN);
}

bool real_click(HWND window, int x, int y) {
    SetForegroundWindow(window);
    pump(100);
    POINT p{at_dpi(x), at_dpi(y)};
    ClientToScreen(window, &p);
    const LONG w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3] = {};
    for (INPUT& i : in) i.type = INPUT_MOUSE;
    in[0].mi.dx = static_cast<LONG>((p.x * 65536LL + w - 1) / w);
    in[0].mi.dy = static_cast<LONG>((p.y * 65536LL + h - 1) / h);
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &in[0], sizeof(INPUT));
    bool arrived = false;
    for (int i = 0; i < 200 && !arrived; ++i) {
        pump(10);
        POINT now;
        arrived = GetCursorPos(&now) && now.x == p.x && now.y == p.y;
    }
    if (!arrived) return false;
    pump(100);
    SendInput(2, &in[1], sizeof(INPUT));
    pump(300);
    return true;
}

void press_keys_through(const std::function<bool(MSG&)>& dialog_message, const std::vector<WORD>& keys, bool shift) {
    BYTE state[256];
    GetKeyboardState(state);
    const BYTE shift_before = state[VK_SHIFT];
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
    for (const WORD key : keys) {
        const HWND focus = GetFocus();
        PostMessageW(focus, WM_KEYDOWN, key, 1);
        PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!dialog_message(msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    GetKeyboardState(state);
    state[VK_SHIFT] = shift_before;
    SetKeyboardState(state);
}

void press_keys(ui::Form& window, const std::vector<WORD>& keys, bool shift) {
    press_keys_through([&](MSG& msg) { return window.dialog_message(msg); }, keys, shift);
}

void press_keys_in(HWND dialog, const std::vector<WORD>& keys) {
    press_keys_through([dialog](MSG& msg) { return IsDialogMessageW(dialog, &msg) != FALSE; }, keys, false);
}

int focused_id() {
    const HWND focus = GetFocus();
    return focus && GetParent(focus) ? GetDlgCtrlID(focus) : 0;
}

namespace {
Waiter* waiter = nullptr;
}  // namespace

void CALLBACK poll_for_window(HWND, UINT, UINT_PTR id, DWORD) {
    if (!waiter || waiter->done) {
        KillTimer(nullptr, id);
        return;
    }
    HWND found = FindWindowW(waiter->window_class, nullptr);
    if (found && IsWindowVisible(found)) {
        waiter->done = true;
        KillTimer(nullptr, id);
        waiter->action(found);
    } else if (static_cast<LONG>(GetTickCount() - waiter->deadline) > 0) {
        KillTimer(nullptr, id);
    }
}

// Arms the waiter; returns after `run` (which shows the window) has returned.
bool when_shown(const wchar_t* window_class, std::function<void(HWND)> action, const std::function<void()>& run) {
    Waiter w{window_class, std::move(action), GetTickCount() + 10000};
    waiter = &w;
    SetTimer(nullptr, 0, 20, poll_for_window);
    run();
    waiter = nullptr;
    return w.done;
}

}  // namespace varnhold::ui_test
