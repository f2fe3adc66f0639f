#pragma once
// The artwork's own decoder: PNG pictures and icons of 32-bit images, into premultiplied
// BGRA rows ready for a DIB section, and an area-averaging scaler for other densities.
// No Windows and no COM: the pictures of the first frame cost only their own decoding.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnhold::ui {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // top-down rows of premultiplied BGRA, no padding

    bool empty() const { return pixels.empty(); }
};

// The largest picture accepted, either way: nothing the windows show comes near it.
inline constexpr int kMaxImageSide = 8192;

// A zlib stream (RFC 1950 around RFC 1951) expanded into `out`, which must come to exactly
// `expected` bytes. False for a damaged stream, a wrong check sum or another length.
bool inflate_zlib(const std::uint8_t* data, std::size_t size, std::size_t expected,
                  std::vector<std::uint8_t>& out);

// A PNG of 8 bits a channel (grey, grey with alpha, RGB, RGBA or a palette), not interlaced.
// Empty for anything else or anything damaged.
DecodedImage decode_png(const std::uint8_t* data, std::size_t size);

// An icon file: of its images, the one nearest `preferred_width` (a larger one rather than a
// smaller one), which is either a PNG or a 32-bit image. Empty otherwise.
DecodedImage decode_ico(const std::uint8_t* data, std::size_t size, int preferred_width);

// PNG or icon, told apart by their first bytes.
DecodedImage decode_image(const std::uint8_t* data, std::size_t size, int preferred_width);

// The picture at another size, each new pixel the average of the area it covers, so that
// lines and edges stay smooth both larger and smaller. Empty for a size of zero or less.
std::vector<std::uint8_t> scale_area(const DecodedImage& image, int width, int height);

}  // namespace varnhold::ui
