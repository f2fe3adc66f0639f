// What the form draws itself (the pictures, stacked in table order) and which of those
// drawn controls the mouse is on: clicks, the hand cursor over what takes them, and the
// hints, which come when the pointer first reaches a control that has one.
#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>

#include <vector>

#include "ui/form/form.h"

namespace varnhold::ui {

void Form::paint(HDC dc, const RECT& area) {
    RECT client;
    GetClientRect(hwnd_, &client);
    if (client.right <= 0 || client.bottom <= 0) return;
    // Drawn off screen first, so stacked pictures never flicker.
    MemoryDc memory(dc);
    Bitmap canvas(CreateCompatibleBitmap(dc, client.right, client.bottom));
    if (!memory.get() || !canvas) return;
    Selected selected(memory.get(), canvas.get());
    FillRect(memory.get(), &client, brush(system_colour(window_.background)));

    const int dpi = static_cast<int>(dpi_);
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const ControlState& st = state_[i];
        if (controls_[i].kind != Kind::Picture || !controls_[i].picture || !st.visible) continue;
        const Rect& box = st.placed;
        const RECT bounds{box.left, box.top, box.right(), box.bottom()};
        RECT overlap;
        if (!IntersectRect(&overlap, &bounds, &area)) continue;
        const Picture& picture = picture_of(static_cast<int>(i));
        if (picture.empty()) continue;
        const Size own{scale(picture.size().width, dpi), scale(picture.size().height, dpi)};
        const Size drawn = controls_[i].fit == Fit::Proportional
                               ? fit_proportional(own, {box.width, box.height})
                               : own;
        const int saved = SaveDC(memory.get());
        IntersectClipRect(memory.get(), box.left, box.top, box.right(), box.bottom());
        picture.draw(memory.get(), box.left, box.top, drawn.width, drawn.height);
        RestoreDC(memory.get(), saved);
    }
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory.get(),
           area.left, area.top, SRCCOPY);
}

int Form::hit(int x, int y) const {
    std::vector<HitEntry> entries;
    entries.reserve(controls_.size());
    for (std::size_t i = 0; i < controls_.size(); ++i)
        entries.push_back({state_[i].placed, state_[i].visible && !is_windowed(controls_[i].kind)});
    return topmost_at(entries, x, y);
}

int Form::context_control(HWND from, LPARAM screen) const {
    if (screen != -1) {
        POINT point{GET_X_LPARAM(screen), GET_Y_LPARAM(screen)};
        ScreenToClient(hwnd_, &point);
        const int under = hit(point.x, point.y);
        if (under >= 0) return under;
    }
    return index_of_window(from);
}

void Form::mouse_down(int x, int y) {
    // A click that comes before the first frame's timer brings the picture buttons at once,
    // as a key does: what the click opens (a box, a dialog) must not find start-up work
    // still due, to run in its own message loop.
    make_picture_buttons();
    pressed_ = hit(x, y);
    if (pressed_ >= 0) SetCapture(hwnd_);
}

// Like a button: the click counts when released over the control it began on.
void Form::mouse_up(int x, int y) {
    const int was = pressed_;
    pressed_ = -1;
    if (GetCapture() == hwnd_) ReleaseCapture();
    if (was >= 0 && hit(x, y) == was) clicked(was);
}

// The hints are made here rather than with the children, when the pointer first comes onto
// a control that has one: the tooltip control is one of the common controls, which bring
// their theme, and a window that opens under the pointer gets a move at once.
void Form::mouse_move(WPARAM keys, LPARAM position) {
    if (hints_created_) return;
    const int over = hit(static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position)));
    if (over < 0 || !design(over).hint) return;
    hints_created_ = true;
    create_tooltips();
    update_tooltips();
    if (!tooltip_) return;
    // The control watches the window's messages from now on; this first move it has missed.
    MSG move{};
    move.hwnd = hwnd_;
    move.message = WM_MOUSEMOVE;
    move.wParam = keys;
    move.lParam = position;
    move.time = static_cast<DWORD>(GetMessageTime());
    SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
}

bool Form::set_cursor(HWND target, UINT hit_area) {
    int index = -1;
    if (target != hwnd_) {
        index = index_of_window(target);
    } else if (hit_area == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd_, &p);
        index = hit(p.x, p.y);
    }
    if (index < 0 || !design(index).hand) return false;
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return true;
}

}  // namespace varnhold::ui
