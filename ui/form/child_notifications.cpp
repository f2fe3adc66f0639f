// What the child windows tell their form: a command becomes the click of the control in the
// table, and a child about to draw is given its colours.
#include "ui/form/digits_edit.h"
#include "ui/form/form.h"

namespace varnhold::ui {

int Form::index_of_window(HWND child) const {
    if (!child) return -1;
    for (std::size_t i = 0; i < state_.size(); ++i)
        if (state_[i].hwnd == child) return static_cast<int>(i);
    return -1;
}

void Form::clicked(int index) {
    const Handler handler = design(index).click;
    if (handler) handler(*this);
}

LRESULT Form::control_colour(HDC dc, HWND child) {
    const int index = index_of_window(child);
    if (index < 0 || design(index).kind == Kind::Edit || design(index).kind == Kind::ComboBox)
        return DefWindowProcW(hwnd_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                              reinterpret_cast<LPARAM>(child));
    // Radio items take their group's colours.
    const int from = design(index).kind == Kind::RadioItem && state_[static_cast<std::size_t>(index)].group >= 0
                         ? state_[static_cast<std::size_t>(index)].group
                         : index;
    const ControlDesign& s = design(from);
    const COLORREF back =
        system_colour(s.background == Colour::Inherit ? window_.background : s.background);
    SetTextColor(dc, system_colour(s.colour));
    SetBkColor(dc, back);
    SetBkMode(dc, OPAQUE);
    return reinterpret_cast<LRESULT>(brush(back));
}

void Form::command(int /*id*/, int code, HWND child) {
    const int index = index_of_window(child);
    if (index < 0) return;
    const ControlDesign& s = design(index);
    const ControlState& st = state_[static_cast<std::size_t>(index)];
    const auto is_checked = [&] { return SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED; };
    switch (s.kind) {
        case Kind::RadioItem:
            // Also sent when an item merely gets the focus; only a checked item is a choice.
            if (code == BN_CLICKED && is_checked() && st.group >= 0) clicked(st.group);
            break;
        case Kind::RadioButton:
            if (code == BN_CLICKED && is_checked()) clicked(index);
            break;
        case Kind::CheckBox:
        case Kind::Button:
        case Kind::Picture:  // a picture button, pressed from the keyboard
        case Kind::ClickArea:
            if (code == BN_CLICKED) clicked(index);
            break;
        case Kind::Label:
            if (code == STN_CLICKED && s.takes_clicks) clicked(index);
            break;
        case Kind::Edit:
            if (code == EN_UPDATE && s.digits_only) keep_only_digits(child, s.max_length);
            break;
        case Kind::GroupBox:
        case Kind::ComboBox:
            break;
    }
}

}  // namespace varnhold::ui
