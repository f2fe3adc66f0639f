#include <gtest/gtest.h>

#include "core/servers/server_details.h"

namespace varnhold {
namespace {

TEST(WebAddressIn, FindsTheFirstOpenableAddressAndLeavesTheSentenceMarks) {
    struct Case {
        const char* name;
        std::wstring text;
        std::optional<std::wstring> expected;
    };
    const Case cases[] = {
        {"none", L"Welcome, no teamkilling", std::nullopt},
        {"plain", L"Visit http://example.org/forum today", L"http://example.org/forum"},
        {"https, any case", L"HTTPS://Clan-Site.example.com:8080/join?x=1#top",
         L"HTTPS://Clan-Site.example.com:8080/join?x=1#top"},
        {"the sentence's full stop", L"See https://example.org.", L"https://example.org"},
        {"in brackets", L"(site: https://example.org/a)", L"https://example.org/a"},
        {"ends at a quote", L"\"http://example.org\" rules", L"http://example.org"},
        {"ends at a space, not an argument more", L"http://example.org -silent /c calc",
         L"http://example.org"},
        {"another scheme is not offered", L"file://c:/windows ftp://example.org javascript:alert(1)",
         std::nullopt},
        {"inside a word it is no address", L"xhttp://example.org", std::nullopt},
        {"a later good one after a bad one", L"http://bad_host/ then http://good.example/",
         L"http://good.example/"},
        {"user before the host (a disguise)", L"http://bank.example@evil.example/", std::nullopt},
        {"no host", L"http:// and https:///path", std::nullopt},
        {"host of dots", L"http://../x", std::nullopt},
        {"letters of other scripts in the host", L"http://ex\u0430mple.org/", std::nullopt},
        {"a port of letters", L"http://example.org:80a/", std::nullopt},
        {"a port too long", L"http://example.org:123456/", std::nullopt},
        {"control character ends it", L"http://example.org/a\u0007b", L"http://example.org/a"},
        {"one that runs into a backslash is none", L"http://example.org\\..\\x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web_address_in(c.text), c.expected);
    }
}

TEST(WebAddressIn, AnAddressPastTheCapIsNotOffered) {
    const std::wstring head = L"http://example.org/";
    const std::wstring at_cap = head + std::wstring(kMaxWebAddress - head.size(), L'a');
    EXPECT_EQ(web_address_in(L"go " + at_cap), at_cap);
    EXPECT_EQ(web_address_in(L"go " + at_cap + L"a"), std::nullopt);
    // A whole description of one long address costs one pass, not one per character.
    EXPECT_EQ(web_address_in(std::wstring(20000, L'h')), std::nullopt);
}

TEST(IsOpenableWebAddress, OnlyAWholeAddressAsFound) {
    EXPECT_TRUE(is_openable_web_address(L"https://example.org/x?y=1"));
    for (const wchar_t* refused :
         {L"", L"example.org", L"https://example.org/x ", L" https://example.org", L"https://example.org.",
          L"https://exa mple.org", L"https://example.org/\"", L"mailto:a@example.org", L"https://a@b.example"})
        EXPECT_FALSE(is_openable_web_address(refused)) << testing::PrintToString(std::wstring(refused));
}

TEST(ServerDetailsText, EveryLineInTheLanguageWithTeamsAndDescription) {
    ServerRow row;
    row.map = L"kashan_desert";
    row.game_type = L"gpm_cq";
    row.map_size = 64;
    row.teams = {{L"MEC", 120}, {L"", 80}};
    row.description = L"Be nice. http://example.org";
    EXPECT_EQ(server_details_text(row, L"BF2Hub", Lang::English),
              L"Map: kashan_desert\r\nMode: gpm_cq\r\nMap size: 64\r\nProvider: BF2Hub\r\nMEC: 120 points\r\n"
              L"2: 80 points\r\n\r\nBe nice. http://example.org");
    row.players_cut = true;
    row.description.clear();
    row.teams.clear();
    row.map_size = 0;
    EXPECT_EQ(server_details_text(row, L"", Lang::Italian),
              L"Mappa: kashan_desert\r\nModalit\u00e0: gpm_cq\r\nDimensione della mappa: \r\nProvider: \r\n"
              L"(pi\u00f9 giocatori di quanti ne sono tenuti: mostrati i primi)");
}

}  // namespace
}  // namespace varnhold
