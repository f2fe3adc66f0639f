#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/text.h"

#include "core/servers/server_text.h"

namespace varnhold {
namespace {

TEST(CleanShownText, DropsControlsAndDirectionMarksTrimsAndCuts) {
    struct Case {
        std::wstring in;
        std::wstring out;
    } cases[] = {
        {L"Plain server", L"Plain server"},
        {L"Tab\there\r\nnew\x7F" L"line", L"Tabherenewline"},
        {L"\x202E" L"olleh", L"olleh"},                        // right-to-left override
        {L"a\x200E" L"b\x200F" L"c\x061C" L"d", L"abcd"},     // marks
        {L"x\x2066" L"y\x2069" L"z\x202A\x202C", L"xyz"},     // isolates, embeddings
        {L"c1\x85\x9F" L"end", L"c1end"},                     // C1 controls
        {L"   spaced   ", L"spaced"},
        {L"Caf\xE9 \x4E2D\x6587", L"Caf\xE9 \x4E2D\x6587"},   // letters of every script stay
    };
    for (const Case& c : cases) EXPECT_EQ(clean_shown_text(c.in), c.out);
    EXPECT_EQ(clean_shown_text(std::wstring(100, L'n')).size(), kShownTextLength);
    EXPECT_EQ(clean_shown_text(L"abcdef", 3), L"abc");
    // A cut that ends on a space leaves none at the end, so cleaning again changes nothing.
    EXPECT_EQ(clean_shown_text(L"ab\xA0" L"def", 3), L"ab");
    EXPECT_EQ(clean_shown_text(clean_shown_text(L"ab  cd", 3)), clean_shown_text(L"ab  cd", 3));
}

// Plain ASCII text takes a shorter way than text with other characters: both must trim and
// cut alike. A zero-width space in front, which cleaning drops, sends the same text the other way.
TEST(CleanShownText, PlainAsciiTrimsAndCutsAsAnyOtherText) {
    const std::wstring texts[] = {L"", L" ", L"   ", L"ab", L"  ab  cd  ", L"a b", L" x", L"x ", L"[A] Player7"};
    for (const std::wstring& text : texts)
        for (std::size_t limit = 0; limit <= text.size() + 1; ++limit)
            EXPECT_EQ(clean_shown_text(text, limit), clean_shown_text(L"\x200B" + text, limit))
                << "text \"" << std::string(text.begin(), text.end()) << "\" limit " << limit;
    EXPECT_EQ(clean_shown_text(L"  ab  cd  ", 4), L"ab");
    EXPECT_EQ(clean_shown_text(L"  ab  cd  ", 5), L"ab  c");
    // The edges of plain text: a control or DEL is hidden, '~' is shown.
    EXPECT_EQ(clean_shown_text(L"a\x1F" L"b\x7F" L"c~"), L"abc~");
}

// Characters that draw nothing: a name of them looks blank, and one inside a name makes it
// look like another server's.
TEST(CleanShownText, DropsEveryCharacterThatDrawsNothing) {
    const char* const invisible[] = {
        "\xE2\x80\x8B",      // U+200B zero-width space
        "\xE2\x80\x8C",      // U+200C zero-width non-joiner
        "\xE2\x80\x8D",      // U+200D zero-width joiner
        "\xE2\x81\xA0",      // U+2060 word joiner
        "\xC2\xAD",          // U+00AD soft hyphen
        "\xE3\x85\xA4",      // U+3164 Hangul filler
        "\xE1\x85\x9F",      // U+115F Hangul choseong filler
        "\xE1\x85\xA0",      // U+1160 Hangul jungseong filler
        "\xEF\xBB\xBF",      // U+FEFF byte order mark
        "\xF3\xA0\x80\x80",  // U+E0000, the first tag character
        "\xF3\xA0\x81\x81",  // U+E0041 tag letter A
        "\xF3\xA0\x81\xBF",  // U+E007F cancel tag, the last
    };
    for (const char* c : invisible) {
        SCOPED_TRACE(c);
        EXPECT_EQ(clean_shown_text(text_from_utf8(std::string("Al") + c + "pha")), L"Alpha");
        EXPECT_EQ(clean_shown_text(text_from_utf8(std::string(c) + c + c)), L"");
    }
    // Spaces of other widths are trimmed as spaces are, and kept between words.
    EXPECT_EQ(clean_shown_text(text_from_utf8("\xE3\x80\x80\xC2\xA0" "a\xC2\xA0" "b\xE2\x80\x83")), L"a\xA0" L"b");
    // Their neighbours stay: U+200A is a space, U+E0080 no tag.
    EXPECT_EQ(clean_shown_text(text_from_utf8("x\xE2\x80\x8Ay")), text_from_utf8("x\xE2\x80\x8Ay"));
    EXPECT_EQ(clean_shown_text(text_from_utf8("\xF3\xA0\x82\x80")), text_from_utf8("\xF3\xA0\x82\x80"));
}

TEST(CleanShownText, CutsByCharactersNeverInsideOne) {
    // U+1F600 is two UTF-16 units on Windows, one on this host; either way one character.
    const std::wstring face = text_from_utf8("\xF0\x9F\x98\x80");
    std::wstring text;
    for (int i = 0; i < 5; ++i) text += face;
    // On Windows three faces are six units; a cut at three units would leave one face and half of
    // another.
    const std::wstring cut = clean_shown_text(text, 3);
    EXPECT_EQ(utf8_from_text(cut), "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
}

TEST(Utf8, BrokenSequencesBecomeReplacementAndRoundTripHolds) {
    EXPECT_EQ(utf8_from_text(text_from_utf8("h\xC3\xA9llo")), "h\xC3\xA9llo");
    // The bytes EF BF BD are U+FFFD, the replacement character. A sequence cut short gives one of
    // them, the overlong pair gives one for each byte. For the surrogate just the first is
    // compared, so their number is left open.
    EXPECT_EQ(utf8_from_text(text_from_utf8("a\xFF" "b")), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf8_from_text(text_from_utf8("\xE2\x82")), "\xEF\xBF\xBD");       // cut short
    EXPECT_EQ(utf8_from_text(text_from_utf8("\xC0\xAF")), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
    EXPECT_EQ(utf8_from_text(text_from_utf8("\xED\xA0\x80")).substr(0, 3), "\xEF\xBF\xBD");  // surrogate
}

TEST(Utf8, ServerBytesFallBackToLatin1) {
    EXPECT_EQ(text_from_server_bytes("Caf\xE9"), L"Caf\xE9");
    EXPECT_EQ(text_from_server_bytes("Caf\xC3\xA9"), L"Caf\xE9");
    // Plain ASCII is the same text either way, controls and all: they are cleaned later.
    EXPECT_EQ(text_from_server_bytes(std::string("a\x01 b\x7F\0c", 7)), std::wstring(L"a\x01 b\x7F\0c", 7));
    EXPECT_EQ(text_from_server_bytes(""), L"");
    // Plain ASCII back to bytes as it is; the first character past it is encoded.
    EXPECT_EQ(utf8_from_text(std::wstring(L"a\x01\0\x7F", 4)), std::string("a\x01\0\x7F", 4));
    EXPECT_EQ(utf8_from_text(L"\x7F\x80"), "\x7F\xC2\x80");
}

TEST(DottedIpv4, ReadsOnlyWhatTheLinkRuleTakes) {
    EXPECT_EQ(parse_dotted_ipv4("1.2.3.4"), 0x01020304u);
    // Reading does not judge: the broadcast address is well formed and parses, and whether it can
    // be joined is a separate question.
    EXPECT_EQ(parse_dotted_ipv4("255.255.255.255"), 0xFFFFFFFFu);
    // Parts with a leading zero, above 255, empty or of four digits are refused, and so is a
    // trailing space, so a number has just one accepted spelling.
    for (const char* bad : {"1.2.3", "1.2.3.4.5", "01.2.3.4", "256.1.1.1", "1.2.3.4 ", "a.b.c.d", "", "1..2.3",
                            "1.2.3.1234"})
        EXPECT_FALSE(parse_dotted_ipv4(bad)) << bad;
    EXPECT_EQ(dotted_ipv4(0x7F000001), "127.0.0.1");
}

}  // namespace
}  // namespace varnhold

namespace varnhold {
namespace {

// Written as the runtime writes them, at the edges of each type too.
TEST(DecimalText, WritesWholeNumbersAsTheRuntimeDoes) {
    EXPECT_EQ(decimal_text(0), std::to_wstring(0));
    EXPECT_EQ(decimal_text(7), std::to_wstring(7));
    EXPECT_EQ(decimal_text(-7), std::to_wstring(-7));
    EXPECT_EQ(decimal_text(1234567890), std::to_wstring(1234567890));
    EXPECT_EQ(decimal_text(std::numeric_limits<int>::min()), std::to_wstring(std::numeric_limits<int>::min()));
    EXPECT_EQ(decimal_text(std::numeric_limits<long long>::min()),
              std::to_wstring(std::numeric_limits<long long>::min()));
    EXPECT_EQ(decimal_text(std::numeric_limits<unsigned long long>::max()),
              std::to_wstring(std::numeric_limits<unsigned long long>::max()));
    EXPECT_EQ(decimal_text(std::uint16_t{65535}), L"65535");
    EXPECT_EQ(decimal_text(std::size_t{4000}), L"4000");
}

}  // namespace
}  // namespace varnhold
