#include "core/servers/friend_news.h"

namespace varnhold {

namespace {

// The player's name as the list shows it: with the tag the source gave apart.
std::wstring shown_name(const ServerPlayer& player) {
    return player.tag && !player.tag->empty() ? *player.tag + L" " + player.name : player.name;
}

}  // namespace

FriendNews friend_news(const std::vector<Friend>& before, const std::vector<Friend>& now, RowsPass pass) {
    FriendNews news;
    switch (pass) {
        case RowsPass::Cached: break;
        case RowsPass::FirstLive: news.named = came_online({}, now); break;
        case RowsPass::Later:
            news.named = came_online(before, now);
            news.flash = !news.named.empty();
            break;
    }
    return news;
}

std::wstring friends_playing_text(const std::vector<Friend>& named, const std::vector<ServerWithFriends>& servers,
                                  const std::vector<ServerRow>& rows, const std::vector<Friend>& friends, Lang lang) {
    std::wstring out;
    for (const Friend& wanted : named) {
        bool told = false;
        for (const ServerWithFriends& server : servers) {
            if (told || server.row >= rows.size()) continue;
            const ServerRow& row = rows[server.row];
            for (const FriendPlaying& playing : server.friends) {
                if (told || playing.friend_index >= friends.size() || playing.player_index >= row.players.size() ||
                    !same_friend(friends[playing.friend_index], wanted))
                    continue;
                if (!out.empty()) out += L" \u00b7 ";
                out += fill(text(TextId::FriendPlayingOn, lang), {shown_name(row.players[playing.player_index]), row.name});
                told = true;
            }
        }
    }
    return out;
}

std::wstring friend_names_text(const ServerWithFriends& server, const std::vector<ServerRow>& rows) {
    std::wstring out;
    if (server.row >= rows.size()) return out;
    const ServerRow& row = rows[server.row];
    for (const FriendPlaying& playing : server.friends) {
        if (playing.player_index >= row.players.size()) continue;
        if (!out.empty()) out += L", ";
        out += shown_name(row.players[playing.player_index]);
    }
    return out;
}

}  // namespace varnhold
