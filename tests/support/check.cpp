/*
 * Carries out the checks and prints their outcome on stdout as UTF-8 lines. Each comparison ends
 * in that(), which alone updates the two counters and words the PASS or FAIL line; the equal
 * functions only prepare the detail text. require() throws after that() has returned, so the
 * failure is already counted and printed when the test unwinds.
 */
#include "tests/support/check.h"

#include <cstdio>
#include <cwchar>

#include "tests/support/utf8.h"

namespace varnhold::testing {

void say(const std::wstring& line) {
    const std::string text = utf8(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::wstring shown(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        if (c == L'\r') out += L"\\r";
        else if (c == L'\n') out += L"\\n";
        else if (c == L'\t') out += L"\\t";
        else if (c == L'"') out += L"\\\"";
        else out += c;
    }
    return out + L"\"";
}

std::wstring shown_bytes(const std::string& bytes) {
    std::wstring out;
    wchar_t buf[8];
    // Unsigned, so that bytes from 0x80 up stay positive: C3 A9 comes out as \xc3\xa9, four
    // characters each, which fit buf with their NUL.
    for (unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7f) out += static_cast<wchar_t>(b);
        else {
            swprintf(buf, 8, L"\\x%02x", b);
            out += buf;
        }
    }
    return out;
}

Text::Text(const std::string& utf8_text) : text_(from_utf8(utf8_text)) {}
Text::Text(const char* utf8_text) : text_(from_utf8(utf8_text)) {}

bool Check::that(bool ok, const Text& what, const std::wstring& detail) {
    if (ok) {
        ++passes_;
        if (report_passes_) say(L"PASS " + what.wide());
    } else {
        ++failures_;
        // A failure is printed even when passes are only counted. The detail starts on its own
        // line, indented by five spaces; the callers repeat that indent before "actual".
        say(L"FAIL " + what.wide() + (detail.empty() ? L"" : L"\n     " + detail));
    }
    return ok;
}

bool Check::equal(const Text& what, const std::wstring& expected, const std::wstring& actual) {
    return that(expected == actual, what, L"expected " + shown(expected) + L"\n     actual   " + shown(actual));
}

bool Check::equal(const Text& what, long long expected, long long actual) {
    return that(expected == actual, what,
                L"expected " + std::to_wstring(expected) + L", actual " + std::to_wstring(actual));
}

bool Check::equal_bytes(const Text& what, const std::string& expected, const std::string& actual) {
    return that(expected == actual, what,
                L"expected " + shown_bytes(expected) + L"\n     actual   " + shown_bytes(actual));
}

void Check::require(bool ok, const Text& what, const std::wstring& detail) {
    if (!that(ok, what, detail)) throw Abort{};
}

void Check::note(const std::wstring& text) { say(L"     " + text); }

}  // namespace varnhold::testing
