#pragma once
// What the two plain windows of their own class (the server window and the password
// dialog, which are not forms) need alike.
#include <windows.h>

namespace varnhold::ui {

// The class of such a window, for WindowBase::register_class: the dialog background and the
// arrow cursor.
WNDCLASSEXW plain_window_class(const wchar_t* name, HICON icon);

// The font the system gives message boxes and dialogs; the caller deletes it.
HFONT create_message_font();

}  // namespace varnhold::ui
