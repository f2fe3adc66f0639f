#pragma once
// The artwork's pictures as the windows draw them: PNG files read into premultiplied BGRA
// rows ready for a DIB section, and an area-averaging scaler for other densities. No
// Windows and no COM: the pictures of the first frame cost only their own decoding.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnhold::image {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // top-down rows of premultiplied BGRA, no padding

    bool empty() const { return pixels.empty(); }
};

// The largest picture read, either way. The artwork's longest side is 460 pixels; a file
// that claims more is refused before anything is allocated for it.
inline constexpr int kMaxPictureSide = 1024;

// The largest size a picture is scaled to, either way: the artwork at any density a
// screen has, with room to spare.
inline constexpr int kMaxScaledSide = 8192;

// A PNG file, whole up to its end chunk. Empty for anything damaged, cut short, larger than
// kMaxPictureSide, or not a PNG.
DecodedImage decode_png(const std::uint8_t* data, std::size_t size);

// The picture at another size, each new pixel the average of the area it covers, so that
// lines and edges stay smooth both larger and smaller. Empty for a size of zero or less.
std::vector<std::uint8_t> scale_area(const DecodedImage& image, int width, int height);

}  // namespace varnhold::image
