#pragma once
// The window that makes a picture or click area a button for the keyboard and for screen
// readers. The form goes on drawing the picture and taking its mouse clicks: this window is
// see-through (WS_EX_TRANSPARENT, so neither the form nor the labels are clipped around it,
// and it is painted after them), lets the mouse through to the form, and draws only the
// system's focus rectangle, when it has the focus and the window shows focus cues.
//
// It has a push button's manners, so that the dialog manager and screen readers can take it
// for one: Tab stops at it (WS_TABSTOP), Space and Enter press it, BM_CLICK presses it,
// BM_GETSTATE tells focus and press, a press comes to the form as BN_CLICKED, its window
// text is its name, and it answers oleacc's question for the standard class it stands for
// (OBJID_QUERYCLASSNAMEIDX: Button), so that a screen reader describes it with the system's
// own description of a push button. A real BUTTON would be one of the common controls,
// which would bring comctl32 and its theme to the first frame.
#include <windows.h>

namespace varnhold::ui {

inline constexpr wchar_t kPictureButtonClass[] = L"VarnholdPictureButton";

// oleacc's number for the standard class Button, which a window gives in answer to
// WM_GETOBJECT with OBJID_QUERYCLASSNAMEIDX.
inline constexpr LRESULT kButtonClassIndex = 65536 + 2;

// Registers the class for `instance`, once; true when it is registered.
bool register_picture_button_class(HINSTANCE instance);

// Has what lies beneath a see-through window drawn again, and the window after it, since
// its focus rectangle is drawn over what the form drew there.
void redraw_beneath(HWND window);

}  // namespace varnhold::ui
