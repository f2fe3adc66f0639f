#pragma once
// DLLs that are not KnownDLLs, loaded from the system folder only: the windows' theme
// (ui/), the data protection and the network of the ports (win32/).
#include <windows.h>

namespace varnhold {

// Loads `name` (a bare file name such as L"uxtheme.dll") from System32, never from the
// exe's folder or the current one, where a planted copy could wait. Null when it cannot.
HMODULE load_system_library(const wchar_t* name);

// A function of such a DLL, loaded on first use and kept for the life of the process;
// null when the DLL or the function is missing.
template <typename Fn>
Fn system_function(const wchar_t* library, const char* name) {
    HMODULE module = load_system_library(library);
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A function of a DLL loaded already into `fn`; false when the DLL lacks it. For a DLL whose
// calls are kept together, loaded once (ws2_32, winhttp).
template <typename Fn>
bool load_function(HMODULE module, Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return fn != nullptr;
}

// A function of a DLL the exe imports already (user32, kernel32), looked up when first needed:
// a need of a later moment adds nothing to what every start loads (tests/exe/imports.txt).
// Null when the DLL is not loaded or lacks it.
template <typename Fn>
Fn loaded_function(const wchar_t* module, const char* name) {
    const HMODULE loaded = GetModuleHandleW(module);
    return loaded ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(loaded, name))) : nullptr;
}

}  // namespace varnhold
