#include "common/system_library.h"

#include <string>

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace varnhold {

namespace {

// The LOAD_LIBRARY_SEARCH_* flags came with KB2533623 (built into Windows 8); Vista and an
// unpatched Windows 7 refuse them. Microsoft's way to tell: the update's functions exist.
bool search_flags_supported() {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel && GetProcAddress(kernel, "AddDllDirectory") != nullptr;
}

}  // namespace

HMODULE load_system_library(const wchar_t* name) {
    static const bool flags = search_flags_supported();
    if (flags) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // There, a full path into the system folder; the DLL's own dependencies are then
    // looked for in that folder first.
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::wstring path(folder, length);
    path += L'\\';
    path += name;
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace varnhold
