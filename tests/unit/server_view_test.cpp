#include <gtest/gtest.h>

#include "core/command_line/command_line.h"
#include "core/servers/server_text.h"
#include "core/servers/server_view.h"
#include "core/command_line/row_join.h"

namespace varnhold {
namespace {

// The mod and installed fields keep their defaults, since a tile is not looked up by folder name.
RowTarget tile(Target target) {
    RowTarget t;
    t.kind = RowTarget::Kind::Tile;
    t.tile = target;
    return t;
}

// The installed flag decides whether such a row shows by default and whether it can be joined.
RowTarget other_mod(const std::wstring& name, bool installed) {
    RowTarget t;
    t.kind = RowTarget::Kind::OtherMod;
    t.mod = name;
    t.installed = installed;
    return t;
}

// A Project Reality server at 10.0.0.N:16567 with 10 of 64 humans and a 50 ms ping.
ServerRow row(std::uint32_t n, const std::wstring& name) {
    ServerRow r;
    // The number goes into the low byte, so rows with different n have different addresses. Port,
    // players and ping are equal, which leaves a sort to its tie rules unless a test changes them.
    r.ip = 0x0A000000u + n;
    r.port = 16567;
    r.query_port = 29900;
    r.name = name;
    r.map = L"muttrah_city_2";
    r.game_type = L"gpm_cq";
    r.variant = L"pr";
    r.humans = 10;
    r.max_players = 64;
    r.ping_ms = 50;
    // Set apart from the variant above: a test that changes the target leaves the variant at pr,
    // and one that clears the target has to set the variant too.
    r.target = tile(Target::ProjectReality);
    return r;
}

std::vector<std::wstring> names(const std::vector<ServerRow>& rows, const std::vector<std::size_t>& shown) {
    std::vector<std::wstring> out;
    // The indices point into `rows`, so the same vector has to be passed here and to shown_rows().
    for (std::size_t i : shown) out.push_back(rows[i].name);
    return out;
}

std::vector<std::wstring> shown_names(const std::vector<ServerRow>& rows, const ServerFilters& filters,
                                      const ServerSort& sort = default_server_sort(), const ServerTabs& tabs = {}) {
    // With the default empty tabs no row counts as a favourite or as history by its address.
    return names(rows, shown_rows(rows, filters, sort, tabs));
}

TEST(ServerFilters, EachFilterHidesItsRowsAndOnlyThose) {
    std::vector<ServerRow> rows;
    rows.push_back(row(1, L"Plain"));
    rows.push_back(row(2, L"Empty"));
    rows.back().humans = 0;
    // 20 bots and no humans still count as empty.
    rows.back().bots = 20;  // bots are no players
    rows.push_back(row(3, L"Full"));
    rows.back().humans = 60;
    rows.back().reserved = 4;  // 64 - 4 - 60 = 0 slots for a human
    rows.push_back(row(4, L"AlmostFull"));
    // The other side of the limit: 64 - 4 - 59 = 1 slot is left, so "hide full" keeps this row.
    rows.back().humans = 59;
    rows.back().reserved = 4;
    rows.push_back(row(5, L"Locked"));
    rows.back().password = true;
    rows.push_back(row(6, L"Missing mod"));
    rows.back().target = other_mod(L"mymod", false);
    rows.push_back(row(7, L"Installed mod"));
    rows.back().target = other_mod(L"mymod", true);
    rows.push_back(row(8, L"Forgotten Hope"));
    rows.back().target = tile(Target::ForgottenHope2);
    rows.push_back(row(9, L"No max"));
    // With a maximum of 0 there is no free slot to count, so the row goes with the full ones.
    rows.back().max_players = 0;  // a server that tells no size takes nobody

    struct Case {
        const char* name;
        ServerFilters filters;
        std::vector<std::wstring> hidden;
    };
    // Starts from default filters each time, so a case differs from the defaults only in what it
    // sets. That is why "Missing mod" is in nearly every hidden list: the default hides it
    // already.
    const auto with = [](auto set) {
        ServerFilters f;
        set(f);
        return f;
    };
    const Case cases[] = {
        {"no filter hides only a missing modification", ServerFilters{}, {L"Missing mod"}},
        {"hide empty", with([](ServerFilters& f) { f.hide_empty = true; }), {L"Empty", L"Missing mod"}},
        {"hide full", with([](ServerFilters& f) { f.hide_full = true; }), {L"Full", L"Missing mod", L"No max"}},
        {"hide password", with([](ServerFilters& f) { f.hide_password = true; }), {L"Locked", L"Missing mod"}},
        {"not installed shown", with([](ServerFilters& f) { f.show_not_installed = true; }), {}},
        {"one target",
         with([](ServerFilters& f) {
             f.target = Target::ForgottenHope2;
             // Lets the missing modification past the install filter, so that it is the target
             // filter that hides it.
             f.show_not_installed = true;
         }),
         {L"Plain", L"Empty", L"Full", L"AlmostFull", L"Locked", L"Missing mod", L"Installed mod", L"No max"}},
        {"search by name, any case", with([](ServerFilters& f) { f.search = L"LOCK"; }),
         {L"Plain", L"Empty", L"Full", L"AlmostFull", L"Missing mod", L"Installed mod", L"Forgotten Hope",
          L"No max"}},
        {"search by map", with([](ServerFilters& f) { f.search = L"Muttrah"; }), {L"Missing mod"}},
        {"search that matches nothing", with([](ServerFilters& f) { f.search = L"kashan"; }),
         {L"Plain", L"Empty", L"Full", L"AlmostFull", L"Locked", L"Missing mod", L"Installed mod", L"Forgotten Hope",
          L"No max"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test compares what is hidden, found as the rows whose names are not shown. Both
        // lists are sorted because the order is not the point here.
        std::vector<std::wstring> hidden;
        const auto shown = shown_names(rows, c.filters);
        for (const ServerRow& r : rows)
            if (std::find(shown.begin(), shown.end(), r.name) == shown.end()) hidden.push_back(r.name);
        std::sort(hidden.begin(), hidden.end());
        std::vector<std::wstring> expected = c.hidden;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(hidden, expected);
    }
}

TEST(ServerFilters, SearchFoldsAccentedGreekAndCyrillicCapitals) {
    struct Case {
        const wchar_t* name;
        const wchar_t* search;
        bool found;
    };
    // Capitals and small letters are not a fixed step apart. É, Δ and Р lie 0x20 below their small
    // forms, Ł and Ź just 1, and Ё 0x50 (0401 to 0451). × and ÷ are also 0x20 apart (D7 and F7),
    // so adding 0x20 to the whole range would wrongly make them match.
    const Case cases[] = {
        {L"\u00c9QUIPE ALPHA", L"\u00e9quipe", true},          // É
        {L"\u00e9quipe alpha", L"\u00c9QUIPE", true},
        {L"KRAK\u00d3W", L"krak\u00f3w", true},                // Ó
        {L"\u0141\u00d3D\u0179", L"\u0142\u00f3d\u017a", true}, // Łódź
        {L"\u0130STANBUL", L"istanbul", false},                // İ is no i with a dot
        {L"\u0394\u0395\u039b\u03a4\u0391", L"\u03b4\u03b5\u03bb\u03c4\u03b1", true},  // ΔΕΛΤΑ
        {L"\u0420\u041e\u0421\u0421\u0418\u042f", L"\u0440\u043e\u0441\u0441\u0438\u044f", true},  // РОССИЯ
        {L"\u0401\u041b\u041a\u0410", L"\u0451\u043b\u043a\u0430", true},  // Ёлка
        {L"\u00d7 times", L"\u00f7", false},                   // × is no letter
        {L"plain", L"PLAIN", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.name)));
        ServerRow r = row(1, c.name);
        ServerFilters filters;
        filters.search = c.search;
        // Asks row_passes() for the one row directly, so no sorting is involved.
        EXPECT_EQ(row_passes(r, filters, {}), c.found);
    }
}

TEST(ServerFilters, TabsTakeTheFavouritesAndHistoryByAddressOrByTheRefreshsMark) {
    std::vector<ServerRow> rows{row(1, L"Starred"), row(2, L"Joined"), row(3, L"Other port"), row(4, L"By name")};
    // This row's address is in neither list below, so the source bits alone bring it into both
    // tabs.
    rows[3].sources = kFromFavourite | kFromHistory;  // resolved from a host name by the refresh
    ServerTabs tabs;
    // The second entry has the right host for "Other port" but port 16568 where the row has 16567.
    // Host and port must both match.
    tabs.favourites = {{L"10.0.0.1", 16567}, {L"10.0.0.3", 16568}};
    tabs.history = {{L"10.0.0.2", 16567}};
    ServerFilters filters;
    filters.tab = ServerTab::Favourites;
    // Players and pings are equal here, and the rows come out in name order, not in the order of
    // the vector.
    EXPECT_EQ(shown_names(rows, filters, default_server_sort(), tabs), (std::vector<std::wstring>{L"By name", L"Starred"}));
    filters.tab = ServerTab::History;
    EXPECT_EQ(shown_names(rows, filters, default_server_sort(), tabs), (std::vector<std::wstring>{L"By name", L"Joined"}));
    filters.tab = ServerTab::All;
    EXPECT_EQ(shown_names(rows, filters, default_server_sort(), tabs).size(), 4u);
    EXPECT_TRUE(row_is_favourite(rows[0], tabs));
    EXPECT_FALSE(row_is_favourite(rows[2], tabs));

    EXPECT_TRUE(row_has_address(rows[0], {L"10.0.0.1", 16567}));
    EXPECT_FALSE(row_has_address(rows[0], {L"10.0.0.1", 16568}));
    // A host name is not resolved here and does not match a row's numeric address. The source bits
    // cover favourites saved by name.
    EXPECT_FALSE(row_has_address(rows[0], {L"server.example.org", 16567}));
    ServerRow no_port = rows[0];
    no_port.port = 0;
    // An unknown port equals nothing, not even an entry whose port is 0 too.
    EXPECT_FALSE(row_has_address(no_port, {L"10.0.0.1", 0}));
    EXPECT_EQ(row_address(rows[0]).host, L"10.0.0.1");
    EXPECT_EQ(row_address(rows[0]).port, 16567);
}

TEST(ServerSort, NumbersAsNumbersTextsInAnyCaseBlankPingsLast) {
    std::vector<ServerRow> rows{row(1, L"b"), row(2, L"A"), row(3, L"c"), row(4, L"D")};
    // Two rows share 9 players so that the second sort key shows. 9, 10 and 100 would come out in
    // another order if compared as text.
    rows[0].humans = 9;
    rows[1].humans = 10;
    rows[2].humans = 100;
    rows[3].humans = 9;
    rows[0].ping_ms = 200;
    rows[1].ping_ms = std::nullopt;
    rows[2].ping_ms = 35;
    rows[3].ping_ms = 1000;
    rows[0].map = L"kashan_desert";
    rows[1].map = L"Fallujah_west";
    rows[2].map = L"albasrah";
    rows[3].map = L"Dragon_valley";

    struct Case {
        const char* name;
        ServerSort sort;
        std::vector<std::wstring> order;
    };
    // The direction turns only the chosen column. With players ascending the two nines still go by
    // ping from low to high, b before D, and a blank ping stays last both ways. By plain character
    // codes the capitals would come first: Dragon_valley and Fallujah_west before albasrah.
    const Case cases[] = {
        // 100 > 10 > 9 = 9, the nines by ping: 200 before 1000 (not "1000" < "200").
        {"default: players descending, then ping", default_server_sort(), {L"c", L"A", L"b", L"D"}},
        {"players ascending", {ServerColumn::Players, false}, {L"b", L"D", L"A", L"c"}},
        {"ping ascending, blank last", {ServerColumn::Ping, false}, {L"c", L"b", L"D", L"A"}},
        {"ping descending, blank still last", {ServerColumn::Ping, true}, {L"D", L"b", L"c", L"A"}},
        {"name in any case", {ServerColumn::Name, false}, {L"A", L"b", L"c", L"D"}},
        {"name reversed", {ServerColumn::Name, true}, {L"D", L"c", L"b", L"A"}},
        {"map in any case", {ServerColumn::Map, false}, {L"c", L"D", L"A", L"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown_names(rows, ServerFilters{}, c.sort), c.order);
    }
}

TEST(ServerSort, ModeLockAndModSortTheirOwnValues) {
    std::vector<ServerRow> rows{row(1, L"one"), row(2, L"two"), row(3, L"three")};
    rows[0].password = true;
    rows[0].game_type = L"gpm_skirmish";
    rows[1].game_type = L"gpm_cnc";
    rows[2].game_type = L"gpm_cq";
    // The variant is still pr in all three rows, so the mod order asserted below can come only
    // from the target.
    rows[0].target = tile(Target::StockGame);
    rows[1].target = other_mod(L"aaa_mod", true);
    // Unlocked sorts before locked. The two unlocked rows tie, so the reversed check looks at the
    // front row alone.
    EXPECT_EQ(shown_names(rows, {}, {ServerColumn::Lock, false}), (std::vector<std::wstring>{L"three", L"two", L"one"}));
    EXPECT_EQ(shown_names(rows, {}, {ServerColumn::Lock, true}).front(), L"one");
    EXPECT_EQ(shown_names(rows, {}, {ServerColumn::Mode, false}), (std::vector<std::wstring>{L"two", L"three", L"one"}));
    EXPECT_EQ(shown_names(rows, {}, {ServerColumn::Mod, false}), (std::vector<std::wstring>{L"two", L"one", L"three"}));
}

TEST(ServerSort, ASecondClickReversesANewColumnStartsInItsOwnDirection) {
    ServerSort sort = default_server_sort();
    EXPECT_EQ(sort.column, ServerColumn::Players);
    EXPECT_TRUE(sort.descending);
    // A click on the current column turns its direction and keeps the column.
    sort = sort_after_click(sort, ServerColumn::Players);
    EXPECT_FALSE(sort.descending);
    sort = sort_after_click(sort, ServerColumn::Ping);
    EXPECT_EQ(sort.column, ServerColumn::Ping);
    EXPECT_FALSE(sort.descending);
    sort = sort_after_click(sort, ServerColumn::Ping);
    EXPECT_TRUE(sort.descending);
    // The sort is descending at this point, so ascending here shows that a new column does not
    // inherit the direction. Players is the column that starts descending, as the last check
    // shows.
    sort = sort_after_click(sort, ServerColumn::Name);
    EXPECT_EQ(sort.column, ServerColumn::Name);
    EXPECT_FALSE(sort.descending);
    EXPECT_TRUE(sort_after_click(sort, ServerColumn::Players).descending);
}

TEST(ServerCells, TextsOfEachColumnInBothLanguages) {
    ServerRow r = row(1, L"Server");
    ServerRow bots = r;
    bots.humans = 3;
    bots.bots = 12;
    bots.max_players = 32;
    bots.password = true;
    bots.ping_ms = std::nullopt;
    bots.game_type = L"gpm_weird";
    bots.target = other_mod(L"mymod", true);
    ServerRow unknown = r;
    unknown.target = RowTarget{};
    unknown.variant = L"strange\u202e";
    ServerRow blank = r;
    blank.ip = 0xCB007107;
    blank.port = 16570;
    blank.name = clean_shown_text(L"\u200b\u3164\u200d");

    struct Case {
        const ServerRow* row;
        ServerColumn column;
        Lang lang;
        const wchar_t* text;
    };
    const Case cases[] = {
        {&r, ServerColumn::Players, Lang::English, L"10/64"},
        {&bots, ServerColumn::Players, Lang::English, L"3/32 +12 bots"},
        {&bots, ServerColumn::Players, Lang::Italian, L"3/32 +12 bot"},
        {&r, ServerColumn::Ping, Lang::English, L"50"},
        {&bots, ServerColumn::Ping, Lang::English, L""},
        {&r, ServerColumn::Lock, Lang::English, L""},
        {&bots, ServerColumn::Lock, Lang::English, L"Password"},
        {&r, ServerColumn::Mode, Lang::English, L"Conquest"},
        {&r, ServerColumn::Mode, Lang::Italian, L"Conquista"},
        {&bots, ServerColumn::Mode, Lang::English, L"gpm_weird"},
        {&r, ServerColumn::Mod, Lang::English, L"Project Reality"},
        {&bots, ServerColumn::Mod, Lang::English, L"mymod"},
        {&unknown, ServerColumn::Mod, Lang::English, L"strange"},  // the reversing mark dropped
        {&r, ServerColumn::Name, Lang::English, L"Server"},
        {&blank, ServerColumn::Name, Lang::English, L"203.0.113.7:16570"},  // nothing left to show but where
        {&r, ServerColumn::Map, Lang::English, L"muttrah_city_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.column));
        EXPECT_EQ(cell_text(*c.row, c.column, c.lang), c.text);
    }
    EXPECT_EQ(column_title(ServerColumn::Players, Lang::English), L"Players");
    EXPECT_EQ(column_title(ServerColumn::Players, Lang::Italian), L"Giocatori");
    for (std::size_t i = 0; i < kServerColumnCount; ++i)
        EXPECT_FALSE(column_title(static_cast<ServerColumn>(i), Lang::Italian).empty());
}

// The name decides where a source goes in the status line: names that start with "master:" are
// counted together.
SourceOutcome source(const char* name, bool ok, int servers = 0) {
    SourceOutcome s;
    s.name = name;
    s.ok = ok;
    s.servers = servers;
    return s;
}

TEST(ServerStatusLine, CountsSourcesAndTime) {
    ServerStatus live;
    live.shown = 12;
    live.found = 240;
    live.sources = {source("list", true, 200), source("master:a", true), source("master:b", false),
                    source("master:c", true), source("master:d", true), source("master:e", false),
                    source("queries", true, 180), source("cache", false)};
    live.refreshed = TimeOfDay{9, 5};
    ServerStatus cached;
    cached.shown = 3;
    cached.found = 3;
    cached.sources = {source("list", false), source("master:a", false), source("queries", false, 0)};
    cached.from_cache = true;
    cached.refreshing = true;
    ServerStatus first;

    struct Case {
        const ServerStatus* status;
        Lang lang;
        const wchar_t* text;
    };
    const Case cases[] = {
        {&live, Lang::English,
         L"12 of 240 servers \u00b7 list ok  masters 3/5 ok  pings 180 ok \u00b7 refreshed at 09:05"},
        {&live, Lang::Italian,
         L"12 di 240 server \u00b7 elenco ok  master 3/5 ok  ping 180 ok \u00b7 aggiornato alle 09:05"},
        {&cached, Lang::English,
         L"3 of 3 servers \u00b7 list failed  masters 0/1 failed  pings 0 failed \u00b7 saved list \u00b7 "
         L"refreshing\u2026"},
        {&cached, Lang::Italian,
         L"3 di 3 server \u00b7 elenco in errore  master 0/1 in errore  ping 0 in errore \u00b7 elenco salvato "
         L"\u00b7 aggiornamento\u2026"},
        {&first, Lang::English, L"0 of 0 servers"},
    };
    for (const Case& c : cases) EXPECT_EQ(status_line(*c.status, c.lang), c.text);
}

TEST(ServerStatusLine, ARefreshSaysWhichSourcesItIsStillAsking) {
    const std::vector<MasterAddress> masters = {{"hub.example", 28910},
                                                {"slow.example", 28910},
                                                {"spy.example", 28910}};
    const std::vector<std::string> providers = {"BF2Hub", "slow.example", "OpenSpy"};
    struct Case {
        std::vector<std::string> asking;
        Lang lang;
        std::vector<std::wstring> shown;
    };
    const Case cases[] = {
        {{"list", "master:spy.example", "names", "queries"},
         Lang::English,
         {L"list", L"OpenSpy", L"names", L"pings"}},
        {{"master:slow.example", "master:hub.example"}, Lang::Italian, {L"slow.example", L"BF2Hub"}},
        // A master not among the refresh's is shown by its host; what is not a source, not at all.
        {{"master:other.example", "cache", "master:"}, Lang::English, {L"other.example"}},
        {{}, Lang::English, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(sources_asked(c.asking, masters, providers, c.lang), c.shown);

    ServerStatus status;
    status.shown = 4;
    status.found = 9;
    status.refreshing = true;
    status.asking = {L"list", L"OpenSpy"};
    EXPECT_EQ(status_line(status, Lang::English), L"4 of 9 servers \u00b7 refreshing\u2026 still asking list, OpenSpy");
    EXPECT_EQ(status_line(status, Lang::Italian), L"4 di 9 server \u00b7 aggiornamento\u2026 in attesa di list, OpenSpy");
    // Once the refresh is over nothing is being asked, whatever was left in the list.
    status.refreshing = false;
    EXPECT_EQ(status_line(status, Lang::English), L"4 of 9 servers");
}

TEST(ServerProviders, ColumnFilterAndChoicesFollowTheMastersThatListedEachRow) {
    const std::vector<std::string> providers = {"BF2Hub", "PlayBF2", "OpenSpy"};
    std::vector<ServerRow> rows = {row(1, L"hub"), row(2, L"both"), row(3, L"none"), row(4, L"spy")};
    rows[0].providers = 0b001;
    rows[1].providers = 0b101;
    rows[3].providers = 0b100;
    EXPECT_EQ(cell_text(rows[1], ServerColumn::Provider, Lang::English, &providers), L"BF2Hub, OpenSpy");
    EXPECT_EQ(cell_text(rows[2], ServerColumn::Provider, Lang::English, &providers), L"");
    EXPECT_EQ(cell_text(rows[1], ServerColumn::Provider, Lang::English), L"");
    // PlayBF2 listed nothing: it is no choice.
    EXPECT_EQ(providers_found(rows, providers), (std::vector<std::size_t>{0, 2}));

    struct Case {
        std::uint16_t filter;
        std::vector<std::wstring> shown;
    };
    const Case cases[] = {
        {0, {L"both", L"hub", L"none", L"spy"}},
        {0b001, {L"both", L"hub"}},
        {0b100, {L"both", L"spy"}},
        {0b010, {}},
    };
    for (const Case& c : cases) {
        ServerFilters filters;
        filters.providers = c.filter;
        EXPECT_EQ(shown_names(rows, filters, {ServerColumn::Name, false}), c.shown) << c.filter;
    }
    // By the first master in the masters' order, the rows of none last.
    EXPECT_EQ(shown_names(rows, {}, {ServerColumn::Provider, false}),
              (std::vector<std::wstring>{L"both", L"hub", L"spy", L"none"}));
}

// What the link handler asks for the same server, read by the command line itself.
CommandLineRequest link_request(const std::wstring& link) {
    // The screen size given here settles the resolution fragment of the expected request, which
    // the join test hands on so that the two can be compared.
    const CommandLineRequest r = read_command_line({link}, 1920, 1080);
    EXPECT_EQ(r.kind, CommandLineRequest::Kind::Play) << ::testing::PrintToString(r.text);
    return r;
}

TEST(ServerJoin, EachKindOfRowMakesTheLinkHandlersRequest) {
    // The row is a Project Reality tile, and the copies below change one thing each, so a failing
    // case points to that one thing.
    ServerRow pr = row(7, L"PR");
    pr.ip = 0xCB007107;  // 203.0.113.7
    pr.port = 29900;
    ServerRow locked = pr;
    locked.password = true;
    ServerRow stock = pr;
    stock.target = tile(Target::StockGame);
    ServerRow mod = pr;
    mod.target = other_mod(L"Dragon_Fly-2", true);

    struct Case {
        const char* name;
        const ServerRow* row;
        const wchar_t* password;
        const wchar_t* link;
    };
    const Case cases[] = {
        {"tile", &pr, L"", L"bf2://203.0.113.7:29900?mod=pr"},
        {"stock game", &stock, L"", L"bf2://203.0.113.7:29900?mod=bf2"},
        {"password", &locked, L"s3cret!", L"bf2://203.0.113.7:29900?mod=pr&password=s3cret!"},
        {"installed other modification", &mod, L"", L"bf2://203.0.113.7:29900?mod=Dragon_Fly-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLineRequest expected = link_request(c.link);
        // The fragment from the expected request goes in as an argument, since a row knows nothing
        // of the screen.
        const RowJoin join = join_request(*c.row, LaunchOptions{}, expected.resolution_fragment, c.password,
                                          Lang::English);
        // Stops the test when there is no request, because the next line dereferences it.
        ASSERT_TRUE(join.request) << ::testing::PrintToString(join.problem);
        const CommandLineRequest& r = *join.request;
        EXPECT_EQ(r.kind, CommandLineRequest::Kind::Play);
        EXPECT_EQ(r.target, expected.target);
        EXPECT_EQ(r.other_mod, expected.other_mod);
        ASSERT_TRUE(r.join);
        EXPECT_EQ(r.join->server.host, expected.join->server.host);
        EXPECT_EQ(r.join->server.port, expected.join->server.port);
        EXPECT_EQ(r.join->password, expected.join->password);
        // The options are compared as the text they produce, so what counts is that both requests
        // pass the same options to the game.
        EXPECT_EQ(option_fragment(r.options), option_fragment(expected.options));
        EXPECT_EQ(r.resolution_fragment, expected.resolution_fragment);
        EXPECT_TRUE(join.problem.empty());
    }
}

TEST(ServerJoin, ThePlayersChoicesGoWithTheJoin) {
    LaunchOptions options;
    options.windowed = true;
    options.skip_intro = true;
    options.use_port = true;  // the join takes the port's place
    options.port = L"1234";
    options.join = L" +joinServer 6.6.6.6 +port 1";  // a stale fragment must not survive
    const RowJoin join = join_request(row(1, L"x"), options, L" +szx 1024 +szy 768", L"", Lang::English);
    ASSERT_TRUE(join.request);
    EXPECT_TRUE(join.request->options.windowed);
    EXPECT_TRUE(join.request->options.skip_intro);
    // The server goes into the request's own join field, and the fragment in the options is
    // cleared. Were both kept, the old server could reach the command line next to the chosen one.
    EXPECT_FALSE(join.request->options.join.has_value());
    // The resolution fragment passes through unchanged, with its leading space.
    EXPECT_EQ(join.request->resolution_fragment, L" +szx 1024 +szy 768");
    EXPECT_EQ(join.request->join->server.host, L"10.0.0.1");
}

TEST(ServerJoin, RowsThatCannotBeJoinedSayWhy) {
    ServerRow no_port = row(1, L"x");
    no_port.port = 0;
    ServerRow no_ip = row(1, L"x");
    no_ip.ip = 0;
    ServerRow missing = row(1, L"x");
    missing.target = other_mod(L"mymod", false);
    ServerRow bad_name = row(1, L"x");
    // This row and the next two all have an empty target, which is also what target_of_variant()
    // gives for a refused name, an empty name or an unknown game folder. The variant tells them
    // apart: "my mod +exec" breaks the name rule, "mymod" is a fine name so the folder must be
    // unknown, and an empty one says nothing.
    bad_name.target = RowTarget{};
    bad_name.variant = L"my mod +exec";
    ServerRow no_folder = row(1, L"x");
    no_folder.target = RowTarget{};
    no_folder.variant = L"mymod";
    ServerRow no_name = row(1, L"x");
    no_name.target = RowTarget{};
    no_name.variant = L"";

    struct Case {
        const char* name;
        const ServerRow* row;
        Lang lang;
        const wchar_t* problem;
    };
    const Case cases[] = {
        {"no game port", &no_port, Lang::English,
         L"This server cannot be joined: its address or its game port is not known."},
        {"no address", &no_ip, Lang::Italian,
         L"Non puoi entrare in questo server: il suo indirizzo o la sua porta di gioco non sono noti."},
        {"not installed", &missing, Lang::English,
         L"This server runs the modification \"mymod\", which is not installed: the game folder has no folder "
         L"mods\\mymod. Install the modification, then join again."},
        {"a name the rules refuse", &bad_name, Lang::English,
         L"This server runs a modification named \"my mod +exec\", a name Varnhold does not start, so it cannot "
         L"be joined from here."},
        {"game folder unknown", &no_folder, Lang::English,
         L"This server runs the modification \"mymod\", and Varnhold cannot tell whether it is installed: the game "
         L"folder is not known."},
        {"no name", &no_name, Lang::English,
         L"This server does not say which modification it runs, so it cannot be joined from here."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same sentence has to come from join_problem(), which needs only the row, and from
        // join_request(), so a reason shown before joining matches the one given on trying.
        EXPECT_EQ(join_problem(*c.row, c.lang), c.problem);
        const RowJoin join = join_request(*c.row, LaunchOptions{}, L"", L"", c.lang);
        EXPECT_FALSE(join.request.has_value());
        EXPECT_EQ(join.problem, c.problem);
    }
    // An empty text means that nothing stands in the way of joining.
    EXPECT_EQ(join_problem(row(1, L"x"), Lang::English), L"");
}

TEST(ServerJoin, APasswordTheRuleRefusesIsRefusedWithItsReason) {
    ServerRow locked = row(1, L"x");
    locked.password = true;
    struct Case {
        const char* name;
        std::wstring password;
        Lang lang;
        const wchar_t* problem;
    };
    // The password ends up in a command line fragment, where a space followed by '+' starts the
    // next option. "pw +exec evil" would therefore add an option of its own, so such characters
    // are refused, not escaped.
    const Case cases[] = {
        {"none for a password server", L"", Lang::English, L"This server asks for a password."},
        {"too long", std::wstring(65, L'a'), Lang::English, L"The password is longer than 64 characters."},
        {"too long, Italian", std::wstring(65, L'a'), Lang::Italian, L"La password \u00e8 pi\u00f9 lunga di 64 caratteri."},
        {"a '+' would start a game option", L"pw +exec evil", Lang::English,
         L"The password holds a character the game cannot receive: a space, a quote, an apostrophe, a '+' or a "
         L"character outside plain ASCII (a letter with an accent, for one)."},
        {"an apostrophe would close the fragment", L"it's", Lang::English,
         L"The password holds a character the game cannot receive: a space, a quote, an apostrophe, a '+' or a "
         L"character outside plain ASCII (a letter with an accent, for one)."},
        {"an accent", L"caff\u00e8", Lang::English,
         L"The password holds a character the game cannot receive: a space, a quote, an apostrophe, a '+' or a "
         L"character outside plain ASCII (a letter with an accent, for one)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowJoin join = join_request(locked, LaunchOptions{}, L"", c.password, c.lang);
        EXPECT_FALSE(join.request.has_value());
        EXPECT_EQ(join.problem, c.problem);
        // The message must not repeat the password. The empty one is skipped because searching for
        // an empty text finds it at position 0 and the check would fail.
        if (!c.password.empty()) {
            EXPECT_EQ(join.problem.find(c.password), std::wstring::npos);
        }
    }
    // 64 characters is the longest accepted, as 65 was refused above.
    EXPECT_EQ(password_refusal(std::wstring(64, L'a'), Lang::English), L"");
    // Asked directly, the rule calls an empty password empty; for a locked row join_request() says
    // instead that the server asks for one.
    EXPECT_EQ(password_refusal(L"", Lang::Italian), L"La password \u00e8 vuota.");
}

}  // namespace
}  // namespace varnhold
