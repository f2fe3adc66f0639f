#include "ui/common_controls.h"

namespace varnhold::ui {

namespace {

struct CommonControls {
    bool loaded = false;
    BOOL(WINAPI* set_subclass)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR) = nullptr;
    BOOL(WINAPI* remove_subclass)(HWND, SUBCLASSPROC, UINT_PTR) = nullptr;
    LRESULT(WINAPI* def_subclass)(HWND, UINT, WPARAM, LPARAM) = nullptr;
};

template <typename Fn>
void find(HMODULE module, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

CommonControls load() {
    CommonControls c;
    // By its bare name, as the import it replaces: the manifest's dependency binds that name
    // to version 6 in the system's side-by-side store, and any other search has been limited
    // to System32 since the start of wWinMain. A full path would bind version 5 instead,
    // without the visual styles.
    const HMODULE module = LoadLibraryW(L"comctl32.dll");
    if (!module) return c;
    using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    InitFn init = nullptr;
    find(module, "InitCommonControlsEx", init);
    find(module, "SetWindowSubclass", c.set_subclass);
    find(module, "RemoveWindowSubclass", c.remove_subclass);
    find(module, "DefSubclassProc", c.def_subclass);
    if (!init || !c.set_subclass || !c.remove_subclass || !c.def_subclass) return c;
    INITCOMMONCONTROLSEX classes{};
    classes.dwSize = sizeof classes;
    classes.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    c.loaded = init(&classes) != FALSE;
    return c;
}

const CommonControls& common_controls() {
    static const CommonControls c = load();
    return c;
}

}  // namespace

bool load_common_controls() { return common_controls().loaded; }

namespace {
DWORD WINAPI load_in_background(void*) { return common_controls().loaded ? 0 : 1; }
}  // namespace

void start_loading_common_controls() {
    const HANDLE thread = CreateThread(nullptr, 0, load_in_background, nullptr, 0, nullptr);
    if (thread) CloseHandle(thread);
}

bool set_window_subclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
    const CommonControls& c = common_controls();
    return c.loaded && c.set_subclass(window, proc, id, data);
}

void remove_window_subclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) {
    const CommonControls& c = common_controls();
    if (c.loaded) c.remove_subclass(window, proc, id);
}

LRESULT def_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const CommonControls& c = common_controls();
    return c.loaded ? c.def_subclass(window, message, wparam, lparam)
                    : DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace varnhold::ui
