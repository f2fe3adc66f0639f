#include "image/image.h"

#include <climits>
#include <cstring>
#include <memory>

// stb_image is compiled here and nowhere else, with only what the artwork needs: PNG from
// memory. No files, no floating-point or HDR paths, no failure texts (a picture either
// decodes or is not shown), and no thread-local state (pictures are decoded on the window's
// thread). Its functions are static to this file, so that what is not called is not linked.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_NO_THREAD_LOCALS
#define STBI_MAX_DIMENSIONS varnhold::image::kMaxPictureSide
#include <stb_image.h>

namespace varnhold::image {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t big_endian(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// stb_image makes room for a chunk's data from the length the chunk claims, before it reads
// the data: one damaged length would have it ask for up to 2 GiB. So every chunk must lie
// within the file, up to the end chunk, before stb_image is given it.
bool chunks_within(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return false;
    for (std::size_t pos = sizeof kSignature; size - pos >= 12;) {  // length, type, CRC
        const std::uint32_t length = big_endian(data + pos);
        if (length > size - pos - 12) return false;
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0) return true;
        pos += 12 + static_cast<std::size_t>(length);
    }
    return false;
}

// What a premultiplied pixel holds for colour c at alpha a.
std::uint8_t premultiply(unsigned c, unsigned a) { return static_cast<std::uint8_t>((c * a + 127) / 255); }

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

DecodedImage decode_png(const std::uint8_t* data, std::size_t size) {
    DecodedImage image;
    if (size > INT_MAX || !chunks_within(data, size)) return image;
    int width = 0, height = 0, channels = 0;
    // The channels the file holds (a palette comes as RGB, or RGBA with its transparency;
    // a transparent colour key adds alpha), turned into BGRA in the one pass below rather
    // than widened to RGBA by stb_image first: most of the artwork is RGB.
    const std::unique_ptr<stbi_uc, StbFree> decoded(
        stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 0));
    if (!decoded || channels < 1 || channels > 4) return image;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    image.pixels.resize(count * 4);
    const bool grey = channels < 3, alpha = channels % 2 == 0;
    const stbi_uc* src = decoded.get();
    std::uint8_t* dst = image.pixels.data();
    for (std::size_t i = 0; i < count; ++i, src += channels, dst += 4) {
        const unsigned r = src[0], g = grey ? r : src[1], b = grey ? r : src[2];
        const unsigned a = alpha ? src[channels - 1] : 255;
        dst[0] = premultiply(b, a);
        dst[1] = premultiply(g, a);
        dst[2] = premultiply(r, a);
        dst[3] = static_cast<std::uint8_t>(a);
    }
    image.width = width;
    image.height = height;
    return image;
}

}  // namespace varnhold::image
