#pragma once
// The real ports over the Win32 API. One instance lives for the whole process.
#include <windows.h>

#include <memory>

#include "core/ports.h"

namespace varnhold::win32 {

class Win32Ports {
public:
    Win32Ports();
    ~Win32Ports();
    Win32Ports(const Win32Ports&) = delete;
    Win32Ports& operator=(const Win32Ports&) = delete;

    Ports& ports();
    // Message boxes, the folder browser and shell starts are owned by this window once the
    // main window exists (null before: they are then owned by the application alone).
    void set_owner(HWND owner);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace varnhold::win32
