#pragma once
// The player's friends: friends.txt beside the settings, which players of the rows are
// friends, on which servers they play, and who came online since the last refresh. The file
// is read with caps and changed as the favourites are (server_files.h): written whole, every
// line a change does not name kept, and never written over when it could not be read.
//
// friends.txt holds one friend a line, UTF-8:
//   NAME                      a friend known by name
//   NAME<TAB>PID<TAB>PROVIDER a friend known by the account PID with the master PROVIDER
//                             (BF2Hub, PlayBF2, OpenSpy, ... as RefreshResult::providers
//                             names them); a PID of 0 is a friend by name, whatever
//                             PROVIDER says
// NAME is the player's name without the clan tag, in the case the player has it; spaces at
// either end of a field are not part of it. Empty lines, lines starting with '#' and lines
// that do not read so (a name a row would never show, a field too many, a line over
// kMaxFriendLine bytes) are no friends, and are kept as they are when the file is changed.
// A byte order mark before the first line (Notepad's) is not part of it. A name starting with
// '#' would read as a comment, so such a player cannot be a friend (friend_for_player: none).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/ports.h"
#include "core/servers/server_files.h"
#include "core/servers/server_row.h"

namespace varnhold {

constexpr const wchar_t* kFriendsFile = L"friends.txt";
constexpr std::size_t kMaxFriendsFile = 64 * 1024;  // bytes
constexpr std::size_t kMaxFriends = 500;
constexpr std::size_t kMaxFriendLine = 512;  // bytes, without the line end

struct Friend {
    std::wstring name;
    long long pid = 0;     // 0: known by name only
    std::string provider;  // the master whose account `pid` is; empty when pid is 0
};
// The same line of friends.txt: the same name (in its case), pid and provider (in any case).
bool same_friend(const Friend& a, const Friend& b);

// The line of friends.txt that names `entry`, which friend_of_line reads back.
std::string friend_line(const Friend& entry);
// The friend a line names; none for a comment, a blank line or a line that does not read.
std::optional<Friend> friend_of_line(const std::string& line);
// The friends of a file's bytes, each once, the first kMaxFriends of them.
std::vector<Friend> read_friends_text(const std::string& bytes);
// Missing, unreadable or oversized: no friends.
std::vector<Friend> read_friends(FileSystem& files, const std::wstring& settings_folder);

// The masters whose accounts a player of `row` may have: the names (of `providers`, as
// RefreshResult::providers) of every master that listed the row. None for a row no master
// listed (the list API's, the cache's): its players' pids belong to no known provider.
std::vector<std::string> row_provider_names(const ServerRow& row, const std::vector<std::string>& providers);

// The friend rule. A bot is no one's friend. When the friend has a pid and the player's pid
// is known (above 0, on a row some master listed), the pid decides: the same pid, and the
// friend's provider one of `player_providers` (a server several masters list may take the
// accounts of any of them); the name then does not count, since another provider's player of
// that name is someone else. Otherwise the name decides, exactly and in its case: the
// player's name without its tag, and, when the source gave the tag and name as one string,
// that string's last word too ("TAG NAME"), so a changed tag still matches.
bool is_friend(const Friend& friend_entry, const ServerPlayer& player, const std::vector<std::string>& player_providers);

// The friend line `player` would get: the name without its tag, and the pid with its
// provider only when there is one provider to give it (a row several masters listed may
// hold any one's account, and a wrong provider would never match again). None for a bot or
// a player without a name a line can hold.
std::optional<Friend> friend_for_player(const ServerPlayer& player, const std::vector<std::string>& player_providers);

// Adds the player as a friend (friend_for_player), replacing the lines of the same friend
// (the same pid and provider, or the same name known by name only) with one line where the
// first of them was, or at the end. remove_friend takes out every line that makes the player
// a friend (is_friend). Every other line stays as it was. Both give the friends as written; nullopt,
// with `problem` set, when the file was left as it was: Refused for a player who cannot be
// a friend, Unreadable for a file that is there but would not be read, Full for a file
// holding kMaxFriends friends (or its cap in bytes), NotWritten.
std::optional<std::vector<Friend>> add_friend(FileSystem& files, const std::wstring& settings_folder,
                                              const ServerPlayer& player,
                                              const std::vector<std::string>& player_providers,
                                              FileChangeProblem* problem = nullptr);
std::optional<std::vector<Friend>> remove_friend(FileSystem& files, const std::wstring& settings_folder,
                                                 const ServerPlayer& player,
                                                 const std::vector<std::string>& player_providers,
                                                 FileChangeProblem* problem = nullptr);

// A friend seen on a server: which of the friends, as which of the row's players. Indices
// only, so that a list of full servers all holding a player of a friend's name stays small.
struct FriendPlaying {
    std::size_t friend_index = 0;  // into the friends
    std::size_t player_index = 0;  // into the row's players
};
struct ServerWithFriends {
    std::size_t row = 0;                 // into the rows
    std::vector<FriendPlaying> friends;  // in the row's player order
};
// The rows where friends play, in the rows' order: for each, the friends there by their
// names in `friends` and the players they are. A player counts once, as the first of
// `friends` the player is; `providers` names the rows' provider bits.
std::vector<ServerWithFriends> servers_with_friends(const std::vector<ServerRow>& rows,
                                                    const std::vector<std::string>& providers,
                                                    const std::vector<Friend>& friends);
// The friends seen on any of those servers, each once, in the order of `friends` (the same
// friends the servers were found with).
std::vector<Friend> friends_online(const std::vector<ServerWithFriends>& servers, const std::vector<Friend>& friends);
// Who came online: the friends of `after` not in `before`, in `after`'s order.
std::vector<Friend> came_online(const std::vector<Friend>& before, const std::vector<Friend>& after);

}  // namespace varnhold
