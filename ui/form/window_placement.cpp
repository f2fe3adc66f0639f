// The window's own size and place: its outer size from its client area and limits, centred
// on one monitor and kept whole on it.
#include <algorithm>

#include "ui/dpi.h"
#include "ui/form/form.h"

namespace varnhold::ui {

namespace {

Rect work_area(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    RECT r{};
    if (monitor && GetMonitorInfoW(monitor, &info)) r = info.rcWork;
    else SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Rect outer_rect(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

SIZE Form::outer_size() const {
    const int dpi = static_cast<int>(dpi_);
    const auto style = hwnd_ ? static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)) : window_.style;
    const auto ex_style = hwnd_ ? static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)) : window_.ex_style;
    SIZE outer = outer_size_for_client(scale(client_.width, dpi), scale(client_.height, dpi), style,
                                       ex_style, dpi_);
    if (window_.min_outer.width > 0) {
        outer.cx = std::max<LONG>(outer.cx, scale(window_.min_outer.width, dpi));
        outer.cy = std::max<LONG>(outer.cy, scale(window_.min_outer.height, dpi));
    }
    if (window_.max_outer.width > 0) {
        outer.cx = std::min<LONG>(outer.cx, scale(window_.max_outer.width, dpi));
        outer.cy = std::min<LONG>(outer.cy, scale(window_.max_outer.height, dpi));
    }
    return outer;
}

void Form::resize_to_client() {
    if (!hwnd_) return;
    const SIZE outer = outer_size();
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::limit_tracking_size(MINMAXINFO& info) const {
    const int dpi = static_cast<int>(dpi_);
    if (window_.min_outer.width > 0)
        info.ptMinTrackSize = {scale(window_.min_outer.width, dpi), scale(window_.min_outer.height, dpi)};
    if (window_.max_outer.width > 0)
        info.ptMaxTrackSize = {scale(window_.max_outer.width, dpi), scale(window_.max_outer.height, dpi)};
}

void Form::set_client_size(Size client) {
    client_ = client;
    // Unfolded, the window shows controls it had no need of before. They are made before it
    // grows, so that it never shows the new room empty.
    if (hwnd_) {
        const bool made = create_shown_controls();
        show_windows_in_client(true);
        if (made) layout();
    }
    resize_to_client();
    if (!hwnd_) return;
    // Folded, what lies below the edge is hidden from Tab too.
    show_windows_in_client(false);
    // Grown downward near the bottom of the screen (unfolded), it moves up to stay whole.
    keep_on_monitor();
}

Rect Form::centred_place(HMONITOR monitor) const {
    const SIZE outer = outer_size();
    return centred_in(work_area(monitor), {outer.cx, outer.cy});
}

void Form::centre_on(HMONITOR monitor) {
    const Rect outer = outer_rect(hwnd_);
    const Rect placed = centred_in(work_area(monitor), {outer.width, outer.height});
    SetWindowPos(hwnd_, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::keep_on_monitor() {
    const Rect outer = outer_rect(hwnd_);
    const Rect placed = kept_inside(work_area(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST)), outer);
    if (placed == outer) return;
    SetWindowPos(hwnd_, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace varnhold::ui
