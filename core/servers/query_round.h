#pragma once
// The servers' own answers in one refresh: every server asked once from the one socket, the
// moment its address is known, with a retry and an end of its own; and the sources' rows
// merged with the answers that came so far. Internal to core/servers.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/servers/network_ports.h"
#include "core/servers/scrambler.h"
#include "core/servers/server_query.h"
#include "core/servers/server_row.h"
#include "core/servers/server_rows.h"

namespace varnhold::refresh {

inline constexpr std::uint64_t kQueryRetryMs = 500;
inline constexpr std::uint64_t kQueryTimeoutMs = 1500;

struct QueryAsk {
    Endpoint to;
    std::uint32_t ids[2] = {0, 0};
    std::uint64_t sent_ms[2] = {0, 0};
    std::optional<std::uint64_t> first_packet_ms[2];
    std::vector<AnswerAssembler> parts;  // one per request sent
    bool done = false;
    std::optional<AnsweredServer> answer;
    int ping_ms = 0;
};

inline std::uint64_t endpoint_key(std::uint32_t ip, std::uint16_t port) { return (std::uint64_t{ip} << 16) | port; }

// Every server asked in one refresh, each once, from the one socket: a server is asked the
// moment its address is known, and its answer taken whenever it comes, so that the refresh
// waits for the slowest server, not for the sum of them. Each ask has its own retry and end,
// counted from when it was sent.
class QueryRound {
public:
    QueryRound(DatagramSocket& udp, Scrambler& scrambler) : udp_(udp), scrambler_(scrambler) {}

    // Asks the server at `to` unless it was asked already. False when the round holds as many
    // servers as a list may: the rest are not asked.
    bool ask(const Endpoint& to) {
        const std::uint64_t key = endpoint_key(to.ip, to.port);
        if (ask_of_.count(key)) return true;
        if (asks_.size() >= kMaxServerRows) return false;
        ask_of_.emplace(key, asks_.size());
        asks_.emplace_back();
        QueryAsk& ask = asks_.back();
        ask.to = to;
        ask.ids[0] = scrambler_.next() & 0x7FFFFFFFu;
        do ask.ids[1] = scrambler_.next() & 0x7FFFFFFFu;
        while (ask.ids[1] == ask.ids[0]);
        ask.parts.emplace_back(ask.ids[0]);
        ask.sent_ms[0] = udp_.now_ms();
        udp_.send_to(ask.to, query_request(ask.ids[0]));
        ++pending_;
        return true;
    }

    bool pending() const { return pending_ > 0; }

    // Sends the retries that are due and ends the asks whose time is up, then waits up to
    // `most_ms` for one datagram and takes it. True when it completed an answer.
    bool step(int most_ms, const CancelFlag& cancel) {
        const std::uint64_t now = udp_.now_ms();
        for (; retried_ < asks_.size() && asks_[retried_].sent_ms[0] + kQueryRetryMs <= now; ++retried_) {
            QueryAsk& ask = asks_[retried_];
            // Once more for the servers that sent nothing at all: a datagram may be lost.
            if (ask.done || ask.first_packet_ms[0]) continue;
            ask.parts.emplace_back(ask.ids[1]);
            ask.sent_ms[1] = udp_.now_ms();
            udp_.send_to(ask.to, query_request(ask.ids[1]));
        }
        for (; ended_ < asks_.size() && asks_[ended_].sent_ms[0] + kQueryTimeoutMs <= now; ++ended_)
            finish(asks_[ended_]);
        if (!pending_) return false;
        std::uint64_t until = now + static_cast<std::uint64_t>(most_ms);
        if (retried_ < asks_.size()) until = std::min(until, asks_[retried_].sent_ms[0] + kQueryRetryMs);
        if (ended_ < asks_.size()) until = std::min(until, asks_[ended_].sent_ms[0] + kQueryTimeoutMs);
        const int wait = static_cast<int>(until - std::min(until, now));
        const auto datagram = udp_.receive(std::max(wait, 1), cancel);
        return datagram && take(*datagram);
    }

    const QueryAsk* find(std::uint32_t ip, std::uint16_t port) const {
        const auto found = ask_of_.find(endpoint_key(ip, port));
        return found == ask_of_.end() ? nullptr : &asks_[found->second];
    }
    std::size_t asked() const { return asks_.size(); }
    int answered() const { return answered_; }

private:
    void finish(QueryAsk& ask) {
        if (ask.done) return;
        ask.done = true;
        --pending_;
    }

    bool take(const Datagram& datagram) {
        const auto found = ask_of_.find(endpoint_key(datagram.from.ip, datagram.from.port));
        if (found == ask_of_.end()) return false;
        QueryAsk& ask = asks_[found->second];
        if (ask.done) return false;
        for (std::size_t k = 0; k < ask.parts.size(); ++k) {
            const AnswerAssembler::Outcome outcome = ask.parts[k].add(datagram.bytes, datagram.truncated);
            if (outcome == AnswerAssembler::Outcome::Ignored) continue;
            if (!ask.first_packet_ms[k]) ask.first_packet_ms[k] = datagram.received_ms;
            if (outcome == AnswerAssembler::Outcome::Refused) {
                finish(ask);
            } else if (outcome == AnswerAssembler::Outcome::Complete) {
                finish(ask);
                if (auto answer = ask.parts[k].answer()) {
                    ask.answer = row_from_answer(std::move(*answer));
                    const std::uint64_t sent = ask.sent_ms[k];
                    const std::uint64_t got = *ask.first_packet_ms[k];
                    ask.ping_ms = static_cast<int>(std::min<std::uint64_t>(got > sent ? got - sent : 0, 60000));
                    ++answered_;
                    return true;
                }
            }
            return false;
        }
        return false;
    }

    DatagramSocket& udp_;
    Scrambler& scrambler_;
    // A deque: an ask stays where it is while others are added.
    std::deque<QueryAsk> asks_;
    std::unordered_map<std::uint64_t, std::size_t> ask_of_;
    std::size_t pending_ = 0;
    std::size_t retried_ = 0;  // asks before this one are past their retry time
    std::size_t ended_ = 0;    // and these past their end
    int answered_ = 0;
};

// Where a row is asked: its query port, or the default one as a guess.
inline Endpoint query_endpoint(const ServerRow& row) {
    return Endpoint{row.ip, row.query_port ? row.query_port : kDefaultQueryPort};
}

// The values a server's own answer gives a row; its address and where it came from stay.
void take_answer_values(ServerRow& row, const ServerRow& answer);

struct MergedRows {
    std::vector<RankedRow> rows;
    bool capped = false;  // more than kMaxServerRows, before or after the answers
};

// The sources' rows (in the sources' order, whatever order they came in) merged, with the
// answers that came so far: the same for a snapshot as for the end. A server's own word on
// its game port wins over a list's; an answer to a guessed query port that names another
// game port is that other server, a row of its own.
MergedRows merge_with_answers(std::vector<RankedRow> rows, const QueryRound& round);

}  // namespace varnhold::refresh
