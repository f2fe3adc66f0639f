/*
 * Replaces the clipboard's content with one kind of test data, or asks whether text is on offer.
 * Each put function opens the clipboard, empties it so that no earlier format remains beside the
 * new one, offers a single handle and closes it again. Once SetClipboardData succeeds, the system
 * owns the handle, so it must not be freed here.
 */
#include "tests/support/clipboard.h"

#include <windows.h>

#include <shlobj.h>

#include <cstring>

namespace varnhold::testing {

bool put_on_clipboard(const std::wstring& text) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    // One character more for the ending NUL that CF_UNICODETEXT needs: "ab" takes 3 * 2 = 6 bytes.
    const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    const bool ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    return ok;
}

bool put_picture_on_clipboard() {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    HBITMAP picture = CreateBitmap(2, 2, 1, 32, nullptr);
    const bool ok = picture && SetClipboardData(CF_BITMAP, picture) != nullptr;
    CloseClipboard();
    return ok;
}

bool put_files_on_clipboard(const std::vector<std::wstring>& files) {
    // The names one after another, each ending with a NUL, and a second NUL after the last.
    std::wstring list;
    for (const std::wstring& file : files) list += file + L'\0';
    list += L'\0';
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    const SIZE_T list_bytes = list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list_bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset from the start of the structure to the names, which follow it directly; fWide
    // marks them as wide characters.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list_bytes);
    GlobalUnlock(memory);
    const bool ok = SetClipboardData(CF_HDROP, memory) != nullptr;
    CloseClipboard();
    return ok;
}

bool clipboard_has_text() {
    return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
}

}  // namespace varnhold::testing
