/*
 * Shows text in windows that paint themselves whole and report mouse and keyboard clicks to their
 * parent as STN_CLICKED. Every message enters through label_proc; a change of font, text, enabled
 * state or focus only invalidates the window, and the painting follows later from WM_PAINT, or at
 * once when WM_PRINTCLIENT asks for it. No object stands behind a label: its font handle lies in
 * the window's extra bytes, its text and style in the window itself. The class must be registered
 * before the first label is created.
 */
#include "ui/form/label.h"

#include <string>

#include "common/win32_handles.h"
#include "ui/form/focus_cues.h"
#include "ui/form/window_text.h"

namespace varnhold::ui {

namespace {

// The font set by WM_SETFONT, kept in the window's extra bytes.
constexpr int kFontSlot = 0;

// Null until WM_SETFONT has come, since the system zeroes a window's extra bytes; paint then takes
// the system font.
HFONT font_of(HWND label) { return reinterpret_cast<HFONT>(GetWindowLongPtrW(label, kFontSlot)); }

void paint(HWND label, HDC dc) {
    RECT client;
    GetClientRect(label, &client);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(label, GWL_STYLE));
    const Selected font(dc, font_of(label) ? font_of(label) : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    // As for STATIC: the parent sets the DC's colours and answers with the fill.
    auto fill = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(label), WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(label)));
    // A parent that answers with no brush still gets a filled label. The fill must not be left
    // out, because WM_ERASEBKGND erases nothing.
    if (!fill) fill = GetSysColorBrush(COLOR_3DFACE);
    FillRect(dc, &client, fill);
    const std::wstring text = window_text(label);
    UINT format = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK;
    // Without this flag DrawTextW would swallow a '&' and underline the letter after it.
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // Has to follow WM_CTLCOLORSTATIC, in which the parent sets the text colour and would
    // overwrite the grey.
    if (!IsWindowEnabled(label)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
    // A link the keyboard reaches shows where the focus is.
    if (shows_own_focus(label)) DrawFocusRect(dc, &client);
}

bool takes_clicks(HWND label) { return (GetWindowLongPtrW(label, GWL_STYLE) & SS_NOTIFY) != 0; }

// Returns only when the parent has handled the click, which may have destroyed the label. The
// callers therefore touch nothing of it afterwards and return at once.
void notify_click(HWND label) {
    SendMessageW(GetParent(label), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(label), STN_CLICKED),
                 reinterpret_cast<LPARAM>(label));
}

LRESULT CALLBACK label_proc(HWND label, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SETFONT:
            // Only the handle is stored. The sender keeps the font and must not delete it while
            // the label may still paint with it.
            SetWindowLongPtrW(label, kFontSlot, static_cast<LONG_PTR>(wparam));
            if (LOWORD(lparam)) InvalidateRect(label, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return static_cast<LRESULT>(GetWindowLongPtrW(label, kFontSlot));
        case WM_SETTEXT: {
            // The default handling stores the new text, which the later paint reads back through
            // window_text.
            const LRESULT set = DefWindowProcW(label, message, wparam, lparam);
            InvalidateRect(label, nullptr, TRUE);
            return set;
        }
        case WM_ENABLE:
            InvalidateRect(label, nullptr, TRUE);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the paint fills
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(label, &ps);
            paint(label, dc);
            EndPaint(label, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            paint(label, reinterpret_cast<HDC>(wparam));
            return 0;
        case WM_NCHITTEST:
            if (!takes_clicks(label)) return HTTRANSPARENT;
            break;
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
            if (takes_clicks(label)) notify_click(label);
            return 0;
        // A link that Tab stops at (WS_TABSTOP) follows on Enter, and on Space released.
        case WM_GETDLGCODE:
            // Unless it asks for the message, the dialog manager takes Enter for the default
            // button and the label never sees it.
            return DLGC_STATIC | (is_key_down(lparam, VK_RETURN) ? DLGC_WANTMESSAGE : 0);
        case WM_KEYDOWN:
            // Auto-repeat is left out, so holding Enter down follows the link once.
            if (wparam == VK_RETURN && !is_repeat(lparam) && takes_clicks(label)) notify_click(label);
            return 0;
        case WM_KEYUP:
            if (wparam == VK_SPACE && takes_clicks(label)) notify_click(label);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (shows_focus(label)) InvalidateRect(label, nullptr, TRUE);
            return 0;
        case WM_UPDATEUISTATE: {
            // The default handling records the new cue state first; the repaint then draws or
            // leaves out the focus rectangle by it.
            const LRESULT result = DefWindowProcW(label, message, wparam, lparam);
            if (GetFocus() == label) InvalidateRect(label, nullptr, TRUE);
            return result;
        }
        case WM_GETOBJECT:
            // Screen readers get the system's own description of a STATIC.
            if (static_cast<LONG>(lparam) == static_cast<LONG>(OBJID_QUERYCLASSNAMEIDX)) return kStaticClassIndex;
            break;
    }
    return DefWindowProcW(label, message, wparam, lparam);
}

}  // namespace

bool register_label_class(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = label_proc;
    // Room for the font handle at kFontSlot. Without it SetWindowLongPtrW fails and WM_SETFONT has
    // no effect.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kLabelClass;
    // A later form in the same process finds the class already there, which counts as success.
    return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace varnhold::ui
