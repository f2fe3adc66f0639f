// The geometry rules of the windows, checked without Windows.
#include "layout.h"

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

}  // namespace
}  // namespace varnhold::ui
