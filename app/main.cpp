// Program entry, and the one start-up path of the process: harden the DLL search, build
// the real ports, then hand them to the windows, which run the start-up sequence and the
// message loop. What the first frame does not need waits for its first use: the common
// controls and their theme for the first control that needs them (ui/common_controls.h),
// COM for the folder browser or a launch (win32/com_apartment.h).
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "common/win32_handles.h"
#include "ui/platform.h"
#include "win32/network.h"
#include "win32/win32_ports.h"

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

// The arguments as the system splits them (a quoted argument is one), less the program name.
std::vector<std::wstring> command_line_arguments() {
    std::vector<std::wstring> arguments;
    int count = 0;
    const varnhold::ScopedLocal<wchar_t*> split(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!split) return arguments;
    for (int i = 1; i < count; ++i) arguments.emplace_back(split.get()[i]);
    return arguments;
}

void fatal(const wchar_t* text) { MessageBoxW(nullptr, text, L"Varnhold", MB_OK | MB_ICONERROR); }

}  // namespace

#if defined(__GLIBCXX__)
// What ends the process when an exception escapes every handler. The runtime's own writes
// the exception's demangled type name to the standard error, which a GUI program has not,
// then aborts; its demangler and the printf behind it are 60 KiB of the exe. This one
// aborts alone, as that one ends. (GCC's runtime takes the program's definition in place of
// its own, which then is never linked.)
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
#endif

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    restrict_dll_search();
    // The windows report the launcher's own errors; only what escapes them ends up here.
    try {
        varnhold::win32::Win32Ports ports;
        varnhold::win32::Win32Network network;  // loads nothing until a server list is asked for
        varnhold::win32::Win32Network watch_network;  // nor this until the first watch
        varnhold::ui::Platform platform(ports.ports(), [&ports](HWND owner) { ports.set_owner(owner); });
        platform.network = &network.ports();
        platform.watch_network = &watch_network.ports();
        return varnhold::ui::run_windows(instance, platform, command_line_arguments());
    } catch (const std::bad_alloc&) {
        fatal(L"Varnhold ran out of memory and has to close.");
    } catch (const std::exception&) {
        fatal(L"Varnhold met an unexpected error and has to close.");
    }
    return 1;
}
