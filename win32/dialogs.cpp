/*
 * Shows message boxes and the shell's folder browser over the owner window, and centres windows on
 * the primary monitor. Both dialogs take in pending input just before they open. The browser
 * yields an item list, not a path, so a second step turns that into text; its window is centred
 * from the callback, once it exists.
 */
#include "win32/dialogs.h"

#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "common/pending_input.h"
#include "common/win32_handles.h"
#include "win32/com_apartment.h"

namespace varnhold::win32 {

namespace {

constexpr wchar_t kTitle[] = L"Varnhold";

// Long enough for any path the shell can return, \\?\ forms included.
constexpr DWORD kPathBuffer = 32768;

int CALLBACK browse_callback(HWND dialog, UINT message, LPARAM, LPARAM) {
    if (message == BFFM_INITIALIZED) centre_on_primary_monitor(dialog);
    return 0;
}

}  // namespace

void centre_on_primary_monitor(HWND window) {
    RECT frame;
    if (!GetWindowRect(window, &frame)) return;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!GetMonitorInfoW(primary, &info)) return;
    const RECT& area = info.rcWork;
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    // A window larger than the work area keeps its title bar on screen.
    const LONG x = std::max(area.left, area.left + (area.right - area.left - width) / 2);
    // In a work area from 0 to 1040, a window 600 high goes to 220; one 1200 high would go to -80,
    // which max raises to 0.
    const LONG y = std::max(area.top, area.top + (area.bottom - area.top - height) / 2);
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Dialogs::message_box(const std::wstring& text, MessageKind kind) {
    const UINT icon = kind == MessageKind::Error ? MB_ICONERROR : MB_ICONWARNING;
    take_in_pending_input();
    MessageBoxW(owner_, text.c_str(), kTitle, MB_OK | icon);
}

std::optional<std::wstring> Win32Dialogs::browse_for_folder(const std::wstring& prompt) {
    ensure_com_apartment();  // the new-style browser is a COM client
    wchar_t display_name[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = owner_;
    info.pidlRoot = nullptr;  // the whole shell namespace
    info.pszDisplayName = display_name;
    info.lpszTitle = prompt.c_str();
    // The namespace also holds items with no place on disk; BIF_RETURNONLYFSDIRS keeps those from
    // being accepted.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    info.lpfn = browse_callback;

    take_in_pending_input();
    const ScopedPidl chosen(SHBrowseForFolderW(&info));
    // A cancelled browser returns null, which the caller sees as no choice.
    if (!chosen) return std::nullopt;

    std::vector<wchar_t> path(kPathBuffer, L'\0');
    if (!SHGetPathFromIDListEx(chosen.get(), path.data(), kPathBuffer, GPFIDL_DEFAULT)) {
        // Older shells only fill MAX_PATH characters.
        std::fill(path.begin(), path.end(), L'\0');
        if (!SHGetPathFromIDListW(chosen.get(), path.data())) return std::nullopt;
    }
    // Guarantees a terminator, since the path is read back as a C string.
    path.back() = L'\0';
    return std::wstring(path.data());
}

}  // namespace varnhold::win32
