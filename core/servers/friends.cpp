#include "core/servers/friends.h"

#include <algorithm>
#include <map>

#include "core/servers/server_text.h"
#include "core/text.h"

namespace varnhold {

namespace {

constexpr const char* kFriendsHeading = "# Friends, one a line: NAME, or NAME<TAB>PID<TAB>PROVIDER";
// 18 digits keep every pid within a long long; the masters' pids are far shorter.
constexpr std::size_t kMaxPidDigits = 18;
constexpr std::size_t kMaxProviderBytes = 255;

std::wstring friends_path(const std::wstring& settings_folder) { return settings_folder + L"\\" + kFriendsFile; }

std::string trimmed(const std::string& field) {
    const std::size_t first = field.find_first_not_of(" \r");
    if (first == std::string::npos) return std::string();
    const std::size_t last = field.find_last_not_of(" \r");
    return field.substr(first, last - first + 1);
}

bool same_provider(const std::string& a, const std::string& b) {
    return a.size() == b.size() && starts_ignoring_case(a, b);
}

// A provider as the file keeps it and reads back: printable ASCII, as the masters' names and
// hosts are, without the spaces at either end that reading a field takes off.
bool provider_fits(const std::string& provider) {
    if (provider.empty() || provider.size() > kMaxProviderBytes) return false;
    if (provider.front() == ' ' || provider.back() == ' ') return false;
    for (const char c : provider)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// A name a row could show (cleaned as the readers clean players' names) and a line can hold
// and read back: valid UTF-8, not taken for a comment.
bool name_fits(const std::wstring& name) {
    return !name.empty() && name[0] != L'#' && clean_shown_text(name) == name;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(trimmed(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}


// The name without the tag that a source gave in the same string: its last word.
std::wstring last_word(const std::wstring& name) {
    const std::size_t space = name.find_last_of(L' ');
    return space == std::wstring::npos ? name : name.substr(space + 1);
}

bool pid_known(const ServerPlayer& player, const std::vector<std::string>& player_providers) {
    return player.pid > 0 && !player_providers.empty();
}

// The lines an added friend replaces: the same account, or the same name known by name.
bool replaces(const Friend& added, const Friend& entry) {
    if (entry.pid > 0) return added.pid == entry.pid && same_provider(added.provider, entry.provider);
    return added.name == entry.name;
}

std::size_t friend_lines(const std::vector<std::string>& lines) {
    std::size_t count = 0;
    for (const std::string& line : lines)
        if (friend_of_line(line)) ++count;
    return count;
}

std::vector<Friend> friends_of_lines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\n";
    return read_friends_text(bytes);
}

using ChangeResult = std::optional<std::vector<Friend>>;

ChangeResult refused(FileChangeProblem* problem, FileChangeProblem why) {
    if (problem) *problem = why;
    return std::nullopt;
}

}  // namespace

std::string friend_line(const Friend& entry) {
    std::string line = utf8_from_text(entry.name);
    if (entry.pid > 0) line += "\t" + std::to_string(entry.pid) + "\t" + entry.provider;
    return line;
}

bool same_friend(const Friend& a, const Friend& b) {
    return a.name == b.name && a.pid == b.pid && same_provider(a.provider, b.provider);
}

std::optional<Friend> friend_of_line(const std::string& whole_line) {
    // The same line with or without its CRs (read with LF or CR LF line ends), and without
    // the byte order mark Notepad puts first: a file saved there keeps its first friend.
    std::size_t from = whole_line.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::size_t size = whole_line.size() - from;
    while (size > 0 && whole_line[from + size - 1] == '\r') --size;
    if (size > kMaxFriendLine) return std::nullopt;
    const std::vector<std::string> fields = fields_of(whole_line.substr(from, size));
    if (fields[0].empty() || fields[0][0] == '#') return std::nullopt;
    if (fields.size() != 1 && fields.size() != 3) return std::nullopt;
    Friend entry;
    entry.name = text_from_utf8(fields[0]);
    // Broken UTF-8 (a damaged or binary file) is no name the player typed.
    if (utf8_from_text(entry.name) != fields[0] || !name_fits(entry.name)) return std::nullopt;
    if (fields.size() == 3) {
        const std::string& pid = fields[1];
        if (pid.size() > kMaxPidDigits || !all_ascii_digits(pid)) return std::nullopt;
        for (const char digit : pid) entry.pid = entry.pid * 10 + (digit - '0');
        // A pid without its master would match no one; a pid of 0 is no account at all.
        if (entry.pid > 0) {
            if (!provider_fits(fields[2])) return std::nullopt;
            entry.provider = fields[2];
        }
    }
    return entry;
}

std::vector<Friend> read_friends_text(const std::string& bytes) {
    std::vector<Friend> out;
    std::size_t start = 0;
    while (start < bytes.size() && out.size() < kMaxFriends) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        auto entry = friend_of_line(bytes.substr(start, end - start));
        start = end + 1;
        if (!entry) continue;
        bool seen = false;
        for (const Friend& earlier : out) seen = seen || same_friend(earlier, *entry);
        if (!seen) out.push_back(std::move(*entry));
    }
    return out;
}

std::vector<Friend> read_friends(FileSystem& files, const std::wstring& settings_folder) {
    // Without a settings folder the path would be the root of the current drive.
    if (settings_folder.empty()) return {};
    const auto bytes = files.read_small_file(friends_path(settings_folder), kMaxFriendsFile);
    if (!bytes) return {};
    return read_friends_text(*bytes);
}

std::vector<std::string> row_provider_names(const ServerRow& row, const std::vector<std::string>& providers) {
    std::vector<std::string> names;
    for (std::size_t bit = 0; bit < providers.size() && bit < kMaxRefreshMasters; ++bit)
        if (row.providers & (1u << bit)) names.push_back(providers[bit]);
    return names;
}

bool is_friend(const Friend& friend_entry, const ServerPlayer& player, const std::vector<std::string>& player_providers) {
    if (player.bot) return false;
    if (friend_entry.pid > 0 && pid_known(player, player_providers)) {
        if (friend_entry.pid != player.pid) return false;
        for (const std::string& provider : player_providers)
            if (same_provider(provider, friend_entry.provider)) return true;
        return false;
    }
    if (friend_entry.name.empty()) return false;
    if (friend_entry.name == player.name) return true;
    return !player.tag && friend_entry.name == last_word(player.name);
}

std::optional<Friend> friend_for_player(const ServerPlayer& player, const std::vector<std::string>& player_providers) {
    if (player.bot) return std::nullopt;
    Friend entry;
    entry.name = player.tag ? player.name : last_word(player.name);
    if (!name_fits(entry.name)) return std::nullopt;
    if (pid_known(player, player_providers) && player_providers.size() == 1 && provider_fits(player_providers[0])) {
        entry.pid = player.pid;
        entry.provider = player_providers[0];
    }
    return entry;
}

std::optional<std::vector<Friend>> add_friend(FileSystem& files, const std::wstring& settings_folder,
                                              const ServerPlayer& player,
                                              const std::vector<std::string>& player_providers,
                                              FileChangeProblem* problem) {
    if (problem) *problem = FileChangeProblem::None;
    const auto added = friend_for_player(player, player_providers);
    if (!added || settings_folder.empty()) return refused(problem, FileChangeProblem::Refused);
    const std::wstring path = friends_path(settings_folder);
    auto lines = read_lines_for_change(files, path, kMaxFriendsFile);
    if (!lines) return refused(problem, FileChangeProblem::Unreadable);

    std::optional<std::size_t> first_replaced;
    std::vector<std::string> kept;
    for (const std::string& line : *lines) {
        const auto entry = friend_of_line(line);
        if (entry && replaces(*added, *entry)) {
            if (!first_replaced) first_replaced = kept.size();
            continue;
        }
        kept.push_back(line);
    }
    // Within the first kMaxFriends friend lines, the new one is read back; past them it
    // would be written and never seen.
    if (friend_lines(kept) >= kMaxFriends) return refused(problem, FileChangeProblem::Full);
    const std::string new_line = friend_line(*added);
    if (first_replaced) {
        kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(*first_replaced), new_line);
    } else {
        if (kept.empty()) kept.push_back(kFriendsHeading);
        kept.push_back(new_line);
    }
    // The same friend already there, as it would be written: nothing to write.
    if (kept == *lines) return friends_of_lines(kept);
    const FileChangeProblem written = write_lines(files, settings_folder, path, kept, kMaxFriendsFile);
    if (written != FileChangeProblem::None) return refused(problem, written);
    return friends_of_lines(kept);
}

std::optional<std::vector<Friend>> remove_friend(FileSystem& files, const std::wstring& settings_folder,
                                                 const ServerPlayer& player,
                                                 const std::vector<std::string>& player_providers,
                                                 FileChangeProblem* problem) {
    if (problem) *problem = FileChangeProblem::None;
    if (settings_folder.empty()) return refused(problem, FileChangeProblem::Refused);
    const std::wstring path = friends_path(settings_folder);
    auto lines = read_lines_for_change(files, path, kMaxFriendsFile);
    // A file that would not be read may still hold the friend.
    if (!lines) return refused(problem, FileChangeProblem::Unreadable);
    const std::size_t before = lines->size();
    lines->erase(std::remove_if(lines->begin(), lines->end(),
                                [&](const std::string& line) {
                                    const auto entry = friend_of_line(line);
                                    return entry && is_friend(*entry, player, player_providers);
                                }),
                 lines->end());
    if (lines->size() == before) return friends_of_lines(*lines);
    const FileChangeProblem written = write_lines(files, settings_folder, path, *lines, kMaxFriendsFile);
    if (written != FileChangeProblem::None) return refused(problem, written);
    return friends_of_lines(*lines);
}

std::vector<ServerWithFriends> servers_with_friends(const std::vector<ServerRow>& rows,
                                                    const std::vector<std::string>& providers,
                                                    const std::vector<Friend>& friends) {
    // Indexed by name and by pid, so that thousands of rows of full servers against a long
    // list of friends cost a look-up a player, not a comparison with every friend.
    std::map<std::wstring, std::vector<std::size_t>> by_name;
    std::map<long long, std::vector<std::size_t>> by_pid;
    for (std::size_t i = 0; i < friends.size(); ++i) {
        by_name[friends[i].name].push_back(i);
        if (friends[i].pid > 0) by_pid[friends[i].pid].push_back(i);
    }
    const auto look_up = [](const auto& index, const auto& key, std::vector<std::size_t>& into) {
        const auto found = index.find(key);
        if (found != index.end()) into.insert(into.end(), found->second.begin(), found->second.end());
    };

    std::vector<ServerWithFriends> out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ServerRow& row = rows[r];
        if (row.players.empty()) continue;
        const std::vector<std::string> player_providers = row_provider_names(row, providers);
        ServerWithFriends server;
        server.row = r;
        for (std::size_t p = 0; p < row.players.size(); ++p) {
            const ServerPlayer& player = row.players[p];
            if (player.bot) continue;
            std::vector<std::size_t> candidates;
            look_up(by_name, player.name, candidates);
            if (!player.tag) look_up(by_name, last_word(player.name), candidates);
            if (player.pid > 0) look_up(by_pid, player.pid, candidates);
            std::sort(candidates.begin(), candidates.end());
            for (const std::size_t i : candidates) {
                if (!is_friend(friends[i], player, player_providers)) continue;
                server.friends.push_back(FriendPlaying{i, p});
                break;
            }
        }
        if (!server.friends.empty()) out.push_back(std::move(server));
    }
    return out;
}

std::vector<Friend> friends_online(const std::vector<ServerWithFriends>& servers, const std::vector<Friend>& friends) {
    std::vector<bool> seen(friends.size(), false);
    for (const ServerWithFriends& server : servers)
        for (const FriendPlaying& playing : server.friends)
            if (playing.friend_index < seen.size()) seen[playing.friend_index] = true;
    std::vector<Friend> out;
    for (std::size_t i = 0; i < friends.size(); ++i) {
        if (!seen[i]) continue;
        bool listed = false;
        for (const Friend& earlier : out) listed = listed || same_friend(earlier, friends[i]);
        if (!listed) out.push_back(friends[i]);
    }
    return out;
}

std::vector<Friend> came_online(const std::vector<Friend>& before, const std::vector<Friend>& after) {
    std::vector<Friend> out;
    for (const Friend& entry : after) {
        bool known = false;
        for (const Friend& earlier : before) known = known || same_friend(earlier, entry);
        for (const Friend& earlier : out) known = known || same_friend(earlier, entry);
        if (!known) out.push_back(entry);
    }
    return out;
}

}  // namespace varnhold
