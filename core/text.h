#pragma once
// Small text rules shared by every reader of outside input and every box that quotes it:
// digits and ports as the game and the network take them (ASCII only: the game reads no
// other digits), names compared as Windows and the links' schemes compare them, and values
// from outside made fit to be shown. Pure.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace varnhold {

// A whole number in decimal, as std::to_wstring writes it, without the runtime's wide printf
// that std::to_wstring calls (17 KiB of the exe with its number conversion).
template <typename Number>
std::wstring decimal_text(Number number) {
    static_assert(std::is_integral_v<Number>, "whole numbers only");
    wchar_t digits[24];
    wchar_t* at = digits + 24;
    const bool negative = number < 0;
    // In the unsigned type, so that the most negative number turns positive too.
    auto rest = static_cast<std::make_unsigned_t<Number>>(number);
    if (negative) rest = static_cast<std::make_unsigned_t<Number>>(0 - rest);
    do {
        *--at = static_cast<wchar_t>(L'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) *--at = L'-';
    return std::wstring(at, digits + 24);
}

template <typename Char>
constexpr bool is_ascii_digit(Char c) {
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit (either case), or -1.
template <typename Char>
constexpr int hex_digit_value(Char c) {
    if (is_ascii_digit(c)) return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a') + 10;
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A') + 10;
    return -1;
}

// "%XX" becomes the unit XX: in a link, a character of its own, which no check lets through
// above 0x7F; in UTF-8, a byte. A '+' stays a '+' (no form data here). Nullopt for a '%'
// without two hexadecimal digits.
template <typename String>
std::optional<String> percent_decoded(const String& text) {
    String out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hex_digit_value(text[i + 1]);
        const int low = hex_digit_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<typename String::value_type>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Every byte but the unreserved ones of a URL (letters, digits, '-', '_', '.', '~') as %XX.
std::string percent_encoded(const std::string& text);

// True for a text of one or more ASCII digits and nothing else.
template <typename Text>
bool all_ascii_digits(const Text& text) {
    if (text.empty()) return false;
    for (auto c : text)
        if (!is_ascii_digit(c)) return false;
    return true;
}

// The number that 1 to `max_digits` ASCII digits write in decimal; nullopt for anything
// else. `max_digits` of 9 or fewer keeps every value within an unsigned long.
template <typename Text>
std::optional<unsigned long> decimal_number(const Text& text, std::size_t max_digits) {
    if (text.size() > max_digits || !all_ascii_digits(text)) return std::nullopt;
    unsigned long value = 0;
    for (auto c : text) value = value * 10 + static_cast<unsigned long>(c - '0');
    return value;
}

// A network port as a player writes one after a host: 1 to 5 digits, 1 to 65535.
std::optional<std::uint16_t> port_number(const std::wstring& text);

// Whether `a` is `b`, letters A to Z taken as a to z (the names of links, options and
// modification folders).
bool equal_ignoring_case(const std::wstring& a, const std::wstring& b);
// Whether `text` starts with `prefix`, letters A to Z taken as a to z.
bool starts_ignoring_case(const std::wstring& text, const std::wstring& prefix);
bool starts_ignoring_case(const std::string& text, const std::string& prefix);

// A value from outside, fit to be quoted in a box: characters outside printable ASCII as
// '?', cut to `limit` characters with "..." after.
std::wstring shown_value(const std::wstring& text, std::size_t limit = 64);

// `text` between double quotes exactly as it is: for values the program checked or wrote.
std::wstring quoted_as_is(const std::wstring& text);
// A value from outside between double quotes, as shown_value shows it.
std::wstring quoted_shown(const std::wstring& text, std::size_t limit = 64);

// The narrow text of a text that holds ASCII only (checked before): each character's low byte.
std::string narrowed_ascii(const std::wstring& text);

}  // namespace varnhold
