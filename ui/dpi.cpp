/*
 * Finds pixel densities and window sizes with the density-aware functions of user32 where the
 * system has them, and with older calls where it does not. Each lookup sits in a function-local
 * static, so it runs once per process. A window's density falls back to the system's, then to the
 * screen's, then to kDesignDpi.
 */
#include "ui/dpi.h"

#include "common/win32_handles.h"
#include "ui/layout.h"

namespace varnhold::ui {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <typename Fn>
Fn user32_function(const char* name) {
    // user32 is always loaded in a GUI process; GetModuleHandle takes no reference and
    // looks in no folder.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

UINT dpi_from_screen_dc() {
    const WindowDc screen(nullptr);
    const int dpi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSX) : kDesignDpi;
    return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

}  // namespace

UINT dpi_for_system() {
    static const auto fn = user32_function<GetDpiForSystemFn>("GetDpiForSystem");
    if (fn) {
        const UINT dpi = fn();
        if (dpi) return dpi;
    }
    return dpi_from_screen_dc();
}

UINT dpi_for_window(HWND window) {
    static const auto fn = user32_function<GetDpiForWindowFn>("GetDpiForWindow");
    if (fn && window) {
        // Zero means an invalid handle and falls through to the system's density.
        const UINT dpi = fn(window);
        if (dpi) return dpi;
    }
    return dpi_for_system();
}

SIZE outer_size_for_client(int client_width, int client_height, DWORD style, DWORD ex_style,
                           UINT dpi) {
    static const auto fn = user32_function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
    RECT r{0, 0, client_width, client_height};
    if (!(fn && fn(&r, style, FALSE, ex_style, dpi))) {
        // A failed call may have changed r, so the older function starts from the client rectangle
        // again.
        r = RECT{0, 0, client_width, client_height};
        AdjustWindowRectEx(&r, style, FALSE, ex_style);
    }
    // With left -8 and right 408, a client 400 wide gives 416.
    return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace varnhold::ui
