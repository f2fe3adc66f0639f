/*
 * Checks how bytes and texts from servers become something fit to show. Server bytes are decoded
 * as UTF-8 or else as Latin-1, and clean_shown_text() then drops invisible characters, trims the
 * ends and cuts by characters. Dotted IPv4 texts are read strictly into numbers and written back.
 */
#include <gtest/gtest.h>

#include "core/server_text.h"

namespace varnhold {
namespace {

TEST(CleanShownText, DropsControlsAndDirectionMarksTrimsAndCuts) {
    // Dropped characters leave no space behind. Some literals are split after an escape because \x
    // takes every hex digit that follows: \x200E with a b behind it would be one larger number.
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
    // A lone E9 is not valid UTF-8, so it is read as Latin-1. UTF-8 has to be tried first, or the
    // pair C3 A9 would become two letters instead of one.
    EXPECT_EQ(text_from_server_bytes("Caf\xE9"), L"Caf\xE9");
    EXPECT_EQ(text_from_server_bytes("Caf\xC3\xA9"), L"Caf\xE9");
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
