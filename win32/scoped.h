#pragma once
// Owners for the kernel, registry and shell handles the ports hold, so that an early return or
// an exception never leaks one. Each closes exactly once, never throws, and cannot be
// copied; moving hands the handle over.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <utility>

namespace varnhold::win32 {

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

// Kernel handles that use INVALID_HANDLE_VALUE for "none" (what CreateFileW returns).
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool close(Handle h) noexcept { return CloseHandle(h) != 0; }
};
using ScopedFile = UniqueHandle<FileHandleTraits>;

// Kernel handles that use null for "none" (events, processes, threads, ...).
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

// GDI objects and COM interfaces belong to the windows: ui/handles.h owns them.

}  // namespace varnhold::win32
