#include "core/text.h"

namespace varnhold {

namespace {

wchar_t lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

std::optional<std::uint16_t> port_number(const std::wstring& text) {
    const std::optional<unsigned long> value = decimal_number(text, 5);
    if (!value || *value < 1 || *value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

bool equal_ignoring_case(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool starts_ignoring_case(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

std::wstring shown_value(const std::wstring& text, std::size_t limit) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i)
        out += (text[i] >= L' ' && text[i] < 0x7F) ? text[i] : L'?';
    if (text.size() > limit) out += L"...";
    return out;
}

std::wstring quoted_as_is(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring quoted_shown(const std::wstring& text) { return quoted_as_is(shown_value(text)); }

std::string narrowed_ascii(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += static_cast<char>(c);
    return narrow;
}

}  // namespace varnhold
