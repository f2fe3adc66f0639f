#include "core/servers/server_list_api.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/join/server_link.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_text.h"
#include "core/text.h"

// The reader is used without exceptions and without its asserts, which would end the program.
#ifndef RAPIDJSON_ASSERT
#define RAPIDJSON_ASSERT(x) ((void)0)
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

namespace varnhold {

namespace {
std::size_t utf8_characters(const char* text, std::size_t bytes) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
    return n;
}

// A count from the list: a whole number, kept within what a server can hold.
int count_from(double value) {
    if (!std::isfinite(value) || value < 0) return 0;
    return static_cast<int>(std::min(value, static_cast<double>(kMaxListCount)));
}

// A player's score, deaths, ping or team: scores go below zero, so the sign stays; kept within
// what an int holds with room.
int player_number(double value) {
    constexpr double kHigh = 1e9;
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::max(-kHigh, std::min(value, kHigh)));
}

std::wstring player_text(const std::string& value) {
    return clean_shown_text(text_from_utf8(value), kMaxPlayerText);
}

class PageReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, PageReader> {
public:
    explicit PageReader(std::size_t max_rows) : max_rows_(max_rows) {}

    ListPage page;
    std::string refusal;  // set when a cap stopped the reading

    bool StartObject() {
        Role role = Role::Other;
        if (frames_.empty()) role = Role::Root;
        else if (frames_.back().role == Role::ServerArray) role = Role::Server;
        else if (frames_.back().role == Role::PlayerArray) role = Role::Player;
        else if (frames_.back().role == Role::TeamArray) role = Role::Team;
        if (!enter(role)) return false;
        if (role == Role::Server) start_server();
        if (role == Role::Player) {
            player_is_bot_ = false;
            player_ = ServerPlayer{};
            team_label_.reset();
        }
        if (role == Role::Team) team_ = ServerTeam{};
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        const Role role = frames_.back().role;
        frames_.pop_back();
        if (role == Role::Server) return finish_server();
        if (role == Role::Player) {
            if (players_seen_ >= kMaxListCount) players_past_cap_ = true;
            else {
                ++players_seen_;
                if (player_is_bot_) ++bots_seen_;
            }
            keep_player();
        }
        if (role == Role::Team) {
            if (listed_teams_.size() < kMaxRowTeams) listed_teams_.push_back(std::move(team_));
            else teams_cut_ = true;
        }
        return true;
    }
    bool StartArray() {
        Role role = Role::Other;
        if (!frames_.empty()) {
            const Frame& parent = frames_.back();
            if (parent.role == Role::Root && parent.key == "servers") role = Role::ServerArray;
            else if (parent.role == Role::Server && parent.key == "players") role = Role::PlayerArray;
            else if (parent.role == Role::Server && parent.key == "teams") role = Role::TeamArray;
        }
        if (!enter(role)) return false;
        if (role == Role::TeamArray) teams_given_ = true;
        if (role == Role::ServerArray) saw_servers_ = true;
        if (role == Role::PlayerArray) players_listed_ = true;
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        frames_.pop_back();
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        if (!string_fits(text, length)) return false;
        frames_.back().key.assign(text, length);
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (!string_fits(text, length)) return false;
        const std::string value(text, length);
        if (frames_.empty()) return true;
        const Frame& at = frames_.back();
        if (at.role == Role::Root && at.key == "cursor") {
            if (length > kMaxCursorBytes) {
                refusal = "its cursor is longer than " + std::to_string(kMaxCursorBytes) + " bytes";
                return false;
            }
            page.cursor = value;
        }
        if (at.role == Role::Server) server_string(at.key, value);
        if (at.role == Role::Player) {
            if (at.key == "name") player_.name = player_text(value);
            else if (at.key == "tag") player_.tag = player_text(value);
            else if (at.key == "teamLabel") team_label_ = value;
        }
        // The list names a team by its label; the last good list writes it back the same way.
        if (at.role == Role::Team && (at.key == "label" || at.key == "name")) team_.name = player_text(value);
        return true;
    }
    bool Bool(bool value) {
        if (frames_.empty()) return true;
        const Frame& at = frames_.back();
        if (at.role == Role::Root && at.key == "hasMore") page.has_more = value;
        if (at.role == Role::Server) {
            if (at.key == "password") row_.password = value;
            else if (at.key == "ranked") row_.ranked = value;
        }
        if (at.role == Role::Player && at.key == "aibot") player_is_bot_ = player_.bot = value;
        return true;
    }
    bool Int(int value) { return number(value); }
    bool Uint(unsigned value) { return number(value); }
    bool Int64(std::int64_t value) { return number(static_cast<double>(value)); }
    bool Uint64(std::uint64_t value) { return number(static_cast<double>(value)); }
    bool Double(double value) { return number(value); }
    bool Null() { return true; }

    bool root_was_list() const { return saw_servers_; }

private:
    enum class Role { Root, ServerArray, Server, PlayerArray, Player, TeamArray, Team, Other };
    struct Frame {
        Role role;
        std::string key;  // the object's key whose value comes next
    };

    bool enter(Role role) {
        if (frames_.size() + 1 > kMaxJsonDepth) {
            refusal = "it nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        frames_.push_back(Frame{role, {}});
        return true;
    }
    bool string_fits(const char* text, std::size_t length) {
        // Bytes first: a text of continuation bytes alone has no characters to count.
        if (length > kMaxJsonStringBytes) {
            refusal = "it holds a text longer than " + std::to_string(kMaxJsonStringBytes) + " bytes";
            return false;
        }
        if (utf8_characters(text, length) <= kMaxJsonString) return true;
        refusal = "it holds a text longer than " + std::to_string(kMaxJsonString) + " characters";
        return false;
    }
    void start_server() {
        row_ = ServerRow{};
        row_.sources = kFromList;
        ip_text_.clear();
        port_ = query_port_ = -1;
        num_players_ = 0;
        players_listed_ = false;
        players_seen_ = bots_seen_ = 0;
        players_past_cap_ = false;
        humans_given_ = bots_given_ = -1;
        teams_given_ = teams_cut_ = labels_cut_ = false;
        listed_teams_.clear();
        labels_.clear();
    }
    // The player just read, within the row's cap; and its team's label, by team number, for
    // the teams of a server whose list gives none of its own.
    void keep_player() {
        if (team_label_) {
            const auto same_team = [this](const Label& label) { return label.team == player_.team; };
            // Cleaned only for the first player of a team: the others' labels are not kept.
            if (std::none_of(labels_.begin(), labels_.end(), same_team)) {
                if (labels_.size() < kMaxRowTeams) labels_.push_back(Label{player_.team, player_text(*team_label_)});
                else labels_cut_ = true;
            }
        }
        if (row_.players.size() < kMaxRowPlayers) row_.players.push_back(std::move(player_));
        else row_.players_cut = true;
    }
    void finish_teams() {
        if (teams_given_) {
            row_.teams = std::move(listed_teams_);
            if (teams_cut_) row_.players_cut = true;
        } else {
            std::sort(labels_.begin(), labels_.end(), [](const Label& a, const Label& b) { return a.team < b.team; });
            for (Label& label : labels_) row_.teams.push_back(ServerTeam{std::move(label.name), 0});
            if (labels_cut_) row_.players_cut = true;
        }
    }
    void server_string(const std::string& key, const std::string& value) {
        if (key == "ip") ip_text_ = value;
        else if (key == "name") row_.name = clean_shown_text(text_from_utf8(value));
        else if (key == "mapName") row_.map = clean_shown_text(text_from_utf8(value));
        else if (key == "gameType") row_.game_type = clean_shown_text(text_from_utf8(value));
        else if (key == "gameVariant") row_.variant = clean_shown_text(text_from_utf8(value));
    }
    bool number(double value) {
        if (frames_.empty()) return true;
        const Frame& at = frames_.back();
        if (at.role == Role::Player) return player_value(at.key, value);
        if (at.role == Role::Team) {
            if (at.key == "score") team_.score = player_number(value);
            return true;
        }
        if (at.role != Role::Server) return true;
        const std::string& key = at.key;
        const bool whole = std::isfinite(value) && value == std::floor(value);
        if (key == "port" && whole && value >= 1 && value <= 65535) port_ = static_cast<int>(value);
        else if (key == "queryPort" && whole && value >= 1 && value <= 65535) query_port_ = static_cast<int>(value);
        else if (key == "mapSize") row_.map_size = count_from(value);
        else if (key == "numPlayers") num_players_ = count_from(value);
        else if (key == "maxPlayers") row_.max_players = count_from(value);
        else if (key == "reservedSlots") row_.reserved = count_from(value);
        // The last good list keeps the counts it had worked out.
        else if (key == "humans") humans_given_ = count_from(value);
        else if (key == "bots") bots_given_ = count_from(value);
        return true;
    }
    bool player_value(const std::string& key, double value) {
        if (key == "score") player_.score = player_number(value);
        else if (key == "kills") player_.kills = player_number(value);
        else if (key == "deaths") player_.deaths = player_number(value);
        else if (key == "ping") player_.ping = player_number(value);
        else if (key == "team") player_.team = player_number(value);
        else if (key == "pid" && std::isfinite(value) && value >= 0 && value < 1e18)
            player_.pid = static_cast<long long>(value);
        return true;
    }
    bool finish_server() {
        const auto ip = parse_dotted_ipv4(ip_text_);
        if (!ip || !joinable_ipv4(*ip) || port_ < 0) {
            ++page.skipped;
            return true;
        }
        if (page.rows.size() >= max_rows_) {
            refusal = "it lists more than " + std::to_string(max_rows_) + " servers";
            return false;
        }
        row_.ip = *ip;
        row_.port = static_cast<std::uint16_t>(port_);
        row_.query_port = query_port_ > 0 ? static_cast<std::uint16_t>(query_port_) : 0;
        // An empty players list beside a count of players says nothing of who they are; one
        // longer than any server holds is not believed either.
        const bool players_known = players_listed_ && players_seen_ > 0 && !players_past_cap_;
        row_.bots = players_past_cap_ ? 0 : bots_seen_;
        row_.humans = players_known ? players_seen_ - row_.bots : std::max(0, num_players_ - row_.bots);
        if (humans_given_ >= 0) row_.humans = humans_given_;
        if (bots_given_ >= 0) row_.bots = bots_given_;
        // Who plays is known as the counts are: from a list of them, or from an empty one
        // beside no count of players.
        row_.players_listed = players_listed_ && (players_seen_ > 0 || num_players_ == 0);
        if (row_.players_listed) {
            finish_teams();
        } else {
            row_.players.clear();
            row_.players_cut = false;
        }
        page.last_address = ip_text_ + ":" + std::to_string(port_);
        page.rows.push_back(std::move(row_));
        return true;
    }

    std::size_t max_rows_;
    std::vector<Frame> frames_;
    bool saw_servers_ = false;
    ServerRow row_;
    std::string ip_text_;
    int port_ = -1;
    int query_port_ = -1;
    int num_players_ = 0;
    bool players_listed_ = false;
    bool player_is_bot_ = false;
    int players_seen_ = 0;
    int bots_seen_ = 0;
    bool players_past_cap_ = false;
    int humans_given_ = -1;
    int bots_given_ = -1;
    // The player and team being read, and what the server's players and teams gave so far.
    struct Label {
        int team;
        std::wstring name;
    };
    ServerPlayer player_;
    std::optional<std::string> team_label_;  // as the list wrote it
    ServerTeam team_;
    bool teams_given_ = false;
    bool teams_cut_ = false;
    bool labels_cut_ = false;
    std::vector<ServerTeam> listed_teams_;
    std::vector<Label> labels_;
};

}  // namespace

std::wstring list_url_problem(const std::wstring& url, std::string* base) {
    const std::wstring shown = quoted_shown(url);
    std::size_t scheme = 0;
    if (starts_ignoring_case(url, L"http://")) scheme = 7;
    else if (starts_ignoring_case(url, L"https://")) scheme = 8;
    if (!scheme) return L"The server list's address " + shown + L" does not start with http:// or https://.";
    if (url.size() > kMaxListUrlLength)
        return L"The server list's address is longer than " + decimal_text(kMaxListUrlLength) + L" characters.";
    for (wchar_t c : url)
        if (c <= L' ' || c > L'~' || c == L'?' || c == L'#' || c == L'@' || c == L'\\')
            return L"The server list's address " + shown +
                   L" holds a space, a '?', a '#', a '@', a backslash or a character outside printable ASCII.";
    const std::size_t slash = url.find(L'/', scheme);
    const std::wstring authority = url.substr(scheme, slash == std::wstring::npos ? std::wstring::npos : slash - scheme);
    const std::size_t colon = authority.find(L':');
    const std::wstring problem = host_problem(authority.substr(0, colon));
    if (!problem.empty()) return problem;
    if (colon != std::wstring::npos && !port_number(authority.substr(colon + 1)))
        return L"The server list's port " + quoted_shown(authority.substr(colon + 1)) +
               L" is not a number from 1 to 65535.";
    *base = narrowed_ascii(url);
    if (slash == std::wstring::npos || base->back() != '/') *base += '/';
    return L"";
}

std::string first_list_page_url(const std::string& base_url) {
    return base_url + "servers?perPage=" + std::to_string(kListPageSize);
}

std::string next_list_page_url(const std::string& base_url, const std::string& cursor, const std::string& after) {
    return first_list_page_url(base_url) + "&cursor=" + percent_encoded(cursor) + "&after=" + percent_encoded(after);
}

ListPage read_list_page(const std::string& body, std::size_t max_rows) {
    ListPage refused;
    if (body.size() > kMaxListBody) {
        refused.error = "The answer is larger than " + std::to_string(kMaxListBody / (1024 * 1024)) + " MiB.";
        return refused;
    }
    // JSON never holds a raw NUL; the in-place reader below would take one for the end.
    if (body.find('\0') != std::string::npos) {
        refused.error = "The list is not valid JSON (it holds a NUL byte).";
        return refused;
    }
    // Read in place, recursively: the reader then keeps nothing on a stack of its own, and
    // the recursion ends at the depth cap, where the handler stops it.
    std::vector<char> text(body.begin(), body.end());
    text.push_back('\0');
    PageReader handler(max_rows);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(text.data());
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseInsituFlag>(stream, handler);
    if (!handler.refusal.empty()) {
        refused.error = "The list was refused: " + handler.refusal + ".";
        return refused;
    }
    if (result.IsError()) {
        refused.error = std::string("The list is not valid JSON (") + rapidjson::GetParseError_En(result.Code()) +
                        " at byte " + std::to_string(result.Offset()) + ").";
        return refused;
    }
    if (!handler.root_was_list()) {
        refused.error = "The answer holds no list of servers.";
        return refused;
    }
    ListPage page = std::move(handler.page);
    page.read = true;
    return page;
}

}  // namespace varnhold
