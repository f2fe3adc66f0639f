#pragma once
// A game server's own answer: the game's UDP query protocol (version 3), asked once on the
// server's query port and answered in up to 16 packets that may come in any order, twice,
// or not at all. Each packet is hostile: it is checked against the request it claims to
// answer and against the caps before it is kept. Pure.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/servers/server_row.h"

namespace varnhold {

constexpr std::size_t kMaxAnswerPackets = 16;
constexpr std::size_t kMaxAnswerPacket = 1400;  // bytes
constexpr std::size_t kMaxAnswerText = 256;     // bytes of one key, value or player field
// Bytes of the one value that is prose, the server's sponsor text: room for a description of
// kMaxDescriptionText characters before it is cut.
constexpr std::size_t kMaxSponsorText = 1024;
constexpr std::size_t kMaxAnswerPlayers = kMaxRowPlayers;

// The request for the server's keys, players and teams, in split packets, with `id` to be
// echoed in every packet of the answer. Battlefield 2 answers it without a challenge first.
std::string query_request(std::uint32_t id);

struct QueryAnswer {
    std::map<std::string, std::string> keys;  // server keys, raw bytes
    bool players_listed = false;              // the answer had a players section
    int players = 0;                          // entries with a player_ name
    int bots = 0;                             // of them, those flagged AIBot_
    // Who they are, by entry: texts cleaned and cut (kMaxPlayerText), at most kMaxRowPlayers
    // players and kMaxRowTeams teams, the first of each; `cut` when the answer named more.
    std::vector<ServerPlayer> player_list;
    std::vector<ServerTeam> team_list;
    bool cut = false;
};

// Gathers the packets of one request's answer.
class AnswerAssembler {
public:
    explicit AnswerAssembler(std::uint32_t id) : id_(id) {}

    enum class Outcome {
        Ignored,   // not for this request (wrong id, not an answer), or a duplicate
        Kept,      // a part of the answer; more to come
        Complete,  // every part is here
        Refused,   // a cap was broken: the answer is not used
    };
    // `truncated`: the datagram was larger than what the socket kept.
    Outcome add(const std::string& packet, bool truncated);
    bool complete() const { return complete_; }
    bool refused() const { return !refusal_.empty(); }
    const std::string& refusal() const { return refusal_; }
    // The whole answer once complete; nullopt before, or when a part breaks a cap.
    std::optional<QueryAnswer> answer() const;

private:
    std::uint32_t id_;
    std::map<int, std::string> parts_;  // by packet index, payload after the split header
    int last_index_ = -1;
    bool complete_ = false;
    std::string refusal_;
};

// The row values a server's answer gives (sources kFromQuery), and its game port (hostport)
// when it names a good one.
struct AnsweredServer {
    ServerRow row;
    std::optional<std::uint16_t> game_port;
};
AnsweredServer row_from_answer(QueryAnswer answer);

}  // namespace varnhold
