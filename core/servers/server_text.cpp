#include "core/servers/server_text.h"

#include <vector>

#include "core/text.h"

namespace varnhold {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points of `bytes`; `valid` tells whether every sequence was well-formed UTF-8.
std::u32string decode_utf8(const std::string& bytes, bool* valid) {
    std::u32string out;
    out.reserve(bytes.size());
    bool all_good = true;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        if (first < 0x80) {
            out += first;
            ++i;
            continue;
        }
        std::size_t width = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (first >= 0xC2 && first <= 0xDF) width = 2, code = first & 0x1F, least = 0x80;
        else if (first >= 0xE0 && first <= 0xEF) width = 3, code = first & 0x0F, least = 0x800;
        else if (first >= 0xF0 && first <= 0xF4) width = 4, code = first & 0x07, least = 0x10000;
        std::size_t n = 1;
        bool good = width != 0;
        while (good && n < width) {
            if (i + n >= bytes.size()) {
                good = false;
                break;
            }
            const auto next = static_cast<unsigned char>(bytes[i + n]);
            if ((next & 0xC0) != 0x80) {
                good = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
            ++n;
        }
        if (good && (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) good = false;
        if (good) {
            out += code;
            i += width;
        } else {
            all_good = false;
            out += kReplacement;
            i += n;  // the bytes that looked like this sequence; at least the first
        }
    }
    if (valid) *valid = all_good;
    return out;
}

void append_code_point(std::wstring& out, char32_t code) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (code >> 10));
            out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(code);
}

std::wstring wide_from_code_points(const std::u32string& codes) {
    std::wstring out;
    out.reserve(codes.size());
    for (char32_t c : codes) append_code_point(out, c);
    return out;
}

// Code points of wide text; a lone surrogate becomes U+FFFD.
std::u32string code_points(const std::wstring& text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            c &= 0xFFFF;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
                const auto low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    out += 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                    continue;
                }
            }
        }
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
        out += c;
    }
    return out;
}

bool is_hidden_mark(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // C0, DEL and C1 controls
    if (c == 0x200E || c == 0x200F || c == 0x061C) return true;  // direction marks
    if (c >= 0x202A && c <= 0x202E) return true;  // embeddings and overrides
    if (c >= 0x2066 && c <= 0x2069) return true;  // isolates
    if (c == 0x2028 || c == 0x2029 || c == 0xFEFF) return true;  // line breaks, byte order mark
    // Characters that draw nothing, with which a name can look blank or like another's.
    if (c >= 0x200B && c <= 0x200D) return true;  // zero-width space, non-joiner, joiner
    if (c >= 0x2060 && c <= 0x2064) return true;  // word joiner, invisible operators
    if (c == 0x00AD || c == 0x034F || c == 0x180E) return true;  // soft hyphen, grapheme joiner, vowel separator
    if (c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0) return true;  // Hangul fillers
    if (c >= 0xE0000 && c <= 0xE007F) return true;  // tag characters
    return false;
}

// Spaces of every width: a name of nothing else is a blank name.
bool is_space(char32_t c) {
    return c == U' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool all_ascii(const std::string& bytes) {
    for (char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80) return false;
    return true;
}

bool all_printable_ascii(const std::wstring& text) {
    for (wchar_t c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

}  // namespace

std::wstring text_from_utf8(const std::string& bytes) {
    if (all_ascii(bytes)) return std::wstring(bytes.begin(), bytes.end());
    return wide_from_code_points(decode_utf8(bytes, nullptr));
}

std::wstring text_from_server_bytes(const std::string& bytes) {
    // Most names are plain ASCII, the same in both readings below: widened as they are.
    if (all_ascii(bytes)) return std::wstring(bytes.begin(), bytes.end());
    bool valid = false;
    const std::u32string codes = decode_utf8(bytes, &valid);
    if (valid) return wide_from_code_points(codes);
    std::wstring latin;
    latin.reserve(bytes.size());
    for (char b : bytes) latin += static_cast<wchar_t>(static_cast<unsigned char>(b));
    return latin;
}

std::string utf8_from_text(const std::wstring& text) {
    bool ascii = true;
    for (wchar_t c : text) ascii = ascii && static_cast<std::uint32_t>(c) < 0x80;
    if (ascii) return std::string(text.begin(), text.end());
    std::string out;
    out.reserve(text.size());
    for (char32_t c : code_points(text)) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring clean_shown_text(const std::wstring& text, std::size_t limit) {
    if (all_printable_ascii(text)) {
        // Nothing hidden and no space but U+0020: only the trim and the cut apply.
        std::size_t first = 0;
        while (first < text.size() && text[first] == L' ') ++first;
        std::size_t end = text.size();
        if (end - first > limit) end = first + limit;
        while (end > first && text[end - 1] == L' ') --end;
        return text.substr(first, end - first);
    }
    std::u32string kept;
    for (char32_t c : code_points(text))
        if (!is_hidden_mark(c)) kept += c;
    std::size_t first = 0;
    while (first < kept.size() && is_space(kept[first])) ++first;
    std::size_t end = kept.size();
    if (end - first > limit) end = first + limit;
    // Trimmed after the cut: a space the cut brings to the end would make the same name
    // clean differently a second time.
    while (end > first && is_space(kept[end - 1])) --end;
    return wide_from_code_points(kept.substr(first, end - first));
}

std::string dotted_ipv4(std::uint32_t ip) {
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
           std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
}

std::optional<std::uint32_t> parse_dotted_ipv4(const std::string& text) {
    std::uint32_t ip = 0;
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return std::nullopt;
            ++at;
        }
        const std::size_t start = at;
        unsigned value = 0;
        while (at < text.size() && is_ascii_digit(text[at]) && at - start < 3)
            value = value * 10 + static_cast<unsigned>(text[at++] - '0');
        const std::size_t digits = at - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return std::nullopt;
        ip = (ip << 8) | value;
    }
    if (at != text.size()) return std::nullopt;
    return ip;
}

}  // namespace varnhold
