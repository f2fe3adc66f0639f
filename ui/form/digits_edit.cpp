#include "ui/form/digits_edit.h"

#include "ui/common_controls.h"

#include <optional>
#include <string>

#include "core/text.h"
#include "ui/layout.h"
#include "ui/form/window_text.h"

namespace varnhold::ui {

namespace {

constexpr UINT_PTR kSubclassId = 1;

// The text on the clipboard; none when it holds no text (a picture, files) or cannot be
// read.
std::optional<std::wstring> clipboard_text(HWND owner) {
    if (!OpenClipboard(owner)) return std::nullopt;
    std::optional<std::wstring> text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            const SIZE_T capacity = GlobalSize(data) / sizeof(wchar_t);
            SIZE_T length = 0;
            while (length < capacity && chars[length] != L'\0') ++length;
            text.emplace(chars, length);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Whatever way text arrives (typing, pasting, another program setting it), the box never
// holds anything but digits. A paste or a set text with any other character is refused
// whole rather than cut down, so that no unexpected number results from it. Full-width
// digits, as an input method types them, count as the digits they are.
LRESULT CALLBACK digits_only_proc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam,
                                  UINT_PTR id, DWORD_PTR limit) {
    switch (message) {
        case WM_CHAR:
        case WM_IME_CHAR:
            wparam = ascii_digits(std::wstring(1, static_cast<wchar_t>(wparam)))[0];
            // Control characters carry the editing keys (Backspace, Ctrl+C, Ctrl+V, ...).
            if (wparam >= 0x20 && !is_ascii_digit(wparam)) {
                MessageBeep(MB_OK);
                return 0;
            }
            break;
        case WM_PASTE: {
            // Like any edit box, a paste of something that is no text (a picture, files)
            // leaves the box as it was.
            const std::optional<std::wstring> pasted = clipboard_text(edit);
            if (!pasted) return 0;
            const std::wstring text = ascii_digits(*pasted);
            if (!all_digits(text)) {
                MessageBeep(MB_OK);
                return 0;
            }
            SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
            return 0;
        }
        case WM_SETTEXT: {
            const auto* text = reinterpret_cast<const wchar_t*>(lparam);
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
            remove_window_subclass(edit, digits_only_proc, id);
            break;
    }
    return def_subclass_proc(edit, message, wparam, lparam);
}

}  // namespace

void make_digits_only(HWND edit, int max_length) {
    set_window_subclass(edit, digits_only_proc, kSubclassId, static_cast<DWORD_PTR>(max_length));
}

void keep_only_digits(HWND edit, int max_length) {
    const std::wstring text = window_text(edit);
    if (all_digits(text)) return;
    std::wstring digits;
    for (wchar_t c : ascii_digits(text))
        if (is_ascii_digit(c)) digits += c;
    if (max_length > 0 && digits.size() > static_cast<std::size_t>(max_length))
        digits.resize(static_cast<std::size_t>(max_length));
    SetWindowTextW(edit, digits.c_str());
    SendMessageW(edit, EM_SETSEL, digits.size(), digits.size());
}

}  // namespace varnhold::ui
