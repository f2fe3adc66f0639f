// The keyboard as in a dialog box. The system's dialog manager (IsDialogMessage) does most
// of it for a window that is not a dialog box, following the window order, which the form
// keeps equal to its tab order; what it asks of the window itself is answered here: the
// arrow keys (WM_NEXTDLGCTL), the focus when the window is activated, and the focus cues.
#include "ui/form/form.h"

namespace varnhold::ui {

std::vector<int> Form::tab_order() const {
    std::vector<int> order;
    std::vector<bool> listed(controls_.size(), false);
    const auto add = [&](int index) {
        const auto i = static_cast<std::size_t>(index);
        if (listed[i] || !takes_focus(controls_[i])) return;
        listed[i] = true;
        order.push_back(index);
    };
    for (const int index : tab_order_) {
        add(index);
        if (design(index).kind != Kind::GroupBox) continue;
        for (std::size_t i = 0; i < state_.size(); ++i)
            if (state_[i].group == index) add(static_cast<int>(i));
    }
    for (std::size_t i = 0; i < controls_.size(); ++i) add(static_cast<int>(i));
    return order;
}

void Form::arrange_in_tab_order(UINT redraw) {
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | redraw;
    const std::vector<int> order = tab_order();
    for (auto i = order.rbegin(); i != order.rend(); ++i)
        if (const HWND h = state_[static_cast<std::size_t>(*i)].hwnd) SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, flags);
    // A group box lies under its items: it is drawn first and never takes their clicks.
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i].kind == Kind::GroupBox && state_[i].hwnd)
            SetWindowPos(state_[i].hwnd, HWND_BOTTOM, 0, 0, 0, 0, flags);
}

bool Form::dialog_message(MSG& msg) {
    if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
    // The keyboard finds every control that takes the focus, even before the first frame's
    // timer brought them.
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) make_picture_buttons();
    if (msg.message == WM_KEYDOWN) {
        switch (msg.wParam) {
            case VK_TAB:
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
                // Moving the focus with the keyboard shows where it is.
                if (SendMessageW(hwnd_, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)
                    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
                break;
        }
    }
    return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

void Form::next_control(WPARAM which, LPARAM by_handle) {
    const HWND focus = GetFocus();
    const HWND next = LOWORD(by_handle) ? reinterpret_cast<HWND>(which)
                                        : GetNextDlgTabItem(hwnd_, focus == hwnd_ ? nullptr : focus, which != 0);
    if (!next || !IsChild(hwnd_, next)) return;
    if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
    SetFocus(next);
    // An arrow key that moves to another item of a radio group chooses it, as in any
    // dialog box.
    const int index = index_of_window(next);
    if (LOWORD(by_handle) && next != focus && index >= 0 && design(index).kind == Kind::RadioItem &&
        !checked(index))
        SendMessageW(next, BM_CLICK, 0, 0);
}

bool Form::track_focus(WPARAM activation) {
    if (LOWORD(activation) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus)) saved_focus_ = focus;
        return true;
    }
    // A disabled window has a box or dialog of its own above it, which keeps the focus.
    if (!IsWindowEnabled(hwnd_)) return true;
    HWND focus = saved_focus_;
    if (!focus || !IsWindow(focus) || !IsChild(hwnd_, focus) || !IsWindowVisible(focus) || !IsWindowEnabled(focus))
        focus = opening_focus_ = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
    if (!focus) return false;
    SetFocus(focus);
    return true;
}

}  // namespace varnhold::ui
