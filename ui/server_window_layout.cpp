#include "ui/server_window_layout.h"

#include <algorithm>
#include <cstddef>

#include "ui/control_ids.h"

namespace varnhold::ui {

namespace {

constexpr int kMargin = 8;
constexpr int kRow = 24;

}  // namespace

std::array<PlacedControl, kServerWindowControls> server_window_places(Size client, int dpi) {
    const auto px = [dpi](int at_96_dpi) { return scale(at_96_dpi, dpi); };
    const int width = client.width, height = client.height;
    const int m = px(kMargin), row = px(kRow);
    std::array<PlacedControl, kServerWindowControls> placed{};
    std::size_t n = 0;
    auto put = [&](int id, int x, int y, int w, int h) { placed[n++] = {id, Rect{x, y, std::max(w, 0), std::max(h, 0)}}; };
    int x = m;
    put(ids::ServerSearch, x, m, px(220), px(22));
    x += px(228);
    put(ids::ServerTargetChoice, x, m, px(170), px(200));
    x += px(180);
    put(ids::ServerAllTab, x, m + px(2), px(90), px(20));
    put(ids::ServerFavouritesTab, x + px(92), m + px(2), px(90), px(20));
    put(ids::ServerHistoryTab, x + px(184), m + px(2), px(90), px(20));
    const int second = m + row + px(4);
    put(ids::ServerHideEmpty, m, second, px(110), px(20));
    put(ids::ServerHideFull, m + px(114), second, px(100), px(20));
    put(ids::ServerHidePassword, m + px(218), second, px(170), px(20));
    put(ids::ServerNotInstalled, m + px(392), second, px(120), px(20));
    put(ids::ServerProviderChoice, m + px(516), second, px(150), px(200));
    const int list_top = second + row + px(2);
    const int bottom_row = height - m - px(24);
    put(ids::ServerList, m, list_top, width - 2 * m, bottom_row - list_top - px(6));
    const int buttons = px(90) + px(90) + px(34) + 2 * px(6);
    put(ids::ServerStatus, m, bottom_row + px(4), width - 3 * m - buttons, px(20));
    int bx = width - m - buttons;
    put(ids::ServerJoin, bx, bottom_row, px(90), px(24));
    bx += px(96);
    put(ids::ServerRefresh, bx, bottom_row, px(90), px(24));
    bx += px(96);
    put(ids::ServerStar, bx, bottom_row, px(34), px(24));
    return placed;
}

}  // namespace varnhold::ui
