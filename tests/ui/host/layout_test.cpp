// The geometry rules of the windows, checked without Windows.
#include "ui/layout.h"

#include <gtest/gtest.h>

namespace varnhold::ui {
namespace {

TEST(Scale, DesignDensityKeepsEveryMeasure) {
    for (int v : {-25, -1, 0, 1, 13, 253, 446}) EXPECT_EQ(v, scale(v, 96)) << v;
}

TEST(Scale, RoundsToTheNearestPixelBothWays) {
    EXPECT_EQ(20, scale(13, 144));   // 19.5 rounds up
    EXPECT_EQ(-20, scale(-13, 144)); // and away from zero below it
    EXPECT_EQ(16, scale(13, 120));   // 16.25
    EXPECT_EQ(669, scale(446, 144));
    EXPECT_EQ(892, scale(446, 192));
}

TEST(Scale, EdgesNotSizesSoNeighboursStayTouching) {
    // Two boxes side by side at 96 DPI: 0..13 and 13..26.
    const Rect a = scale(Rect{0, 0, 13, 13}, 120);
    const Rect b = scale(Rect{13, 0, 13, 13}, 120);
    EXPECT_EQ(a.right(), b.left);
    // A box with an odd left edge keeps its right edge where the scaled right edge is.
    const Rect c = scale(Rect{-1, -3, 209, 260}, 144);
    EXPECT_EQ(-2, c.left);  // -1.5 rounds away from zero
    EXPECT_EQ(scale(208, 144), c.right());
    EXPECT_EQ(scale(257, 144), c.bottom());
}

TEST(FitProportional, NeverEnlarges) {
    EXPECT_EQ((Size{32, 32}), fit_proportional({32, 32}, {37, 35}));
    EXPECT_EQ((Size{209, 260}), fit_proportional({209, 260}, {209, 260}));
}

TEST(FitProportional, ShrinksByTheTighterSide) {
    // Wider than tall: the width decides.
    EXPECT_EQ((Size{37, 18}), fit_proportional({74, 37}, {37, 35}));
    // Taller than wide: the height decides.
    EXPECT_EQ((Size{17, 35}), fit_proportional({34, 70}, {37, 35}));
    // A square into 37x35 is bound by the height.
    EXPECT_EQ((Size{35, 35}), fit_proportional({48, 48}, {37, 35}));
    // Only one side too large still shrinks both.
    EXPECT_EQ((Size{225, 112}), fit_proportional({300, 150}, {225, 153}));
}

TEST(FitProportional, EmptyPictureDrawsNothing) {
    EXPECT_EQ((Size{0, 0}), fit_proportional({0, 10}, {37, 35}));
}

TEST(RadioGroupItems, OneColumnBelowTheCaption) {
    const auto items = radio_group_items({120, 114}, 5, 13);
    ASSERT_EQ(5u, items.size());
    // 114 - 13 - 5 = 96 shared by five: 19 each, one pixel over, left below the last.
    EXPECT_EQ((Rect{8, 14, 110, 19}), items[0]);
    for (std::size_t i = 1; i < items.size(); ++i) {
        EXPECT_EQ(items[i - 1].bottom(), items[i].top) << i;
        EXPECT_EQ(items[0].width, items[i].width);
        EXPECT_EQ(items[0].height, items[i].height);
    }
    EXPECT_LE(items.back().bottom(), 114);
}

TEST(RadioGroupItems, FollowTheGroupsWidth) {
    const auto items = radio_group_items({195, 114}, 5, 13);
    EXPECT_EQ(185, items[0].width);
    EXPECT_TRUE(radio_group_items({120, 114}, 0, 13).empty());
}

TEST(TopmostAt, LaterEntriesLieAbove) {
    // Box art, with the badge's click area over its corner.
    const std::vector<HitEntry> entries = {{{-1, -3, 209, 260}}, {{176, 220, 33, 33}}};
    EXPECT_EQ(1, topmost_at(entries, 190, 235));
    EXPECT_EQ(0, topmost_at(entries, 100, 100));
    EXPECT_EQ(-1, topmost_at(entries, 300, 100));
}

TEST(TopmostAt, HiddenEntriesTakeNothing) {
    const std::vector<HitEntry> entries = {{{215, 236, 50, 15}, true}, {{215, 236, 49, 17}, false}};
    EXPECT_EQ(0, topmost_at(entries, 220, 240));
    // Below the lower one's box only the hidden one would reach.
    EXPECT_EQ(-1, topmost_at(entries, 220, 252));
}

TEST(TopmostAt, EdgesBelongToTheBoxOnTheirLeftAndTop) {
    const std::vector<HitEntry> entries = {{{10, 10, 5, 5}}};
    EXPECT_EQ(0, topmost_at(entries, 10, 10));
    EXPECT_EQ(0, topmost_at(entries, 14, 14));
    EXPECT_EQ(-1, topmost_at(entries, 15, 10));
    EXPECT_EQ(-1, topmost_at(entries, 10, 15));
}

TEST(ReadingOrder, RowsFromTheTopEachLeftToRight) {
    struct Case {
        const char* name;
        std::vector<Rect> boxes;
        std::vector<std::size_t> expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        // The main window's tiles, listed as its table stacks them: tops of one row differ
        // by a few pixels, and a row's right tile may begin lower than its left one.
        {"the six tiles",
         {{215, 77, 120, 64}, {224, 4, 100, 63}, {352, 5, 86, 64}, {347, 77, 93, 56}, {347, 157, 97, 73},
          {216, 152, 121, 73}},
         {1, 2, 0, 3, 5, 4}},
        {"a row's right box higher than its left", {{0, 10, 50, 20}, {60, 0, 50, 20}}, {0, 1}},
        {"a box that begins where the row ends starts the next row", {{60, 0, 50, 20}, {0, 20, 50, 20}}, {0, 1}},
        // The second box begins beside the first; the third only beside the second, which
        // reaches lower: all three share a row.
        {"a tall box carries its row down", {{0, 0, 50, 20}, {100, 10, 50, 40}, {50, 30, 40, 10}}, {0, 2, 1}},
        {"equal places keep their listed order", {{5, 5, 10, 10}, {5, 5, 10, 10}}, {0, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, reading_order(c.boxes)) << c.name;
}

TEST(AllDigits, OnlyAsciiDigits) {
    EXPECT_TRUE(all_digits(L""));
    EXPECT_TRUE(all_digits(L"27015"));
    EXPECT_FALSE(all_digits(L"12a45"));
    EXPECT_FALSE(all_digits(L" 1"));
    EXPECT_FALSE(all_digits(L"-1"));
    EXPECT_FALSE(all_digits(L"1;del"));
    // Digits of other scripts are no port number for the game.
    EXPECT_FALSE(all_digits(L"\u0661\u0662"));
    EXPECT_FALSE(all_digits(L"\uff11"));
}

// Two monitors side by side, as GetMonitorInfo gives their work areas: a primary 1920x1080
// with a 40-pixel taskbar at the bottom, and a 1280x1024 one on its right with none.
constexpr Rect kPrimary{0, 0, 1920, 1040};
constexpr Rect kRight{1920, 0, 1280, 1024};
// A secondary monitor left of the primary has negative coordinates.
constexpr Rect kLeft{-1280, 0, 1280, 1024};
// 1366x768 with the taskbar at the top.
constexpr Rect kTopTaskbar{0, 40, 1366, 728};

TEST(CentredIn, OnTheGivenMonitorNeverAcrossTwo) {
    struct Row {
        const char* name;
        Rect work;
        Size window;
        Rect expected;
    };
    const Row rows[] = {
        {"primary", kPrimary, {458, 290}, {731, 375, 458, 290}},
        {"right of the primary", kRight, {458, 290}, {2331, 367, 458, 290}},
        {"left of the primary", kLeft, {458, 290}, {-869, 367, 458, 290}},
        {"below a taskbar at the top", kTopTaskbar, {570, 350}, {398, 229, 570, 350}},
        // Odd leftovers: the extra pixel goes right and below.
        {"odd leftover", {0, 0, 101, 101}, {50, 50}, {25, 25, 50, 50}},
        {"taller than the work area", kTopTaskbar, {570, 800}, {398, 40, 570, 800}},
        {"wider and taller", {0, 0, 800, 560}, {1000, 700}, {0, 0, 1000, 700}},
    };
    for (const Row& r : rows) EXPECT_EQ(r.expected, centred_in(r.work, r.window)) << r.name;
    for (const Row& r : rows) {
        const Rect placed = centred_in(r.work, r.window);
        if (r.window.width <= r.work.width && r.window.height <= r.work.height) {
            EXPECT_TRUE(placed.left >= r.work.left && placed.top >= r.work.top && placed.right() <= r.work.right() &&
                        placed.bottom() <= r.work.bottom())
                << r.name << ": whole inside its monitor";
        }
    }
}

TEST(KeptInside, MovesTheLeastThatKeepsTheWindowWhole) {
    struct Row {
        const char* name;
        Rect work;
        Rect window;
        Rect expected;
    };
    const Row rows[] = {
        {"inside: stays", kPrimary, {731, 375, 458, 463}, {731, 375, 458, 463}},
        // 1366x768 at 120 DPI: folded 570x350 centred at top 209; unfolded 567 high ran to 776.
        {"unfolded below the screen's bottom moves up", {0, 0, 1366, 768}, {398, 209, 570, 567},
         {398, 201, 570, 567}},
        {"unfolded above the taskbar", {0, 0, 1366, 728}, {398, 189, 570, 567}, {398, 161, 570, 567}},
        {"bottom exactly on the edge stays", {0, 0, 1366, 768}, {398, 201, 570, 567}, {398, 201, 570, 567}},
        {"on the right monitor stays there", kRight, {2331, 700, 458, 463}, {2331, 561, 458, 463}},
        {"on the left monitor stays there", kLeft, {-869, 700, 458, 463}, {-869, 561, 458, 463}},
        {"past the right edge moves left", kPrimary, {1700, 100, 458, 290}, {1462, 100, 458, 290}},
        {"past the left and top edges moves in", kRight, {1800, -30, 458, 290}, {1920, 0, 458, 290}},
        {"taller than the work area: top on its top", kTopTaskbar, {398, 300, 570, 800}, {398, 40, 570, 800}},
        {"taller, already at the top", kTopTaskbar, {398, 40, 570, 800}, {398, 40, 570, 800}},
        {"wider and taller: corner on its corner", {0, 0, 800, 560}, {100, 100, 1000, 700}, {0, 0, 1000, 700}},
    };
    for (const Row& r : rows) EXPECT_EQ(r.expected, kept_inside(r.work, r.window)) << r.name;
}

TEST(AsciiDigits, FullWidthDigitsBecomeAscii) {
    EXPECT_EQ(L"0123456789", ascii_digits(L"\uff10\uff11\uff12\uff13\uff14\uff15\uff16\uff17\uff18\uff19"));
    EXPECT_EQ(L"27015", ascii_digits(L"2\uff17\uff10" L"15"));
    // Only those ten: the characters either side and other scripts' digits stay.
    EXPECT_EQ(L"\uff0f\uff1a\u0661 a", ascii_digits(L"\uff0f\uff1a\u0661 a"));
    EXPECT_EQ(L"", ascii_digits(L""));
    EXPECT_TRUE(all_digits(ascii_digits(L"\uff12\uff17\uff10\uff11\uff15")));
}

}  // namespace
}  // namespace varnhold::ui
