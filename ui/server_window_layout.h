#pragma once
// Where the server window's controls go in its client area, kept free of <windows.h> so that
// it can be checked on any machine. Two rows of search, choices and filters at the top; at the
// bottom the status line, and below it the watch's choices and the buttons; between them the
// list of servers above the selected server's details (its players beside its other
// details), split by a share of the height the two have, so that the split follows the
// window's size.
#include <array>

#include "ui/layout.h"

namespace varnhold::ui {

inline constexpr int kServerWindowControls = 25;

struct PlacedControl {
    int id;  // as in control_ids.h
    // The drop-down choice's box reaches down over its open list, as a combo box is made.
    Rect rect;
};

// The window's outer size the first time it opens, at 96 DPI; later it opens at the size it
// was left at.
inline constexpr Size kServerWindowFirstSize{840, 560};
// The least outer size a drag of its edges leaves it, at 96 DPI (scaled as the controls are):
// the top row of search, target and choices whole inside it, and room for some rows of
// servers and of players.
inline constexpr Size kServerWindowLeastSize{804, 360};

// The details' share of the height the list and they have, in thousandths: the first time,
// and the least and most a drag of the split leaves (as the window's settings keep it).
inline constexpr int kDefaultDetailsShare = 400;
inline constexpr int kLeastDetailsShare = 100;
inline constexpr int kMostDetailsShare = 900;

// Every control's place, in the order they are made, in a client area of `client` pixels at
// `dpi`. Never a negative size, however small the client area. The found players' list lies
// where the servers' list does: one of the two shows.
std::array<PlacedControl, kServerWindowControls> server_window_places(Size client, int dpi,
                                                                      int details_share = kDefaultDetailsShare);

// The band between the list and the details that a drag moves.
Rect server_window_split(Size client, int dpi, int details_share);
// The share a drag of the split to `y` gives, within the least and most shares.
int details_share_at(Size client, int dpi, int y);

}  // namespace varnhold::ui
