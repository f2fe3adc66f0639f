// The child windows a form's table asks for, and the hints of what the form draws itself
// (made when the pointer first reaches a control that has one).
//
// A child window is made when the client area first shows it: what lies below the folded
// main window's edge waits for the window to unfold, and the picture buttons, which show
// nothing of their own but the focus rectangle, wait for the first frame to be drawn: all
// but the one that takes the focus when the window opens. The labels and the picture buttons
// are windows of our own (label.cpp, picture_button.cpp); every other control is one of the
// common controls, and the folded window shows none, so its first frame is drawn without
// comctl32 and the theme, which come with the first control that needs them
// (common_controls.h).
#include "ui/form/form.h"

#include "ui/common_controls.h"
#include "ui/form/digits_edit.h"
#include "ui/form/group_box.h"
#include "ui/form/label.h"
#include "common/system_library.h"
#include "ui/form/picture_button.h"

namespace varnhold::ui {

namespace {

// uxtheme.dll is no KnownDLL: as a static import it would be looked for beside the exe
// before any of our code runs. Without it (no themes), the buttons draw in our colours.
void remove_theme(HWND control) {
    using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    static const auto set_window_theme = system_function<SetWindowThemeFn>(L"uxtheme.dll", "SetWindowTheme");
    if (set_window_theme) set_window_theme(control, L"", L"");
}

bool has_own_colours(const ControlDesign& s) {
    return s.colour != Colour::Inherit || s.background != Colour::Inherit;
}

bool needs_common_controls(const ControlDesign& s) { return is_windowed(s.kind) && s.kind != Kind::Label; }

}  // namespace

void Form::create_controls() {
    create_shown_controls();
    // The hints wait for the pointer (paint_and_hit.cpp): the first frame needs none of them.
}

// Radio items are placed by their group, so they are shown where it is.
bool Form::shown_in_client(int index) const {
    const ControlState& st = state_[static_cast<std::size_t>(index)];
    const Rect& r = state_[static_cast<std::size_t>(st.group >= 0 ? st.group : index)].rect;
    return r.left < client_.width && r.top < client_.height && r.right() > 0 && r.bottom() > 0;
}

bool Form::window_shown(int index) const {
    return state_[static_cast<std::size_t>(index)].visible && shown_in_client(index);
}

bool Form::create_shown_controls() {
    // Before the first frame, of the picture buttons only the one that takes the focus when
    // the window opens: its focus rectangle, where the system shows one, is drawn with the
    // frame rather than in a second one.
    const std::vector<int> order = picture_buttons_due_ ? std::vector<int>{} : tab_order();
    const int opening = order.empty() ? -1 : order.front();
    bool made = false;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (!has_window(controls_[i]) || state_[i].hwnd || !shown_in_client(static_cast<int>(i))) continue;
        if (is_picture_button(controls_[i]) && !picture_buttons_due_ && static_cast<int>(i) != opening) continue;
        if (needs_common_controls(controls_[i]) && !load_common_controls()) continue;
        create_child(static_cast<int>(i));
        made = true;
    }
    if (!made) return false;
    // A child window is made below its siblings; the table stacks each label above those
    // before it, where two overlap.
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (state_[i].hwnd && controls_[i].kind == Kind::Label)
            SetWindowPos(state_[i].hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Whenever they are made, the controls one works with lie above the labels, in their
    // tab order (which is the window order).
    arrange_in_tab_order();
    return true;
}

void Form::make_picture_buttons() {
    if (picture_buttons_due_) return;
    picture_buttons_due_ = true;
    if (picture_buttons_timer_ && hwnd_) KillTimer(hwnd_, kPictureButtonsTimer);
    bool made = false;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (!is_picture_button(controls_[i]) || state_[i].hwnd || !shown_in_client(static_cast<int>(i))) continue;
        create_child(static_cast<int>(i));
        made = true;
    }
    if (!made) return;
    // Nothing on screen changes, so nothing is drawn again: the buttons go above the labels
    // in tab order without a redraw.
    arrange_in_tab_order(SWP_NOREDRAW);
    // Where the window opened, the focus went to the first control there was, or to the
    // window itself; unless it has moved since, it goes to the first control now, as it
    // would have on activation had the buttons been there.
    // Never while a box or dialog of ours is up (the window is disabled then) or the window
    // is not the active one: setting the focus would activate it, and so raise it, above
    // its own box. Its next activation puts the focus on the first control anyway.
    if (!IsWindowEnabled(hwnd_) || GetActiveWindow() != hwnd_) return;
    const HWND focus = GetFocus();
    if (focus != hwnd_ && (!focus || focus != opening_focus_)) return;
    const HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
    if (first && first != focus) SetFocus(first);
}

// Growing, the window first shows the windows of what it will show; shrunk, it hides those
// of what it no longer shows.
void Form::show_windows_in_client(bool showing) {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const HWND h = state_[i].hwnd;
        if (!h) continue;
        const bool shown = window_shown(static_cast<int>(i));
        const bool is_shown = (GetWindowLongPtrW(h, GWL_STYLE) & WS_VISIBLE) != 0;
        if (shown == showing && is_shown != shown) ShowWindow(h, shown ? SW_SHOWNA : SW_HIDE);
    }
}

void Form::create_child(int index) {
    const ControlDesign& s = design(index);
    ControlState& st = state_[static_cast<std::size_t>(index)];
    const wchar_t* window_class = L"BUTTON";
    // Children are stacked (and tabbed) in the order created; WS_GROUP ends any radio
    // group before the control, so only the items of one radio group exclude each other.
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (window_shown(index) ? WS_VISIBLE : 0) | (st.enabled ? 0 : WS_DISABLED);
    DWORD ex_style = 0;
    bool first_item = false;
    if (s.kind == Kind::RadioItem) {
        first_item = index == 0 || design(index - 1).kind != Kind::RadioItem;
    }
    switch (s.kind) {
        case Kind::Label:
            window_class = kLabelClass;
            // A label without SS_NOTIFY lets clicks through to what lies beneath it.
            style |= SS_LEFT | SS_NOPREFIX | WS_GROUP | (s.takes_clicks ? SS_NOTIFY : 0) |
                     (is_link(s) ? WS_TABSTOP : 0);
            break;
        case Kind::GroupBox:
            style |= BS_GROUPBOX | WS_GROUP;
            break;
        case Kind::RadioItem:
            style |= BS_AUTORADIOBUTTON | (first_item ? WS_GROUP | WS_TABSTOP : 0);
            break;
        case Kind::RadioButton:
            style |= BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
            break;
        case Kind::CheckBox:
            style |= BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP;
            break;
        case Kind::Button:
            style |= BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP;
            break;
        case Kind::Edit:
            window_class = L"EDIT";
            style |= ES_AUTOHSCROLL | WS_GROUP | WS_TABSTOP | (s.digits_only ? ES_NUMBER : 0);
            ex_style |= WS_EX_CLIENTEDGE;
            break;
        case Kind::ComboBox:
            window_class = L"COMBOBOX";
            style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_GROUP | WS_TABSTOP;
            break;
        case Kind::Picture:
        case Kind::ClickArea:
            if (!is_picture_button(s)) return;
            window_class = kPictureButtonClass;
            style |= BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP;
            // Not clipped out of the form and the labels, which draw what it shows.
            ex_style |= WS_EX_TRANSPARENT;
            break;
    }
    // A picture button draws nothing but the focus rectangle, which it cannot have yet: it is
    // made where its picture was placed and shown without a redraw, and the form's frame
    // stays as it was drawn.
    const bool shown_quietly = is_picture_button(s) && (style & WS_VISIBLE);
    const Rect at = is_picture_button(s) ? st.placed : Rect{0, 0, 0, 0};
    if (shown_quietly) style &= ~WS_VISIBLE;
    st.hwnd = CreateWindowExW(ex_style, window_class, st.text.c_str(), style, at.left, at.top, at.width, at.height,
                              hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(s.id)), instance_, nullptr);
    if (!st.hwnd) return;
    if (shown_quietly)
        SetWindowPos(st.hwnd, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    const bool button_kind = s.kind == Kind::GroupBox || s.kind == Kind::RadioItem ||
                             s.kind == Kind::RadioButton || s.kind == Kind::CheckBox;
    // Themed buttons draw their text in the theme's colour, whatever the form asks for.
    const bool coloured = has_own_colours(s) ||
                          (s.kind == Kind::RadioItem && st.group >= 0 && has_own_colours(design(st.group)));
    if (button_kind && coloured) remove_theme(st.hwnd);

    if (st.checked) SendMessageW(st.hwnd, BM_SETCHECK, BST_CHECKED, 0);
    if (s.kind == Kind::GroupBox) paint_group_box_in_form_colours(st.hwnd);
    if (s.kind == Kind::Edit) {
        if (s.max_length > 0) SendMessageW(st.hwnd, EM_SETLIMITTEXT, static_cast<WPARAM>(s.max_length), 0);
        if (s.digits_only) make_digits_only(st.hwnd, s.max_length);
    }
    if (s.kind == Kind::ComboBox) {
        for (int i = 0; i < s.item_count; ++i)
            SendMessageW(st.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.items[i]));
        if (s.item_count > 0) SendMessageW(st.hwnd, CB_SETCURSEL, 0, 0);
    }
}

void Form::create_tooltips() {
    bool any = false;
    for (const ControlDesign& s : controls_) any = any || s.hint;
    if (!any || !load_common_controls()) return;
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_, nullptr);
    if (!tooltip_) return;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (!controls_[i].hint) continue;
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;  // understood by every version of the control
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = hwnd_;
        tool.uId = i + 1;
        tool.lpszText = const_cast<wchar_t*>(controls_[i].hint);
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

}  // namespace varnhold::ui
