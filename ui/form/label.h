#pragma once
// The forms' labels: a window class of our own that draws its text as the system's STATIC
// does with SS_LEFT. Under the manifest's version 6 of the common controls, STATIC is one of
// theirs, and a single one on the first frame would bring comctl32 and its theme with it.
// It keeps STATIC's manners: the parent gives the colours (WM_CTLCOLORSTATIC), SS_NOTIFY
// makes it take clicks (STN_CLICKED) where without it clicks pass through to what lies
// beneath, SS_NOPREFIX shows '&' as it is, and its text is the window's text. To screen
// readers it says it is a STATIC (oleacc's question OBJID_QUERYCLASSNAMEIDX), so they read
// it as static text with the system's own description; the program itself calls nothing of
// oleacc (Wine has only stubs of some of it, such as CreateStdAccessibleProxyW, which end
// the program). A link that Tab stops at follows on Enter and Space, and shows the focus.
#include <windows.h>

namespace varnhold::ui {

inline constexpr wchar_t kLabelClass[] = L"VarnholdLabel";

// oleacc's number for the standard class Static.
inline constexpr LRESULT kStaticClassIndex = 65536 + 3;

// Registers the class for `instance`, once; true when it is registered.
bool register_label_class(HINSTANCE instance);

}  // namespace varnhold::ui
