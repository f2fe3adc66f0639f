#include "ui/layout.h"

#include <algorithm>
#include <numeric>

#include "core/text.h"

namespace varnhold::ui {

int scale(int value, int dpi) {
    if (dpi == kDesignDpi) return value;
    const long long product = static_cast<long long>(value) * dpi;
    const long long half = kDesignDpi / 2;
    // Division truncates toward zero, so a negative product is negated before rounding: -3 at 144
    // DPI gives -(480 / 96) = -5.
    return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi
                                         : -((-product + half) / kDesignDpi));
}

Rect scale(const Rect& r, int dpi) {
    const int left = scale(r.left, dpi);
    const int top = scale(r.top, dpi);
    // At 144 DPI, left 1 and width 1 become left 2 and right 3, so width 1; scaling the width
    // itself would give 2 and overlap the neighbour.
    return {left, top, scale(r.right(), dpi) - left, scale(r.bottom(), dpi) - top};
}

Size fit_proportional(Size picture, Size box) {
    if (picture.width <= 0 || picture.height <= 0) return {0, 0};
    if (picture.width <= box.width && picture.height <= box.height) return picture;
    // Compare box.w/pic.w with box.h/pic.h without floating point.
    const long long by_width = static_cast<long long>(box.width) * picture.height;
    const long long by_height = static_cast<long long>(box.height) * picture.width;
    // The smaller product marks the tighter side: 200x100 into 100x100 compares 10000 with 20000,
    // and gives 100x50.
    if (by_width <= by_height) {
        const int h = static_cast<int>(by_width / picture.width);
        // A very flat picture would round down to height 0; it keeps one pixel.
        return {box.width, h > 0 ? h : 1};
    }
    const int w = static_cast<int>(by_height / picture.height);
    return {w > 0 ? w : 1, box.height};
}

std::vector<Rect> radio_group_items(Size group, int count, int text_height) {
    std::vector<Rect> items;
    if (count <= 0) return items;
    const int width = group.width - 10;
    const int shared = group.height - text_height - 5;
    const int height = shared / count;
    // Pixels left over by the division are split above and below the items.
    const int top = text_height + 1 + (shared % count) / 2;
    for (int i = 0; i < count; ++i) items.push_back({8, top + i * height, width, height});
    return items;
}

int topmost_at(const std::vector<HitEntry>& entries, int x, int y) {
    // Testing before the decrement keeps the unsigned index from wrapping, also for an empty list.
    for (std::size_t i = entries.size(); i-- > 0;)
        if (entries[i].hit && entries[i].rect.contains(x, y)) return static_cast<int>(i);
    return -1;
}

std::vector<std::size_t> reading_order(const std::vector<Rect>& boxes) {
    std::vector<std::size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto by = [&](auto edge) {
        return [&boxes, edge](std::size_t a, std::size_t b) { return edge(boxes[a]) < edge(boxes[b]); };
    };
    std::stable_sort(order.begin(), order.end(), by([](const Rect& r) { return r.top; }));
    for (auto row = order.begin(); row != order.end();) {
        int bottom = boxes[*row].bottom();
        auto end = row + 1;
        // Each box taken in can lower the row's bottom and so admit further ones; this needs the
        // sort by top.
        for (; end != order.end() && boxes[*end].top < bottom; ++end) bottom = std::max(bottom, boxes[*end].bottom());
        std::stable_sort(row, end, by([](const Rect& r) { return r.left; }));
        row = end;
    }
    return order;
}

Rect kept_inside(const Rect& work, const Rect& window) {
    Rect r = window;
    if (r.right() > work.right()) r.left = work.right() - r.width;
    if (r.bottom() > work.bottom()) r.top = work.bottom() - r.height;
    // Left and top are corrected last, so they win when the window is too large.
    if (r.left < work.left) r.left = work.left;
    if (r.top < work.top) r.top = work.top;
    return r;
}

Rect centred_in(const Rect& work, Size size) {
    const Rect centred{work.left + (work.width - size.width) / 2, work.top + (work.height - size.height) / 2,
                       size.width, size.height};
    return kept_inside(work, centred);
}

bool all_digits(const std::wstring& text) { return text.empty() || all_ascii_digits(text); }

std::wstring ascii_digits(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= 0xFF10 && c <= 0xFF19) c = static_cast<wchar_t>(L'0' + (c - 0xFF10));
    return text;
}

}  // namespace varnhold::ui
