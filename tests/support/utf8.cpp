/*
 * Converts between wide text and UTF-8 in two calls each way: the first only measures, the second
 * fills a string of exactly that size.
 */
#include "tests/support/utf8.h"

#include <windows.h>

namespace varnhold::testing {

std::string utf8(const std::wstring& text) {
    // The Windows call rejects a length of zero, so empty text returns early.
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring from_utf8(const std::string& text) {
    if (text.empty()) return {};
    // The explicit length keeps an ending NUL out of the count.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

}  // namespace varnhold::testing
