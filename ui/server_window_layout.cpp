#include "ui/server_window_layout.h"

#include <algorithm>
#include <cstddef>

#include "ui/control_ids.h"

namespace varnhold::ui {

namespace {

constexpr int kMargin = 8;
constexpr int kRow = 24;
// The split's band, and the least heights it leaves the list and the details, at 96 DPI.
constexpr int kSplit = 6;
constexpr int kLeastList = 88;
constexpr int kLeastDetails = 80;

// The bottom row: the watch's choices on the left, the buttons on the right; the status
// line above it has the whole width, which the watch's longer words need.
int bottom_row_top(Size client, int dpi) { return client.height - scale(kMargin, dpi) - scale(kRow, dpi); }
int status_top(Size client, int dpi) { return bottom_row_top(client, dpi) - scale(22, dpi); }

// The height the list and the details share, between the filters and the bottom row.
struct Room {
    int top;
    int height;  // the list, the split and the details together; never negative
};

Room room_of(Size client, int dpi) {
    const auto px = [dpi](int at_96_dpi) { return scale(at_96_dpi, dpi); };
    const int m = px(kMargin), row = px(kRow);
    const int top = m + row + px(4) + row + px(2);
    return {top, std::max(status_top(client, dpi) - px(4) - top, 0)};
}

// The details' height for a share. Worked out at 96 DPI and scaled, so that twice the
// density gives twice every measure.
int details_height(Size client, int dpi, int share) {
    const Room room = room_of(client, dpi);
    const int both = std::max(room.height - scale(kSplit, dpi), 0);
    const int both_96 = both * 96 / dpi;
    const int least = std::min(kLeastDetails, both_96 / 2);
    const int most = std::max(both_96 - kLeastList, both_96 / 2);
    const int wanted = both_96 * std::clamp(share, kLeastDetailsShare, kMostDetailsShare) / 1000;
    return std::min(scale(std::clamp(wanted, least, most), dpi), both);
}

}  // namespace

std::array<PlacedControl, kServerWindowControls> server_window_places(Size client, int dpi, int details_share) {
    const auto px = [dpi](int at_96_dpi) { return scale(at_96_dpi, dpi); };
    const int width = client.width;
    const int m = px(kMargin), row = px(kRow);
    std::array<PlacedControl, kServerWindowControls> placed{};
    std::size_t n = 0;
    auto put = [&](int id, int x, int y, int w, int h) { placed[n++] = {id, Rect{x, y, std::max(w, 0), std::max(h, 0)}}; };
    int x = m;
    put(ids::ServerSearch, x, m, px(180), px(22));
    x += px(188);
    put(ids::ServerTargetChoice, x, m, px(150), px(200));
    x += px(160);
    put(ids::ServerAllTab, x, m + px(2), px(92), px(20));
    put(ids::ServerFavouritesTab, x + px(94), m + px(2), px(84), px(20));
    put(ids::ServerHistoryTab, x + px(180), m + px(2), px(84), px(20));
    put(ids::ServerPlayersTab, x + px(266), m + px(2), px(84), px(20));
    put(ids::ServerFriendsTab, x + px(352), m + px(2), px(72), px(20));
    const int second = m + row + px(4);
    put(ids::ServerHideEmpty, m, second, px(110), px(20));
    put(ids::ServerHideFull, m + px(114), second, px(100), px(20));
    put(ids::ServerHidePassword, m + px(218), second, px(170), px(20));
    put(ids::ServerNotInstalled, m + px(392), second, px(120), px(20));
    put(ids::ServerProviderChoice, m + px(516), second, px(150), px(200));
    const Room room = room_of(client, dpi);
    const int details = details_height(client, dpi, details_share);
    const int list = std::max(room.height - px(kSplit) - details, 0);
    put(ids::ServerList, m, room.top, width - 2 * m, list);
    // The players take what the other details leave; those keep a readable width.
    const int inner = std::max(width - 2 * m, 0);
    const int text_width = px(std::clamp(inner * 96 / dpi * 36 / 100, 200, 360));
    const int details_top = room.top + list + px(kSplit);
    put(ids::ServerPlayerList, m, details_top, inner - px(6) - text_width, details);
    const int text_left = width - m - text_width;
    const int site = px(24);
    put(ids::ServerDetailsText, text_left, details_top, text_width, details - site - px(6));
    put(ids::ServerOpenSite, text_left, details_top + details - site, px(110), site);
    const int bottom_row = bottom_row_top(client, dpi);
    put(ids::ServerStatus, m, status_top(client, dpi), width - 2 * m, px(20));
    put(ids::ServerReservedSlot, m, bottom_row + px(2), px(200), px(20));
    put(ids::ServerAlertOnly, m + px(204), bottom_row + px(2), px(100), px(20));
    const int buttons = px(130) + px(90) + px(90) + px(90) + px(34) + 4 * px(6);
    int bx = width - m - buttons;
    put(ids::ServerCancelWatch, bx, bottom_row, px(130), px(24));
    bx += px(136);
    put(ids::ServerWatch, bx, bottom_row, px(90), px(24));
    bx += px(96);
    put(ids::ServerJoin, bx, bottom_row, px(90), px(24));
    bx += px(96);
    put(ids::ServerRefresh, bx, bottom_row, px(90), px(24));
    bx += px(96);
    put(ids::ServerStar, bx, bottom_row, px(34), px(24));
    put(ids::ServerFoundList, m, room.top, width - 2 * m, list);
    return placed;
}

Rect server_window_split(Size client, int dpi, int details_share) {
    const Room room = room_of(client, dpi);
    const int details = details_height(client, dpi, details_share);
    const int list = std::max(room.height - scale(kSplit, dpi) - details, 0);
    const int m = scale(kMargin, dpi);
    return Rect{m, room.top + list, std::max(client.width - 2 * m, 0), scale(kSplit, dpi)};
}

int details_share_at(Size client, int dpi, int y) {
    const Room room = room_of(client, dpi);
    const int both = room.height - scale(kSplit, dpi);
    if (both <= 0) return kDefaultDetailsShare;
    // The pointer holds the middle of the band.
    const int details = room.top + room.height - y - scale(kSplit, dpi) / 2;
    const long long share = static_cast<long long>(details) * 1000 / both;
    return static_cast<int>(std::clamp<long long>(share, kLeastDetailsShare, kMostDetailsShare));
}

}  // namespace varnhold::ui
