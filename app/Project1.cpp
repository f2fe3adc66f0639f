// Program entry: harden the DLL search, set up the common controls, then hand over to the
// windows, which run the start-up sequence and the message loop. COM waits until the folder
// browser or a launch needs it (win32/com_apartment.h).
#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <new>

#include "application.h"
#include "win32_ports.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

// A portable program is often started from a downloads folder, where a planted DLL named
// like a system one would otherwise be loaded by the shell or COM on our behalf. From now
// on only System32 is searched. The call is looked up at run time because Vista and an
// unpatched Windows 7 lack it; there, at least the current folder leaves the search path.
void restrict_dll_search() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto set_default = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
                                          GetProcAddress(kernel, "SetDefaultDllDirectories")))
                                    : nullptr;
    if (set_default && set_default(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    SetDllDirectoryW(L"");
}

void fatal(const wchar_t* text) { MessageBoxW(nullptr, text, L"Varnhold", MB_OK | MB_ICONERROR); }

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    restrict_dll_search();
    // The windows report the launcher's own errors; only what escapes them ends up here.
    try {
        INITCOMMONCONTROLSEX controls{};
        controls.dwSize = sizeof controls;
        controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
        InitCommonControlsEx(&controls);  // without it the controls fall back to the classic look

        varnhold::win32::Win32Ports ports;
        return varnhold::ui::run_application(instance, ports);
    } catch (const std::bad_alloc&) {
        fatal(L"Varnhold ran out of memory and has to close.");
    } catch (const std::exception&) {
        fatal(L"Varnhold met an unexpected error and has to close.");
    }
    return 1;
}
