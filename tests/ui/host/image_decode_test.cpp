// The artwork decoder, checked without Windows against streams zlib makes in every way it
// can (stored, fixed and dynamic codes), PNG files built here row filter by row filter,
// and icon files built here, damaged ones included.
#include "ui/image_decode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace varnhold::ui {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs `data` into one complete zlib stream in a single deflate call. The level and strategy
// decide which kinds of block zlib writes, which is how the tests reach the different paths of the
// decoder.
Bytes compress(const Bytes& data, int level, int strategy) {
    z_stream z{};
    // Window bits of 15 mean a 32 KiB window and the zlib wrapper: a two-byte header in front and
    // an Adler-32 sum behind, both of which the damage tests alter.
    EXPECT_EQ(Z_OK, deflateInit2(&z, level, Z_DEFLATED, 15, 9, strategy));
    // deflateBound must come after deflateInit2, because the bound depends on the settings. With
    // that much room Z_FINISH can end the stream in one call, so no loop is needed.
    Bytes out(deflateBound(&z, data.size()) + 64);
    // zlib declares next_in without const by default but does not write through it.
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Deterministic bytes: noise that does not compress, or text with matches near and far.
Bytes noise(std::size_t n) {
    Bytes b(n);
    std::uint32_t x = 12345;
    // The seed is fixed, so a failure repeats exactly. The top byte is taken because the low bits
    // of such a generator repeat after short periods.
    for (auto& v : b) v = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    return b;
}

Bytes repetitive(std::size_t n) {
    const std::string words[] = {"Varnhold ", "starts ", "Battlefield ", "2 ", "and ", "its ", "mods. "};
    Bytes b;
    std::uint32_t x = 7;
    while (b.size() < n) {
        x = x * 1103515245u + 12345u;
        const std::string& w = words[(x >> 16) % 7];
        b.insert(b.end(), w.begin(), w.end());
        // On average once in 97 words, a stretch of up to 300 earlier bytes is repeated. `b` is
        // not empty here, since a word has just been added.
        if ((x >> 8) % 97 == 0) {
            // A copy from far back, up to the full 32 KiB window.
            const std::size_t back = std::min<std::size_t>(b.size(), 32768);
            // The stretch is copied out first: inserting a vector's own range into itself is not
            // allowed, as growth would invalidate the iterators.
            const Bytes again(b.end() - static_cast<std::ptrdiff_t>(back), b.end() - static_cast<std::ptrdiff_t>(back) + std::min<std::size_t>(back, 300));
            b.insert(b.end(), again.begin(), again.end());
        }
    }
    // The last word or copy may overshoot `n`; this trims it.
    b.resize(n);
    return b;
}

// Runs every input through every way of compressing, 24 round trips in all. The sizes matter: a
// stored block holds at most 65535 bytes, so the noise at level 0 needs several blocks, and the
// text is far longer than the 32 KiB window. The repeated value gives matches that overlap their
// own output.
TEST(Inflate, EveryWayZlibCompressesComesBackExactly) {
    const struct {
        const char* name;
        Bytes data;
    } inputs[] = {
        {"one byte", Bytes{42}},
        {"noise", noise(100000)},
        {"text", repetitive(300000)},
        {"one value repeated", Bytes(70000, 0xAB)},
    };
    const struct {
        const char* name;
        int level, strategy;
    } ways[] = {
        {"stored", 0, Z_DEFAULT_STRATEGY}, {"fixed codes", 9, Z_FIXED},
        {"dynamic codes", 9, Z_DEFAULT_STRATEGY}, {"fast", 1, Z_DEFAULT_STRATEGY},
        {"codes only", 6, Z_HUFFMAN_ONLY}, {"runs", 6, Z_RLE},
    };
    for (const auto& in : inputs) {
        for (const auto& way : ways) {
            const Bytes z = compress(in.data, way.level, way.strategy);
            Bytes out;
            EXPECT_TRUE(inflate_zlib(z.data(), z.size(), in.data.size(), out)) << in.name << ", " << way.name;
            EXPECT_TRUE(out == in.data) << in.name << ", " << way.name;
        }
    }
}

TEST(Inflate, RefusesDamagedStreamsAndOtherLengths) {
    const Bytes data = repetitive(20000);
    const Bytes good = compress(data, 9, Z_DEFAULT_STRATEGY);
    Bytes out;
    ASSERT_TRUE(inflate_zlib(good.data(), good.size(), data.size(), out));

    // The expected length is exact, not an upper limit: one byte too few or too many in the stream
    // is a refusal.
    EXPECT_FALSE(inflate_zlib(good.data(), good.size(), data.size() - 1, out)) << "longer than expected";
    EXPECT_FALSE(inflate_zlib(good.data(), good.size(), data.size() + 1, out)) << "shorter than expected";
    // Starts with an empty input and goes on in steps of 97, which keeps the loop short while
    // reaching all parts of the stream.
    for (std::size_t cut = 0; cut < good.size(); cut += 97)
        EXPECT_FALSE(inflate_zlib(good.data(), cut, data.size(), out)) << "cut at " << cut;
    Bytes bad_sum = good;
    // The stream ends with the Adler-32 sum, so only the sum is wrong here and the data still
    // inflates.
    bad_sum.back() ^= 1;
    EXPECT_FALSE(inflate_zlib(bad_sum.data(), bad_sum.size(), data.size(), out)) << "check sum";
    Bytes dictionary = good;
    dictionary[1] = static_cast<std::uint8_t>((dictionary[1] & 0xC0) | 0x20);  // FDICT, check bits cleared
    // The two header bytes, read as a big-endian number, must be a multiple of 31, so the check
    // bits are made right again and only the dictionary flag is left to object to. For 0x78 0xE0:
    // 30944 % 31 is 6, 25 is added, and 30969 is 31 * 999. The outer % 31 adds nothing when the
    // number already fits.
    dictionary[1] = static_cast<std::uint8_t>(dictionary[1] + (31 - (dictionary[0] * 256 + dictionary[1]) % 31) % 31);
    EXPECT_FALSE(inflate_zlib(dictionary.data(), dictionary.size(), data.size(), out)) << "preset dictionary";
    Bytes method = good;
    // The low four bits of the first byte name the method, 8 for deflate; the window size above
    // them is kept.
    method[0] = (method[0] & 0xF0) | 7;
    EXPECT_FALSE(inflate_zlib(method.data(), method.size(), data.size(), out)) << "not deflate";
    // Damage anywhere in the body: refused or, at worst, a different result, never a crash.
    for (std::size_t i = 2; i + 4 < good.size(); i += 13) {
        // Starts after the two header bytes and stops before the four of the check sum. A damaged
        // stream may be accepted only if it still gives the original data, since other bytes would
        // not match the sum.
        Bytes damaged = good;
        damaged[i] ^= 0x5A;
        if (inflate_zlib(damaged.data(), damaged.size(), data.size(), out)) { EXPECT_TRUE(out == data) << i; }
    }
}

// ---------------------------------------------------------------------------------------
// PNG files built here.

void put32(Bytes& b, std::uint32_t v) {
    // Most significant byte first, as PNG stores its numbers: 258 becomes 0, 0, 1, 2.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// Appends one chunk: length, type, body, CRC. `type` must have at least four characters, and just
// those four are written.
void chunk(Bytes& png, const char* type, const Bytes& body) {
    // The length counts the body alone, while the CRC below covers type and body together.
    put32(png, static_cast<std::uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    put32(png, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

Bytes header(std::uint32_t w, std::uint32_t h, int colour_type, int depth = 8, int interlace = 0) {
    Bytes b;
    put32(b, w);
    put32(b, h);
    // The two zeros are the compression and filter methods, for which PNG defines no other value.
    // With them the header has its required 13 bytes.
    for (int v : {depth, colour_type, 0, 0, interlace}) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

// The value PNG predicts for a byte from its neighbours: `a` to the left, `b` above, `c` above
// left. Filter 0 predicts nothing.
int predictor(int filter, int a, int b, int c) {
    switch (filter) {
        case 1: return a;
        case 2: return b;
        case 3: return (a + b) / 2;
        case 4: {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // The order of the comparisons settles ties: left, then above, then above left. With
            // a=6, b=12, c=10, p is 8 and the distances are 2, 4 and 2, so `a` wins over `c`.
            // Another order would give files that a correct decoder reads differently.
            return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        default: return 0;
    }
}

// Rows of `channels` bytes a pixel, row y filtered with filter (y + first_filter) % 5.
Bytes filtered(const Bytes& raw, int w, int h, int channels, int first_filter) {
    Bytes out;
    const int stride = w * channels;
    for (int y = 0; y < h; ++y) {
        const int filter = (y + first_filter) % 5;
        out.push_back(static_cast<std::uint8_t>(filter));
        for (int i = 0; i < stride; ++i) {
            // Neighbours outside the picture count as 0, so the first row and the first pixel of
            // each row need no special case.
            const auto at = [&](int row, int col) { return row < 0 || col < 0 ? 0 : raw[static_cast<std::size_t>(row * stride + col)]; };
            // Predicts from the unfiltered bytes, which are what a decoder has rebuilt by then.
            // Going back `channels` bytes reaches the same channel of the pixel to the left.
            const int pred = predictor(filter, at(y, i - channels), at(y - 1, i), at(y - 1, i - channels));
            // The difference wraps modulo 256: 5 with a prediction of 10 is stored as 251, and 251
            // + 10 gives 5 again in a byte.
            out.push_back(static_cast<std::uint8_t>(raw[static_cast<std::size_t>(y * stride + i)] - pred));
        }
    }
    return out;
}

const Bytes kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Builds a whole file around `rows`, which must already carry a filter byte before each row.
// Chunks in `before_data` go between IHDR and IDAT, where PLTE and tRNS belong. Nothing is checked
// against the header, so the tests can make contradictory files too.
Bytes png(const Bytes& ihdr, const std::vector<std::pair<const char*, Bytes>>& before_data, const Bytes& rows,
          int idat_pieces = 1) {
    Bytes file = kSignature;
    chunk(file, "IHDR", ihdr);
    for (const auto& c : before_data) chunk(file, c.first, c.second);
    const Bytes z = compress(rows, 9, Z_DEFAULT_STRATEGY);
    // The compressed stream may be split over several IDAT chunks.
    const std::size_t piece = z.size() / static_cast<std::size_t>(idat_pieces) + 1;
    for (std::size_t at = 0; at < z.size(); at += piece)
        chunk(file, "IDAT", Bytes(z.begin() + static_cast<std::ptrdiff_t>(at), z.begin() + static_cast<std::ptrdiff_t>(std::min(z.size(), at + piece))));
    chunk(file, "IEND", {});
    return file;
}

// Premultiplies with rounding to the nearest: 255 at alpha 128 gives 32767 / 255 = 128.
std::uint8_t pre(int c, int a) { return static_cast<std::uint8_t>((c * a + 127) / 255); }

TEST(Png, EveryColourTypeAndRowFilterGivesPremultipliedBgra) {
    const int w = 7, h = 10;  // two rows of each filter, every filter after every other
    const struct {
        const char* name;
        int colour_type, channels;
    } types[] = {{"grey", 0, 1}, {"grey and alpha", 4, 2}, {"RGB", 2, 3}, {"RGBA", 6, 4}};
    for (const auto& t : types) {
        const Bytes raw = noise(static_cast<std::size_t>(w * h * t.channels));
        // Shifting the first filter through all five puts each filter on each row, including the
        // top one, which has no row above.
        for (int first = 0; first < 5; ++first) {
            const Bytes file = png(header(w, h, t.colour_type), {}, filtered(raw, w, h, t.channels, first), 3);
            const DecodedImage image = decode_png(file.data(), file.size());
            // These assertions end the test on a failed decode, before the loop indexes an empty
            // pixel buffer.
            ASSERT_EQ(w, image.width) << t.name;
            ASSERT_EQ(h, image.height) << t.name;
            for (int i = 0; i < w * h; ++i) {
                const std::uint8_t* s = &raw[static_cast<std::size_t>(i * t.channels)];
                // Types without an alpha channel must come out fully opaque.
                int r, g, b, a = 255;
                if (t.channels <= 2) {
                    r = g = b = s[0];
                    if (t.channels == 2) a = s[1];
                } else {
                    r = s[0];
                    g = s[1];
                    b = s[2];
                    if (t.channels == 4) a = s[3];
                }
                const std::uint8_t* d = &image.pixels[static_cast<std::size_t>(i * 4)];
                ASSERT_EQ(pre(b, a), d[0]) << t.name << " pixel " << i;
                ASSERT_EQ(pre(g, a), d[1]) << t.name << " pixel " << i;
                ASSERT_EQ(pre(r, a), d[2]) << t.name << " pixel " << i;
                ASSERT_EQ(a, d[3]) << t.name << " pixel " << i;
            }
        }
    }
}

TEST(Png, PaletteWithAlphaAndTransparentKeyColour) {
    // Palette: opaque red, half-transparent white, invisible green.
    const Bytes palette{255, 0, 0, 255, 255, 255, 0, 255, 0};
    // The row is filter byte 0 and then the indices 0, 1, 2. tRNS holds one alpha for each palette
    // entry, in palette order.
    const Bytes indexed = png(header(3, 1, 3), {{"PLTE", palette}, {"tRNS", {255, 128, 0}}}, {0, 0, 1, 2});
    const DecodedImage p = decode_png(indexed.data(), indexed.size());
    ASSERT_EQ(3, p.width);
    EXPECT_EQ((Bytes{0, 0, 255, 255, 128, 128, 128, 128, 0, 0, 0, 0}), p.pixels);

    // RGB with one colour marked transparent.
    const Bytes keyed = png(header(2, 1, 2), {{"tRNS", {0, 10, 0, 20, 0, 30}}}, {0, 10, 20, 30, 10, 20, 31});
    const DecodedImage k = decode_png(keyed.data(), keyed.size());
    ASSERT_EQ(2, k.width);
    EXPECT_EQ((Bytes{0, 0, 0, 0, 31, 20, 10, 255}), k.pixels);
}

TEST(Png, RefusesWhatItCannotShow) {
    const Bytes rows{0, 1, 2, 3};  // one RGB pixel
    const Bytes good = png(header(1, 1, 2), {}, rows);
    ASSERT_FALSE(decode_png(good.data(), good.size()).empty());

    Bytes no_end = good;
    // An IEND chunk is 12 bytes: length, type and CRC of 4 each, with no body.
    no_end.resize(no_end.size() - 12);
    Bytes bad_signature = good;
    bad_signature[1] = 'Q';
    Bytes header_not_first = kSignature;
    chunk(header_not_first, "gAMA", {0, 0, 0, 1});
    // Skips the 8 signature bytes of `good`, so its IHDR follows the gAMA chunk. That chunk is
    // valid in itself; only its place is wrong.
    header_not_first.insert(header_not_first.end(), good.begin() + 8, good.end());
    // Where a case changes the header, the rows are fitted to it if they can be: the 16-bit pixel
    // has a filter byte and six sample bytes. XYZW must be refused because a capital first letter
    // marks a chunk that a decoder may not ignore.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"16 bits a channel", png(header(1, 1, 2, 16), {}, {0, 1, 2, 3, 4, 5, 6})},
        {"interlaced", png(header(1, 1, 2, 8, 1), {}, rows)},
        {"colour type 5", png(header(1, 1, 5), {}, rows)},
        {"zero width", png(header(0, 1, 2), {}, {0})},
        {"larger than any picture", png(header(kMaxImageSide + 1, 1, 2), {}, rows)},
        {"an unknown chunk that matters", png(header(1, 1, 2), {{"XYZW", {1}}}, rows)},
        {"rows missing", png(header(1, 2, 2), {}, rows)},
        {"filter 5", png(header(1, 1, 2), {}, {5, 1, 2, 3})},
        {"palette without PLTE", png(header(1, 1, 3), {}, {0, 0})},
        {"index past the palette", png(header(1, 1, 3), {{"PLTE", {1, 2, 3}}}, {0, 1})},
        {"no IEND", no_end},
        {"bad signature", bad_signature},
        {"header not first", header_not_first},
        {"not a picture", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}},
    };
    for (const auto& c : cases) EXPECT_TRUE(decode_png(c.file.data(), c.file.size()).empty()) << c.name;
    // Chunks of a harmless kind are passed over, and cut files are refused wherever cut.
    for (std::size_t cut = 0; cut < good.size(); ++cut) EXPECT_TRUE(decode_png(good.data(), cut).empty()) << cut;
    // The small first letter of tEXt marks a chunk that may be skipped, unlike XYZW above.
    const Bytes extra = png(header(1, 1, 2), {{"tEXt", {'a', 0, 'b'}}}, rows);
    EXPECT_FALSE(decode_png(extra.data(), extra.size()).empty());
}

// ---------------------------------------------------------------------------------------
// Icon files built here: 32-bit images, bottom-up, with the AND mask after them.

void put16le(Bytes& b, unsigned v) {
    // Icon files are little-endian, the reverse of put32: 258 becomes 2, 1.
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32le(Bytes& b, std::uint32_t v) {
    put16le(b, v & 0xFFFF);
    put16le(b, v >> 16);
}

// A square image of side n: top row blue, the rest red with alpha `alpha`; the mask hides
// the top-left pixel.
Bytes icon_image(int n, int alpha) {
    Bytes b;
    // The header starts with its own size, 40, then width and height. The height is doubled
    // because it counts the colour rows and the mask rows together.
    for (std::uint32_t v : {40u, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(2 * n)}) put32le(b, v);
    put16le(b, 1);
    put16le(b, 32);
    // The six remaining fields stay zero and fill the header up to 40 bytes.
    for (int i = 0; i < 6; ++i) put32le(b, 0);
    // Counts down because the bottom row is stored first; y == 0 is the top row and is written
    // last.
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            const bool top = y == 0;
            for (int v : {top ? 255 : 0, 0, top ? 0 : 255, alpha}) b.push_back(static_cast<std::uint8_t>(v));
        }
    // The mask has one bit a pixel, with rows padded to 4 bytes: a side of 2 takes 4 bytes a row,
    // a side of 48 takes 8.
    const int stride = ((n + 31) / 32) * 4;
    for (int y = n - 1; y >= 0; --y)
        for (int i = 0; i < stride; ++i) b.push_back(y == 0 && i == 0 ? 0x80 : 0);
    return b;
}

// Writes a 6-byte header, a 16-byte entry for each image, then the image data. The data must
// follow in the order of the entries, because the offsets are added up in that order.
Bytes icon_file(const std::vector<std::pair<int, Bytes>>& images) {
    Bytes file;
    put16le(file, 0);
    put16le(file, 1);
    put16le(file, static_cast<unsigned>(images.size()));
    // The first image lies right after the entries: with three of them, at 6 + 48 = 54.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const auto& [side, data] : images) {
        // The side has a single byte, in which an icon file writes 256 as 0.
        file.push_back(static_cast<std::uint8_t>(side % 256));
        file.push_back(static_cast<std::uint8_t>(side % 256));
        file.push_back(0);
        file.push_back(0);
        put16le(file, 1);
        put16le(file, 32);
        put32le(file, static_cast<std::uint32_t>(data.size()));
        put32le(file, offset);
        offset += static_cast<std::uint32_t>(data.size());
    }
    for (const auto& image : images) file.insert(file.end(), image.second.begin(), image.second.end());
    return file;
}

TEST(Icon, TakesTheNearestImageLargerRatherThanSmaller) {
    // The sizes are out of order on purpose, so that picking by position in the file would fail.
    const Bytes file = icon_file({{16, icon_image(16, 255)}, {48, icon_image(48, 255)}, {32, icon_image(32, 255)}});
    const struct {
        // The smallest image not below the preferred side is expected, as 17 gives 32. Past the
        // largest, the largest is taken; zero and negative sides give the smallest.
        int preferred, width;
    } cases[] = {{16, 16}, {17, 32}, {32, 32}, {37, 48}, {48, 48}, {200, 48}, {0, 16}, {-5, 16}};
    for (const auto& c : cases) {
        const DecodedImage image = decode_ico(file.data(), file.size(), c.preferred);
        EXPECT_EQ(c.width, image.width) << "preferred " << c.preferred;
        EXPECT_EQ(c.width, image.height) << "preferred " << c.preferred;
    }
}

TEST(Icon, RowsTurnedTopDownWithAlphaOrElseTheMask) {
    const Bytes with_alpha = icon_file({{2, icon_image(2, 128)}});
    const DecodedImage a = decode_ico(with_alpha.data(), with_alpha.size(), 2);
    // Top row blue, bottom row red, each half transparent, premultiplied; the mask is unused.
    EXPECT_EQ((Bytes{128, 0, 0, 128, 128, 0, 0, 128, 0, 0, 128, 128, 0, 0, 128, 128}), a.pixels);

    const Bytes without_alpha = icon_file({{2, icon_image(2, 0)}});
    const DecodedImage m = decode_ico(without_alpha.data(), without_alpha.size(), 2);
    // With alpha 0 in every pixel the mask decides instead: the top-left pixel it marks vanishes,
    // and the other three become opaque.
    EXPECT_EQ((Bytes{0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}), m.pixels);

    // A PNG image inside an icon, as large icons carry.
    const Bytes inner = png(header(1, 1, 6), {}, {0, 10, 20, 30, 255});
    const Bytes with_png = icon_file({{16, icon_image(16, 255)}, {1, inner}});
    // Goes through decode_image, which has to recognise the icon by its content; a preferred side
    // of 1 selects the PNG entry.
    const DecodedImage p = decode_image(with_png.data(), with_png.size(), 1);
    EXPECT_EQ((Bytes{30, 20, 10, 255}), p.pixels);
}

TEST(Icon, RefusesDamagedFiles) {
    const Bytes good = icon_file({{4, icon_image(4, 255)}});
    ASSERT_FALSE(decode_ico(good.data(), good.size(), 4).empty());
    // The limit is the end of the pixels: 6 + 16 + 40 + 64 = 126 bytes. Cuts within the 16 mask
    // bytes after that are not tried.
    for (std::size_t cut = 0; cut < 6 + 16 + 40 + 4 * 4 * 4; ++cut)
        EXPECT_TRUE(decode_ico(good.data(), cut, 4).empty()) << cut;
    Bytes eight_bit = good;
    // Byte 14 of the bitmap header is the low byte of its bits per pixel, so 32 becomes 8.
    eight_bit[6 + 16 + 14] = 8;
    EXPECT_TRUE(decode_ico(eight_bit.data(), eight_bit.size(), 4).empty());
    Bytes far_offset = good;
    // The low byte of the entry's data offset: 22 becomes 240, past the end of the 142-byte file.
    far_offset[6 + 12] = 0xF0;
    EXPECT_TRUE(decode_ico(far_offset.data(), far_offset.size(), 4).empty());
    Bytes cursor = good;
    // The type field says 1 for icons and 2 for cursors, which share the same layout.
    cursor[2] = 2;
    EXPECT_TRUE(decode_image(cursor.data(), cursor.size(), 4).empty());
}

// ---------------------------------------------------------------------------------------

DecodedImage filled(int w, int h, std::initializer_list<std::uint8_t> bgra_per_pixel) {
    DecodedImage image{w, h, Bytes(bgra_per_pixel)};
    // Catches a pixel list in a test that does not fit the stated size.
    EXPECT_EQ(static_cast<std::size_t>(w * h * 4), image.pixels.size());
    return image;
}

TEST(ScaleArea, EachNewPixelAveragesTheAreaItCovers) {
    // Half size: each new pixel is the mean of a 2x2 block, transparency included.
    const DecodedImage square = filled(2, 2, {0, 0, 200, 255, 0, 0, 100, 255, 0, 0, 0, 0, 0, 0, 100, 255});
    // Red is (200 + 100 + 0 + 100) / 4 = 100, and alpha is 765 / 4, which comes out as 191.
    EXPECT_EQ((Bytes{0, 0, 100, 191}), scale_area(square, 1, 1));

    // Three to two: the middle pixel is split between both new ones.
    const DecodedImage row = filled(3, 1, {90, 0, 0, 255, 30, 0, 0, 255, 0, 0, 0, 255});
    // Each new pixel covers one and a half old ones: (90 + 15) / 1.5 = 70 and (15 + 0) / 1.5 = 10.
    EXPECT_EQ((Bytes{70, 0, 0, 255, 10, 0, 0, 255}), scale_area(row, 2, 1));

    // Larger: one colour stays that colour, and the size is the one asked for.
    const DecodedImage one = filled(1, 1, {10, 20, 30, 255});
    const Bytes big = scale_area(one, 3, 2);
    ASSERT_EQ(static_cast<std::size_t>(3 * 2 * 4), big.size());
    for (std::size_t i = 0; i < big.size(); i += 4) EXPECT_EQ((Bytes{10, 20, 30, 255}), Bytes(big.begin() + static_cast<std::ptrdiff_t>(i), big.begin() + static_cast<std::ptrdiff_t>(i) + 4));

    // One and a half times (144 DPI): an edge between two pixels becomes a blended pixel.
    const DecodedImage edge = filled(2, 1, {0, 0, 0, 255, 200, 200, 200, 255});
    // Each new pixel covers two thirds of an old one; the middle one takes equal parts of 0 and
    // 200, hence 100.
    EXPECT_EQ((Bytes{0, 0, 0, 255, 100, 100, 100, 255, 200, 200, 200, 255}), scale_area(edge, 3, 1));

    // A zero target side or an empty source gives an empty result.
    EXPECT_TRUE(scale_area(one, 0, 4).empty());
    EXPECT_TRUE(scale_area(DecodedImage{}, 4, 4).empty());
}

}  // namespace
}  // namespace varnhold::ui
