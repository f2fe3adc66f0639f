// A server's query answer on any bytes: the input is cut into datagrams at each "\n--\n"
// and fed to one request's assembler (id 0x01020304) in several orders: as given, reversed,
// rotated, shuffled by a seed drawn from the input, and with every packet sent twice. The
// network may do any of these to an honest server's packets, so when the packets are one
// whole answer (every index from 0 to the one marked last, each with one content, none
// over a cap) every order gives the same answer: the same keys, players (each with every
// field), teams and bots. In any order, what comes out keeps the caps: at most 256 players
// and 8 teams, each text cleaned and at most 64 characters, the description cleaned and at
// most 512.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/servers/server_query.h"
#include "core/servers/server_text.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace varnhold;

constexpr std::uint32_t kId = 0x01020304;

struct Packet {
    std::string bytes;  // what the socket kept
    bool truncated = false;
};

struct Assembled {
    bool complete = false;
    bool refused = false;
    std::optional<QueryAnswer> answer;
};

std::vector<Packet> packets_of(const std::string& input) {
    std::vector<Packet> packets;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = input.find("\n--\n", start);
        const std::string datagram = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        packets.push_back(Packet{datagram.substr(0, kMaxAnswerPacket), datagram.size() > kMaxAnswerPacket});
        if (end == std::string::npos) return packets;
        start = end + 4;
    }
}

// Whether the packets are one honest answer to kId, as a server sends it: read here from the
// protocol's header layout (type 0, the id, "splitnum\0", the index byte with 0x80 on the last).
bool whole_answer(const std::vector<Packet>& packets) {
    static const std::string kSplit("splitnum\0", 9);
    std::map<int, const Packet*> by_index;
    std::optional<int> last;
    for (const Packet& p : packets) {
        const std::string& b = p.bytes;
        if (b.size() < 15 || b[0] != '\0' || b.compare(5, 9, kSplit) != 0) continue;
        const std::uint32_t id = (std::uint32_t{static_cast<std::uint8_t>(b[1])} << 24) |
                                 (std::uint32_t{static_cast<std::uint8_t>(b[2])} << 16) |
                                 (std::uint32_t{static_cast<std::uint8_t>(b[3])} << 8) | static_cast<std::uint8_t>(b[4]);
        if (id != kId) continue;  // another request's: ignored in any order
        if (p.truncated) return false;
        const int index = static_cast<std::uint8_t>(b[14]) & 0x7F;
        if (index >= static_cast<int>(kMaxAnswerPackets)) return false;
        const auto seen = by_index.emplace(index, &p);
        if (!seen.second && seen.first->second->bytes != b) return false;  // two contents for one part
        if (static_cast<std::uint8_t>(b[14]) & 0x80) last = index;
    }
    if (!last || by_index.empty() || by_index.rbegin()->first != *last) return false;
    // Each index once, none marked last but the highest, and none missing below it.
    for (const auto& part : by_index)
        if ((static_cast<std::uint8_t>(part.second->bytes[14]) & 0x80) && part.first != *last) return false;
    return static_cast<int>(by_index.size()) == *last + 1;
}

Assembled assemble(const std::vector<Packet>& packets, const std::vector<std::size_t>& order) {
    AnswerAssembler parts(kId);
    for (std::size_t i : order) parts.add(packets[i].bytes, packets[i].truncated);
    Assembled out;
    out.complete = parts.complete();
    out.refused = parts.refused();
    out.answer = parts.answer();

    FUZZ_CHECK(!(out.complete && out.refused), text_from_utf8(parts.refusal()));
    if (out.refused) FUZZ_CHECK(!out.answer, text_from_utf8(parts.refusal()));
    if (out.answer) {
        FUZZ_CHECK(out.complete, L"an answer before every part came");
        const QueryAnswer& a = *out.answer;
        FUZZ_CHECK(a.bots >= 0 && a.bots <= a.players && a.players <= static_cast<int>(kMaxAnswerPlayers),
                   std::to_wstring(a.players) + L" players, " + std::to_wstring(a.bots) + L" bots");
        for (const auto& key : a.keys)
            FUZZ_CHECK(key.first.size() <= kMaxAnswerText &&
                           key.second.size() <= (key.first == "sponsortext" ? kMaxSponsorText : kMaxAnswerText),
                       text_from_utf8(key.first));
        FUZZ_CHECK(a.player_list.size() <= kMaxRowPlayers && a.team_list.size() <= kMaxRowTeams,
                   std::to_wstring(a.player_list.size()) + L" players, " + std::to_wstring(a.team_list.size()) +
                       L" teams");
        FUZZ_CHECK(a.players == static_cast<int>(a.player_list.size()), std::to_wstring(a.players));
        int flagged = 0;
        for (const ServerPlayer& p : a.player_list) {
            FUZZ_CHECK(p.name.size() <= kMaxPlayerText && clean_shown_text(p.name, kMaxPlayerText) == p.name, p.name);
            FUZZ_CHECK(!p.tag && !p.kills, L"a tag or kills the query does not give: " + p.name);
            FUZZ_CHECK(p.pid >= 0, std::to_wstring(p.pid));
            if (p.bot) ++flagged;
        }
        FUZZ_CHECK(flagged == a.bots, std::to_wstring(flagged) + L" flagged, " + std::to_wstring(a.bots) + L" bots");
        for (const ServerTeam& t : a.team_list)
            FUZZ_CHECK(t.name.size() <= kMaxPlayerText && clean_shown_text(t.name, kMaxPlayerText) == t.name, t.name);
        const AnsweredServer server = row_from_answer(a);
        FUZZ_CHECK(!server.game_port || *server.game_port != 0, L"game port 0");
        if (a.players_listed)
            FUZZ_CHECK(server.row.players_listed && server.row.players.size() == a.player_list.size() &&
                           server.row.teams.size() == a.team_list.size() && server.row.players_cut == a.cut,
                       L"the row lost who plays");
        FUZZ_CHECK(server.row.humans >= 0 && server.row.bots >= 0, std::to_wstring(server.row.humans));
        FUZZ_CHECK(server.row.description.size() <= kMaxDescriptionText &&
                       clean_shown_text(server.row.description, kMaxDescriptionText) == server.row.description,
                   server.row.description);
    }
    return out;
}

bool same_players(const std::vector<ServerPlayer>& a, const std::vector<ServerPlayer>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const ServerPlayer& x = a[i];
        const ServerPlayer& y = b[i];
        if (x.name != y.name || x.tag != y.tag || x.score != y.score || x.kills != y.kills || x.deaths != y.deaths ||
            x.ping != y.ping || x.team != y.team || x.bot != y.bot || x.pid != y.pid)
            return false;
    }
    return true;
}

bool same_teams(const std::vector<ServerTeam>& a, const std::vector<ServerTeam>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].score != b[i].score) return false;
    return true;
}

bool same(const Assembled& a, const Assembled& b) {
    if (a.complete != b.complete || a.refused != b.refused || a.answer.has_value() != b.answer.has_value())
        return false;
    if (!a.answer) return true;
    return a.answer->keys == b.answer->keys && a.answer->players_listed == b.answer->players_listed &&
           a.answer->players == b.answer->players && a.answer->bots == b.answer->bots &&
           same_players(a.answer->player_list, b.answer->player_list) &&
           same_teams(a.answer->team_list, b.answer->team_list) && a.answer->cut == b.answer->cut;
}

std::uint64_t seed_of(const std::string& input) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : input) h = (h ^ c) * 0x100000001B3ull;
    return h | 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::vector<Packet> packets = packets_of(input);
    const std::size_t n = packets.size();

    std::vector<std::vector<std::size_t>> orders(5);
    std::vector<std::size_t>& given = orders[0];
    for (std::size_t i = 0; i < n; ++i) given.push_back(i);
    orders[1].assign(given.rbegin(), given.rend());
    orders[2] = given;
    if (n > 1) std::rotate(orders[2].begin(), orders[2].begin() + static_cast<std::ptrdiff_t>((n + 1) / 2 % n), orders[2].end());
    // A shuffle the input itself chooses, so that each input tries an order of its own.
    orders[3] = given;
    std::uint64_t state = seed_of(input);
    for (std::size_t i = n; i > 1; --i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::swap(orders[3][i - 1], orders[3][state % i]);
    }
    // Each packet of the shuffle twice in a row, as a network that doubles datagrams.
    for (std::size_t i : orders[3]) {
        orders[4].push_back(i);
        orders[4].push_back(i);
    }

    const Assembled first = assemble(packets, given);
    const bool whole = whole_answer(packets);
    if (whole) FUZZ_CHECK(first.complete && !first.refused, L"a whole answer not taken");
    for (std::size_t k = 1; k < orders.size(); ++k) {
        const Assembled other = assemble(packets, orders[k]);
        if (whole) FUZZ_CHECK(same(first, other), L"order " + std::to_wstring(k) + L" gave another answer");
    }
    return 0;
}
