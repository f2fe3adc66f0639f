#pragma once
// Pixel density of the windows. The functions of Windows 10 that know a window's own
// monitor are looked up at run time, so the launcher still starts on older systems, where
// the whole desktop has one density.
#include <windows.h>

namespace varnhold::ui {

UINT dpi_for_system();
UINT dpi_for_window(HWND window);

// Outer size of a window whose client area is `client_width` x `client_height` pixels at
// `dpi` (no menu).
SIZE outer_size_for_client(int client_width, int client_height, DWORD style, DWORD ex_style,
                           UINT dpi);

}  // namespace varnhold::ui
