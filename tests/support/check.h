#pragma once
// The checks of the Windows test programs (the end-to-end driver and the window tests). A
// check names what it is about; a failed one reports what was expected and what came, and a
// check the rest depends on stops there (Abort).
#include <string>
#include <type_traits>

namespace varnhold::testing {

// Writes one line to stdout in UTF-8, at once: a run that hangs still shows how far it got.
void say(const std::wstring& line);

// Shows control characters, so that "\r\n" and trailing blanks are visible in a report.
std::wstring shown(const std::wstring& text);
// Shows bytes: the printable ones as they are, the others as \xNN.
std::wstring shown_bytes(const std::string& bytes);

// How `Check::equal` shows a value. A test gives its own types an overload in their own
// namespace, where the call finds it.
inline std::wstring describe(const std::wstring& text) { return shown(text); }
inline std::wstring describe(bool value) { return value ? L"true" : L"false"; }
template <typename T, typename = std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
std::wstring describe(T value) {
    return std::to_wstring(value);
}

// What a check is about: wide text, or UTF-8 as narrow literals hold it.
class Text {
public:
    Text(const std::wstring& text) : text_(text) {}
    Text(const wchar_t* text) : text_(text) {}
    Text(const std::string& utf8_text);
    Text(const char* utf8_text);
    const std::wstring& wide() const { return text_; }

private:
    std::wstring text_;
};

// Thrown when a test cannot go on (a window never came); the failure is already reported.
struct Abort {};

class Check {
public:
    // Passing checks are either reported one by one (an end-to-end case reads as the story
    // of what happened) or only counted (the window tests make hundreds).
    enum class Passes { Reported, Counted };
    explicit Check(Passes passes = Passes::Reported) : report_passes_(passes == Passes::Reported) {}

    bool that(bool ok, const Text& what, const std::wstring& detail = L"");
    bool equal(const Text& what, const std::wstring& expected, const std::wstring& actual);
    bool equal(const Text& what, long long expected, long long actual);
    template <typename T>
    bool equal(const Text& what, const T& expected, const T& actual) {
        return that(expected == actual, what, L"expected " + describe(expected) + L", actual " + describe(actual));
    }
    bool equal_bytes(const Text& what, const std::string& expected, const std::string& actual);
    // A check the rest of the test depends on: throws Abort when it fails.
    void require(bool ok, const Text& what, const std::wstring& detail = L"");
    void note(const std::wstring& text);

    int passes() const { return passes_; }
    int failures() const { return failures_; }

private:
    bool report_passes_;
    int passes_ = 0;
    int failures_ = 0;
};

}  // namespace varnhold::testing
