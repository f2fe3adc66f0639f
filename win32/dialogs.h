#pragma once
#include <windows.h>

#include "core/ports.h"

namespace varnhold::win32 {

class Win32Dialogs final : public Dialogs {
public:
    // `owner` is read at each call, so it follows Win32Ports::set_owner.
    explicit Win32Dialogs(const HWND& owner) : owner_(owner) {}

    void message_box(const std::wstring& text, MessageKind kind) override;
    // Needs COM initialised on this thread as an apartment (the program entry does it).
    std::optional<std::wstring> browse_for_folder(const std::wstring& prompt) override;

private:
    const HWND& owner_;
};

// Moves a top-level window to the middle of the primary monitor's work area.
void centre_on_primary_monitor(HWND window);

}  // namespace varnhold::win32
