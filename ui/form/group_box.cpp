#include "ui/form/group_box.h"

#include "ui/common_controls.h"

#include <string>

#include "common/win32_handles.h"
#include "ui/form/window_text.h"

namespace varnhold::ui {

namespace {

constexpr UINT_PTR kSubclassId = 1;

// Left to itself the box does not fill its inside (the form clips its own drawing around
// children), and some systems draw its caption in a fixed colour.
void paint_group_box(HWND box, HDC dc) {
    RECT client;
    GetClientRect(box, &client);
    // The form answers with the fill and sets the caption's colours into the DC.
    auto fill = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(box), WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(box)));
    if (fill) FillRect(dc, &client, fill);
    const Selected font(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT frame = client;
    frame.top += metrics.tmHeight / 2 - 1;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);

    const std::wstring caption = window_text(box);
    if (caption.empty()) return;
    RECT text{0, 0, 0, 0};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // A pixel of the fill either side keeps the frame line off the letters.
    RECT gap{7, 0, 8 + (text.right - text.left) + 1, metrics.tmHeight};
    if (fill) FillRect(dc, &gap, fill);
    RECT at{8, 0, 8 + (text.right - text.left), metrics.tmHeight};
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &at,
              DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

LRESULT CALLBACK group_box_proc(HWND box, UINT message, WPARAM wparam, LPARAM lparam,
                                UINT_PTR id, DWORD_PTR) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(box, &ps);
            paint_group_box(box, dc);
            EndPaint(box, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            paint_group_box(box, reinterpret_cast<HDC>(wparam));
            return 0;
        case WM_SETTEXT: {
            // The default handling draws the new caption at once, in its own way.
            const LRESULT result = def_subclass_proc(box, message, wparam, lparam);
            InvalidateRect(box, nullptr, TRUE);
            return result;
        }
        case WM_NCDESTROY:
            remove_window_subclass(box, group_box_proc, id);
            break;
    }
    return def_subclass_proc(box, message, wparam, lparam);
}

}  // namespace

void paint_group_box_in_form_colours(HWND box) { set_window_subclass(box, group_box_proc, kSubclassId, 0); }

}  // namespace varnhold::ui
