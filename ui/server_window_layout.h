#pragma once
// Where the server window's controls go in its client area, kept free of <windows.h> so that
// it can be checked on any machine. Two rows of search, choices and filters at the top, a row
// of the status and the buttons at the bottom, and the list of servers taking the rest.
#include <array>

#include "ui/layout.h"

namespace varnhold::ui {

inline constexpr int kServerWindowControls = 15;

struct PlacedControl {
    int id;  // as in control_ids.h
    // The drop-down choice's box reaches down over its open list, as a combo box is made.
    Rect rect;
};

// The window's outer size the first time it opens, at 96 DPI; later it opens at the size it
// was left at.
inline constexpr Size kServerWindowFirstSize{820, 480};
// The least outer size a drag of its edges leaves it, at 96 DPI (scaled as the controls are):
// the top row of search, target and tabs whole inside it.
inline constexpr Size kServerWindowLeastSize{714, 320};

// Every control's place, in the order they are made, in a client area of `client` pixels at
// `dpi`. Never a negative size, however small the client area.
std::array<PlacedControl, kServerWindowControls> server_window_places(Size client, int dpi);

}  // namespace varnhold::ui
