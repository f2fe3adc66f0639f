#include "tests/e2e/input.h"

#include <vector>

#include "tests/e2e/window_watch.h"
#include "tests/support/check.h"
#include "tests/support/window_text.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

bool g_verbose = false;
std::wstring g_last_click;

void bring_to_front(HWND h) {
    HWND top = GetAncestor(h, GA_ROOT);
    if (GetForegroundWindow() == top) return;
    SetForegroundWindow(top);
    wait_until(3000, [top] { return GetForegroundWindow() == top; });
}

namespace {

bool send(std::vector<INPUT> inputs) {
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

INPUT mouse_input(DWORD flags, LONG dx = 0, LONG dy = 0) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = dx;
    in.mi.dy = dy;
    in.mi.dwFlags = flags;
    return in;
}

// Absolute coordinates are in 1/65536 of the primary screen; this rounding lands on `p`.
void send_move(POINT p) {
    const LONG w = GetSystemMetrics(SM_CXSCREEN), hgt = GetSystemMetrics(SM_CYSCREEN);
    const LONG dx = static_cast<LONG>((p.x * 65536LL + w - 1) / w);
    const LONG dy = static_cast<LONG>((p.y * 65536LL + hgt - 1) / hgt);
    send({mouse_input(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, dx, dy)});
}

bool cursor_at(POINT p) {
    POINT now;
    return GetCursorPos(&now) && now.x == p.x && now.y == p.y;
}

// Moves the pointer and makes sure it stays: under Wine a window that was mapped beneath
// the resting pointer may still report that old position (an X crossing event) after the
// move, which would put the button press somewhere else. A round trip through the target
// window's message loop lets such late reports in before the position is checked again.
bool move_mouse(POINT p, HWND target) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        send_move(p);
        if (!wait_until(3000, [p] { return cursor_at(p); })) continue;
        if (target) {
            DWORD_PTR ignored;
            SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
        }
        if (cursor_at(p)) return true;
    }
    return false;
}

}  // namespace

void park_pointer() {
    send_move({0, 0});
    wait_until(3000, [] { return cursor_at({0, 0}); });
}

namespace {

bool press_button_at(POINT p, DWORD down, DWORD up) {
    HWND under = WindowFromPoint(p);
    g_last_click = L"last click at " + std::to_wstring(p.x) + L"," + std::to_wstring(p.y) + L" on a " +
                   class_of(under) + L" window " + shown(text_of(under)) +
                   (IsWindowEnabled(under) ? L"" : L" (disabled)");
    if (g_verbose) say(L"     " + g_last_click);
    if (!move_mouse(p, under)) {
        say(L"     (the pointer did not stay at " + std::to_wstring(p.x) + L"," + std::to_wstring(p.y) + L")");
        return false;
    }
    const bool sent = send({mouse_input(down), mouse_input(up)});
    // The press and release carry this position already; the pointer can leave now.
    park_pointer();
    return sent;
}

}  // namespace

bool click_screen(POINT p) { return press_button_at(p, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP); }

bool right_click_screen(POINT p) { return press_button_at(p, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP); }

bool click_client(HWND window, int x, int y) {
    bring_to_front(window);
    POINT p{x, y};
    ClientToScreen(window, &p);
    if (g_verbose) {
        RECT r;
        GetWindowRect(window, &r);
        say(L"     client " + std::to_wstring(x) + L"," + std::to_wstring(y) + L" of a window at " +
            std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"-" + std::to_wstring(r.right) + L"," +
            std::to_wstring(r.bottom));
    }
    return click_screen(p);
}

bool click_control(HWND ctl) {
    bring_to_front(ctl);
    RECT r;
    GetWindowRect(ctl, &r);
    return click_screen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

namespace {

INPUT key_input(WORD vk, bool up) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

}  // namespace

void press(WORD vk) { send({key_input(vk, false), key_input(vk, true)}); }

void press_with(WORD modifier, WORD vk) {
    send({key_input(modifier, false), key_input(vk, false), key_input(vk, true), key_input(modifier, true)});
}

void type_keys(const std::wstring& text) {
    for (wchar_t c : text) {
        const SHORT scan = VkKeyScanW(c);
        const WORD vk = LOBYTE(scan);
        if (HIBYTE(scan) & 1) press_with(VK_SHIFT, vk);
        else press(vk);
    }
}

}  // namespace varnhold::e2e
