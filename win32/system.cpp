#include "win32/system.h"

#include <shellapi.h>
#include <shlobj.h>

#include "win32/com_apartment.h"
#include "win32/c_string.h"
#include "win32/error_text.h"

namespace varnhold::win32 {

DWORD error_from_shell_result(INT_PTR result) {
    switch (result) {
        case 0: return ERROR_OUTOFMEMORY;
        case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
        case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
        case SE_ERR_ACCESSDENIED: return ERROR_ACCESS_DENIED;
        case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
        case ERROR_BAD_FORMAT: return ERROR_BAD_FORMAT;
        case SE_ERR_SHARE: return ERROR_SHARING_VIOLATION;
        case SE_ERR_ASSOCINCOMPLETE:
        case SE_ERR_NOASSOC: return ERROR_NO_ASSOCIATION;
        case SE_ERR_DDETIMEOUT:
        case SE_ERR_DDEFAIL:
        case SE_ERR_DDEBUSY: return ERROR_DDE_FAIL;
        case SE_ERR_DLLNOTFOUND: return ERROR_DLL_NOT_FOUND;
        default: return ERROR_GEN_FAILURE;
    }
}

std::wstring Win32System::roaming_app_data() {
    wchar_t path[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE)) return std::wstring();
    path[MAX_PATH] = L'\0';
    return std::wstring(path);
}

ShellResult Win32System::shell_open(const std::wstring& file, const std::wstring& parameters,
                                    const std::wstring& directory) {
    ensure_com_apartment();  // the shell may hand the start to COM extensions
    ShellResult result;
    if (has_embedded_nul(file) || has_embedded_nul(parameters) || has_embedded_nul(directory)) {
        result.error = ERROR_INVALID_PARAMETER;
        return result;
    }
    // Null rather than an empty text: that is the documented way of saying "none".
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // The process ends right after this call: NOASYNC makes the shell finish the start
    // before returning. NO_UI: a refusal is told in the launcher's own box, which names the
    // program and the game folder, not in a second one from the shell.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner_;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
    info.nShow = SW_SHOWNORMAL;
    SetLastError(ERROR_SUCCESS);
    if (ShellExecuteExW(&info)) {
        result.started = true;
        return result;
    }
    const DWORD last = GetLastError();
    result.error = last != ERROR_SUCCESS ? last
                                         : error_from_shell_result(reinterpret_cast<INT_PTR>(info.hInstApp));
    return result;
}

int Win32System::screen_width() { return GetSystemMetrics(SM_CXSCREEN); }

int Win32System::screen_height() { return GetSystemMetrics(SM_CYSCREEN); }

void Win32System::exit_process(int code) { ExitProcess(static_cast<UINT>(code)); }

std::wstring Win32System::error_text(std::uint32_t code) { return system_error_text(code); }

}  // namespace varnhold::win32
