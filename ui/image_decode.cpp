/*
 * Turns PNG and icon bytes into premultiplied pixels in blue, green, red, alpha order, top row
 * first, and rescales such pixels by area averaging. decode_image picks the format by signature;
 * an icon entry then leads to the PNG decoder or to the DIB one. A PNG passes through its chunks,
 * the joined compressed stream, inflate_zlib and unfilter, in that order, before its samples
 * become pixels. A decoder fills its DecodedImage after its last check has passed, so failed input
 * gives back an untouched one and never half a picture.
 */
#include "ui/image_decode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace varnhold::ui {

namespace {

// ---------------------------------------------------------------------------------------
// Inflate (RFC 1951). Codes of up to kFastBits bits, nearly all of them, are looked up in a
// table by the next bits of the stream; longer ones are decoded a bit at a time from the
// counts of codes per length.

constexpr int kMaxCodeBits = 15;
// At most 9 bits fit the packing of the table entries: symbols up to 287 take the low 9 bits and
// the length the top 4. A change here has to keep decode's 0x1FF mask and shift by 12 in step.
constexpr int kFastBits = 9;
constexpr int kMaxLiteralCodes = 286;
constexpr int kMaxDistanceCodes = 30;
// Two more than kMaxLiteralCodes: the fixed code gives lengths to symbols 286 and 287 as well,
// though codes() refuses them when they turn up.
constexpr int kFixedLiteralCodes = 288;

struct Huffman {
    // count[0] collects the symbols without a code; decode starts at length 1 and does not read
    // it.
    std::uint16_t count[kMaxCodeBits + 1];  // codes of each length
    std::uint16_t symbol[kFixedLiteralCodes];  // symbols ordered by code
    // By the next kFastBits bits (first bit lowest): symbol | length << 12; 0 for a longer code.
    std::uint16_t fast[1 << kFastBits];
};

// Indexed by symbol - 257, and added to the value of the extra bits listed below. Symbol 266 has
// index 9, so base 13 and one extra bit: a length of 13 or 14.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Works like the lengths, indexed by the distance symbol itself. Symbol 4 means 5 or 6; symbol 29
// reaches 24577 + 8191 = 32768, the whole window.
constexpr std::uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                             33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Reads bits from the low end of buffer_ and appends to out_, which also serves as the history
// that copies refer back to. The output never grows past limit_, so a small stream cannot unfold
// without bound.
class Inflater {
public:
    // Keeps the data pointer and a reference to out, so both must outlive the object. The limit is
    // compared with the full size of out, including what it held beforehand.
    Inflater(const std::uint8_t* data, std::size_t size, std::size_t limit, std::vector<std::uint8_t>& out)
        : data_(data), size_(size), limit_(limit), out_(out) {}

    bool run() {
        bool last = false;
        while (!last) {
            // The low bit marks the last block, the two above it the kind: 5 (binary 101) is a
            // last block of kind 2. Kind 3 is refused.
            unsigned header;
            if (!bits(3, header)) return false;
            last = header & 1;
            bool ok = false;
            switch (header >> 1) {
                case 0: ok = stored(); break;
                case 1: ok = fixed(); break;
                case 2: ok = dynamic(); break;
                default: return false;
            }
            if (!ok) return false;
        }
        return true;
    }

    // Bytes used so far, the last partly used one included; whole bytes read ahead are not.
    std::size_t consumed() const { return pos_ - static_cast<std::size_t>(held_ / 8); }

private:
    // Takes the next bits, first bit lowest. With need 0 it gives 0 and reads nothing, which the
    // codes without extra bits rely on. The buffer has room because decode leaves at most 15 bits
    // and the largest request is 13.
    bool bits(int need, unsigned& value) {
        while (held_ < need) {
            if (pos_ >= size_) return false;
            buffer_ |= static_cast<std::uint32_t>(data_[pos_++]) << held_;
            held_ += 8;
        }
        value = buffer_ & ((1u << need) - 1);
        buffer_ >>= need;
        held_ -= need;
        return true;
    }

    bool put(std::uint8_t byte) {
        if (out_.size() >= limit_) return false;
        out_.push_back(byte);
        return true;
    }

    bool stored() {
        // The rest of the current byte is padding; whole bytes read ahead are given back.
        pos_ -= static_cast<std::size_t>(held_ / 8);
        // With 12 bits held, one whole byte has gone back to pos_ and the other 4 bits are dropped
        // here, so pos_ stands at the length field.
        buffer_ = 0;
        held_ = 0;
        if (size_ - pos_ < 4) return false;
        const unsigned length = data_[pos_] | (data_[pos_ + 1] << 8);
        const unsigned check = data_[pos_ + 2] | (data_[pos_ + 3] << 8);
        pos_ += 4;
        // The second field must be the complement of the first. Both space checks subtract from
        // the larger side, as pos_ never passes size_ nor the output limit_, so they cannot wrap.
        if (length != (~check & 0xFFFFu) || size_ - pos_ < length || limit_ - out_.size() < length) return false;
        out_.insert(out_.end(), data_ + pos_, data_ + pos_ + length);
        pos_ += length;
        return true;
    }

    // False for lengths that ask for more codes than there are; an incomplete set is
    // allowed, as a stream may use a single distance code.
    static bool build(Huffman& h, const std::uint8_t* lengths, int n) {
        std::memset(h.count, 0, sizeof h.count);
        for (int s = 0; s < n; ++s) ++h.count[lengths[s]];
        // Codes still free at the current length: each further bit doubles them, each code of that
        // length takes one. Lengths 1, 2, 2 leave 1 and then 0; three codes of length 1 leave -1
        // and are refused.
        int left = 1;
        for (int len = 1; len <= kMaxCodeBits; ++len) {
            left <<= 1;
            left -= h.count[len];
            if (left < 0) return false;
        }
        // Where each length's symbols start in h.symbol. It has one slot more than count, as the
        // loop writes offset[16]. Symbols 0 to 3 with lengths 2, 1, 3, 3 are stored as 1, 0, 2, 3
        // and get the codes 10, 0, 110 and 111.
        std::uint16_t offset[kMaxCodeBits + 2];
        offset[1] = 0;
        for (int len = 1; len <= kMaxCodeBits; ++len) offset[len + 1] = offset[len] + h.count[len];
        for (int s = 0; s < n; ++s)
            if (lengths[s]) h.symbol[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
        // Canonical codes in symbol order; the stream sends each code's first bit first.
        std::memset(h.fast, 0, sizeof h.fast);
        // Code and index advance together through the symbols just sorted. Code 110 of symbol 2 is
        // reversed to 011, so its entry 0x3002 goes to slots 3, 11, 19 and so on, whatever the 6
        // bits after it are.
        unsigned code = 0;
        int index = 0;
        for (int len = 1; len <= kFastBits; ++len, code <<= 1) {
            for (int k = 0; k < h.count[len]; ++k, ++code) {
                unsigned reversed = 0;
                for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1u) << (len - 1 - b);
                const auto entry = static_cast<std::uint16_t>(h.symbol[index++] | (len << 12));
                for (unsigned j = reversed; j < (1u << kFastBits); j += 1u << len) h.fast[j] = entry;
            }
        }
        return true;
    }

    // Returns the next symbol, or -1 when the input ends or no code matches. It may read beyond
    // the end of the block; stored() and consumed() account for the whole bytes left over.
    int decode(const Huffman& h) {
        while (held_ < kFastBits && pos_ < size_) {
            buffer_ |= static_cast<std::uint32_t>(data_[pos_++]) << held_;
            held_ += 8;
        }
        // With fewer than 9 bits left at the end of the input, the table is skipped and the
        // bitwise search below takes just the bits the code has.
        if (held_ >= kFastBits) {
            // A zero entry uses up no bits, so the search below starts again from the first bit of
            // the code.
            if (const std::uint16_t entry = h.fast[buffer_ & ((1u << kFastBits) - 1)]) {
                const int len = entry >> 12;
                buffer_ >>= len;
                held_ -= len;
                return entry & 0x1FF;
            }
        }
        // first is the lowest code of the current length and index its place in h.symbol. With the
        // lengths 2, 1, 3, 3 and the bits 1, 1, 0, first goes 0, 2, 6 and index 0, 1, 2; code 6
        // then matches at length 3 and gives symbol[2], which is 2.
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxCodeBits; ++len) {
            unsigned b;
            if (!bits(1, b)) return -1;
            code |= static_cast<int>(b);
            const int count = h.count[len];
            if (code - first < count) return h.symbol[index + code - first];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        // Reached only where the set of codes is incomplete and the bits belong to none of them.
        return -1;
    }

    // Decodes one block's literals and copies up to the end symbol 256. Bits are taken in a fixed
    // order: length symbol, its extra bits, distance symbol, its extra bits.
    bool codes(const Huffman& literals, const Huffman& distances) {
        for (;;) {
            const int symbol = decode(literals);
            if (symbol < 0) return false;
            if (symbol < 256) {
                if (!put(static_cast<std::uint8_t>(symbol))) return false;
                continue;
            }
            if (symbol == 256) return true;
            const int l = symbol - 257;
            // Symbols 286 and 287 of the fixed code would index past the length tables.
            if (l >= 29) return false;
            unsigned extra;
            if (!bits(kLengthExtra[l], extra)) return false;
            const std::size_t length = kLengthBase[l] + extra;
            const int d = decode(distances);
            if (d < 0 || d >= 30 || !bits(kDistanceExtra[d], extra)) return false;
            const std::size_t distance = kDistanceBase[d] + extra;
            // A copy may not start before the first output byte, nor run past the limit. A
            // distance shorter than the length repeats: distance 1 with length 5 writes the last
            // byte five more times.
            if (distance > out_.size() || limit_ - out_.size() < length) return false;
            // Byte by byte: the copy may overlap what it writes.
            for (std::size_t i = 0; i < length; ++i) out_.push_back(out_[out_.size() - distance]);
        }
    }

    bool fixed() {
        std::uint8_t lengths[kFixedLiteralCodes];
        std::fill(lengths, lengths + 144, 8);
        std::fill(lengths + 144, lengths + 256, 9);
        std::fill(lengths + 256, lengths + 280, 7);
        std::fill(lengths + 280, lengths + 288, 8);
        Huffman literals, distances;
        // The results of build are not needed, as these constant lengths exactly use up the codes:
        // 24 of 7 bits, 152 of 8 and 112 of 9.
        build(literals, lengths, kFixedLiteralCodes);
        // The array can be reused because build has already copied what it needs into literals. Of
        // the 32 codes of 5 bits, two stay unassigned, and decode answers -1 for them.
        std::fill(lengths, lengths + kMaxDistanceCodes, 5);
        build(distances, lengths, kMaxDistanceCodes);
        return codes(literals, distances);
    }

    // Reads three codes, each needed for the next step: the lengths of the length code, then with
    // it the lengths of the literal and distance codes, then with those the block itself.
    bool dynamic() {
        // The order in which the 3-bit lengths arrive. Those not sent stay zero, from the
        // initialiser of lengths.
        static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        unsigned nlit, ndist, ncode;
        if (!bits(5, nlit) || !bits(5, ndist) || !bits(4, ncode)) return false;
        nlit += 257;
        ndist += 1;
        ncode += 4;
        // The 5-bit fields can ask for up to 288 and 32 codes, more than lengths has room for.
        if (nlit > kMaxLiteralCodes || ndist > kMaxDistanceCodes) return false;
        // Holds the 19 lengths of the length code first. They are overwritten later, after lencode
        // has been built, since at least 258 lengths follow.
        std::uint8_t lengths[kMaxLiteralCodes + kMaxDistanceCodes] = {};
        for (unsigned i = 0; i < ncode; ++i) {
            unsigned v;
            if (!bits(3, v)) return false;
            lengths[kOrder[i]] = static_cast<std::uint8_t>(v);
        }
        Huffman lencode;
        if (!build(lencode, lengths, 19)) return false;
        unsigned i = 0;
        // Literal and distance lengths form one sequence, so a repeat may run across the border
        // between them.
        while (i < nlit + ndist) {
            const int symbol = decode(lencode);
            if (symbol < 0) return false;
            if (symbol < 16) {
                lengths[i++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t value = 0;
            unsigned repeat;
            if (symbol == 16) {
                // Symbol 16 repeats the previous length 3 to 6 times, so it cannot come first. The
                // other two repeat zero: 17 for 3 to 10 places, 18 for 11 to 138.
                if (i == 0 || !bits(2, repeat)) return false;
                value = lengths[i - 1];
                repeat += 3;
            } else if (symbol == 17) {
                if (!bits(3, repeat)) return false;
                repeat += 3;
            } else {
                if (!bits(7, repeat)) return false;
                repeat += 11;
            }
            if (i + repeat > nlit + ndist) return false;
            while (repeat--) lengths[i++] = value;
        }
        if (lengths[256] == 0) return false;  // a block must be able to end
        Huffman literals, distances;
        // A distance set of nothing but zeros still passes build. Such a block can hold literals,
        // but the first copy in it fails in decode.
        return build(literals, lengths, static_cast<int>(nlit)) &&
               build(distances, lengths + nlit, static_cast<int>(ndist)) && codes(literals, distances);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    // The next byte not yet loaded into buffer_, so it runs ahead of the bits really used by
    // held_.
    std::size_t pos_ = 0;
    // Bits above held_ are zero at all times; new bytes are merged in with OR and would be spoilt
    // by leftovers.
    std::uint32_t buffer_ = 0;
    int held_ = 0;
    std::size_t limit_;
    std::vector<std::uint8_t>& out_;
};

// The checksum that ends a zlib stream: a sums the bytes from 1, b sums the values of a. For the
// bytes 1, 2, a goes 2, 4 and b goes 2, 6, giving 0x00060004; no bytes give 1.
std::uint32_t adler32(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t a = 1, b = 0;
    // 5552 bytes are the most that cannot overflow the sums before they are reduced.
    for (std::size_t start = 0; start < bytes.size(); start += 5552) {
        const std::size_t end = std::min(bytes.size(), start + 5552);
        for (std::size_t i = start; i < end; ++i) {
            a += bytes[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

// The caller makes sure of four readable bytes. The casts come before the shifts, as a byte of 128
// or more shifted by 24 would overflow int.
std::uint32_t big_endian(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

std::uint32_t little_endian(const std::uint8_t* p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}

// What a premultiplied pixel holds for colour c at alpha a.
std::uint8_t premultiply(unsigned c, unsigned a) { return static_cast<std::uint8_t>((c * a + 127) / 255); }

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Picks whichever of left, above and corner is closest to a + b - c; on a tie the left one goes
// first, then the one above. For 100, 110, 90 the target is 120 and the result 110. The order of
// the comparisons is part of the format.
std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Undoes the filter of each row in place; the rows keep their leading filter byte.
bool unfilter(std::vector<std::uint8_t>& rows, std::size_t stride, int height, int bpp) {
    // Stands in for the row above the first one.
    const std::vector<std::uint8_t> zero(stride, 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * (stride + 1);
        // A row takes stride + 1 bytes, so row - stride is the first sample of the previous row,
        // past its filter byte.
        const std::uint8_t* up = y ? row - stride : zero.data();
        const std::uint8_t filter = row[0];
        std::uint8_t* x = row + 1;
        // Rows go top down and bytes left to right, because each is restored from neighbours that
        // must already be restored. Sums are made in int and wrap to a byte when stored.
        for (std::size_t i = 0; i < stride; ++i) {
            const int left = i >= static_cast<std::size_t>(bpp) ? x[i - bpp] : 0;
            const int above = up[i];
            const int corner = i >= static_cast<std::size_t>(bpp) ? up[i - bpp] : 0;
            switch (filter) {
                case 0: break;
                case 1: x[i] = static_cast<std::uint8_t>(x[i] + left); break;
                case 2: x[i] = static_cast<std::uint8_t>(x[i] + above); break;
                case 3: x[i] = static_cast<std::uint8_t>(x[i] + (left + above) / 2); break;
                case 4: x[i] = static_cast<std::uint8_t>(x[i] + paeth(left, above, corner)); break;
                default: return false;
            }
        }
    }
    return true;
}

bool valid_size(std::uint32_t w, std::uint32_t h) {
    return w > 0 && h > 0 && w <= static_cast<std::uint32_t>(kMaxImageSide) &&
           h <= static_cast<std::uint32_t>(kMaxImageSide);
}

// One image of an icon: a 32-bit DIB, bottom-up, twice as high as the image for the AND mask.
DecodedImage decode_icon_dib(const std::uint8_t* data, std::size_t size) {
    DecodedImage image;
    if (size < 40) return image;
    // The header gives its own length, and the pixels are taken to start right after it.
    const std::uint32_t header = little_endian(data);
    const auto width = static_cast<std::int32_t>(little_endian(data + 4));
    const auto doubled = static_cast<std::int32_t>(little_endian(data + 8));
    const unsigned bit_count = data[14] | (data[15] << 8);
    const std::uint32_t compression = little_endian(data + 16);
    if (header < 40 || header > size || bit_count != 32 || compression != 0 || width <= 0 || doubled <= 0 ||
        doubled % 2 || !valid_size(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(doubled / 2)))
        return image;
    const int w = width, h = doubled / 2;
    const std::size_t colour_bytes = static_cast<std::size_t>(w) * h * 4;
    // One bit a pixel, with rows padded to 4 bytes: a width of 48 gives 2 words, so 8 bytes. The
    // 32-bit colour rows need no padding.
    const std::size_t mask_stride = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
    if (size - header < colour_bytes) return image;
    const std::uint8_t* colour = data + header;
    // A missing or cut-off mask is no error: the pointer stays null, and an image without alpha
    // then comes out fully opaque.
    const std::uint8_t* mask = size - header - colour_bytes >= mask_stride * h ? colour + colour_bytes : nullptr;
    bool any_alpha = false;
    for (std::size_t i = 3; i < colour_bytes && !any_alpha; i += 4) any_alpha = colour[i] != 0;
    image.width = w;
    image.height = h;
    image.pixels.resize(colour_bytes);
    for (int y = 0; y < h; ++y) {
        // Row y is read from h - 1 - y, which turns the bottom-up rows top-down; the mask below is
        // turned the same way.
        const std::uint8_t* src = colour + static_cast<std::size_t>(h - 1 - y) * w * 4;
        std::uint8_t* dst = image.pixels.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            unsigned a = src[x * 4 + 3];
            // An image without alpha is opaque where its mask is clear.
            if (!any_alpha) {
                // The highest bit of a mask byte is the leftmost pixel: x = 10 tests 0x20 in byte
                // 1.
                const bool masked = mask && (mask[static_cast<std::size_t>(h - 1 - y) * mask_stride + x / 8] & (0x80 >> (x % 8)));
                a = masked ? 0 : 255;
            }
            for (int c = 0; c < 3; ++c) dst[x * 4 + c] = premultiply(src[x * 4 + c], a);
            dst[x * 4 + 3] = static_cast<std::uint8_t>(a);
        }
    }
    return image;
}

}  // namespace

// True only when the stream yields exactly the expected number of bytes and its checksum agrees.
// After a false result, out may hold part of the data.
bool inflate_zlib(const std::uint8_t* data, std::size_t size, std::size_t expected,
                  std::vector<std::uint8_t>& out) {
    out.clear();
    // Two header bytes and four of checksum are the least there can be.
    if (size < 6) return false;
    const unsigned cmf = data[0], flags = data[1];
    // Deflate, a window of at most 32 KiB, no preset dictionary, and the header's own check.
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (flags & 0x20) || (cmf * 256 + flags) % 31) return false;
    out.reserve(expected);
    Inflater inflater(data + 2, size - 2, expected, out);
    if (!inflater.run() || out.size() != expected) return false;
    // consumed() counts from behind the two header bytes. It cannot exceed size - 2, so the
    // subtraction below does not wrap.
    const std::size_t end = 2 + inflater.consumed();
    return size - end >= 4 && big_endian(data + end) == adler32(out);
}

DecodedImage decode_png(const std::uint8_t* data, std::size_t size) {
    DecodedImage image;
    if (size < 8 || std::memcmp(data, kPngSignature, 8) != 0) return image;
    std::uint32_t width = 0, height = 0;
    int colour_type = -1;
    std::vector<std::uint8_t> compressed, palette, palette_alpha;
    // -1 equals no sample, so pictures without a transparent colour never match it.
    int key[3] = {-1, -1, -1};  // the one transparent colour of a grey or RGB picture
    bool ended = false;
    for (std::size_t pos = 8; !ended;) {
        // 12 bytes are the length, type and check fields around a chunk's body. pos never exceeds
        // size, and data that stops before IEND ends up here.
        if (size - pos < 12) return image;
        const std::uint32_t length = big_endian(data + pos);
        const std::uint8_t* type = data + pos + 4;
        const std::uint8_t* body = data + pos + 8;
        // Compared by subtraction, since adding 12 to a length near the 32-bit limit could wrap.
        if (length > size - pos - 12) return image;
        pos += 12 + static_cast<std::size_t>(length);
        // colour_type doubles as the mark that the header was read; it leaves -1 only in the IHDR
        // branch.
        const bool header = colour_type >= 0;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (header || length != 13) return image;
            width = big_endian(body);
            height = big_endian(body + 4);
            // 8 bits a channel, the one compression and filter method, not interlaced.
            if (!valid_size(width, height) || body[8] != 8 || body[10] || body[11] || body[12]) return image;
            colour_type = body[9];
            if (colour_type != 0 && colour_type != 2 && colour_type != 3 && colour_type != 4 && colour_type != 6)
                return image;
        } else if (!header) {
            return image;  // the header comes first
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            if (length % 3 || length > 256 * 3) return image;
            palette.assign(body, body + length);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            if (colour_type == 3) {
                // May be shorter than the palette; entries beyond its end stay opaque.
                palette_alpha.assign(body, body + std::min<std::uint32_t>(length, 256));
            } else if (colour_type == 0 && length == 2) {
                // The colour is stored in 16 bits a sample; at 8 bits a channel the low byte is
                // the one that counts.
                key[0] = key[1] = key[2] = body[1];
            } else if (colour_type == 2 && length == 6) {
                for (int c = 0; c < 3; ++c) key[c] = body[c * 2 + 1];
            }
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The compressed stream may be cut anywhere between these chunks, so they are joined
            // before inflating.
            compressed.insert(compressed.end(), body, body + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        } else if (!(type[0] & 0x20)) {
            // Bit 0x20 makes the first letter of the type lower case, which marks a chunk that can
            // be skipped.
            return image;  // a chunk that matters for the picture, unknown here
        }
    }
    // Samples per pixel by colour type. The zeros stand at types the header check has refused.
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const int channels = kChannels[colour_type];
    if (colour_type == 3 && palette.empty()) return image;
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    std::vector<std::uint8_t> rows;
    // Each row has one filter byte before its samples: 10 by 4 pixels with 4 channels make 41 * 4
    // = 164 bytes.
    if (!inflate_zlib(compressed.data(), compressed.size(), (stride + 1) * height, rows) ||
        !unfilter(rows, stride, static_cast<int>(height), channels))
        return image;

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* src = rows.data() + y * (stride + 1) + 1;
        std::uint8_t* dst = pixels.data() + static_cast<std::size_t>(y) * width * 4;
        for (std::uint32_t x = 0; x < width; ++x, src += channels, dst += 4) {
            unsigned r, g, b, a = 255;
            switch (colour_type) {
                case 0: r = g = b = src[0]; break;
                case 4: r = g = b = src[0]; a = src[1]; break;
                case 2: r = src[0]; g = src[1]; b = src[2]; break;
                case 6: r = src[0]; g = src[1]; b = src[2]; a = src[3]; break;
                default: {
                    const std::size_t i = src[0];
                    // An index beyond the palette rejects the whole picture; image has not been
                    // filled yet.
                    if (i * 3 >= palette.size()) return image;
                    r = palette[i * 3];
                    g = palette[i * 3 + 1];
                    b = palette[i * 3 + 2];
                    if (i < palette_alpha.size()) a = palette_alpha[i];
                }
            }
            // Must come before premultiplying, as the key is given in the picture's original
            // samples.
            if (static_cast<int>(r) == key[0] && static_cast<int>(g) == key[1] && static_cast<int>(b) == key[2]) a = 0;
            dst[0] = premultiply(b, a);
            dst[1] = premultiply(g, a);
            dst[2] = premultiply(r, a);
            dst[3] = static_cast<std::uint8_t>(a);
        }
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels = std::move(pixels);
    return image;
}

DecodedImage decode_ico(const std::uint8_t* data, std::size_t size, int preferred_width) {
    if (size < 6 || little_endian(data) != 0x00010000u) return {};
    const unsigned count = data[4] | (data[5] << 8);
    // The directory is a 6-byte header and 16 bytes for each image, and must be there in full
    // before the loop reads it.
    if (count == 0 || size < 6 + 16 * static_cast<std::size_t>(count)) return {};
    unsigned best = 0;
    long long best_score = -1;
    // Without a positive preferred width the loop does not run and the first image is taken.
    for (unsigned i = 0; i < count && preferred_width > 0; ++i) {
        // The width is a single byte, in which 0 means 256.
        const int w = data[6 + 16 * i] ? data[6 + 16 * i] : 256;
        // For a preferred 32, widths 16, 48 and 256 score 1000016, 16 and 224, so 48 is chosen; an
        // exact match scores 0. On equal scores the earlier entry stays.
        const long long diff = static_cast<long long>(w) - preferred_width;
        // Smaller images rank after every larger one; among larger ones, the closest wins.
        const long long score = diff >= 0 ? diff : 1000000 - diff;
        if (best_score < 0 || score < best_score) {
            best_score = score;
            best = i;
        }
    }
    const std::uint8_t* entry = data + 6 + 16 * best;
    const std::uint32_t length = little_endian(entry + 8), offset = little_endian(entry + 12);
    // The offset is tested first, so that size - offset cannot wrap.
    if (offset > size || length > size - offset) return {};
    if (length >= 8 && std::memcmp(data + offset, kPngSignature, 8) == 0) return decode_png(data + offset, length);
    return decode_icon_dib(data + offset, length);
}

// Data without the PNG signature is tried as an icon. preferred_width matters only there, as a PNG
// holds one picture.
DecodedImage decode_image(const std::uint8_t* data, std::size_t size, int preferred_width) {
    if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) return decode_png(data, size);
    return decode_ico(data, size, preferred_width);
}

// Resizes in two passes, across and then down, with no gaps between the rows of the result. An
// empty image or a target size out of range gives an empty vector. Averaging colour and alpha
// alike is right because the pixels are premultiplied.
std::vector<std::uint8_t> scale_area(const DecodedImage& image, int width, int height) {
    if (image.empty() || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return {};
    // For each new pixel along one axis: the old pixels it covers and how much of each.
    struct Tap {
        int first;
        std::vector<float> weights;
    };
    const auto taps = [](int from, int to) {
        std::vector<Tap> result(static_cast<std::size_t>(to));
        // From 3 pixels to 2 the ratio is 1.5: the first new pixel takes 2/3 of old pixel 0 and
        // 1/3 of pixel 1, the second 1/3 of pixel 1 and 2/3 of pixel 2. When enlarging, a new
        // pixel inside one old pixel gets the single weight 1.
        const double ratio = static_cast<double>(from) / to;
        for (int d = 0; d < to; ++d) {
            const double start = d * ratio, end = (d + 1) * ratio;
            Tap& t = result[static_cast<std::size_t>(d)];
            t.first = static_cast<int>(start);
            // The test against from stops a rounded-up end from reaching past the last old pixel.
            for (int s = t.first; s < from && s < end; ++s)
                t.weights.push_back(static_cast<float>((std::min<double>(end, s + 1) - std::max<double>(start, s)) / ratio));
        }
        return result;
    };
    const std::vector<Tap> across = taps(image.width, width), down = taps(image.height, height);

    // Already at the new width but still the old height. It stays in float so that rounding
    // happens once, at the end, and starts at zero because the loop adds into it.
    std::vector<float> rows(static_cast<std::size_t>(width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4;
        float* dst = rows.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const Tap& t = across[static_cast<std::size_t>(x)];
            for (std::size_t k = 0; k < t.weights.size(); ++k)
                for (int c = 0; c < 4; ++c) dst[x * 4 + c] += t.weights[k] * src[(t.first + static_cast<int>(k)) * 4 + c];
        }
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const Tap& t = down[static_cast<std::size_t>(y)];
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * width * 4;
        for (int i = 0; i < width * 4; ++i) {
            float sum = 0;
            for (std::size_t k = 0; k < t.weights.size(); ++k)
                sum += t.weights[k] * rows[(static_cast<std::size_t>(t.first) + k) * width * 4 + i];
            // Adding 0.5 rounds to the nearest value, and the clamp catches weights that sum to
            // slightly more than 1.
            dst[i] = static_cast<std::uint8_t>(std::clamp(sum + 0.5f, 0.0f, 255.0f));
        }
    }
    return out;
}

}  // namespace varnhold::ui
