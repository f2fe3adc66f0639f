#pragma once
// The favourite star, drawn rather than written: the marks U+2606 and U+2605 are missing from many
// fonts (Wine's among them), where they show as empty boxes. The button stays a push button
// of the system's own, owner-drawn, so the keyboard and screen readers take it as one; its
// window text is the word they say.
#include <windows.h>

namespace varnhold::ui {

// The button's face, pushed when it is, with a five-pointed star on it: its outline when
// `on` is false, filled when true; the focus rectangle when it has the focus.
void draw_star_button(const DRAWITEMSTRUCT& item, bool on, int dpi);

}  // namespace varnhold::ui
