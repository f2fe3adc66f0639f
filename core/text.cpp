#include "core/text.h"

namespace varnhold {

namespace {

template <typename Char>
Char lower(Char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Text>
bool starts_with_ignoring_case(const Text& text, const Text& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

}  // namespace

std::string percent_encoded(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_ascii_digit(c) || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::optional<std::uint16_t> port_number(const std::wstring& text) {
    const std::optional<unsigned long> value = decimal_number(text, 5);
    if (!value || *value < 1 || *value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

bool equal_ignoring_case(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && starts_with_ignoring_case(a, b);
}

bool starts_ignoring_case(const std::wstring& text, const std::wstring& prefix) {
    return starts_with_ignoring_case(text, prefix);
}

bool starts_ignoring_case(const std::string& text, const std::string& prefix) {
    return starts_with_ignoring_case(text, prefix);
}

std::wstring shown_value(const std::wstring& text, std::size_t limit) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i)
        out += (text[i] >= L' ' && text[i] < 0x7F) ? text[i] : L'?';
    if (text.size() > limit) out += L"...";
    return out;
}

std::wstring quoted_as_is(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring quoted_shown(const std::wstring& text, std::size_t limit) { return quoted_as_is(shown_value(text, limit)); }

std::string narrowed_ascii(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += static_cast<char>(c);
    return narrow;
}

}  // namespace varnhold
