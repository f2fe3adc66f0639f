#pragma once
// The frame and caption of a radio group, drawn in the form's colours.
#include <windows.h>

namespace varnhold::ui {

// From now on `box` (a BS_GROUPBOX button) is drawn here in full: the frame and caption in
// the colours its form answers WM_CTLCOLORSTATIC with, the inside filled.
void paint_group_box_in_form_colours(HWND box);

}  // namespace varnhold::ui
