#include "ui/form/label.h"

#include <unknwn.h>

#include <string>

#include "common/win32_handles.h"
#include "ui/form/window_text.h"
#include "ui/system_library.h"

namespace varnhold::ui {

namespace {

// The font set by WM_SETFONT, kept in the window's extra bytes.
constexpr int kFontSlot = 0;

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
    if (!fill) fill = GetSysColorBrush(COLOR_3DFACE);
    FillRect(dc, &client, fill);
    const std::wstring text = window_text(label);
    UINT format = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    if (!IsWindowEnabled(label)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
}

// Screen readers get the system's own description of a STATIC with this window's text,
// from oleacc (no KnownDLL, so from System32 only, and only when a reader asks). Zero when
// there is none: the default one then answers.
LRESULT accessible_object(HWND label, WPARAM wparam, LPARAM lparam) {
    if (static_cast<LONG>(lparam) != static_cast<LONG>(OBJID_CLIENT)) return 0;
    // IID_IAccessible, spelled out so that nothing links oleacc in.
    static constexpr GUID kAccessible{0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    using ProxyFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LONG, REFIID, void**);
    using ResultFn = LRESULT(WINAPI*)(REFIID, WPARAM, IUnknown*);
    static const auto proxy = system_function<ProxyFn>(L"oleacc.dll", "CreateStdAccessibleProxyW");
    static const auto result = system_function<ResultFn>(L"oleacc.dll", "LresultFromObject");
    if (!proxy || !result) return 0;
    IUnknown* accessible = nullptr;
    if (FAILED(proxy(label, L"Static", OBJID_CLIENT, kAccessible, reinterpret_cast<void**>(&accessible))) ||
        !accessible)
        return 0;
    const LRESULT answer = result(kAccessible, wparam, accessible);
    accessible->Release();
    return answer > 0 ? answer : 0;
}

LRESULT CALLBACK label_proc(HWND label, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SETFONT:
            SetWindowLongPtrW(label, kFontSlot, static_cast<LONG_PTR>(wparam));
            if (LOWORD(lparam)) InvalidateRect(label, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return static_cast<LRESULT>(GetWindowLongPtrW(label, kFontSlot));
        case WM_SETTEXT: {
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
            if (!(GetWindowLongPtrW(label, GWL_STYLE) & SS_NOTIFY)) return HTTRANSPARENT;
            break;
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
            if (GetWindowLongPtrW(label, GWL_STYLE) & SS_NOTIFY)
                SendMessageW(GetParent(label), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(label), STN_CLICKED),
                             reinterpret_cast<LPARAM>(label));
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_GETOBJECT: {
            if (const LRESULT answer = accessible_object(label, wparam, lparam)) return answer;
            break;
        }
    }
    return DefWindowProcW(label, message, wparam, lparam);
}

}  // namespace

bool register_label_class(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = label_proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kLabelClass;
    return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace varnhold::ui
