// Reading PNG files through stb_image, on the host: every colour type, the artwork's RGB and
// RGBA among them, comes out as premultiplied BGRA, and damaged, cut or oversized files are refused without a
// crash and without allocating for what the file does not hold (these tests run under
// AddressSanitizer with a ceiling on any one allocation: tests/image/CMakeLists.txt).
#include "image/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// The files are written by stb_image_write, from the same package as the decoder.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace varnhold::image {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A PNG of `channels` bytes a pixel (grey, grey and alpha, RGB, RGBA), rows top-down.
Bytes png(int width, int height, int channels, const Bytes& pixels) {
    int length = 0;
    unsigned char* file = stbi_write_png_to_mem(pixels.data(), width * channels, width, height, channels, &length);
    if (!file) {
        ADD_FAILURE() << "the test's PNG writer failed";
        return {};
    }
    Bytes bytes(file, file + length);
    STBIW_FREE(file);
    return bytes;
}

Bytes noise(std::size_t n) {
    Bytes b(n);
    std::uint32_t x = 12345;
    for (auto& v : b) v = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    return b;
}

TEST(Png, EachColourTypeComesAsPremultipliedBgra) {
    const struct {
        const char* name;
        int channels;
        Bytes pixels, bgra;  // 2 x 2
    } cases[] = {
        {"grey", 1, {0, 128, 255, 7}, {0, 0, 0, 255, /**/ 128, 128, 128, 255, /**/ 255, 255, 255, 255, /**/ 7, 7, 7, 255}},
        {"grey and alpha", 2,
         {200, 128, /**/ 255, 0, /**/ 10, 255, /**/ 255, 1},
         {100, 100, 100, 128, /**/ 0, 0, 0, 0, /**/ 10, 10, 10, 255, /**/ 1, 1, 1, 1}},
        {"RGB (most of the artwork)", 3,
         {200, 100, 50, /**/ 0, 0, 0, /**/ 255, 255, 255, /**/ 1, 2, 3},
         {50, 100, 200, 255, /**/ 0, 0, 0, 255, /**/ 255, 255, 255, 255, /**/ 3, 2, 1, 255}},
        {"RGBA (the emblems)", 4,
         {200, 100, 50, 128, /**/ 255, 255, 255, 0, /**/ 10, 20, 30, 255, /**/ 255, 0, 0, 1},
         {25, 50, 100, 128, /**/ 0, 0, 0, 0, /**/ 30, 20, 10, 255, /**/ 0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        const Bytes file = png(2, 2, c.channels, c.pixels);
        const DecodedImage image = decode_png(file.data(), file.size());
        EXPECT_EQ(2, image.width) << c.name;
        EXPECT_EQ(2, image.height) << c.name;
        EXPECT_EQ(c.bgra, image.pixels) << c.name;
    }
}

TEST(Png, DamagedOrCutFilesAreRefusedWithoutCrash) {
    const int side = 16;
    const Bytes good = png(side, side, 4, noise(side * side * 4));
    ASSERT_FALSE(decode_png(good.data(), good.size()).empty());

    // Every cut loses at least the end chunk's check sum: nothing short of the whole file.
    for (std::size_t cut = 0; cut < good.size(); ++cut) EXPECT_TRUE(decode_png(good.data(), cut).empty()) << "cut at " << cut;

    // The data chunk follows the signature and the header chunk; its length claims 2 GiB.
    Bytes too_long = good;
    const std::size_t data_chunk = 8 + 25;
    ASSERT_EQ(0, std::memcmp(&too_long[data_chunk + 4], "IDAT", 4));
    too_long[data_chunk] = 0x7F;
    Bytes bad_signature = good;
    bad_signature[1] = 'Q';
    const Bytes text{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    const struct {
        const char* name;
        const Bytes& file;
    } refused[] = {{"a chunk longer than the file", too_long}, {"bad signature", bad_signature}, {"not a picture", text}};
    for (const auto& r : refused) EXPECT_TRUE(decode_png(r.file.data(), r.file.size()).empty()) << r.name;

    // A damaged byte anywhere: refused, or a picture of the size the header gives.
    for (std::size_t i = 8; i < good.size(); ++i) {
        Bytes damaged = good;
        damaged[i] ^= 0x5A;
        const DecodedImage image = decode_png(damaged.data(), damaged.size());
        if (image.empty()) continue;
        EXPECT_EQ(side, image.width) << "damaged at " << i;
        EXPECT_EQ(side, image.height) << "damaged at " << i;
        EXPECT_EQ(static_cast<std::size_t>(side * side * 4), image.pixels.size()) << "damaged at " << i;
    }
}

TEST(Png, NoSideLongerThanTheArtworkCanNeed) {
    const struct {
        int width, height;
        bool decodes;
    } cases[] = {
        {kMaxPictureSide, 1, true},
        {1, kMaxPictureSide, true},
        {kMaxPictureSide + 1, 1, false},
        {1, kMaxPictureSide + 1, false},
    };
    for (const auto& c : cases) {
        const Bytes file = png(c.width, c.height, 3, noise(static_cast<std::size_t>(c.width * c.height * 3)));
        const DecodedImage image = decode_png(file.data(), file.size());
        EXPECT_EQ(c.decodes, !image.empty()) << c.width << " x " << c.height;
        if (c.decodes) {
            EXPECT_EQ(c.width, image.width);
            EXPECT_EQ(c.height, image.height);
        }
    }
}

}  // namespace
}  // namespace varnhold::image
