/*
 * Creates the Win32 ports together behind one pointer and hands them out as a single Ports object.
 */
#include "win32/win32_ports.h"

#include "win32/ansi_codec.h"
#include "win32/dialogs.h"
#include "win32/file_system.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace varnhold::win32 {

struct Win32Ports::Impl {
    HWND owner = nullptr;  // declared first: the dialogs and system ports refer to it
    Win32FileSystem files;
    Win32Registry registry;
    Win32AnsiCodec ansi;
    Win32Dialogs dialogs{owner};
    Win32System system{owner};
    // Stays last: members initialise in declaration order, so the five objects passed here already
    // exist.
    Ports ports{files, registry, ansi, dialogs, system};
};

Win32Ports::Win32Ports() : impl_(std::make_unique<Impl>()) {}

// Defined here because unique_ptr can delete Impl only where its type is complete.
Win32Ports::~Win32Ports() = default;

Ports& Win32Ports::ports() { return impl_->ports; }

void Win32Ports::set_owner(HWND owner) { impl_->owner = owner; }

}  // namespace varnhold::win32
