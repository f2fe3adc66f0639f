#pragma once
// Owners of the Win32 handles the program holds, so that an early return or an exception
// never leaks one: kernel, registry and shell handles for the ports, GDI objects and DCs for
// the windows, COM interfaces and the thread's COM apartment. Each closes exactly once,
// never throws, and cannot be copied; moving hands the handle over.
//
// It sits in a folder of its own because both win32/ (the ports) and ui/ (the windows) use
// it, and the windows may not reach into the ports' folder.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <utility>

namespace varnhold {

template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle h) noexcept : h_(h) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(UniqueHandle&& other) noexcept : h_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle get() const noexcept { return h_; }
    bool valid() const noexcept { return h_ != Traits::invalid(); }
    explicit operator bool() const noexcept { return valid(); }

    // Gives up ownership without closing.
    Handle release() noexcept { return std::exchange(h_, Traits::invalid()); }

    // Closes the handle held (if any) and takes `h`. The close result is dropped: callers
    // that must know whether closing worked call Traits::close on a released handle.
    void reset(Handle h = Traits::invalid()) noexcept {
        const Handle old = std::exchange(h_, h);
        if (old != Traits::invalid()) Traits::close(old);
    }

private:
    Handle h_ = Traits::invalid();
};

// ---------------------------------------------------------------------------------------
// Kernel, registry and shell

// Kernel handles that use INVALID_HANDLE_VALUE for "none" (what CreateFileW returns).
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool close(Handle h) noexcept { return CloseHandle(h) != 0; }
};
using ScopedFile = UniqueHandle<FileHandleTraits>;

// Kernel handles that use null for "none" (a started process and its first thread).
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle invalid() noexcept { return nullptr; }
    static bool close(Handle h) noexcept { return CloseHandle(h) != 0; }
};
using ScopedHandle = UniqueHandle<KernelHandleTraits>;

struct RegKeyTraits {
    using Handle = HKEY;
    static Handle invalid() noexcept { return nullptr; }
    static bool close(Handle h) noexcept { return RegCloseKey(h) == ERROR_SUCCESS; }
};
using ScopedKey = UniqueHandle<RegKeyTraits>;

// Memory the shell or COM hands out and the caller frees with CoTaskMemFree.
template <typename T>
struct CoTaskMemTraits {
    using Handle = T*;
    static Handle invalid() noexcept { return nullptr; }
    static bool close(Handle p) noexcept {
        CoTaskMemFree(const_cast<void*>(static_cast<const void*>(p)));
        return true;
    }
};
template <typename T>
using ScopedCoMem = UniqueHandle<CoTaskMemTraits<T>>;
using ScopedPidl = ScopedCoMem<ITEMIDLIST>;

// Memory the system hands out and the caller frees with LocalFree (FormatMessageW's text,
// CommandLineToArgvW's array).
template <typename T>
struct LocalMemTraits {
    using Handle = T*;
    static Handle invalid() noexcept { return nullptr; }
    static bool close(Handle p) noexcept { return LocalFree(const_cast<void*>(static_cast<const void*>(p))) == nullptr; }
};
template <typename T>
using ScopedLocal = UniqueHandle<LocalMemTraits<T>>;

// ---------------------------------------------------------------------------------------
// GDI

template <typename H>
struct GdiObjectTraits {
    using Handle = H;
    static Handle invalid() noexcept { return nullptr; }
    static bool close(Handle h) noexcept { return DeleteObject(h) != 0; }
};
using Font = UniqueHandle<GdiObjectTraits<HFONT>>;
using Brush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using Bitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;

// Selects an object into a DC for one scope; a null object selects nothing.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
    ~Selected() {
        if (old_) SelectObject(dc_, old_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A memory DC compatible with `dc`, deleted at the end of its scope.
class MemoryDc {
public:
    explicit MemoryDc(HDC dc) noexcept : dc_(CreateCompatibleDC(dc)) {}
    ~MemoryDc() {
        if (dc_) DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC get() const noexcept { return dc_; }

private:
    HDC dc_;
};

// The DC of a window's client area (of the screen, for null) for one scope, used to measure
// text and read the density.
class WindowDc {
public:
    explicit WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const noexcept { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// ---------------------------------------------------------------------------------------
// COM

// A COM interface pointer that releases what it holds.
template <typename T>
class Com {
public:
    Com() = default;
    ~Com() { reset(); }
    Com(Com&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Com& operator=(Com&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    // For functions that hand out a new reference.
    T** put() noexcept {
        reset();
        return &p_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }
    void reset() noexcept {
        if (p_) p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

// This thread in a single-threaded COM apartment for one scope (the folder browser and the
// shell are COM objects of the GUI thread).
class ComApartment {
public:
    ComApartment() noexcept
        : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComApartment() {
        if (ok_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool ok_;
};

}  // namespace varnhold
