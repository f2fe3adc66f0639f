#pragma once
// What the fuzz targets share: the input's bytes as the texts and arguments the readers
// take, and the check that stops a run at a broken promise.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace varnhold::fuzz {

// The bytes as a wide text: a byte below 0x80 is that character; a byte from 0x80 on
// joins the next one into a character up to U+7FFF (so that non-ASCII text, controls such
// as U+202E and NULs all come up).
inline std::wstring wide_text(const std::uint8_t* data, std::size_t size) {
    std::wstring text;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] < 0x80 || i + 1 == size) {
            text += static_cast<wchar_t>(data[i]);
            continue;
        }
        text += static_cast<wchar_t>(((data[i] & 0x7F) << 8) | data[i + 1]);
        ++i;
    }
    return text;
}

// The text's lines, as the arguments of a command line.
inline std::vector<std::wstring> lines(const std::wstring& text) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(L'\n', start);
        parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) return parts;
        start = end + 1;
    }
}

// A readable copy of a text for a report: non-printable characters as \uXXXX.
inline std::string printable(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != L'\\') {
            out += static_cast<char>(c);
            continue;
        }
        char escaped[16];
        std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c) & 0xFFFFu);
        out += escaped;
    }
    return out;
}

[[noreturn]] inline void broken(const char* promise, const std::wstring& detail) {
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n  %s\n", promise, printable(detail).c_str());
    std::abort();
}

}  // namespace varnhold::fuzz

// Stops the run (abort, which both engines report with the input) when `condition` fails.
#define FUZZ_CHECK(condition, detail)                                          \
    do {                                                                       \
        if (!(condition)) ::varnhold::fuzz::broken(#condition, (detail));      \
    } while (false)
