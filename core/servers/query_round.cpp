#include "core/servers/query_round.h"

namespace varnhold::refresh {

void take_answer_values(ServerRow& row, const ServerRow& answer) {
    row.name = answer.name;
    row.map = answer.map;
    row.map_size = answer.map_size;
    row.game_type = answer.game_type;
    row.variant = answer.variant;
    row.humans = answer.humans;
    row.bots = answer.bots;
    row.reserved = answer.reserved;
    row.max_players = answer.max_players;
    row.password = answer.password;
    row.ranked = answer.ranked;
    row.description = answer.description;
    // An answer without a players section says nothing of who plays: what the row knew stays.
    if (answer.players_listed) {
        row.players = answer.players;
        row.teams = answer.teams;
        row.players_listed = true;
        row.players_cut = answer.players_cut;
    }
}

MergedRows merge_with_answers(std::vector<RankedRow> rows, const QueryRound& round) {
    MergedRows out;
    out.rows = merge_ranked_rows(std::move(rows));
    if (out.rows.size() > kMaxServerRows) {
        out.rows.resize(kMaxServerRows);
        out.capped = true;
    }
    std::vector<RankedRow> answered_rows;
    std::unordered_map<const QueryAsk*, std::size_t> answer_row;
    for (RankedRow& item : out.rows) {
        ServerRow& row = item.row;
        const bool guessed = row.query_port == 0;
        const Endpoint to = query_endpoint(row);
        const QueryAsk* ask = round.find(to.ip, to.port);
        if (!ask || !ask->answer) continue;
        const AnsweredServer& answer = *ask->answer;
        auto found = answer_row.find(ask);
        if (found == answer_row.end()) {
            RankedRow answered{answer.row, RowRank::Query};
            answered.row.ip = to.ip;
            answered.row.query_port = to.port;
            answered.row.ping_ms = ask->ping_ms;
            answered.row.port = answer.game_port.value_or(0);
            found = answer_row.emplace(ask, answered_rows.size()).first;
            answered_rows.push_back(std::move(answered));
        }
        if (guessed) {
            if (answer.game_port && *answer.game_port != row.port) continue;
            row.query_port = to.port;
        } else if (answer.game_port) {
            row.port = *answer.game_port;
        }
        ServerRow& answered = answered_rows[found->second].row;
        if (!answered.port) answered.port = row.port;
    }
    for (RankedRow& item : answered_rows) out.rows.push_back(std::move(item));
    out.rows = merge_ranked_rows(std::move(out.rows));
    // Answers on guessed ports may add as many rows again: the list written from these rows
    // must be one its own reader takes.
    if (out.rows.size() > kMaxServerRows) {
        out.rows.resize(kMaxServerRows);
        out.capped = true;
    }
    return out;
}

}  // namespace varnhold::refresh
