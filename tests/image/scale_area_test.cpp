// The scaler that fits the artwork to the screen's density: each new pixel the average of
// the area of the old picture it covers.
#include "image/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace varnhold::image {
namespace {

using Bytes = std::vector<std::uint8_t>;

DecodedImage filled(int w, int h, std::initializer_list<std::uint8_t> bgra_per_pixel) {
    DecodedImage image{w, h, Bytes(bgra_per_pixel)};
    EXPECT_EQ(static_cast<std::size_t>(w * h * 4), image.pixels.size());
    return image;
}

TEST(ScaleArea, EachNewPixelAveragesTheAreaItCovers) {
    // Half size: each new pixel is the mean of a 2x2 block, transparency included.
    const DecodedImage square = filled(2, 2, {0, 0, 200, 255, 0, 0, 100, 255, 0, 0, 0, 0, 0, 0, 100, 255});
    EXPECT_EQ((Bytes{0, 0, 100, 191}), scale_area(square, 1, 1));

    // Three to two: the middle pixel is split between both new ones.
    const DecodedImage row = filled(3, 1, {90, 0, 0, 255, 30, 0, 0, 255, 0, 0, 0, 255});
    EXPECT_EQ((Bytes{70, 0, 0, 255, 10, 0, 0, 255}), scale_area(row, 2, 1));

    // Larger: one colour stays that colour, and the size is the one asked for.
    const DecodedImage one = filled(1, 1, {10, 20, 30, 255});
    const Bytes big = scale_area(one, 3, 2);
    ASSERT_EQ(static_cast<std::size_t>(3 * 2 * 4), big.size());
    for (std::size_t i = 0; i < big.size(); i += 4) EXPECT_EQ((Bytes{10, 20, 30, 255}), Bytes(big.begin() + static_cast<std::ptrdiff_t>(i), big.begin() + static_cast<std::ptrdiff_t>(i) + 4));

    // One and a half times (144 DPI): an edge between two pixels becomes a blended pixel.
    const DecodedImage edge = filled(2, 1, {0, 0, 0, 255, 200, 200, 200, 255});
    EXPECT_EQ((Bytes{0, 0, 0, 255, 100, 100, 100, 255, 200, 200, 200, 255}), scale_area(edge, 3, 1));

    EXPECT_TRUE(scale_area(one, 0, 4).empty());
    EXPECT_TRUE(scale_area(DecodedImage{}, 4, 4).empty());
}

}  // namespace
}  // namespace varnhold::image
