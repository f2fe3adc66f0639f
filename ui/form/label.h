#pragma once
// The forms' labels: a window class of our own that draws its text as the system's STATIC
// does with SS_LEFT. Under the manifest's version 6 of the common controls, STATIC is one of
// theirs, and a single one on the first frame would bring comctl32 and its theme with it.
// It keeps STATIC's manners: the parent gives the colours (WM_CTLCOLORSTATIC), SS_NOTIFY
// makes it take clicks (STN_CLICKED) where without it clicks pass through to what lies
// beneath, SS_NOPREFIX shows '&' as it is, and its text is the window's text, which is
// what screen readers read. (oleacc's description of a STATIC is not borrowed for it:
// Wine lacks CreateStdAccessibleProxyW and would end the program on the call.)
#include <windows.h>

namespace varnhold::ui {

inline constexpr wchar_t kLabelClass[] = L"VarnholdLabel";

// Registers the class for `instance`, once; true when it is registered.
bool register_label_class(HINSTANCE instance);

}  // namespace varnhold::ui
