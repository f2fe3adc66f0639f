// The floor for the start-up figures: a program built like Varnhold.exe that only opens an
// empty window of the same client size and waits to be closed.
//
// Built a second time as bare_window_loads.exe, with Varnhold's manifest, to tell where
// Varnhold's start-up goes: each argument names one more thing to load before the window
// opens, in the order given, and nothing else is done with it.
//   comctl  comctl32 (version 6 through the manifest) and InitCommonControlsEx
//   theme   uxtheme and msimg32
//   shell   shell32, asked for the roaming application data folder
//   com     ole32 and a single-threaded COM apartment
//   wic     the imaging component's factory (windowscodecs), as a COM object
// Everything is loaded at run time, so the imports stay those of the floor.
#include <windows.h>

#ifdef BARE_WINDOW_LOADS
#include <commctrl.h>
#include <objbase.h>

namespace {

// CLSID_WICImagingFactory, spelled out so that nothing links the imaging component in.
constexpr GUID kImagingFactory{0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};

template <typename Fn>
Fn entry(const wchar_t* dll, const char* name) {
    HMODULE module = LoadLibraryW(dll);
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

void load(const wchar_t* what) {
    if (!lstrcmpW(what, L"comctl")) {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        if (auto init = entry<BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*)>(L"comctl32.dll", "InitCommonControlsEx"))
            init(&controls);
    } else if (!lstrcmpW(what, L"theme")) {
        LoadLibraryW(L"uxtheme.dll");
        LoadLibraryW(L"msimg32.dll");
    } else if (!lstrcmpW(what, L"shell")) {
        wchar_t path[MAX_PATH + 1];
        if (auto folder = entry<BOOL(WINAPI*)(HWND, LPWSTR, int, BOOL)>(L"shell32.dll", "SHGetSpecialFolderPathW"))
            folder(nullptr, path, 0x1a /* CSIDL_APPDATA */, FALSE);
    } else if (!lstrcmpW(what, L"com")) {
        if (auto init = entry<HRESULT(WINAPI*)(void*, DWORD)>(L"ole32.dll", "CoInitializeEx"))
            init(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    } else if (!lstrcmpW(what, L"wic")) {
        IUnknown* factory = nullptr;
        if (auto create = entry<HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, REFIID, void**)>(L"ole32.dll", "CoCreateInstance"))
            if (SUCCEEDED(create(kImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                 reinterpret_cast<void**>(&factory))))
                factory->Release();
    }
}

}  // namespace
#endif

static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int show) {
#ifdef BARE_WINDOW_LOADS
    // Words after the program's (quoted) path; parsed here, as the shell's parser would load
    // shell32 before it is asked for.
    wchar_t* p = GetCommandLineW();
    const wchar_t end_of_path = *p == L'"' ? L'"' : L' ';
    if (*p == L'"') ++p;
    while (*p && *p != end_of_path) ++p;
    if (*p) ++p;
    while (*p) {
        while (*p == L' ') ++p;
        wchar_t word[16];
        int n = 0;
        while (*p && *p != L' ') {
            if (n < 15) word[n++] = *p;
            ++p;
        }
        word[n] = L'\0';
        if (n) load(word);
    }
#endif
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"BareWindow";
    RegisterClassW(&wc);
    const DWORD style = WS_CAPTION | WS_SYSMENU;
    RECT r{0, 0, 446, 253};
    AdjustWindowRect(&r, style, FALSE);
    HWND w = CreateWindowW(L"BareWindow", L"Bare", style, CW_USEDEFAULT, CW_USEDEFAULT,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst, nullptr);
    ShowWindow(w, show);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
