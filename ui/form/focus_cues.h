#pragma once
// Focus cues: the focus rectangle shows once the keyboard has been used in a window (or
// always, where the system is set so). Each window keeps the state the system handed down
// to it (WM_UPDATEUISTATE).
#include <windows.h>

namespace varnhold::ui {

inline bool shows_focus(HWND window) {
    return (SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
}

// Whether a control has the focus and shows it.
inline bool shows_own_focus(HWND control) { return GetFocus() == control && shows_focus(control); }

// A key the dialog manager gets with a message aimed at `control` (its WM_GETDLGCODE's
// lparam, which may be null): true for the press of `key`.
inline bool is_key_down(LPARAM message, WPARAM key) {
    const auto* m = reinterpret_cast<const MSG*>(message);
    return m && m->message == WM_KEYDOWN && m->wParam == key;
}

// True for a key message of a key that was already down (held, repeating).
inline bool is_repeat(LPARAM key_data) { return (key_data & (LPARAM{1} << 30)) != 0; }

}  // namespace varnhold::ui
