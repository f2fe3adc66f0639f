#pragma once
// What every window of the program does alike with the system: its class registered once,
// the object found again from the window handle, each message handed to the object's
// `handle(UINT, WPARAM, LPARAM)`, and no exception let out into the system's code that
// called the window procedure.
//
// A window derives from WindowBase<ItsOwnType> and makes WindowBase<ItsOwnType> a friend.
// It passes `this` as the creation parameter of CreateWindowExW: from WM_NCCREATE on, its
// messages reach `handle`, and hwnd() is its window. After WM_NCDESTROY (or an earlier
// detach()) they go to the system's default handling, and hwnd() is null again. A window
// with more to forget when its window is gone defines `void window_gone()`.
#include <windows.h>

namespace varnhold::ui {

// The box for an error no handler expected: the action it interrupted is given up, the
// window stays.
void tell_unexpected_error(HWND window);

template <typename Window>
class WindowBase {
public:
    HWND hwnd() const { return hwnd_; }

    // The object of the top-level window that `any` is or is inside of, when that window is
    // one of this type's in this process (and not yet detached); null otherwise. A window of
    // another process, however like ours, is never taken for one of ours.
    static Window* of(HWND any) {
        if (!any) return nullptr;
        HWND root = GetAncestor(any, GA_ROOT);
        if (!root) return nullptr;
        DWORD process = 0;
        GetWindowThreadProcessId(root, &process);
        if (process != GetCurrentProcessId()) return nullptr;
        // The class's procedure, not the window's: a window may be subclassed, its class not.
        if (GetClassLongPtrW(root, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(&procedure)) return nullptr;
        return reinterpret_cast<Window*>(GetWindowLongPtrW(root, GWLP_USERDATA));
    }

protected:
    WindowBase() = default;
    ~WindowBase() = default;
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    // Registers `description` (less its procedure and instance, filled in here) for the
    // process, unless its class is registered already: several objects, and several types
    // of one layer, may share a class. False when it can be neither found nor made.
    static bool register_class(HINSTANCE instance, WNDCLASSEXW description) {
        WNDCLASSEXW found{};
        found.cbSize = sizeof found;
        if (GetClassInfoExW(instance, description.lpszClassName, &found)) return true;
        description.cbSize = sizeof description;
        description.lpfnWndProc = &procedure;
        description.hInstance = instance;
        return RegisterClassExW(&description) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }

    // From now on the window's messages no longer reach the object: for a window that
    // must not hear of its own end (it failed half made), or that is done with it early.
    void detach() {
        if (!hwnd_) return;
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        static_cast<Window*>(this)->window_gone();
    }

    // What a window forgets with its window: nothing, unless it says otherwise.
    void window_gone() {}

    HWND hwnd_ = nullptr;

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        Window* self = nullptr;
        if (message == WM_NCCREATE) {
            self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
            if (self) {
                self->hwnd_ = hwnd;
                SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            }
        } else {
            self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        }
        if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
        LRESULT result = 0;
        try {
            result = self->handle(message, wparam, lparam);
        } catch (...) {
            // Handlers report the failures they expect; anything else must not unwind
            // through the system's frames, which cannot pass it on.
            tell_unexpected_error(hwnd);
        }
        if (message == WM_NCDESTROY && self->hwnd_ == hwnd) self->detach();
        return result;
    }
};

}  // namespace varnhold::ui
