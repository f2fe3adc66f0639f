// A dialog's own message loop: its owner disabled while it is up, and the keyboard
// handled as in a dialog box.
#include "ui/form/form.h"

#include "common/pending_input.h"

namespace varnhold::ui {

void Form::show_modal(HWND owner) {
    if (!hwnd_) return;
    HWND disabled = nullptr;
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabled = owner;
    }
    modal_ = true;
    take_in_pending_input();
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd_);
    MSG msg;
    while (modal_) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        if (!dialog_message(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    modal_ = false;
    // The owner is enabled again before this window goes, so that it gets the activation.
    if (disabled) EnableWindow(disabled, TRUE);
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

}  // namespace varnhold::ui
