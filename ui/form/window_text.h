#pragma once
// The text a window holds now, as the system reads it.
#include <windows.h>

#include <string>

namespace varnhold::ui {

inline std::wstring window_text(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

}  // namespace varnhold::ui
