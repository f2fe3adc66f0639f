#include "tests/support/window_text.h"

namespace varnhold::testing {

// WM_GETTEXT rather than GetWindowText: for a window of another process GetWindowText
// returns only the stored caption, which an edit box or combo box does not keep up to date.
std::wstring text_of(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return L"(no answer)";
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG, 5000,
                        &got);
    text.resize(got);
    return text;
}

}  // namespace varnhold::testing
