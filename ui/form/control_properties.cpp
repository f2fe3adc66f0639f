// A control's text, visibility, place and state, read and changed by its row in the table
// (FormOf gives the rows their names). The form keeps what it needs for layout and drawing
// in step with the child window.
#include "ui/form/form.h"
#include "ui/form/window_text.h"

namespace varnhold::ui {

HWND Form::control(int index) const { return state_.at(static_cast<std::size_t>(index)).hwnd; }

std::wstring Form::text(int index) const {
    const ControlState& st = state_.at(static_cast<std::size_t>(index));
    return st.hwnd ? window_text(st.hwnd) : st.text;
}

void Form::set_text(int index, const std::wstring& text) {
    ControlState& st = state_.at(static_cast<std::size_t>(index));
    // The same text again changes nothing: a label keeps its designed size.
    if (st.text == text) return;
    st.text = text;
    if (st.hwnd) SetWindowTextW(st.hwnd, text.c_str());
    if (design(index).kind == Kind::Label) {
        st.sized_to_text = true;
        layout();
    }
}

bool Form::visible(int index) const { return state_.at(static_cast<std::size_t>(index)).visible; }

void Form::set_visible(int index, bool visible) {
    ControlState& st = state_.at(static_cast<std::size_t>(index));
    st.visible = visible;
    if (st.hwnd) ShowWindow(st.hwnd, window_shown(index) ? SW_SHOWNA : SW_HIDE);
    // Controls beside it may have to make room for it, or may take the room back.
    if (st.hwnd && is_windowed(design(index).kind)) {
        layout();
        return;
    }
    // What the form draws itself.
    update_tooltips();
    if (hwnd_) {
        RECT r{st.placed.left, st.placed.top, st.placed.right(), st.placed.bottom()};
        InvalidateRect(hwnd_, &r, FALSE);
    }
}

void Form::swap_shown(int from, int to) {
    const HWND had = state_.at(static_cast<std::size_t>(from)).hwnd;
    const bool focused = had && GetFocus() == had;
    set_visible(to, true);
    if (const HWND h = state_.at(static_cast<std::size_t>(to)).hwnd; h && focused) SetFocus(h);
    set_visible(from, false);
}

Rect Form::bounds(int index) const { return state_.at(static_cast<std::size_t>(index)).rect; }

void Form::set_bounds(int index, const Rect& rect) {
    state_.at(static_cast<std::size_t>(index)).rect = rect;
    layout();
}

void Form::set_left(int index, int left) {
    Rect r = bounds(index);
    r.left = left;
    set_bounds(index, r);
}

// A control not made yet (below the fold) keeps its state here until it is made.
bool Form::checked(int index) const {
    const ControlState& st = state_.at(static_cast<std::size_t>(index));
    return st.hwnd ? SendMessageW(st.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED : st.checked;
}

void Form::set_checked(int index, bool checked) {
    ControlState& st = state_.at(static_cast<std::size_t>(index));
    st.checked = checked;
    if (st.hwnd) SendMessageW(st.hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Form::set_enabled(int index, bool enabled) {
    ControlState& st = state_.at(static_cast<std::size_t>(index));
    st.enabled = enabled;
    if (st.hwnd) EnableWindow(st.hwnd, enabled ? TRUE : FALSE);
}

}  // namespace varnhold::ui
