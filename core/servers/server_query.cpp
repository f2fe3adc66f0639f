#include "core/servers/server_query.h"

#include <algorithm>
#include <string_view>

#include "core/servers/server_text.h"
#include "core/text.h"

namespace varnhold {

namespace {

const std::string kSplitMark("splitnum\0", 9);
constexpr std::size_t kHeaderSize = 1 + 4 + 9 + 1;  // type, id, "splitnum", index byte
constexpr std::uint8_t kLastPacket = 0x80;

enum Section : std::uint8_t { kServerSection = 0, kPlayerSection = 1, kTeamSection = 2 };

void put_id(std::string& out, std::uint32_t id) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((id >> shift) & 0xFF);
}

std::uint32_t id_at(const std::string& packet) {
    std::uint32_t id = 0;
    for (int i = 1; i <= 4; ++i) id = (id << 8) | static_cast<std::uint8_t>(packet[i]);
    return id;
}

// The fields of a player a row keeps, in the order the answer's reader looks them up.
enum PlayerField : std::size_t { kName, kScore, kPing, kTeam, kDeaths, kPid, kBotFlag, kPlayerFields };

std::optional<PlayerField> kept_player_field(std::string_view field) {
    static const char* const kFields[kPlayerFields] = {"player_", "score_", "ping_", "team_", "deaths_", "pid_", "AIBot_"};
    for (std::size_t f = 0; f < kPlayerFields; ++f)
        if (field == kFields[f]) return static_cast<PlayerField>(f);
    return std::nullopt;
}

// One field's values by entry, below a cap: the first value an entry is given is the one
// kept, whatever packet repeats it.
class EntryValues {
public:
    void put(int entry, std::string_view value) {
        const auto at = static_cast<std::size_t>(entry);
        if (at >= values_.size()) values_.resize(at + 1);
        if (!values_[at]) values_[at].emplace(value);
    }
    const std::string* find(int entry) const {
        const auto at = static_cast<std::size_t>(entry);
        return at < values_.size() && values_[at] ? &*values_[at] : nullptr;
    }
    std::size_t count() const {
        std::size_t n = 0;
        for (const auto& value : values_) n += value ? 1 : 0;
        return n;
    }
    // Entries that have a value, lowest first.
    template <typename Visit>
    void each(Visit visit) const {
        for (std::size_t at = 0; at < values_.size(); ++at)
            if (values_[at]) visit(static_cast<int>(at), *values_[at]);
    }

private:
    std::vector<std::optional<std::string>> values_;
};

// The values of the players' and teams' fields gathered from every packet, by field and
// entry: only the fields a row keeps, and only the entries within its caps.
struct EntryFields {
    EntryValues players[kPlayerFields];
    EntryValues team_names;
    EntryValues team_scores;
    bool players_past_cap = false;
    bool teams_past_cap = false;
};

// One packet's payload read into the answer. False when a text breaks the cap.
class PartReader {
public:
    PartReader(const std::string& bytes, QueryAnswer& answer, EntryFields& fields)
        : bytes_(bytes), answer_(answer), fields_(fields) {}

    bool read() {
        while (at_ < bytes_.size()) {
            const auto section = static_cast<std::uint8_t>(bytes_[at_++]);
            bool ok = true;
            if (section == kServerSection) ok = read_server_keys();
            else if (section == kPlayerSection || section == kTeamSection) ok = read_fields(section);
            else return true;  // not this protocol's: the rest of the packet is not read
            if (!ok) return false;
        }
        return true;
    }

private:
    // The next NUL-ended text, a view into the packet; nullopt at the packet's end (a text cut
    // by the split).
    std::optional<std::string_view> text(std::size_t limit = kMaxAnswerText) {
        const std::size_t end = bytes_.find('\0', at_);
        if (end == std::string::npos) {
            at_ = bytes_.size();
            return std::nullopt;
        }
        const std::string_view out(bytes_.data() + at_, end - at_);
        at_ = end + 1;
        if (out.size() > limit) too_long_ = true;
        return out;
    }
    bool read_server_keys() {
        for (;;) {
            const auto key = text();
            if (too_long_) return false;
            if (!key || key->empty()) return true;
            const auto value = text(*key == "sponsortext" ? kMaxSponsorText : kMaxAnswerText);
            if (too_long_) return false;
            if (!value) return true;
            answer_.keys.emplace(std::string(*key), std::string(*value));
        }
    }
    bool read_fields(std::uint8_t section) {
        for (;;) {
            const auto field = text();
            if (too_long_) return false;
            if (!field || field->empty()) return true;
            if (at_ >= bytes_.size()) return true;
            // Where this packet's values of the field start: a list split over packets
            // resumes at the entry the earlier packet did not reach.
            int index = static_cast<std::uint8_t>(bytes_[at_++]);
            const bool names = section == kPlayerSection && *field == "player_";
            const std::optional<PlayerField> kept =
                section == kPlayerSection ? kept_player_field(*field) : std::nullopt;
            EntryValues* team_values = nullptr;
            if (section == kTeamSection && *field == "team_t") team_values = &fields_.team_names;
            if (section == kTeamSection && *field == "score_t") team_values = &fields_.team_scores;
            for (;;) {
                const auto value = text();
                if (too_long_) return false;
                if (!value || value->empty()) break;
                if (section == kPlayerSection) {
                    answer_.players_listed = true;
                    if (index >= static_cast<int>(kMaxAnswerPlayers)) {
                        if (names) fields_.players_past_cap = true;
                    } else if (kept) {
                        fields_.players[*kept].put(index, *value);
                    }
                } else if (team_values) {
                    if (index >= static_cast<int>(kMaxRowTeams)) {
                        if (team_values == &fields_.team_names) fields_.teams_past_cap = true;
                    } else {
                        team_values->put(index, *value);
                    }
                }
                ++index;
            }
            if (section == kPlayerSection) answer_.players_listed = true;
        }
    }

    const std::string& bytes_;
    QueryAnswer& answer_;
    EntryFields& fields_;
    std::size_t at_ = 0;
    bool too_long_ = false;
};

int number_of(const std::map<std::string, std::string>& keys, const char* key, int high) {
    const auto found = keys.find(key);
    if (found == keys.end()) return 0;
    const std::optional<unsigned long> value = decimal_number(found->second, 9);
    return value ? std::min(static_cast<int>(*value), high) : 0;
}

// A whole number the game writes with printf: an optional '-', then 1 to `max_digits` digits.
std::optional<long long> signed_value(std::string_view text, std::size_t max_digits) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > max_digits) return std::nullopt;
    long long value = 0;
    for (char c : digits) {
        if (!is_ascii_digit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// The entry's value of a field; `fallback` when the entry is missing or no number.
long long entry_number(const EntryValues& values, int entry, std::size_t max_digits, long long fallback = 0) {
    const std::string* value = values.find(entry);
    return value ? signed_value(*value, max_digits).value_or(fallback) : fallback;
}

std::wstring entry_text(const std::string& bytes) {
    return clean_shown_text(text_from_server_bytes(bytes), kMaxPlayerText);
}

// The players and teams of the answer, as the row keeps them. The query gives a player's
// name as one text, clan tag and all: it is kept whole and the tag left unknown, as are the
// kills, which the query does not count.
void take_entries(const EntryFields& fields, QueryAnswer& answer) {
    const EntryValues& names = fields.players[kName];
    answer.player_list.reserve(names.count());
    names.each([&](int entry, const std::string& name) {
        ServerPlayer player;
        player.name = entry_text(name);
        player.score = static_cast<int>(entry_number(fields.players[kScore], entry, 9));
        player.deaths = static_cast<int>(entry_number(fields.players[kDeaths], entry, 9));
        player.ping = static_cast<int>(entry_number(fields.players[kPing], entry, 9));
        player.team = static_cast<int>(entry_number(fields.players[kTeam], entry, 9));
        // An account's number is above zero; anything else is no account.
        player.pid = std::max(0LL, entry_number(fields.players[kPid], entry, 18));
        const std::string* flag = fields.players[kBotFlag].find(entry);
        player.bot = flag && *flag == "1";
        if (player.bot) ++answer.bots;
        answer.player_list.push_back(std::move(player));
    });
    answer.players = static_cast<int>(answer.player_list.size());
    fields.team_names.each([&](int entry, const std::string& name) {
        ServerTeam team;
        team.name = entry_text(name);
        team.score = static_cast<int>(entry_number(fields.team_scores, entry, 9));
        answer.team_list.push_back(std::move(team));
    });
    answer.cut = fields.players_past_cap || fields.teams_past_cap;
}

std::wstring shown_key(const std::map<std::string, std::string>& keys, const char* key,
                       std::size_t limit = kShownTextLength) {
    const auto found = keys.find(key);
    return found == keys.end() ? std::wstring() : clean_shown_text(text_from_server_bytes(found->second), limit);
}

}  // namespace

std::string query_request(std::uint32_t id) {
    std::string request("\xFE\xFD\x00", 3);
    put_id(request, id);
    // Server keys, players and teams, and the wish for split packets.
    request += std::string("\xFF\xFF\xFF\x01", 4);
    return request;
}

AnswerAssembler::Outcome AnswerAssembler::add(const std::string& packet, bool truncated) {
    if (refused() || complete_) return Outcome::Ignored;
    if (packet.size() < kHeaderSize || packet[0] != '\0' || packet.compare(5, kSplitMark.size(), kSplitMark) != 0)
        return Outcome::Ignored;
    if (id_at(packet) != id_) return Outcome::Ignored;
    if (truncated || packet.size() > kMaxAnswerPacket) {
        refusal_ = "an answer packet is larger than " + std::to_string(kMaxAnswerPacket) + " bytes";
        return Outcome::Refused;
    }
    const auto index_byte = static_cast<std::uint8_t>(packet[kHeaderSize - 1]);
    const int index = index_byte & ~kLastPacket;
    const bool last = (index_byte & kLastPacket) != 0;
    if (index >= static_cast<int>(kMaxAnswerPackets)) {
        refusal_ = "the answer is split into more than " + std::to_string(kMaxAnswerPackets) + " packets";
        return Outcome::Refused;
    }
    if (parts_.count(index) || (last && last_index_ >= 0)) return Outcome::Ignored;
    if (last_index_ >= 0 && index > last_index_) return Outcome::Ignored;  // after the last one: not ours
    if (last) {
        if (!parts_.empty() && parts_.rbegin()->first > index) return Outcome::Ignored;
        last_index_ = index;
    }
    parts_.emplace(index, packet.substr(kHeaderSize));
    if (last_index_ >= 0 && static_cast<int>(parts_.size()) == last_index_ + 1) {
        complete_ = true;
        return Outcome::Complete;
    }
    return Outcome::Kept;
}

std::optional<QueryAnswer> AnswerAssembler::answer() const {
    if (!complete_) return std::nullopt;
    QueryAnswer answer;
    EntryFields fields;
    for (const auto& part : parts_) {
        PartReader reader(part.second, answer, fields);
        if (!reader.read()) return std::nullopt;
    }
    take_entries(fields, answer);
    return answer;
}

AnsweredServer row_from_answer(QueryAnswer answer) {
    AnsweredServer out;
    ServerRow& row = out.row;
    const auto& keys = answer.keys;
    row.sources = kFromQuery;
    row.name = shown_key(keys, "hostname");
    row.map = shown_key(keys, "mapname");
    row.game_type = shown_key(keys, "gametype");
    row.variant = shown_key(keys, "gamevariant");
    row.description = shown_key(keys, "sponsortext", kMaxDescriptionText);
    row.max_players = number_of(keys, "maxplayers", 1000);
    row.map_size = number_of(keys, "bf2_mapsize", 1000);
    row.reserved = number_of(keys, "bf2_reservedslots", 1000);
    row.password = number_of(keys, "password", 1) == 1;
    row.ranked = number_of(keys, "bf2_ranked", 1) == 1;
    if (answer.players_listed) {
        row.bots = answer.bots;
        row.humans = answer.players - answer.bots;
        row.players = std::move(answer.player_list);
        row.teams = std::move(answer.team_list);
        row.players_listed = true;
        row.players_cut = answer.cut;
    } else {
        row.humans = number_of(keys, "numplayers", 1000);
    }
    const int port = number_of(keys, "hostport", 65536);
    if (port >= 1 && port <= 65535) out.game_port = static_cast<std::uint16_t>(port);
    return out;
}

}  // namespace varnhold
