#include <gtest/gtest.h>

#include "core/servers/friend_news.h"
#include "core/servers/server_view.h"

namespace varnhold {
namespace {

Friend by_name(const std::wstring& name) { return Friend{name, 0, ""}; }

std::wstring names(const std::vector<Friend>& friends) {
    std::wstring out;
    for (const Friend& f : friends) out += (out.empty() ? L"" : L",") + f.name;
    return out;
}

TEST(FriendNews, NamesWhoCameOnlineAndFlashesOnlyWhileTheWindowWatched) {
    const Friend anna = by_name(L"Anna"), bob = by_name(L"Bob");
    const Friend bob_by_pid = Friend{L"Bob", 7, "BF2Hub"};
    const Friend bob_by_pid_other_case = Friend{L"Bob", 7, "bf2hub"};
    struct Case {
        const char* what;
        std::vector<Friend> before, now;
        RowsPass pass;
        std::wstring named;
        bool flash;
    };
    const Case cases[] = {
        {"the cache names no one: it is an old list", {}, {anna, bob}, RowsPass::Cached, L"", false},
        {"the first live list names who is online, without a flash", {}, {anna, bob}, RowsPass::FirstLive,
         L"Anna,Bob", false},
        {"the first live list with no friend on it", {}, {}, RowsPass::FirstLive, L"", false},
        {"a friend on no server before and on one now", {anna}, {anna, bob}, RowsPass::Later, L"Bob", true},
        {"the same friends as before", {anna, bob}, {bob, anna}, RowsPass::Later, L"", false},
        {"a friend who left is no news", {anna, bob}, {anna}, RowsPass::Later, L"", false},
        {"nobody before, nobody now", {}, {}, RowsPass::Later, L"", false},
        {"back after being away", {}, {anna}, RowsPass::Later, L"Anna", true},
        {"a provider in another case is the same account", {bob_by_pid}, {bob_by_pid_other_case}, RowsPass::Later,
         L"", false},
        {"the same name by pid is another line of friends.txt", {bob}, {bob_by_pid}, RowsPass::Later, L"Bob", true},
    };
    for (const Case& c : cases) {
        const FriendNews news = friend_news(c.before, c.now, c.pass);
        EXPECT_EQ(c.named, names(news.named)) << c.what;
        EXPECT_EQ(c.flash, news.flash) << c.what;
    }
}

ServerRow row_with(const std::wstring& name, std::uint16_t port, std::vector<ServerPlayer> players) {
    ServerRow row;
    row.ip = 0x01020304;
    row.port = port;
    row.name = name;
    row.players = std::move(players);
    row.humans = static_cast<int>(row.players.size());
    return row;
}

ServerPlayer player(const std::wstring& name, std::optional<std::wstring> tag = std::nullopt) {
    ServerPlayer p;
    p.name = name;
    p.tag = std::move(tag);
    return p;
}

TEST(FriendNews, TellsEachFriendOnTheFirstServerTheyPlayOn) {
    const std::vector<ServerRow> rows = {
        row_with(L"Quiet", 1, {player(L"Stranger")}),
        row_with(L"Busy", 2, {player(L"Carl"), player(L"Anna", L"[XX]"), player(L"Bob")}),
        row_with(L"Other", 3, {player(L"Bob")}),
    };
    const std::vector<Friend> friends = {by_name(L"Bob"), by_name(L"Anna"), by_name(L"Dora")};
    const auto servers = servers_with_friends(rows, {}, friends);
    ASSERT_EQ(2u, servers.size());
    EXPECT_EQ(L"[XX] Anna, Bob", friend_names_text(servers[0], rows));
    EXPECT_EQ(L"Bob", friend_names_text(servers[1], rows));
    EXPECT_EQ(L"Bob is playing on Busy \u00b7 [XX] Anna is playing on Busy",
              friends_playing_text(friends_online(servers, friends), servers, rows, friends, Lang::English));
    EXPECT_EQ(L"Bob sta giocando su Busy", friends_playing_text({by_name(L"Bob")}, servers, rows, friends, Lang::Italian));
    EXPECT_EQ(L"", friends_playing_text({by_name(L"Dora")}, servers, rows, friends, Lang::English));
}

TEST(FriendsTab, ListsOnlyTheServersWhereFriendsPlay) {
    const std::vector<ServerRow> rows = {
        row_with(L"Quiet", 1, {player(L"Stranger")}),
        row_with(L"Busy", 2, {player(L"Bob")}),
        row_with(L"Other", 3, {player(L"Bob")}),
    };
    ServerTabs tabs;
    tabs.friends = {row_address(rows[2]), row_address(rows[1])};
    tabs.favourites = {row_address(rows[0])};
    ServerFilters filters;
    filters.tab = ServerTab::Friends;
    ServerSort by_name_sort{ServerColumn::Name, false};
    EXPECT_EQ((std::vector<std::size_t>{1, 2}), shown_rows(rows, filters, by_name_sort, tabs));
    tabs.friends.clear();
    EXPECT_TRUE(shown_rows(rows, filters, by_name_sort, tabs).empty());
}

}  // namespace
}  // namespace varnhold
