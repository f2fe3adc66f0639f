// The list API's page reader on any bytes: it must refuse or read, never crash, hang or
// break a cap it promises: 500 rows, clean names cut as shown, counts within their cap, a
// cursor the next page's address can carry, and of each server at most 256 players and 8
// teams, each text cleaned and at most 64 characters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/servers/server_list_api.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_text.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace varnhold;
    const std::string body(reinterpret_cast<const char*>(data), size);
    const ListPage page = read_list_page(body);
    FUZZ_CHECK(page.read == page.error.empty(), text_from_utf8(page.error));
    FUZZ_CHECK(page.rows.size() <= kMaxPageRows, std::to_wstring(page.rows.size()));
    FUZZ_CHECK(page.read || (page.rows.empty() && page.cursor.empty()), L"a refused page gives nothing");
    FUZZ_CHECK(page.cursor.size() <= kMaxCursorBytes, std::to_wstring(page.cursor.size()));
    if (page.has_more)
        FUZZ_CHECK(next_list_page_url("https://list.example/v2/bf2/", page.cursor, page.last_address).size() <= 4096,
                   text_from_utf8(page.cursor));
    for (const ServerRow& row : page.rows) {
        FUZZ_CHECK(row.port != 0 && joinable_ipv4(row.ip), text_from_utf8(dotted_ipv4(row.ip)));
        for (const std::wstring* text : {&row.name, &row.map, &row.game_type, &row.variant})
            FUZZ_CHECK(clean_shown_text(*text) == *text, *text);
        FUZZ_CHECK(row.humans >= 0 && row.humans <= kMaxListCount, std::to_wstring(row.humans));
        FUZZ_CHECK(row.bots >= 0 && row.bots <= kMaxListCount, std::to_wstring(row.bots));
        FUZZ_CHECK(row.max_players >= 0 && row.max_players <= kMaxListCount, std::to_wstring(row.max_players));
        FUZZ_CHECK(row.players.size() <= kMaxRowPlayers && row.teams.size() <= kMaxRowTeams,
                   std::to_wstring(row.players.size()) + L" players, " + std::to_wstring(row.teams.size()) + L" teams");
        FUZZ_CHECK(row.players_listed || (row.players.empty() && row.teams.empty() && !row.players_cut),
                   L"players on a row that does not know who plays");
        const auto fits = [](const std::wstring& text) {
            return text.size() <= kMaxPlayerText && clean_shown_text(text, kMaxPlayerText) == text;
        };
        for (const ServerPlayer& p : row.players) {
            FUZZ_CHECK(fits(p.name), p.name);
            if (p.tag) FUZZ_CHECK(fits(*p.tag), *p.tag);
            FUZZ_CHECK(p.pid >= 0, std::to_wstring(p.pid));
        }
        for (const ServerTeam& t : row.teams) FUZZ_CHECK(fits(t.name), t.name);
    }
    return 0;
}
