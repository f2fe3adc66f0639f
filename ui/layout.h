#pragma once
// Geometry of the windows, kept free of <windows.h> so that it can be checked on any machine.
// Every measure in the control tables is in pixels at 96 DPI; these helpers turn them into
// the pixels of the monitor the window is on.
#include <cstddef>
#include <string>
#include <vector>

namespace varnhold::ui {

constexpr int kDesignDpi = 96;

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool contains(int x, int y) const {
        return x >= left && x < right() && y >= top && y < bottom();
    }
    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
};

// A 96-DPI measure at `dpi`, rounded to the nearest pixel (halves away from zero), so
// that 96 DPI gives the measure itself.
int scale(int value, int dpi);
// Edges are scaled, not left/width, so that neighbouring controls stay touching.
Rect scale(const Rect& r, int dpi);

// Size at which a picture is drawn into its box when it keeps its proportions: shrunk
// until it fits, never enlarged (a small picture keeps its own size).
Size fit_proportional(Size picture, Size box);

// The `count` items of a radio group, one column, as the group lays them out inside its own
// frame: below the caption line, evenly sharing the rest of the height. `text_height` is
// the height of a line of the group's font. Coordinates are relative to the group.
std::vector<Rect> radio_group_items(Size group, int count, int text_height);

// Index of the topmost entry containing the point, entries being listed bottom first;
// -1 when none does. Entries with `hit` false are skipped (hidden ones).
struct HitEntry {
    Rect rect;
    bool hit = true;
};
int topmost_at(const std::vector<HitEntry>& entries, int x, int y);

// The order a reader takes boxes in: row by row from the top, each row left to right. A row
// holds the boxes that reach down beside its first (topmost) ones: those that begin above
// the lowest bottom of the row so far. Returns indices into `boxes`.
std::vector<std::size_t> reading_order(const std::vector<Rect>& boxes);

// Where a window of `size` opens on a monitor whose work area (the screen less the
// taskbar and docked bars) is `work`: centred on it, then kept inside it.
Rect centred_in(const Rect& work, Size size);

// `window` moved the least that makes it lie whole inside `work`: up when its bottom runs
// below, left when its right edge runs past. A window larger than the work area keeps its
// top-left corner on the work area's, so its title bar stays reachable.
Rect kept_inside(const Rect& work, const Rect& window);

// The port box takes digits only. True when `text` is made of ASCII digits alone (the
// empty text included): what the game's "+port" argument can use.
bool all_digits(const std::wstring& text);

// `text` with the full-width digits an input method types for East Asian languages
// (U+FF10 to U+FF19) turned into the ASCII digits they stand for; the rest as it was.
std::wstring ascii_digits(std::wstring text);

}  // namespace varnhold::ui
