#pragma once
// What the server window tells of the friends as its rows come: who to name in the status
// line, and whether to flash the window for them. Pure: the window hands in who was online
// and who is, and does the telling.
#include <cstddef>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/servers/friends.h"
#include "core/servers/server_row.h"

namespace varnhold {

// Where a pass's rows came from. The cache is the last good list of an earlier session:
// nobody on it is known to be online now. The first live pass after the window opened
// tells who is online, but no one of them came online while the player watched.
enum class RowsPass { Cached, FirstLive, Later };

struct FriendNews {
    std::vector<Friend> named;  // the friends the status line names, in the friends' order
    bool flash = false;         // some of them came online while the window was open
};

// `before`: the friends online at the end of the last live pass (empty before the first);
// `now`: those online in this pass's rows (friends_online). A cached pass names no one; the
// first live pass names every friend online without a flash (the player has just opened the
// window and is looking at it); a later pass names and flashes for those who came online.
FriendNews friend_news(const std::vector<Friend>& before, const std::vector<Friend>& now, RowsPass pass);

// "NAME is playing on SERVER" for each of `named`, as the rows show them (the first server
// each plays on), joined by " · ". Empty when none of them is on `servers`.
std::wstring friends_playing_text(const std::vector<Friend>& named, const std::vector<ServerWithFriends>& servers,
                                  const std::vector<ServerRow>& rows, const std::vector<Friend>& friends, Lang lang);

// The names of the friends playing on one server, as its players are named, joined by ", ":
// the Friends choice's column.
std::wstring friend_names_text(const ServerWithFriends& server, const std::vector<ServerRow>& rows);

}  // namespace varnhold
