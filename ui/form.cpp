/*
 * Runs a window described by a table of control designs: it creates the native child controls,
 * paints the pictures itself, places everything for the current density and calls the form's click
 * handlers. window_proc ties the window to its Form in WM_NCCREATE and passes messages to
 * handle_message. state_ runs parallel to controls_, index by index; its `rect` is in design
 * units, and layout() derives from it the pixels in `placed`, which painting, hit testing and
 * hints read. create() has to succeed before show_modal() does anything, while texts, visibility
 * and bounds may be set earlier and are taken up when the children are made.
 */
#include "form.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <string_view>

#include "dpi.h"

namespace varnhold::ui {

// Inherit resolves to the window text colour. That suits text only, so a caller with an inherited
// background has to put the window's background in its place first, as control_colour() does.
COLORREF system_colour(Colour colour) {
    switch (colour) {
        case Colour::Window: return GetSysColor(COLOR_WINDOW);
        case Colour::Inherit:
        case Colour::WindowText: return GetSysColor(COLOR_WINDOWTEXT);
        case Colour::InfoText: return GetSysColor(COLOR_INFOTEXT);
        case Colour::InfoBk: return GetSysColor(COLOR_INFOBK);
        case Colour::Background: return GetSysColor(COLOR_BACKGROUND);
        case Colour::HighlightText: return GetSysColor(COLOR_HIGHLIGHTTEXT);
        case Colour::BtnText: return GetSysColor(COLOR_BTNTEXT);
        case Colour::BtnFace: return GetSysColor(COLOR_BTNFACE);
        case Colour::Black: return RGB(0, 0, 0);
    }
    return GetSysColor(COLOR_WINDOWTEXT);
}

namespace {

// Both subclass procedures can share this id, because a subclass is identified by its procedure
// and id together.
constexpr UINT_PTR kSubclassId = 1;

// The reported length can be larger than the real one, so the buffer is cut to what was copied.
// The extra character is room for the terminator; an empty or failed read gives an empty string.
std::wstring window_text(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

// Text on the clipboard; false when the clipboard could not be read.
bool clipboard_text(HWND owner, std::wstring& text) {
    // Fails while another program has the clipboard open. Once it is open, both branches below
    // must reach CloseClipboard, or other programs stay locked out.
    if (!OpenClipboard(owner)) return false;
    bool ok = false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The block's size bounds the scan, so data without a terminator is not read past its
            // end.
            const SIZE_T capacity = GlobalSize(data) / sizeof(wchar_t);
            SIZE_T length = 0;
            while (length < capacity && chars[length] != L'\0') ++length;
            text.assign(chars, length);
            GlobalUnlock(data);
            ok = true;
        }
    } else {
        // A clipboard that holds no text still counts as read, with an empty text as the result.
        text.clear();
        ok = true;
    }
    CloseClipboard();
    return ok;
}

// The port box: whatever way text arrives (typing, pasting, another program setting it),
// it never holds anything but digits. A paste or a set text with any other character is
// refused whole rather than cut down, so that no unexpected number results from it.
LRESULT CALLBACK digits_only_proc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam,
                                  UINT_PTR id, DWORD_PTR limit) {
    switch (message) {
        case WM_CHAR:
            // Control characters carry the editing keys (Backspace, Ctrl+C, Ctrl+V, ...).
            if (wparam >= 0x20 && !(wparam >= L'0' && wparam <= L'9')) {
                MessageBeep(MB_OK);
                return 0;
            }
            break;
        case WM_PASTE: {
            std::wstring text;
            if (!clipboard_text(edit, text)) return 0;
            if (!all_digits(text)) {
                MessageBeep(MB_OK);
                return 0;
            }
            // TRUE lets the user undo the paste. The message comes back through this procedure and
            // meets the EM_REPLACESEL check below.
            SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
            return 0;
        }
        case WM_SETTEXT: {
            const auto* text = reinterpret_cast<const wchar_t*>(lparam);
            // The edit control does not hold WM_SETTEXT to its own length limit, so the limit is
            // checked here; 0 means none. With a limit of 5, "12345" is taken and "123456"
            // refused. FALSE tells the sender that the text was not set.
            const std::wstring value = text ? text : L"";
            if (!all_digits(value) || (limit && value.size() > limit)) return FALSE;
            break;
        }
        case EM_REPLACESEL: {
            const auto* text = reinterpret_cast<const wchar_t*>(lparam);
            if (text && !all_digits(text)) return 0;
            break;
        }
        case WM_NCDESTROY:
            // The subclass has to come off before the window is gone; the message then still goes
            // on to the control's own procedure.
            RemoveWindowSubclass(edit, digits_only_proc, id);
            break;
    }
    return DefSubclassProc(edit, message, wparam, lparam);
}

// The group box is drawn here in full: the frame and caption in the colours the form gives
// it, the inside filled (the form clips its own drawing around children). Left to itself
// the box does not fill its inside, and some systems draw its caption in a fixed colour.
void paint_group_box(HWND box, HDC dc) {
    RECT client;
    GetClientRect(box, &client);
    // The form answers with the fill and sets the caption's colours into the DC.
    auto fill = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(box), WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(box)));
    if (fill) FillRect(dc, &client, fill);
    auto font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
    // Without a font of its own the box uses the one already in the DC, and there is nothing to
    // put back at the end.
    const HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT frame = client;
    // The top line of the frame runs through the middle of the caption: with a text height of 13
    // it lies at 13 / 2 - 1 = 5.
    frame.top += metrics.tmHeight / 2 - 1;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);

    const int length = GetWindowTextLengthW(box);
    if (length > 0) {
        std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
        caption.resize(static_cast<std::size_t>(GetWindowTextW(box, caption.data(), length + 1)));
        RECT text{0, 0, 0, 0};
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        // A pixel of the fill either side keeps the frame line off the letters.
        RECT gap{7, 0, 8 + (text.right - text.left) + 1, metrics.tmHeight};
        // Comes after DrawEdge, because it wipes out the part of the frame line that the caption
        // covers.
        if (fill) FillRect(dc, &gap, fill);
        // For a caption 40 pixels wide the letters take x 8 to 48 and the gap 7 to 49.
        RECT at{8, 0, 8 + (text.right - text.left), metrics.tmHeight};
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &at,
                  DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    }
    if (old_font) SelectObject(dc, old_font);
}

LRESULT CALLBACK group_box_proc(HWND box, UINT message, WPARAM wparam, LPARAM lparam,
                                UINT_PTR id, DWORD_PTR) {
    switch (message) {
        case WM_ERASEBKGND:
            // Claims the erasing as done: paint_group_box() fills the whole client area with the
            // form's brush, and erasing first would only flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(box, &ps);
            paint_group_box(box, dc);
            EndPaint(box, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            // Here the caller supplies the DC in wparam, so there is no BeginPaint.
            paint_group_box(box, reinterpret_cast<HDC>(wparam));
            return 0;
        case WM_SETTEXT: {
            // The default handling draws the new caption at once, in its own way.
            const LRESULT result = DefSubclassProc(box, message, wparam, lparam);
            InvalidateRect(box, nullptr, TRUE);
            return result;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(box, group_box_proc, id);
            break;
    }
    return DefSubclassProc(box, message, wparam, lparam);
}

// Pictures and click areas get no child window. The form paints the pictures itself, and hit()
// finds both kinds by their placed rectangles.
bool is_windowed(Kind kind) { return kind != Kind::Picture && kind != Kind::ClickArea; }

bool has_own_colours(const ControlDesign& s) {
    return s.colour != Colour::Inherit || s.background != Colour::Inherit;
}

}  // namespace

Form::Form(HINSTANCE instance, const WindowDesign& window, const ControlDesign* controls,
           std::size_t count)
    : instance_(instance), window_(window), controls_(controls, controls + count),
      state_(count), client_(window.client) {
    // A radio item belongs to the nearest group box before it in the table, or to none (-1). With
    // a box at 3 and items at 4 and 5, both items get group 3, so the table's order matters.
    int group = -1;
    for (std::size_t i = 0; i < count; ++i) {
        ControlState& s = state_[i];
        s.rect = controls_[i].rect;
        s.visible = controls_[i].visible;
        s.text = controls_[i].text;
        if (controls_[i].kind == Kind::GroupBox) group = static_cast<int>(i);
        if (controls_[i].kind == Kind::RadioItem) s.group = group;
    }
}

// The window keeps a plain pointer to this object in GWLP_USERDATA, so it must not outlive it.
Form::~Form() { destroy(); }

// WM_NCDESTROY clears hwnd_, so calling this again does nothing.
void Form::destroy() {
    if (hwnd_) DestroyWindow(hwnd_);
}

// The class has no background brush, since the form answers WM_ERASEBKGND itself. Icons loaded
// with LR_SHARED belong to the system and are not to be destroyed. Returns 0 on failure, and also
// when the class exists already, which create() accepts.
ATOM Form::register_class(HINSTANCE instance, const WindowDesign& window) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    if (window.icon) {
        wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(window.icon), IMAGE_ICON,
                                                 0, 0, LR_DEFAULTSIZE | LR_SHARED));
        wc.hIconSm = static_cast<HICON>(LoadImageW(
            instance, MAKEINTRESOURCEW(window.icon), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
            GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    }
    wc.lpszClassName = window.class_name;
    return RegisterClassExW(&wc);
}

bool Form::create(HWND owner) {
    if (!register_class(instance_, window_) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    // A first value for messages that arrive during creation; WM_CREATE replaces it with the
    // window's own density.
    dpi_ = dpi_for_system();
    // The result is not needed: WM_NCCREATE sets hwnd_, and if creation fails later on,
    // WM_NCDESTROY clears it again. The window starts with no size and gets it from
    // resize_to_client().
    CreateWindowExW(window_.ex_style, window_.class_name, window_.caption, window_.style, 0, 0, 0, 0,
                    owner, nullptr, instance_, this);
    if (!hwnd_) return false;
    // The colour key needs WS_EX_LAYERED among the design's extended styles. Pixels of exactly
    // this colour are then left out of the window.
    if (window_.colour_keyed)
        SetLayeredWindowAttributes(hwnd_, kTransparentColour, 0, LWA_COLORKEY);
    resize_to_client();
    RECT outer;
    GetWindowRect(hwnd_, &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    // Centres on the rectangle that spans all monitors, whose origin can be negative. With an
    // origin of -1920, a span of 3840 and a window 800 wide, x is -1920 + 1520 = -400.
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2;
    const int y = GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2;
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Placed on another monitor than the one it was measured for: measure again.
    const UINT actual = dpi_for_window(hwnd_);
    if (actual != dpi_) {
        dpi_ = actual;
        // Cached fonts are keyed by design height, not by pixels, so the old ones would be found
        // again at the wrong size. layout() has to follow, to hand the children their new fonts.
        fonts_.clear();
        layout();
        resize_to_client();
    }
    return true;
}

LRESULT CALLBACK Form::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Form* self = nullptr;
    // The creation parameter is the `this` that create() passed. hwnd_ is set here already,
    // because WM_CREATE and the messages before it need it while CreateWindowExW is still running.
    if (message == WM_NCCREATE) {
        self = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // Some messages, such as the first WM_GETMINMAXINFO, come before WM_NCCREATE and find no Form
    // yet.
    if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);

    LRESULT result = 0;
    try {
        result = self->handle_message(message, wparam, lparam);
    } catch (const std::exception&) {
        // Handlers report their own failures; anything else must not unwind into the
        // system's code that called us.
        MessageBoxW(hwnd, L"Varnhold met an unexpected error and could not finish this action.",
                    L"Varnhold", MB_OK | MB_ICONERROR);
    }
    // The last message a window gets. The handles are forgotten only after handle_message() has
    // used them; from then on the other methods see null and leave the window alone. Clearing
    // modal_ ends the loop of show_modal() when the window is destroyed while it runs.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        self->tooltip_ = nullptr;
        self->modal_ = false;
        for (ControlState& s : self->state_) s.hwnd = nullptr;
    }
    return result;
}

LRESULT Form::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CREATE:
            // The order counts: the density is needed for the fonts, and layout() can only place
            // children that exist.
            dpi_ = dpi_for_window(hwnd_);
            create_controls();
            layout();
            return 0;

        case WM_ERASEBKGND:
            // paint() covers the background as well, so erasing beforehand would only add flicker.
            return 1;

        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd_, &ps);
            paint(dc, ps.rcPaint);
            EndPaint(hwnd_, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: {
            RECT client;
            GetClientRect(hwnd_, &client);
            paint(reinterpret_cast<HDC>(wparam), client);
            return 0;
        }

        case WM_MOUSEMOVE:
            // Done once. create_tooltips() registers the hints with empty rectangles, so
            // update_tooltips() has to follow to give them their places.
            if (!hints_created_) {
                hints_created_ = true;
                create_tooltips();
                update_tooltips();
                // The control now watches the window's messages, this first move apart.
                if (tooltip_) {
                    MSG move{};
                    move.hwnd = hwnd_;
                    move.message = message;
                    move.wParam = wparam;
                    move.lParam = lparam;
                    move.time = static_cast<DWORD>(GetMessageTime());
                    SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
                }
            }
            break;

        case WM_LBUTTONDOWN:
            pressed_ = hit(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
            // Capture brings the release here even when the pointer has left the window by then.
            if (pressed_ >= 0) SetCapture(hwnd_);
            return 0;
        case WM_LBUTTONUP: {
            // Like a button: the click counts when released over the control it began on.
            const int was = pressed_;
            // Read and reset before the capture is released, since ReleaseCapture sends
            // WM_CAPTURECHANGED, which sets pressed_ to -1.
            pressed_ = -1;
            if (GetCapture() == hwnd_) ReleaseCapture();
            // With the mouse captured a coordinate can be negative: x = -5 arrives as 65531 in
            // LOWORD, and the cast to short turns it back into -5.
            if (was >= 0 && hit(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))) == was)
                clicked(was);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // When another window takes the capture, a click that had begun here is dropped.
            pressed_ = -1;
            return 0;

        case WM_SETCURSOR: {
            const auto target = reinterpret_cast<HWND>(wparam);
            int index = -1;
            // Child windows pass this message up to their parent, with wparam naming the window
            // under the pointer. Over the form itself the pointer is looked up among the
            // windowless controls instead.
            if (target != hwnd_) {
                index = index_of_window(target);
            } else if (LOWORD(lparam) == HTCLIENT) {
                POINT p;
                GetCursorPos(&p);
                ScreenToClient(hwnd_, &p);
                index = hit(p.x, p.y);
            }
            if (index >= 0 && design(index).hand) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        }

        case WM_COMMAND:
            // Menus and accelerators send WM_COMMAND without a control handle; those are dropped
            // here.
            if (lparam) command(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
            return 0;

        case WM_CTLCOLORSTATIC:
            return control_colour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));

        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            const int dpi = static_cast<int>(dpi_);
            // The limits are outer sizes in design units. A width of 0 means no limit and leaves
            // the system's own value, and the height counts only when the width is set.
            if (window_.min_outer.width > 0)
                info->ptMinTrackSize = {scale(window_.min_outer.width, dpi), scale(window_.min_outer.height, dpi)};
            if (window_.max_outer.width > 0)
                info->ptMaxTrackSize = {scale(window_.max_outer.width, dpi), scale(window_.max_outer.height, dpi)};
            return 0;
        }

        case WM_DPICHANGED: {
            dpi_ = HIWORD(wparam);
            fonts_.clear();
            layout();
            // Only the position of the suggested rectangle is used. The size is worked out afresh
            // from client_, so rounding does not add up as the window moves back and forth between
            // monitors.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            resize_to_client();
            return 0;
        }

        case WM_ACTIVATE:
            // Remembers which child had the focus, because by default an activated window takes
            // the focus itself and the user would lose their place.
            if (LOWORD(wparam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(hwnd_, focus)) saved_focus_ = focus;
                return 0;
            }
            // The remembered child may have been destroyed in the meantime, or its handle reused
            // for some other window.
            if (saved_focus_ && IsWindow(saved_focus_) && IsChild(hwnd_, saved_focus_)) {
                SetFocus(saved_focus_);
                return 0;
            }
            if (initial_focus_ >= 0 && state_[static_cast<std::size_t>(initial_focus_)].hwnd) {
                SetFocus(state_[static_cast<std::size_t>(initial_focus_)].hwnd);
                return 0;
            }
            break;

        case WM_CLOSE:
            // A modal form survives closing: show_modal() hides it when its loop ends, and its
            // controls can still be read. Without modal_, the default handling destroys the
            // window.
            if (modal_) {
                end_modal();
                return 0;
            }
            break;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

// Mouse clicks on windowless controls and notifications from child windows both end here. A chosen
// radio item arrives as the index of its group box, so the handler belongs on the box. A control
// without a handler does nothing.
void Form::clicked(int index) {
    const Handler handler = design(index).click;
    if (handler) (this->*handler)();
}

void Form::create_controls() {
    // The controls one works with lie above the labels, in their tab order; labels follow.
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (is_windowed(controls_[i].kind) && controls_[i].kind != Kind::Label)
            create_child(static_cast<int>(i));
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i].kind == Kind::Label) create_child(static_cast<int>(i));
    // A group box lies under its items: it is drawn first and never takes their clicks.
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i].kind == Kind::GroupBox && state_[i].hwnd)
            SetWindowPos(state_[i].hwnd, HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The hints wait for the pointer (WM_MOUSEMOVE): the first frame needs none of them.
}

// Creates the native window of one control with no size or place; layout() supplies both, and the
// font. hwnd stays null for pictures and click areas and when creation fails, and the other
// methods take null to mean that there is no window.
void Form::create_child(int index) {
    const ControlDesign& s = design(index);
    ControlState& st = state_[static_cast<std::size_t>(index)];
    const wchar_t* window_class = L"BUTTON";
    // Children are stacked (and tabbed) in the order created; WS_GROUP ends any radio
    // group before the control, so only the items of one radio group exclude each other.
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (st.visible ? WS_VISIBLE : 0);
    DWORD ex_style = 0;
    bool first_item = false;
    if (s.kind == Kind::RadioItem) {
        // The first item of an unbroken run opens the radio group and is its tab stop; the arrow
        // keys move within it. With items at 4, 5 and 6, only 4 gets WS_GROUP and WS_TABSTOP, and
        // the next control's WS_GROUP ends the run.
        first_item = index == 0 || design(index - 1).kind != Kind::RadioItem;
    }
    switch (s.kind) {
        case Kind::Label:
            window_class = L"STATIC";
            // A label without SS_NOTIFY lets clicks through to what lies beneath it.
            style |= SS_LEFT | SS_NOPREFIX | WS_GROUP | (s.takes_clicks ? SS_NOTIFY : 0);
            break;
        case Kind::GroupBox:
            style |= BS_GROUPBOX | WS_GROUP;
            break;
        case Kind::RadioItem:
            style |= BS_AUTORADIOBUTTON | (first_item ? WS_GROUP | WS_TABSTOP : 0);
            break;
        case Kind::RadioButton:
            // WS_GROUP makes each of these a group of its own, so checking one does not uncheck
            // another.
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
            return;
    }
    // For a child window the menu argument carries the control's id.
    st.hwnd = CreateWindowExW(ex_style, window_class, st.text.c_str(), style, 0, 0, 0, 0, hwnd_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(s.id)), instance_, nullptr);
    if (!st.hwnd) return;

    // A radio item counts as coloured when its group box is, because control_colour() paints it in
    // the box's colours.
    const bool button_kind = s.kind == Kind::GroupBox || s.kind == Kind::RadioItem ||
                             s.kind == Kind::RadioButton || s.kind == Kind::CheckBox;
    // Themed buttons draw their text in the theme's colour, whatever the form asks for.
    const bool coloured = has_own_colours(s) ||
                          (s.kind == Kind::RadioItem && st.group >= 0 && has_own_colours(design(st.group)));
    if (button_kind && coloured) SetWindowTheme(st.hwnd, L"", L"");

    if (s.kind == Kind::GroupBox) SetWindowSubclass(st.hwnd, group_box_proc, kSubclassId, 0);
    if (s.kind == Kind::Edit) {
        if (s.max_length > 0) SendMessageW(st.hwnd, EM_SETLIMITTEXT, static_cast<WPARAM>(s.max_length), 0);
        if (s.digits_only)
            SetWindowSubclass(st.hwnd, digits_only_proc, kSubclassId, static_cast<DWORD_PTR>(s.max_length));
    }
    if (s.kind == Kind::ComboBox) {
        for (int i = 0; i < s.item_count; ++i)
            SendMessageW(st.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.items[i]));
        // Selecting the first item also puts its text into the field, in place of the text given
        // at creation.
        if (s.item_count > 0) SendMessageW(st.hwnd, CB_SETCURSEL, 0, 0);
    }
}

void Form::create_tooltips() {
    bool any = false;
    // A form without hints gets no tooltip window, and update_tooltips() then returns at once.
    for (const ControlDesign& s : controls_) any = any || s.hint;
    if (!any) return;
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
        // The pair of hwnd and uId identifies a hint, so update_tooltips() has to build the same
        // one: the control at index 0 has id 1.
        tool.uId = i + 1;
        tool.lpszText = const_cast<wchar_t*>(controls_[i].hint);
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Loads a picture when it is first painted and keeps it. Controls with the same picture number
// share one entry, loaded with the design size of whichever asked first.
const Picture& Form::picture_of(int index) {
    const ControlDesign& d = design(index);
    auto found = pictures_.find(d.picture);
    if (found == pictures_.end())
        found = pictures_
                    .emplace(d.picture, Picture::from_resource(instance_, d.picture,
                                                               {d.rect.width, d.rect.height}))
                    .first;
    return found->second;
}

// A control's height replaces the window's when it is not 0, but bold and underline can only be
// added: a control cannot turn off a bold window font.
FontStyle Form::font_of(int index) const {
    const ControlDesign& s = design(index);
    FontStyle f = window_.font;
    if (s.font.height) f.height = s.font.height;
    f.bold = f.bold || s.font.bold;
    f.underline = f.underline || s.font.underline;
    return f;
}

// Density is not part of the key, so fonts_ has to be cleared whenever dpi_ changes. The cache
// owns the handle; callers must not delete it.
HFONT Form::font(const FontStyle& f) {
    const auto key = std::make_tuple(f.height, f.bold, f.underline);
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second.get();
    // A negative height asks for the character height, as the measures give it.
    Font created(CreateFontW(-scale(f.height, static_cast<int>(dpi_)), 0, 0, 0,
                             f.bold ? FW_BOLD : FW_NORMAL, FALSE, f.underline ? TRUE : FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
    // Taken before the move below, which leaves `created` without it.
    HFONT handle = created.get();
    fonts_.emplace(key, std::move(created));
    return handle;
}

// The system goes on using the brush after control_colour() has returned it and does not free it,
// so it has to live in this cache. Brushes do not depend on density and stay when the fonts are
// cleared.
HBRUSH Form::brush(COLORREF colour) {
    auto found = brushes_.find(colour);
    if (found != brushes_.end()) return found->second.get();
    Brush created(CreateSolidBrush(colour));
    HBRUSH handle = created.get();
    brushes_.emplace(colour, std::move(created));
    return handle;
}

// Measures in the control's own font at the current density. There is no word wrap, so a second
// line comes only from a line break in the text.
Size Form::text_size(int index, HDC dc) {
    const ControlState& st = state_[static_cast<std::size_t>(index)];
    Selected selected(dc, font(font_of(index)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // An empty label still has the height of one line, with no width.
    if (st.text.empty()) return {0, metrics.tmHeight};
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, st.text.c_str(), static_cast<int>(st.text.size()), &r,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    return {r.right - r.left, r.bottom - r.top};
}

// Gives a control's place in pixels from its design rectangle. Labels can grow with their text,
// and radio items get their place from their group box instead of from their own rectangle.
Rect Form::place(int index, HDC dc) {
    const ControlDesign& s = design(index);
    const ControlState& st = state_[static_cast<std::size_t>(index)];
    const int dpi = static_cast<int>(dpi_);
    Rect r = scale(st.rect, dpi);
    if (s.kind == Kind::Label) {
        // A label is as large as its text. Its designed size, measured where it was designed,
        // stays the least it takes, so a system whose fonts run wider never cuts the text.
        const Size text = text_size(index, dc);
        // Set once set_text() has changed the label. A label designed 100 pixels wide stays 100
        // for a text of 80 and grows to 112 for one of 112; after set_text(), a text of 80 makes
        // it 80.
        if (st.sized_to_text) {
            r.width = text.width;
            r.height = text.height;
        } else {
            r.width = std::max(r.width, text.width);
            r.height = std::max(r.height, text.height);
        }
    }
    if (s.kind == Kind::RadioItem && st.group >= 0) {
        // Already up to date, because layout() places the group boxes in its first pass.
        const Rect group = state_[static_cast<std::size_t>(st.group)].placed;
        int count = 0, position = 0;
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            if (state_[i].group != st.group) continue;
            // The item's rank among those of its box: with items 4, 5 and 6 in one group, index 5
            // gets position 1 of a count of 3.
            if (static_cast<int>(i) == index) position = count;
            ++count;
        }
        // The rows are spaced by the box's font, not by the item's own.
        Selected selected(dc, font(font_of(st.group)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        r = radio_group_items({group.width, group.height}, count, metrics.tmHeight)[static_cast<std::size_t>(position)];
        // The rectangles are relative to the box, while children are placed relative to the form.
        r.left += group.left;
        r.top += group.top;
    }
    return r;
}

// Works out each `placed` afresh from `rect`, shortens controls that run under others, then moves
// the children and refreshes the hints. It has to run after a change to bounds, density, label
// text or a child's visibility. Before the window exists it does nothing, so the setters can be
// called early; WM_CREATE catches up.
void Form::layout() {
    if (!hwnd_) return;
    HDC dc = GetDC(hwnd_);
    // Groups before their items, which they place.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < controls_.size(); ++i)
            if ((controls_[i].kind == Kind::RadioItem) == (pass == 1))
                state_[i].placed = place(static_cast<int>(i), dc);
    ReleaseDC(hwnd_, dc);
    // Needs fresh rectangles from the passes above: it only ever narrows, so a control gets its
    // full width back by being placed again first.
    make_room_for_later_controls();

    for (std::size_t i = 0; i < controls_.size(); ++i) {
        ControlState& st = state_[i];
        if (!st.hwnd) continue;
        // Sent each time, since the fonts may have been made anew for another density. FALSE
        // leaves the redrawing to the InvalidateRect below.
        SendMessageW(st.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font(font_of(static_cast<int>(i)))), FALSE);
        // A drop-down combo box's window also holds its list, below the field.
        const int list = controls_[i].kind == Kind::ComboBox ? st.placed.height * (controls_[i].item_count + 1) : 0;
        // With a field 21 pixels high and 4 items the list adds 21 * 5 = 105, so the window is 126
        // high.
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
    // Hidden controls take no room, and labels and group boxes may overlap anything.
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
            // Edges that merely touch do not count as meeting. A control at left 10 with width
            // 200, and a later one at left 150 in the same rows, gives a width of 140. A later
            // control that starts at the same left or before it changes nothing.
            const bool rows_meet = above.top < r.bottom() && above.bottom() > r.top;
            if (rows_meet && above.left > r.left && above.left < r.right()) r.width = above.left - r.left;
        }
    }
}

// Goes with every change of place or visibility: layout() calls it, and so does set_visible() for
// windowless controls. Before the first pointer move there is no tooltip window, and it returns.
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

void Form::resize_to_client() {
    if (!hwnd_) return;
    const int dpi = static_cast<int>(dpi_);
    // Read from the live window, because the system may have adjusted the styles asked for at
    // creation.
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    SIZE outer = outer_size_for_client(scale(client_.width, dpi), scale(client_.height, dpi), style,
                                       ex_style, dpi_);
    if (window_.min_outer.width > 0) {
        outer.cx = std::max<LONG>(outer.cx, scale(window_.min_outer.width, dpi));
        outer.cy = std::max<LONG>(outer.cy, scale(window_.min_outer.height, dpi));
    }
    // Applied after the minimum, so the maximum wins where the two conflict.
    if (window_.max_outer.width > 0) {
        outer.cx = std::min<LONG>(outer.cx, scale(window_.max_outer.width, dpi));
        outer.cy = std::min<LONG>(outer.cy, scale(window_.max_outer.height, dpi));
    }
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The size is in design units and is kept, so a later change of density scales from it again.
void Form::set_client_size(Size client) {
    client_ = client;
    resize_to_client();
}

void Form::paint(HDC dc, const RECT& area) {
    RECT client;
    GetClientRect(hwnd_, &client);
    // A minimized window has no client area, and there is nothing to draw.
    if (client.right <= 0 || client.bottom <= 0) return;
    // Drawn off screen first, so stacked pictures never flicker.
    MemoryDc memory(dc);
    // Made from the window's DC: a new memory DC holds a monochrome bitmap, and a canvas
    // compatible with it would have no colours.
    Bitmap canvas(CreateCompatibleBitmap(dc, client.right, client.bottom));
    if (!memory.get() || !canvas) return;
    // Declared after the canvas and so destroyed before it: a bitmap cannot be deleted while a DC
    // still has it selected.
    Selected selected(memory.get(), canvas.get());
    FillRect(memory.get(), &client, brush(system_colour(window_.background)));

    const int dpi = static_cast<int>(dpi_);
    // Table order is stacking order: a later picture is painted over an earlier one.
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const ControlState& st = state_[i];
        if (controls_[i].kind != Kind::Picture || !controls_[i].picture || !st.visible) continue;
        const Rect& box = st.placed;
        const RECT bounds{box.left, box.top, box.right(), box.bottom()};
        RECT overlap;
        // Pictures outside the area to repaint are skipped, and so are not loaded before they are
        // needed.
        if (!IntersectRect(&overlap, &bounds, &area)) continue;
        const Picture& picture = picture_of(static_cast<int>(i));
        if (picture.empty()) continue;
        // The picture's own size grows with the density as its box does. Without Fit::Proportional
        // it is drawn at that size, and the clip below cuts off what sticks out of the box.
        const Size own{scale(picture.size().width, dpi), scale(picture.size().height, dpi)};
        const Size drawn = controls_[i].fit == Fit::Proportional
                               ? fit_proportional(own, {box.width, box.height})
                               : own;
        // Restoring the DC afterwards lifts the clip, which would otherwise narrow the area for
        // the next picture too.
        const int saved = SaveDC(memory.get());
        IntersectClipRect(memory.get(), box.left, box.top, box.right(), box.bottom());
        picture.draw(memory.get(), box.left, box.top, drawn.width, drawn.height);
        RestoreDC(memory.get(), saved);
    }
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory.get(),
           area.left, area.top, SRCCOPY);
}

// Each control gets an entry, and those that are hidden or have a window of their own are marked
// as not to be hit. Leaving them out would shift the result, which callers use as an index into
// controls_. A negative result means that nothing was hit.
int Form::hit(int x, int y) const {
    std::vector<HitEntry> entries;
    entries.reserve(controls_.size());
    for (std::size_t i = 0; i < controls_.size(); ++i)
        entries.push_back({state_[i].placed, state_[i].visible && !is_windowed(controls_[i].kind)});
    return topmost_at(entries, x, y);
}

// The first match wins, so a duplicate name further down the table cannot be reached. The methods
// that take a name treat -1 as nothing to do, or answer with an empty value.
int Form::index_of(const wchar_t* name) const {
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (std::wstring_view(controls_[i].name) == name) return static_cast<int>(i);
    return -1;
}

int Form::index_of_window(HWND child) const {
    // Windowless controls have a null hwnd, so a null child would match the first of them.
    if (!child) return -1;
    for (std::size_t i = 0; i < state_.size(); ++i)
        if (state_[i].hwnd == child) return static_cast<int>(i);
    return -1;
}

LRESULT Form::control_colour(HDC dc, HWND child) {
    const int index = index_of_window(child);
    // Disabled and read-only edit controls ask for their colours through this message too; they
    // keep the system's, as do windows that are not in the table.
    if (index < 0 || design(index).kind == Kind::Edit || design(index).kind == Kind::ComboBox)
        return DefWindowProcW(hwnd_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                              reinterpret_cast<LPARAM>(child));
    // Radio items take their group's colours.
    const int from = design(index).kind == Kind::RadioItem && state_[static_cast<std::size_t>(index)].group >= 0
                         ? state_[static_cast<std::size_t>(index)].group
                         : index;
    // For a radio item this is the group box's design, so the item's own colours are not looked
    // at.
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
    // Notifications from a window that is not in the table are ignored.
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
            if (code == BN_CLICKED) clicked(index);
            break;
        case Kind::Label:
            if (code == STN_CLICKED && s.takes_clicks) clicked(index);
            break;
        case Kind::Edit:
            // EN_UPDATE comes before the control redraws itself, so a stray character is gone
            // before it shows.
            if (code == EN_UPDATE && s.digits_only) sanitize_digits(index);
            break;
        default:
            break;
    }
}

// Last guard of the port box, for text that reaches the edit control without passing its
// filter (an input method inserts its result directly): anything but digits is dropped.
void Form::sanitize_digits(int index) {
    HWND edit = state_[static_cast<std::size_t>(index)].hwnd;
    const std::wstring text = window_text(edit);
    // Also ends the nested call: SetWindowTextW below raises EN_UPDATE again, this time with
    // digits only.
    if (all_digits(text)) return;
    std::wstring digits;
    for (wchar_t c : text)
        if (c >= L'0' && c <= L'9') digits += c;
    const int limit = design(index).max_length;
    // With a limit of 3, "12a34" first becomes "1234" and then "123". The result has to fit the
    // limit, or the WM_SETTEXT filter would refuse it.
    if (limit > 0 && digits.size() > static_cast<std::size_t>(limit)) digits.resize(static_cast<std::size_t>(limit));
    SetWindowTextW(edit, digits.c_str());
    // Setting the text moves the caret to the start; this puts it back at the end, where typing
    // goes on.
    SendMessageW(edit, EM_SETSEL, digits.size(), digits.size());
}

// Null for an unknown name, for pictures and click areas, and before create().
HWND Form::control(const wchar_t* name) const {
    const int index = index_of(name);
    return index >= 0 ? state_[static_cast<std::size_t>(index)].hwnd : nullptr;
}

std::wstring Form::text(const wchar_t* name) const {
    const int index = index_of(name);
    if (index < 0) return {};
    const ControlState& st = state_[static_cast<std::size_t>(index)];
    // What the user types is not copied into st.text, so the window is asked while there is one.
    return st.hwnd ? window_text(st.hwnd) : st.text;
}

void Form::set_text(const wchar_t* name, const std::wstring& text) {
    const int index = index_of(name);
    if (index < 0) return;
    ControlState& st = state_[static_cast<std::size_t>(index)];
    // The same text again changes nothing: a label keeps its designed size.
    if (st.text == text) return;
    st.text = text;
    if (st.hwnd) SetWindowTextW(st.hwnd, text.c_str());
    // Only a label's size depends on its text, so other kinds need no new layout. The flag stays
    // set: from here on the label follows its text and no longer its designed size.
    if (design(index).kind == Kind::Label) {
        st.sized_to_text = true;
        layout();
    }
}

// Tells the control's own flag, which can be true while the form itself is hidden.
bool Form::visible(const wchar_t* name) const {
    const int index = index_of(name);
    return index >= 0 && state_[static_cast<std::size_t>(index)].visible;
}

void Form::set_visible(const wchar_t* name, bool visible) {
    const int index = index_of(name);
    if (index < 0) return;
    ControlState& st = state_[static_cast<std::size_t>(index)];
    st.visible = visible;
    // SW_SHOWNA shows the control without activating it.
    if (st.hwnd) ShowWindow(st.hwnd, visible ? SW_SHOWNA : SW_HIDE);
    // Controls beside it may have to make room for it, or may take the room back.
    if (st.hwnd) {
        layout();
        return;
    }
    // A control without a window takes no room from others, so refreshing its hint and repainting
    // its rectangle is enough.
    update_tooltips();
    if (hwnd_) {
        RECT r{st.placed.left, st.placed.top, st.placed.right(), st.placed.bottom()};
        InvalidateRect(hwnd_, &r, FALSE);
    }
}

// In design units, not pixels, and without the growth or narrowing that layout() applies. An
// unknown name gives a default Rect.
Rect Form::bounds(const wchar_t* name) const {
    const int index = index_of(name);
    return index >= 0 ? state_[static_cast<std::size_t>(index)].rect : Rect{};
}

// Takes design units. A radio item inside a group box does not move by this, since place() puts it
// by its box; a label sized to its text takes only left and top from it.
void Form::set_bounds(const wchar_t* name, const Rect& rect) {
    const int index = index_of(name);
    if (index < 0) return;
    state_[static_cast<std::size_t>(index)].rect = rect;
    layout();
}

void Form::set_left(const wchar_t* name, int left) {
    // Both steps work in design units, so repeated calls lose nothing to rounding.
    Rect r = bounds(name);
    r.left = left;
    set_bounds(name, r);
}

// Asks the native control, so the answer is false before create() and for kinds without a window.
bool Form::checked(const wchar_t* name) const {
    HWND h = control(name);
    return h && SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Form::set_checked(const wchar_t* name, bool checked) {
    // BM_SETCHECK sends no BN_CLICKED, so the click handler does not run, and it does not uncheck
    // the other items of a radio group. Before create() the call has no effect and is not
    // remembered.
    if (HWND h = control(name)) SendMessageW(h, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Form::set_enabled(const wchar_t* name, bool enabled) {
    // Like set_checked(), this is not remembered when the control does not exist yet.
    if (HWND h = control(name)) EnableWindow(h, enabled ? TRUE : FALSE);
}

// Runs its own message loop until the form is closed or destroyed, then hides it. create() must
// come first; without a window this returns at once.
void Form::show_modal(HWND owner) {
    if (!hwnd_) return;
    HWND disabled = nullptr;
    // An owner that was disabled beforehand, by another modal window for instance, is left as it
    // is and not enabled at the end.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabled = owner;
    }
    modal_ = true;
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd_);
    MSG msg;
    while (modal_) {
        // The null filter takes messages for all windows of this thread, so the disabled owner
        // goes on painting.
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT is meant for the whole program. This loop has consumed it, so it is posted
            // again, with the same exit code, for the loop outside.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // -1 reports an error and leaves no message to dispatch.
        if (got == -1) break;
        // IsDialogMessageW provides the Tab and arrow keys. A message it has handled must not be
        // dispatched a second time.
        if (!hwnd_ || !IsDialogMessageW(hwnd_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    modal_ = false;
    // The owner is enabled again before this window goes, so that it gets the activation.
    if (disabled) EnableWindow(disabled, TRUE);
    // hwnd_ is null here if the window was destroyed during the loop.
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

}  // namespace varnhold::ui
