#include <gtest/gtest.h>

#include "core/servers/server_list_api.h"
#include "core/servers/server_text.h"

namespace varnhold {
namespace {

std::string server_json(int n) {
    return "{\"ip\":\"10.0." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1) +
           "\",\"port\":16567,\"queryPort\":29900,\"name\":\"S\"}";
}

std::string page_of(int count, const std::string& tail = ",\"hasMore\":false") {
    std::string body = "{\"servers\":[";
    for (int i = 0; i < count; ++i) body += (i ? "," : "") + server_json(i);
    return body + "]" + tail + "}";
}

TEST(ListApi, PageAddressesCarryCursorAndLastServer) {
    EXPECT_EQ(first_list_page_url("http://127.0.0.1:8080/v2/bf2/"), "http://127.0.0.1:8080/v2/bf2/servers?perPage=100");
    EXPECT_EQ(next_list_page_url("http://127.0.0.1:8080/", "a b/=", "1.2.3.4:16567"),
              "http://127.0.0.1:8080/servers?perPage=100&cursor=a%20b%2F%3D&after=1.2.3.4%3A16567");
}

TEST(ListApi, ReadsEveryFieldAndTellsBotsFromHumans) {
    const std::string body = R"({"servers":[{"ip":"81.19.1.2","port":16567,"queryPort":29910,
        "name":"\u202EBest \u0007server","mapName":"Kashan Desert","mapSize":64,"gameType":"gpm_cq",
        "gameVariant":"pr","numPlayers":5,"maxPlayers":64,"password":true,"reservedSlots":4,"ranked":true,
        "players":[{"name":"a","aibot":false},{"name":"b","aibot":true},{"name":"c","aibot":true},{"name":"d"}],
        "teams":[{"name":"x","tickets":[1,[2,{"deep":3}]]}]}],
        "cursor":"abc","hasMore":true})";
    const ListPage page = read_list_page(body);
    ASSERT_TRUE(page.read) << page.error;
    ASSERT_EQ(page.rows.size(), 1u);
    const ServerRow& row = page.rows[0];
    EXPECT_EQ(row.ip, 0x51130102u);
    EXPECT_EQ(row.port, 16567);
    EXPECT_EQ(row.query_port, 29910);
    EXPECT_EQ(row.name, L"Best server");
    EXPECT_EQ(row.map, L"Kashan Desert");
    EXPECT_EQ(row.map_size, 64);
    EXPECT_EQ(row.game_type, L"gpm_cq");
    EXPECT_EQ(row.variant, L"pr");
    EXPECT_EQ(row.humans, 2);
    EXPECT_EQ(row.bots, 2);
    EXPECT_EQ(row.max_players, 64);
    EXPECT_EQ(row.reserved, 4);
    EXPECT_TRUE(row.password);
    EXPECT_TRUE(row.ranked);
    EXPECT_EQ(row.sources, kFromList);
    EXPECT_EQ(page.cursor, "abc");
    EXPECT_TRUE(page.has_more);
    EXPECT_EQ(page.last_address, "81.19.1.2:16567");
}

TEST(ListApi, WithoutPlayersHumansAreTheCount) {
    const ListPage page = read_list_page(R"({"servers":[{"ip":"1.2.3.4","port":1,"numPlayers":7},
        {"ip":"1.2.3.5","port":1,"numPlayers":4,"players":[]}]})");
    ASSERT_TRUE(page.read);
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0].humans, 7);
    EXPECT_EQ(page.rows[0].bots, 0);
    EXPECT_EQ(page.rows[1].humans, 4);
}

TEST(ListApi, ServersWithoutUsableAddressAreSkippedOthersGetDefaults) {
    const std::string body = R"({"servers":[
        {"port":16567},
        {"ip":"1.2.3.4"},
        {"ip":"1.2.3.4","port":"16567"},
        {"ip":"01.2.3.4","port":16567},
        {"ip":"1.2.3.4","port":70000},
        {"ip":"0.0.0.0","port":16567},
        {"ip":"224.0.0.1","port":16567},
        {"ip":["1.2.3.4"],"port":16567},
        {"ip":"5.6.7.8","port":16567,"name":12,"mapName":null,"maxPlayers":"64","password":"yes",
         "numPlayers":-5,"mapSize":1e300,"players":{"aibot":true},"queryPort":0.5}
    ],"hasMore":"no"})";
    const ListPage page = read_list_page(body);
    ASSERT_TRUE(page.read) << page.error;
    EXPECT_EQ(page.skipped, 8u);
    ASSERT_EQ(page.rows.size(), 1u);
    const ServerRow& row = page.rows[0];
    EXPECT_EQ(row.ip, 0x05060708u);
    EXPECT_EQ(row.name, L"");
    EXPECT_EQ(row.map, L"");
    EXPECT_EQ(row.max_players, 0);
    EXPECT_FALSE(row.password);
    EXPECT_EQ(row.humans, 0);
    EXPECT_EQ(row.map_size, 1000);
    EXPECT_EQ(row.query_port, 0);
    EXPECT_FALSE(page.has_more);
}

std::string nested(int depth) {
    // depth levels in all, the root object included
    std::string open = "{\"servers\":[],\"x\":", close = "}";
    for (int i = 1; i < depth; ++i) {
        open += "[";
        close = "]" + close;
    }
    return open + "0" + close;
}

TEST(ListApi, EachCapRefusesThePageAtItsLimitNotBefore) {
    EXPECT_TRUE(read_list_page(nested(32)).read);
    const ListPage deep = read_list_page(nested(33));
    EXPECT_FALSE(deep.read);
    EXPECT_NE(deep.error.find("deeper than 32"), std::string::npos) << deep.error;
    // Far deeper than any stack would take, were the reader recursive.
    EXPECT_FALSE(read_list_page(std::string(1000000, '[')).read);

    EXPECT_TRUE(read_list_page(page_of(500)).read);
    const ListPage many = read_list_page(page_of(501));
    EXPECT_FALSE(many.read);
    EXPECT_NE(many.error.find("more than 500 servers"), std::string::npos) << many.error;
    EXPECT_TRUE(read_list_page(page_of(501), 4000).read);

    // 256 characters of two bytes each pass; 257 do not. Keys are held to the cap too.
    std::string name;
    for (int i = 0; i < 256; ++i) name += "\xC3\xA9";
    const std::string row = R"({"servers":[{"ip":"1.2.3.4","port":1,"name":")";
    EXPECT_TRUE(read_list_page(row + name + "\"}]}").read);
    const ListPage long_text = read_list_page(row + name + "e\"}]}");
    EXPECT_FALSE(long_text.read);
    EXPECT_NE(long_text.error.find("longer than 256"), std::string::npos) << long_text.error;
    EXPECT_FALSE(read_list_page("{\"servers\":[],\"" + std::string(257, 'k') + "\":1}").read);

    std::string huge = page_of(0);
    huge.insert(huge.size() - 1, ",\"pad\":\"" + std::string(kMaxListBody, ' ') + "\"");
    const ListPage big = read_list_page(huge);
    EXPECT_FALSE(big.read);
    EXPECT_NE(big.error.find("8 MiB"), std::string::npos) << big.error;
}

TEST(ListApi, TextsAreCappedInBytesAndTheCursorToWhatAnAddressCanCarry) {
    const std::string row = R"({"servers":[{"ip":"1.2.3.4","port":1,"name":")";
    // Continuation bytes alone make no characters: the bytes are counted.
    for (std::size_t size : {kMaxJsonStringBytes + 1, std::size_t{4} << 20}) {
        const ListPage page = read_list_page(row + std::string(size, '\x80') + "\"}]}");
        EXPECT_FALSE(page.read) << size;
        EXPECT_NE(page.error.find("bytes"), std::string::npos) << page.error;
    }
    // 256 characters of four bytes each are the most a text may take.
    std::string widest;
    for (std::size_t i = 0; i < kMaxJsonString; ++i) widest += "\xF0\x9F\x98\x80";
    EXPECT_TRUE(read_list_page(row + widest + "\"}]}").read);

    // A cursor goes back into the next page's address: one that would make it too long for
    // the system's HTTP client is refused with the page, not sent.
    const auto with_cursor = [](const std::string& cursor) {
        return read_list_page(R"({"servers":[{"ip":"1.2.3.4","port":1}],"hasMore":true,"cursor":")" + cursor + "\"}");
    };
    std::string longest;
    for (std::size_t i = 0; i < kMaxCursorBytes / 2; ++i) longest += "\xC3\xA9";
    const ListPage fits = with_cursor(longest);
    ASSERT_TRUE(fits.read) << fits.error;
    EXPECT_LE(next_list_page_url("https://list.example/v2/bf2/", fits.cursor, "255.255.255.255:65535").size(), 1024u);
    const ListPage over = with_cursor(longest + "x");
    EXPECT_FALSE(over.read);
    EXPECT_NE(over.error.find("cursor"), std::string::npos) << over.error;
}

TEST(ListApi, APlayersArrayPastTheCountCapIsNotBelieved) {
    const auto server_with = [](int players, int num_players) {
        std::string list;
        for (int i = 0; i < players; ++i) list += i ? ",{\"aibot\":true}" : "{}";
        return read_list_page(R"({"servers":[{"ip":"1.2.3.4","port":1,"numPlayers":)" + std::to_string(num_players) +
                              R"(,"players":[)" + list + "]}]}");
    };
    struct Case {
        int players, num_players, humans, bots;
    } const cases[] = {
        {kMaxListCount, 3, 1, kMaxListCount - 1},  // at the cap: as listed
        {kMaxListCount + 1, 3, 3, 0},              // past it: the count, and no bots
        {100000, 5000, kMaxListCount, 0},          // and the count is capped too
    };
    for (const Case& c : cases) {
        const ListPage page = server_with(c.players, c.num_players);
        ASSERT_TRUE(page.read) << page.error;
        EXPECT_EQ(page.rows[0].humans, c.humans) << c.players;
        EXPECT_EQ(page.rows[0].bots, c.bots) << c.players;
    }
}

TEST(ListApi, RefusesWhatIsNoListWithAReason) {
    for (const char* body : {"", "[]", "{\"servers\":{}}", "{\"servers\":[", "{\"items\":[]}", "null", "{}x"}) {
        const ListPage page = read_list_page(body);
        EXPECT_FALSE(page.read) << body;
        EXPECT_FALSE(page.error.empty()) << body;
    }
}

TEST(ListApiPlayers, KeepsEachPlayersFieldsWithNameAndTagApart) {
    const ListPage page = read_list_page(R"({"servers":[{"ip":"1.2.3.4","port":16567,"numPlayers":2,
        "players":[{"pid":45012345,"name":"Anna\u0007","tag":"ABC","score":-12,"kills":30,"deaths":4,"ping":55,
                    "team":2,"teamLabel":"US","aibot":false},
                   {"pid":0,"name":"Bot 1","tag":"","score":1e300,"deaths":-1e300,"ping":"x","team":1,
                    "teamLabel":"MEC","aibot":true}],
        "teams":[{"index":1,"label":"MEC","score":7},{"index":2,"label":"US"}]}]})");
    ASSERT_TRUE(page.read) << page.error;
    const ServerRow& row = page.rows[0];
    ASSERT_TRUE(row.players_listed);
    ASSERT_EQ(row.players.size(), 2u);
    const ServerPlayer& anna = row.players[0];
    EXPECT_EQ(anna.name, L"Anna");
    ASSERT_TRUE(anna.tag);
    EXPECT_EQ(*anna.tag, L"ABC");
    EXPECT_EQ(anna.score, -12);
    ASSERT_TRUE(anna.kills);
    EXPECT_EQ(*anna.kills, 30);
    EXPECT_EQ(anna.deaths, 4);
    EXPECT_EQ(anna.ping, 55);
    EXPECT_EQ(anna.team, 2);
    EXPECT_FALSE(anna.bot);
    EXPECT_EQ(anna.pid, 45012345);
    const ServerPlayer& bot = row.players[1];
    ASSERT_TRUE(bot.tag);  // the list told it: this one has none
    EXPECT_EQ(*bot.tag, L"");
    EXPECT_FALSE(bot.kills);
    EXPECT_TRUE(bot.bot);
    EXPECT_EQ(bot.ping, 0);
    EXPECT_GT(bot.score, 0);
    EXPECT_LT(bot.deaths, 0);
    ASSERT_EQ(row.teams.size(), 2u);
    EXPECT_EQ(row.teams[0].name, L"MEC");
    EXPECT_EQ(row.teams[0].score, 7);
    EXPECT_EQ(row.teams[1].name, L"US");
    EXPECT_EQ(row.teams[1].score, 0);
    EXPECT_FALSE(row.players_cut);
}

TEST(ListApiPlayers, TeamsComeFromThePlayersLabelsWhenTheListGivesNone) {
    const ListPage page = read_list_page(R"({"servers":[{"ip":"1.2.3.4","port":1,"players":[
        {"name":"a","team":2,"teamLabel":"US"},{"name":"b","team":1,"teamLabel":"MEC"},{"name":"c","team":2,"teamLabel":"US"}]}]})");
    ASSERT_TRUE(page.read) << page.error;
    const ServerRow& row = page.rows[0];
    ASSERT_EQ(row.teams.size(), 2u);
    EXPECT_EQ(row.teams[0].name, L"MEC");
    EXPECT_EQ(row.teams[1].name, L"US");
}

TEST(ListApiPlayers, WhoPlaysIsKnownOnlyWhenTheListSaysSo) {
    struct Case {
        const char* server;
        bool listed;
        std::size_t players;
    } const cases[] = {
        {R"("numPlayers":3)", false, 0},
        {R"("numPlayers":3,"players":[])", false, 0},  // an empty list beside a count says nothing
        {R"("numPlayers":0,"players":[])", true, 0},
        {R"("players":[])", true, 0},
        {R"("numPlayers":1,"players":[{"name":"a"}])", true, 1},
        {R"("players":{"name":"a"})", false, 0},
    };
    for (const Case& c : cases) {
        const ListPage page = read_list_page(std::string(R"({"servers":[{"ip":"1.2.3.4","port":1,)") + c.server + "}]}");
        ASSERT_TRUE(page.read) << c.server << page.error;
        EXPECT_EQ(page.rows[0].players_listed, c.listed) << c.server;
        EXPECT_EQ(page.rows[0].players.size(), c.players) << c.server;
    }
}

TEST(ListApiPlayers, CapsKeepTheFirstPlayersTeamsAndCharacters) {
    const auto page_with = [](int players, int teams, const std::string& name) {
        std::string list, team_list;
        for (int i = 0; i < players; ++i)
            list += (i ? "," : "") + std::string(R"({"name":")") + name + std::to_string(i) + R"(","tag":")" + name +
                    R"(","team":)" + std::to_string(i % 20) + R"(,"teamLabel":"L)" + std::to_string(i % 20) + "\"}";
        for (int i = 0; i < teams; ++i) team_list += (i ? "," : "") + std::string(R"({"label":"T)") + std::to_string(i) + "\"}";
        std::string server = R"({"ip":"1.2.3.4","port":1,"players":[)" + list + "]";
        if (teams >= 0) server += R"(,"teams":[)" + team_list + "]";
        return read_list_page(R"({"servers":[)" + server + "}]}");
    };
    struct Case {
        int players, teams;
        std::size_t kept_players, kept_teams;
        bool cut;
    } const cases[] = {
        {256, 8, 256, 8, false},
        {257, 8, 256, 8, true},
        {1500, 2, 256, 2, true},  // past the count cap too: still its first players
        {3, 9, 3, 8, true},
        {8, -1, 8, 8, false},  // the players' own labels: eight teams
        {9, -1, 9, 8, true},   // nine
    };
    for (const Case& c : cases) {
        const ListPage page = page_with(c.players, c.teams, "p");
        ASSERT_TRUE(page.read) << page.error;
        const ServerRow& row = page.rows[0];
        ASSERT_EQ(row.players.size(), c.kept_players) << c.players;
        ASSERT_EQ(row.teams.size(), c.kept_teams) << c.players << " " << c.teams;
        EXPECT_EQ(row.players_cut, c.cut) << c.players << " " << c.teams;
        EXPECT_EQ(row.players.back().name, L"p" + std::to_wstring(c.kept_players - 1));
    }
    std::string long_name;
    for (int i = 0; i < 40; ++i) long_name += "\\u00e9z";  // 80 characters
    const ListPage page = page_with(1, 0, "\\u200B" + long_name);
    ASSERT_TRUE(page.read) << page.error;
    std::wstring expected;
    for (int i = 0; i < 32; ++i) expected += L"\u00E9z";
    EXPECT_EQ(page.rows[0].players[0].name, expected);
    EXPECT_EQ(*page.rows[0].players[0].tag, expected);
}

}  // namespace
}  // namespace varnhold
