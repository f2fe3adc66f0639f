// The form as a Win32 window: its class, its creation, what it forgets when its window is
// gone, and the dispatch of each message to the room that handles it. The window procedure
// that finds the form through WM_NCCREATE is WindowBase's.
#include "ui/dpi.h"
#include "ui/form/form.h"
#include "ui/form/label.h"
#include "ui/form/picture_button.h"

namespace varnhold::ui {

namespace {

WNDCLASSEXW form_class(HINSTANCE instance, const WindowDesign& window) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    if (window.icon) {
        wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(window.icon), IMAGE_ICON,
                                                 0, 0, LR_DEFAULTSIZE | LR_SHARED));
        wc.hIconSm = static_cast<HICON>(LoadImageW(
            instance, MAKEINTRESOURCEW(window.icon), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
            GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    }
    wc.lpszClassName = window.class_name;
    return wc;
}

}  // namespace

Form::Form(HINSTANCE instance, const WindowDesign& window, const ControlDesign* controls,
           std::size_t count)
    : instance_(instance), window_(window), controls_(controls, controls + count),
      state_(count), client_(window.client) {
    int group = -1;
    for (std::size_t i = 0; i < count; ++i) {
        ControlState& s = state_[i];
        s.rect = controls_[i].rect;
        s.visible = controls_[i].visible;
        s.text = controls_[i].text;
        // A picture button is named by its hint, unless it has a name of its own.
        if (is_picture_button(controls_[i]) && s.text.empty() && controls_[i].hint) s.text = controls_[i].hint;
        if (controls_[i].kind == Kind::GroupBox) group = static_cast<int>(i);
        if (controls_[i].kind == Kind::RadioItem) s.group = group;
    }
}

Form::~Form() { destroy(); }

void Form::destroy() {
    if (hwnd_) DestroyWindow(hwnd_);
}

bool Form::create(HWND owner) {
    if (!register_class(instance_, form_class(instance_, window_))) return false;
    if (!register_label_class(instance_) || !register_picture_button_class(instance_)) return false;
    // The controls are placed once, with the window made.
    const LayoutBatch once(*this);
    // Centred on one monitor, never across the seam of two: the primary one at start-up, the
    // owner's for a dialog. Made there at its size: every later move of a top-level window
    // is a round trip to the display.
    const HMONITOR monitor = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)
                                   : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    dpi_ = dpi_for_system();
    const UINT measured_at = dpi_;
    const Rect place = centred_place(monitor);
    CreateWindowExW(window_.ex_style, window_.class_name, window_.caption, window_.style, place.left,
                    place.top, place.width, place.height, owner, nullptr, instance_, this);
    if (!hwnd_) return false;
    if (window_.colour_keyed)
        SetLayeredWindowAttributes(hwnd_, kTransparentColour, 0, LWA_COLORKEY);
    // Focus cues as the system rules for a new window: hidden while the mouse was last used
    // (unless the system shows them always), shown once the keyboard moves the focus.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
    // WM_CREATE took the density of the monitor the window is on (or WM_DPICHANGED a new
    // one): where that is not the one it was measured at, it is sized and centred again.
    if (dpi_ != measured_at) {
        forget_fonts();
        layout();
        resize_to_client();
        centre_on(monitor);
    }
    return true;
}

void Form::window_gone() {
    tooltip_ = nullptr;
    hints_created_ = false;
    picture_buttons_due_ = false;
    picture_buttons_timer_ = false;
    modal_ = false;
    for (ControlState& s : state_) s.hwnd = nullptr;
}

LRESULT Form::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CREATE:
            dpi_ = dpi_for_window(hwnd_);
            create_controls();
            layout();
            return 0;

        case WM_ERASEBKGND:
            return 1;

        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd_, &ps);
            paint(dc, ps.rcPaint);
            EndPaint(hwnd_, &ps);
            // A timer's message comes once nothing is left to paint, the labels included: the
            // rest of the picture buttons wait for the whole first frame.
            if (!picture_buttons_due_ && !picture_buttons_timer_) {
                picture_buttons_timer_ = SetTimer(hwnd_, kPictureButtonsTimer, USER_TIMER_MINIMUM, nullptr) != 0;
                if (!picture_buttons_timer_) make_picture_buttons();
            }
            return 0;
        }
        case WM_TIMER:
            if (wparam != kPictureButtonsTimer) break;
            KillTimer(hwnd_, kPictureButtonsTimer);
            make_picture_buttons();
            return 0;
        case WM_PRINTCLIENT: {
            RECT client;
            GetClientRect(hwnd_, &client);
            paint(reinterpret_cast<HDC>(wparam), client);
            return 0;
        }

        case WM_MOUSEMOVE:
            mouse_move(wparam, lparam);
            break;
        case WM_LBUTTONDOWN:
            mouse_down(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
            return 0;
        case WM_LBUTTONUP:
            mouse_up(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
            return 0;
        case WM_CAPTURECHANGED:
            pressed_ = -1;
            return 0;

        case WM_SETCURSOR:
            if (set_cursor(reinterpret_cast<HWND>(wparam), LOWORD(lparam))) return TRUE;
            break;

        case WM_COMMAND:
            if (lparam) command(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
            // Escape, as the dialog manager reports it: a dialog closes as by its title bar's
            // button; the main window does nothing.
            else if (LOWORD(wparam) == IDCANCEL && modal_) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
            return 0;

        case WM_NEXTDLGCTL:
            next_control(wparam, lparam);
            return 0;

        case WM_CTLCOLORSTATIC:
            return control_colour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));

        case WM_GETMINMAXINFO:
            limit_tracking_size(*reinterpret_cast<MINMAXINFO*>(lparam));
            return 0;

        case WM_DPICHANGED: {
            dpi_ = HIWORD(wparam);
            forget_fonts();
            layout();
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            resize_to_client();
            return 0;
        }

        case WM_ACTIVATE:
            if (track_focus(wparam)) return 0;
            break;

        case WM_CLOSE:
            if (modal_) {
                end_modal();
                return 0;
            }
            break;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace varnhold::ui
