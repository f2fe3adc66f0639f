// Where each control goes at the current density: labels as large as their text, radio
// items placed by their group, and controls that make room for those stacked above them.
#include "ui/form/form.h"

#include <commctrl.h>

#include <algorithm>

namespace varnhold::ui {

Size Form::text_size(int index, HDC dc) {
    const ControlState& st = state_[static_cast<std::size_t>(index)];
    Selected selected(dc, font(font_of(index)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    if (st.text.empty()) return {0, metrics.tmHeight};
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, st.text.c_str(), static_cast<int>(st.text.size()), &r,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    return {r.right - r.left, r.bottom - r.top};
}

Rect Form::place(int index, HDC dc) {
    const ControlDesign& s = design(index);
    const ControlState& st = state_[static_cast<std::size_t>(index)];
    const int dpi = static_cast<int>(dpi_);
    Rect r = scale(st.rect, dpi);
    if (s.kind == Kind::Label && st.hwnd) {
        // A label is as large as its text, measured once the label is made. Its designed
        // size, measured where it was designed, stays the least it takes, so a system whose
        // fonts run wider never cuts the text.
        const Size text = text_size(index, dc);
        if (st.sized_to_text) {
            r.width = text.width;
            r.height = text.height;
        } else {
            r.width = std::max(r.width, text.width);
            r.height = std::max(r.height, text.height);
        }
    }
    if (s.kind == Kind::RadioItem && st.group >= 0) {
        const Rect group = state_[static_cast<std::size_t>(st.group)].placed;
        int count = 0, position = 0;
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            if (state_[i].group != st.group) continue;
            if (static_cast<int>(i) == index) position = count;
            ++count;
        }
        Selected selected(dc, font(font_of(st.group)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        r = radio_group_items({group.width, group.height}, count, metrics.tmHeight)[static_cast<std::size_t>(position)];
        r.left += group.left;
        r.top += group.top;
    }
    return r;
}

Form::LayoutBatch::~LayoutBatch() {
    if (--form_.layout_batches_ > 0 || !form_.layout_pending_) return;
    try {
        form_.layout();
    } catch (...) {
        // Out of memory while measuring: the controls stay where they were.
    }
}

void Form::layout() {
    if (!hwnd_) return;
    if (layout_batches_ > 0) {
        layout_pending_ = true;
        return;
    }
    layout_pending_ = false;
    {
        const WindowDc dc(hwnd_);
        // Groups before their items, which they place.
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < controls_.size(); ++i)
                if ((controls_[i].kind == Kind::RadioItem) == (pass == 1))
                    state_[i].placed = place(static_cast<int>(i), dc.get());
    }
    make_room_for_later_controls();

    for (std::size_t i = 0; i < controls_.size(); ++i) {
        ControlState& st = state_[i];
        if (!st.hwnd) continue;
        if (!is_picture_button(controls_[i]))
            SendMessageW(st.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font(font_of(static_cast<int>(i)))), FALSE);
        // A drop-down combo box's window also holds its list, below the field.
        const int list = controls_[i].kind == Kind::ComboBox ? st.placed.height * (controls_[i].item_count + 1) : 0;
        SetWindowPos(st.hwnd, nullptr, st.placed.left, st.placed.top, st.placed.width, st.placed.height + list,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(st.hwnd, nullptr, TRUE);
    }
    update_tooltips();
    InvalidateRect(hwnd_, nullptr, FALSE);
}

// Controls later in the table lie above earlier ones. Child windows cannot be stacked
// that way without also changing the tab order (which follows the window order), so a
// control that runs on under a later one stops where that one begins: what shows and
// what takes clicks is the same as with the later one on top. This is how the port box
// stands beside its check box, and the native choice beside the resolution items.
void Form::make_room_for_later_controls() {
    const auto interactive = [&](std::size_t i) {
        const Kind k = controls_[i].kind;
        return state_[i].hwnd && state_[i].visible && is_windowed(k) && k != Kind::Label &&
               k != Kind::GroupBox;
    };
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (!interactive(i)) continue;
        Rect& r = state_[i].placed;
        for (std::size_t j = i + 1; j < controls_.size(); ++j) {
            if (!interactive(j)) continue;
            const Rect& above = state_[j].placed;
            const bool rows_meet = above.top < r.bottom() && above.bottom() > r.top;
            if (rows_meet && above.left > r.left && above.left < r.right()) r.width = above.left - r.left;
        }
    }
}

// The hints follow the controls they belong to.
void Form::update_tooltips() {
    if (!tooltip_) return;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (!controls_[i].hint) continue;
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = hwnd_;
        tool.uId = i + 1;
        const Rect& r = state_[i].placed;
        // A hidden control shows no hint: its rectangle becomes empty.
        if (state_[i].visible) tool.rect = RECT{r.left, r.top, r.right(), r.bottom()};
        SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

}  // namespace varnhold::ui
