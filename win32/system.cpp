#include "win32/system.h"

#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <wincrypt.h>

#include <vector>

#include "common/system_library.h"
#include "common/win32_handles.h"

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

std::wstring Win32System::documents_folder() {
    wchar_t path[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_PERSONAL, FALSE)) return std::wstring();
    path[MAX_PATH] = L'\0';
    return std::wstring(path);
}

namespace {
// The purpose as DPAPI's optional entropy; no blob at all when there is none, as the game
// protects its own data.
struct PurposeBlob {
    explicit PurposeBlob(const std::string& purpose) : bytes(purpose.begin(), purpose.end()) {
        blob.cbData = static_cast<DWORD>(bytes.size());
        blob.pbData = bytes.data();
    }
    DATA_BLOB* get() { return bytes.empty() ? nullptr : &blob; }
    std::vector<BYTE> bytes;
    DATA_BLOB blob{};
};
}  // namespace

std::optional<std::string> Win32System::unprotect_for_user(const std::string& protected_data,
                                                            const std::string& purpose) {
    // crypt32 is no KnownDLL: from System32, and only when a join needs it.
    using UnprotectFn = BOOL(WINAPI*)(DATA_BLOB*, LPWSTR*, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD,
                                      DATA_BLOB*);
    static const auto unprotect = system_function<UnprotectFn>(L"crypt32.dll", "CryptUnprotectData");
    if (!unprotect || protected_data.empty() || protected_data.size() > 0x100000) return std::nullopt;
    std::vector<BYTE> bytes(protected_data.begin(), protected_data.end());
    DATA_BLOB in{static_cast<DWORD>(bytes.size()), bytes.data()};
    DATA_BLOB out{};
    // No prompt: a blob that wants one is not the game's.
    PurposeBlob entropy(purpose);
    if (!unprotect(&in, nullptr, entropy.get(), nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const ScopedLocal<BYTE> owned(out.pbData);
    std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    return plain;
}

std::optional<std::string> Win32System::protect_for_user(const std::string& data, const std::string& purpose,
                                                          const std::wstring& description) {
    // Loaded as its counterpart above is: from System32, at the first password remembered.
    using ProtectFn = BOOL(WINAPI*)(DATA_BLOB*, LPCWSTR, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD,
                                    DATA_BLOB*);
    static const auto protect = system_function<ProtectFn>(L"crypt32.dll", "CryptProtectData");
    if (!protect || data.size() > 0x100000) return std::nullopt;
    std::vector<BYTE> bytes(data.begin(), data.end());
    DATA_BLOB in{static_cast<DWORD>(bytes.size()), bytes.data()};
    DATA_BLOB out{};
    // Without CRYPTPROTECT_LOCAL_MACHINE: for this user only, not every user of the machine.
    PurposeBlob entropy(purpose);
    const BOOL protected_ok =
        protect(&in, description.c_str(), entropy.get(), nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    SecureZeroMemory(bytes.data(), bytes.size());
    if (!protected_ok) return std::nullopt;
    const ScopedLocal<BYTE> owned(out.pbData);
    return std::string(reinterpret_cast<const char*>(out.pbData), out.cbData);
}

namespace {

// What a call that fills a buffer gives, where it answers the size it needs when the buffer
// is too small (GetFullPathNameW, GetLongPathNameW); nullopt when it fails.
template <typename Fill>
std::optional<std::wstring> filled(Fill fill) {
    std::wstring text(MAX_PATH, L'\0');
    DWORD length = fill(&text[0], static_cast<DWORD>(text.size()));
    if (length >= text.size()) {
        text.resize(length);
        length = fill(&text[0], static_cast<DWORD>(text.size()));
    }
    if (length == 0 || length >= text.size()) return std::nullopt;
    text.resize(length);
    return text;
}

// The file's full, long name, as a process's image name is given; the path as given when
// the system cannot tell.
std::wstring full_long_path(const std::wstring& path) {
    const auto full = filled([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    });
    if (!full) return path;
    const auto longer = filled([&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(full->c_str(), buffer, size); });
    return longer ? *longer : *full;
}

bool same_path(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring file_name_of(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool Win32System::program_running(const std::wstring& path) {
    return first_program_running({path}) == 0;
}

std::size_t Win32System::first_program_running(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> wanted;
    for (const std::wstring& path : paths)
        wanted.push_back(has_embedded_nul(path) ? std::wstring() : full_long_path(path));
    std::size_t first = paths.size();
    const ScopedFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return first;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        // Only a process of a wanted file name is opened to ask for its folder.
        bool named = false;
        for (std::size_t i = 0; i < first; ++i)
            if (!wanted[i].empty() && same_path(entry.szExeFile, file_name_of(wanted[i]))) named = true;
        if (!named) continue;
        const ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        if (!process) continue;
        std::wstring image(32768, L'\0');
        DWORD size = static_cast<DWORD>(image.size());
        if (!QueryFullProcessImageNameW(process.get(), 0, &image[0], &size)) continue;
        image.resize(size);
        const std::wstring found = full_long_path(image);
        for (std::size_t i = 0; i < first; ++i)
            if (!wanted[i].empty() && same_path(found, wanted[i])) first = i;
        if (first == 0) break;
    }
    return first;
}

std::wstring Win32System::own_program_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace varnhold::win32
