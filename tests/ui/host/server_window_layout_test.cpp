// The server window's geometry at the sizes and densities it meets, checked without Windows.
#include "ui/server_window_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/control_ids.h"

namespace varnhold::ui {
namespace {

struct Setting {
    const char* name;
    Size client;
    int dpi;
};

// Client areas as the window has them: at its first size on common densities (the outer
// size less the frame and title bar), maximized, and the narrowest its top row takes.
const Setting kSettings[] = {
    {"first size, 96 DPI", {824, 521}, 96},
    {"first size, 120 DPI", {1030, 651}, 120},
    {"first size, 144 DPI", {1236, 781}, 144},
    {"first size, 192 DPI", {1648, 1042}, 192},
    {"maximized on 1920x1080", {1920, 1017}, 96},
    {"maximized on 1366x768 at 120 DPI", {1366, 705}, 120},
    {"narrow and low, 96 DPI", {788, 321}, 96},
};

std::string describe(const Setting& s) {
    return std::string(s.name) + " (" + std::to_string(s.client.width) + "x" + std::to_string(s.client.height) +
           " at " + std::to_string(s.dpi) + " DPI)";
}

Rect place_of(const std::array<PlacedControl, kServerWindowControls>& placed, int id) {
    for (const PlacedControl& p : placed)
        if (p.id == id) return p.rect;
    ADD_FAILURE() << "control " << id << " not placed";
    return {};
}

// What the control covers in the window: a drop-down choice's box reaches down over its
// open list, which the system draws above everything; closed, it is one line, as tall as
// the search box beside it.
std::vector<PlacedControl> as_seen(const std::array<PlacedControl, kServerWindowControls>& placed) {
    std::vector<PlacedControl> seen(placed.begin(), placed.end());
    const int line = place_of(placed, ids::ServerSearch).height;
    for (PlacedControl& p : seen)
        if (p.id == ids::ServerTargetChoice || p.id == ids::ServerProviderChoice) p.rect.height = line;
    return seen;
}

bool overlap(const Rect& a, const Rect& b) {
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

// The servers' list and the found players' list take turns in one place.
bool take_turns(int a, int b) {
    return (a == ids::ServerList && b == ids::ServerFoundList) || (a == ids::ServerFoundList && b == ids::ServerList);
}

TEST(ServerWindowPlaces, EveryControlOnceAndNoOther) {
    std::vector<int> expected = {ids::ServerSearch,       ids::ServerTargetChoice, ids::ServerAllTab,
                                 ids::ServerFavouritesTab, ids::ServerHistoryTab,  ids::ServerHideEmpty,
                                 ids::ServerHideFull,      ids::ServerHidePassword, ids::ServerNotInstalled,
                                 ids::ServerProviderChoice,
                                 ids::ServerList,          ids::ServerStatus,       ids::ServerJoin,
                                 ids::ServerRefresh,       ids::ServerStar,         ids::ServerPlayersTab,
                                 ids::ServerPlayerList,    ids::ServerDetailsText,  ids::ServerOpenSite,
                                 ids::ServerFoundList,     ids::ServerFriendsTab,   ids::ServerWatch,
                                 ids::ServerCancelWatch,   ids::ServerReservedSlot, ids::ServerAlertOnly};
    std::vector<int> placed;
    for (const PlacedControl& p : server_window_places({824, 521}, 96)) placed.push_back(p.id);
    std::sort(expected.begin(), expected.end());
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(expected, placed);
}

TEST(ServerWindowPlaces, InsideTheClientAreaWithItsMargin) {
    for (const Setting& s : kSettings) {
        const int margin = scale(8, s.dpi);
        for (const PlacedControl& p : as_seen(server_window_places(s.client, s.dpi))) {
            EXPECT_GT(p.rect.width, 0) << describe(s) << " control " << p.id;
            EXPECT_GT(p.rect.height, 0) << describe(s) << " control " << p.id;
            EXPECT_GE(p.rect.left, margin) << describe(s) << " control " << p.id;
            EXPECT_GE(p.rect.top, margin) << describe(s) << " control " << p.id;
            EXPECT_LE(p.rect.right(), s.client.width - margin) << describe(s) << " control " << p.id;
            EXPECT_LE(p.rect.bottom(), s.client.height - margin) << describe(s) << " control " << p.id;
        }
    }
}

TEST(ServerWindowPlaces, NoTwoControlsOverlap) {
    for (const Setting& s : kSettings) {
        const std::vector<PlacedControl> seen = as_seen(server_window_places(s.client, s.dpi));
        for (std::size_t i = 0; i < seen.size(); ++i)
            for (std::size_t j = i + 1; j < seen.size(); ++j)
                if (!take_turns(seen[i].id, seen[j].id))
                EXPECT_FALSE(overlap(seen[i].rect, seen[j].rect))
                    << describe(s) << ": " << seen[i].id << " and " << seen[j].id;
    }
}

TEST(ServerWindowPlaces, TheListAndTheDetailsTakeWhatTheWindowGains) {
    // The bottom row stays on the bottom edge, the buttons in the bottom right corner, the
    // status line widens with the window; the rows above the list keep their places. The
    // list and the details below it share the height gained, and the players beside the
    // other details most of the width.
    struct Growth {
        int width;
        int height;
    };
    for (const Setting& s : kSettings) {
        for (const Growth g : {Growth{1, 0}, Growth{0, 1}, Growth{317, 0}, Growth{0, 245}, Growth{600, 400}}) {
            const auto before = server_window_places(s.client, s.dpi);
            const auto after = server_window_places({s.client.width + g.width, s.client.height + g.height}, s.dpi);
            for (std::size_t i = 0; i < before.size(); ++i) {
                ASSERT_EQ(before[i].id, after[i].id);
                const Rect& a = before[i].rect;
                const Rect& b = after[i].rect;
                Rect expected = a;
                switch (before[i].id) {
                    case ids::ServerList:
                    case ids::ServerFoundList:
                    case ids::ServerPlayerList:
                    case ids::ServerDetailsText:
                    case ids::ServerOpenSite: continue;  // below
                    case ids::ServerStatus:
                        expected.top += g.height;
                        expected.width += g.width;
                        break;
                    case ids::ServerReservedSlot:
                    case ids::ServerAlertOnly: expected.top += g.height; break;
                    case ids::ServerCancelWatch:
                    case ids::ServerWatch:
                    case ids::ServerJoin:
                    case ids::ServerRefresh:
                    case ids::ServerStar:
                        expected.left += g.width;
                        expected.top += g.height;
                        break;
                    default: break;
                }
                EXPECT_EQ(expected, b) << describe(s) << " grown by " << g.width << "x" << g.height << " control "
                                       << before[i].id;
            }
            const Rect list_a = place_of(before, ids::ServerList), list_b = place_of(after, ids::ServerList);
            const Rect players_a = place_of(before, ids::ServerPlayerList);
            const Rect players_b = place_of(after, ids::ServerPlayerList);
            const Rect text_a = place_of(before, ids::ServerDetailsText), text_b = place_of(after, ids::ServerDetailsText);
            EXPECT_EQ(list_a.top, list_b.top) << describe(s);
            EXPECT_EQ(list_a.width + g.width, list_b.width) << describe(s);
            EXPECT_EQ(list_b, place_of(after, ids::ServerFoundList)) << describe(s);
            // Every pixel gained goes to the list or the details, none to a gap.
            EXPECT_EQ(list_a.height + players_a.height + g.height, list_b.height + players_b.height) << describe(s);
            EXPECT_GE(list_b.height, list_a.height) << describe(s);
            EXPECT_GE(players_b.height, players_a.height) << describe(s);
            EXPECT_EQ(players_a.width + text_a.width + g.width, players_b.width + text_b.width) << describe(s);
            EXPECT_GE(players_b.width, players_a.width) << describe(s);
            EXPECT_EQ(text_b.right(), s.client.width + g.width - scale(8, s.dpi)) << describe(s);
        }
    }
}

TEST(ServerWindowPlaces, TheSplitKeepsItsShareAtEverySize) {
    for (const Setting& s : kSettings) {
        if (s.client.height < 400) continue;  // the least heights decide there, below
        for (const int share : {kLeastDetailsShare, 250, kDefaultDetailsShare, 600, kMostDetailsShare}) {
            for (const int grown : {0, 300, 900}) {
                const Size client{s.client.width, s.client.height + grown};
                const auto placed = server_window_places(client, s.dpi, share);
                const Rect list = place_of(placed, ids::ServerList), players = place_of(placed, ids::ServerPlayerList);
                const Rect split = server_window_split(client, s.dpi, share);
                // The band lies between the two and is as wide as they are.
                EXPECT_EQ(list.bottom(), split.top) << describe(s) << " share " << share;
                EXPECT_EQ(split.bottom(), players.top) << describe(s) << " share " << share;
                EXPECT_EQ(list.width, split.width) << describe(s);
                const int both = list.height + players.height;
                const int least = scale(80, s.dpi), least_list = scale(88, s.dpi);
                const int wanted = both * share / 1000;
                const int expected = std::clamp(wanted, least, both - least_list);
                // Within the rounding of a share worked out at 96 DPI.
                EXPECT_NEAR(expected, players.height, 2 + s.dpi / 96) << describe(s) << " share " << share << " +"
                                                                       << grown;
                // A drag to the middle of the band gives the share back.
                EXPECT_NEAR(std::clamp(share, 1000 * least / both, 1000 * (both - least_list) / both),
                            details_share_at(client, s.dpi, split.top + split.height / 2), 12)
                    << describe(s) << " share " << share;
            }
        }
    }
}

TEST(ServerWindowPlaces, ADragOfTheSplitStaysWithinTheLeastAndMostShares) {
    const Size client{804, 521};
    EXPECT_EQ(kMostDetailsShare, details_share_at(client, 96, -500));
    EXPECT_EQ(kMostDetailsShare, details_share_at(client, 96, 0));
    EXPECT_EQ(kLeastDetailsShare, details_share_at(client, 96, client.height));
    EXPECT_EQ(kLeastDetailsShare, details_share_at(client, 96, 100000));
    EXPECT_EQ(kDefaultDetailsShare, details_share_at({804, 10}, 96, 5));
    // A share out of range is taken as the nearest in range.
    const auto details = [&](int share) { return place_of(server_window_places(client, 96, share), ids::ServerPlayerList); };
    EXPECT_EQ(details(kMostDetailsShare), details(5000));
    EXPECT_EQ(details(kLeastDetailsShare), details(-7));
    EXPECT_GT(details(kMostDetailsShare).height, 2 * details(kLeastDetailsShare).height);
}

TEST(ServerWindowPlaces, TwiceTheDensityTwiceEveryMeasure) {
    for (const Size client : {Size{824, 521}, Size{788, 321}, Size{1283, 911}}) {
        const auto at_96 = server_window_places(client, 96);
        const auto at_192 = server_window_places({2 * client.width, 2 * client.height}, 192);
        for (std::size_t i = 0; i < at_96.size(); ++i) {
            const Rect& r = at_96[i].rect;
            EXPECT_EQ((Rect{2 * r.left, 2 * r.top, 2 * r.width, 2 * r.height}), at_192[i].rect)
                << client.width << "x" << client.height << " control " << at_96[i].id;
        }
    }
}

TEST(ServerWindowPlaces, AtTheLeastSizeTheListAndTheBottomRowStayWhole) {
    // A drag stops at the least outer size; the client area is that less the frame and the
    // title bar (8 and 31 pixels at 96 DPI).
    const Size client{kServerWindowLeastSize.width - 16, kServerWindowLeastSize.height - 39};
    const auto placed = server_window_places(client, 96);
    const Rect list = place_of(placed, ids::ServerList);
    // Room for several rows of servers, and for some players below them.
    EXPECT_GE(list.height, 4 * 20);
    EXPECT_GE(place_of(placed, ids::ServerPlayerList).height, 3 * 20);
    EXPECT_EQ(client.width - 2 * 8, list.width);
    const Rect status = place_of(placed, ids::ServerStatus);
    EXPECT_GT(status.width, 0);
    for (const int id : {ids::ServerStatus, ids::ServerJoin, ids::ServerRefresh, ids::ServerStar, ids::ServerWatch,
                         ids::ServerCancelWatch, ids::ServerReservedSlot, ids::ServerAlertOnly}) {
        const Rect r = place_of(placed, id);
        EXPECT_GE(r.left, 8) << id;
        EXPECT_GE(r.top, place_of(placed, ids::ServerPlayerList).bottom()) << id;
        EXPECT_LE(r.right(), client.width - 8) << id;
        EXPECT_LE(r.bottom(), client.height - 8) << id;
    }
}

// At the least size, at any density, no control is cut off by the window's edge.
TEST(ServerWindowPlaces, AtTheLeastSizeEveryControlIsWhole) {
    for (const int dpi : {96, 120, 144, 192}) {
        const Size client{scale(kServerWindowLeastSize.width, dpi) - scale(16, dpi),
                          scale(kServerWindowLeastSize.height, dpi) - scale(39, dpi)};
        const int margin = scale(8, dpi);
        for (const PlacedControl& p : as_seen(server_window_places(client, dpi))) {
            EXPECT_LE(p.rect.right(), client.width - margin) << dpi << " DPI, control " << p.id;
            EXPECT_LE(p.rect.bottom(), client.height - margin) << dpi << " DPI, control " << p.id;
        }
    }
}

TEST(ServerWindowPlaces, NeverANegativeSize) {
    for (const int dpi : {96, 120, 144, 192})
        for (const Size client : {Size{0, 0}, Size{1, 1}, Size{40, 30}, Size{300, 90}, Size{90, 300}})
            for (const PlacedControl& p : server_window_places(client, dpi)) {
                EXPECT_GE(p.rect.width, 0) << client.width << "x" << client.height << " at " << dpi << " control "
                                           << p.id;
                EXPECT_GE(p.rect.height, 0) << client.width << "x" << client.height << " at " << dpi << " control "
                                            << p.id;
            }
}

}  // namespace
}  // namespace varnhold::ui
