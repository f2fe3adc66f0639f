#pragma once
// What the two plain windows of their own class (the server window and the password
// dialog, which are not forms) need alike.
#include <windows.h>

namespace varnhold::ui {

// Registers the class once for the process, with the dialog background and the arrow
// cursor; later calls find it registered. False when it can be neither found nor made.
bool register_plain_window_class(HINSTANCE instance, const wchar_t* name, WNDPROC proc, HICON icon);

// The font the system gives message boxes and dialogs; the caller deletes it.
HFONT create_message_font();

}  // namespace varnhold::ui
