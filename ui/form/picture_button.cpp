/*
 * Gives a drawn picture a window that can hold the keyboard focus, and turns Enter, Space and
 * BM_CLICK into BN_CLICKED for the parent. Its one piece of state, whether Space is down, lies in
 * the window's extra bytes: set on key down, used up on release, dropped when the focus leaves. It
 * paints a focus rectangle at most and erases nothing, so an old rectangle goes only when
 * redraw_beneath has the parent draw that area again.
 */
#include "ui/form/picture_button.h"

#include "ui/form/focus_cues.h"

namespace varnhold::ui {

namespace {

// Whether Space is held down on the button, kept in the window's extra bytes.
constexpr int kPushedSlot = 0;

bool pushed(HWND button) { return GetWindowLongPtrW(button, kPushedSlot) != 0; }
void set_pushed(HWND button, bool down) { SetWindowLongPtrW(button, kPushedSlot, down ? 1 : 0); }

// As a button does: the form hears of the press as of a click.
void press(HWND button) {
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

void paint(HWND button, HDC dc) {
    if (!shows_own_focus(button)) return;
    RECT r;
    GetClientRect(button, &r);
    DrawFocusRect(dc, &r);
}

LRESULT CALLBACK picture_button_proc(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_NCHITTEST:
            return HTTRANSPARENT;  // the mouse is the form's
        case WM_ERASEBKGND:
            // Claims the erasing as done; a real erase would cover the picture.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(button, &ps);
            paint(button, dc);
            EndPaint(button, &ps);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // If the focus moves while Space is held, the release goes to another window. A flag
            // left set would let a later release press this button.
            if (message == WM_KILLFOCUS) set_pushed(button, false);
            if (shows_focus(button)) redraw_beneath(button);
            return 0;
        case WM_UPDATEUISTATE: {
            // Read before the default handling changes the cue state, so that only a real change
            // costs a redraw of the form.
            const bool before = shows_focus(button);
            const LRESULT result = DefWindowProcW(button, message, wparam, lparam);
            if (GetFocus() == button && shows_focus(button) != before) redraw_beneath(button);
            return result;
        }
        case WM_GETDLGCODE:
            // Enter comes to the focused button itself, which presses it.
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON | (is_key_down(lparam, VK_RETURN) ? DLGC_WANTMESSAGE : 0);
        case WM_KEYDOWN:
            // Holding Enter would otherwise press again with every repeat.
            if (is_repeat(lparam)) return 0;
            if (wparam == VK_SPACE) set_pushed(button, true);
            if (wparam == VK_RETURN) press(button);
            return 0;
        case WM_KEYUP:
            // Space presses on its release, as on a button.
            if (wparam == VK_SPACE && pushed(button)) {
                // Cleared before the press, which returns only after the form has handled it: a
                // dialog opened there would otherwise leave the button reading as pushed.
                set_pushed(button, false);
                press(button);
            }
            return 0;
        case BM_CLICK:
            press(button);
            return 0;
        case BM_GETSTATE:
            // With the focus and Space held, both flags are set: 8 + 4 = 12.
            return (GetFocus() == button ? BST_FOCUS : 0) | (pushed(button) ? BST_PUSHED : 0);
        case WM_GETOBJECT:
            if (static_cast<LONG>(lparam) == static_cast<LONG>(OBJID_QUERYCLASSNAMEIDX)) return kButtonClassIndex;
            break;
    }
    return DefWindowProcW(button, message, wparam, lparam);
}

}  // namespace

bool register_picture_button_class(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = picture_button_proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPictureButtonClass;
    return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void redraw_beneath(HWND window) {
    const HWND parent = GetParent(window);
    RECT r;
    GetWindowRect(window, &r);
    // Both corners go from screen to parent coordinates: with the parent's client area starting at
    // (100, 50), a window at (110, 70)-(150, 90) becomes (10, 20)-(50, 40).
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    // Only marks the area; the drawing comes with the next WM_PAINT. RDW_ALLCHILDREN includes
    // labels there and the button itself.
    RedrawWindow(parent, &r, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

}  // namespace varnhold::ui
