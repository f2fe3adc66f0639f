#include "ui/desktop_shortcut.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "common/win32_handles.h"
#include "core/command_line/command_line.h"
#include "core/text.h"

namespace varnhold::ui {

namespace {

constexpr int kMaxNumber = 50;

// The desktop's known folder, {B4BFCC3A-DB2C-424C-B029-7FE99A87C641}, held here: the
// system's library of these identifiers links in every one it knows, 35 KiB of the exe for
// this one. The interfaces' identifiers come from __uuidof, without that library.
constexpr KNOWNFOLDERID kDesktopFolder = {0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};

std::wstring command_line_name(Target target) {
    return tile_of(target).name;
}

// Ordinal and without regard to case, because Windows paths may differ in case and still name one
// file.
bool same_text(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

std::wstring folder_of(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring desktop_folder() {
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(kDesktopFolder, 0, nullptr, &path)) && path) folder = path;
    CoTaskMemFree(path);
    return folder;
}

std::wstring hresult_text(HRESULT result) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                   nullptr);
    std::wstring text = n ? std::wstring(buffer, n) : L"error " + decimal_text(static_cast<unsigned long>(result));
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) text.pop_back();
    return text;
}

// Whether the shortcut at `path` is Varnhold's for the same target.
bool ours(const std::wstring& path, const std::wstring& program, const std::wstring& arguments) {
    Com<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                                link.put_void())))
        return false;
    Com<IPersistFile> file;
    if (FAILED(link->QueryInterface(__uuidof(IPersistFile), file.put_void()))) return false;
    if (FAILED(file->Load(path.c_str(), STGM_READ))) return false;
    wchar_t target[MAX_PATH] = L"";
    wchar_t given[1024] = L"";
    if (FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return false;
    if (FAILED(link->GetArguments(given, 1024))) return false;
    return same_text(target, program) && arguments == given;
}

}  // namespace

std::wstring shortcut_file_name(Target target, int number) {
    std::wstring name = std::wstring(target_title(target)) + L" (Varnhold)";
    if (number > 1) name += L" (" + decimal_text(number) + L")";
    return name + L".lnk";
}

ShortcutMade create_desktop_shortcut(Target target, const std::wstring& program, const std::wstring& folder_given) {
    ShortcutMade made;
    const ComApartment apartment;

    const std::wstring folder = folder_given.empty() ? desktop_folder() : folder_given;
    if (folder.empty()) {
        made.error = L"the desktop folder cannot be found";
        return made;
    }
    const std::wstring arguments = L"--play " + command_line_name(target);
    // The first name that is free, or that is already this very shortcut.
    std::wstring path;
    for (int number = 1; number <= kMaxNumber && path.empty(); ++number) {
        const std::wstring candidate = folder + L"\\" + shortcut_file_name(target, number);
        if (GetFileAttributesW(candidate.c_str()) == INVALID_FILE_ATTRIBUTES || ours(candidate, program, arguments))
            path = candidate;
    }
    made.path = path.empty() ? folder + L"\\" + shortcut_file_name(target, 1) : path;
    if (path.empty()) {
        made.error = L"every name up to " + shortcut_file_name(target, kMaxNumber) + L" is taken";
        return made;
    }

    Com<IShellLinkW> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                                      link.put_void());
    Com<IPersistFile> file;
    if (SUCCEEDED(result)) result = link->SetPath(program.c_str());
    if (SUCCEEDED(result)) result = link->SetArguments(arguments.c_str());
    if (SUCCEEDED(result)) result = link->SetWorkingDirectory(folder_of(program).c_str());
    if (SUCCEEDED(result)) result = link->SetIconLocation(program.c_str(), 0);
    if (SUCCEEDED(result)) result = link->SetDescription(target_title(target));
    if (SUCCEEDED(result)) result = link->QueryInterface(__uuidof(IPersistFile), file.put_void());
    if (SUCCEEDED(result)) result = file->Save(path.c_str(), TRUE);
    if (FAILED(result)) {
        made.error = hresult_text(result);
        return made;
    }
    made.made = true;
    return made;
}

}  // namespace varnhold::ui
