#pragma once
// The common controls (comctl32 version 6, which the manifest asks for) come in with the
// first window that needs them, not at start-up: with them comes the visual theme, some
// three megabytes and tens of milliseconds, and the folded main window shows none of them.
// So the exe does not import comctl32, and what the windows call of it goes through here.
#include <windows.h>

#include <commctrl.h>

namespace varnhold::ui {

// Loads comctl32 and registers its classes, once; later calls only answer. False when it
// could not be loaded (the windows that need it are then not made).
bool load_common_controls();
// Starts that loading on a thread of its own, for a window that will need the controls soon
// and has other work to do first; load_common_controls() then waits for it to end.
void start_loading_common_controls();

// comctl32's subclassing, for controls made after load_common_controls().
bool set_window_subclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data);
void remove_window_subclass(HWND window, SUBCLASSPROC proc, UINT_PTR id);
LRESULT def_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace varnhold::ui
