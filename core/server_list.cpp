#include "core/server_list.h"

#include <algorithm>
#include <unordered_map>

#include "core/command_line.h"
#include "core/json_writer.h"
#include "core/master_server.h"
#include "core/server_files.h"
#include "core/server_list_api.h"
#include "core/server_query.h"
#include "core/server_rows.h"
#include "core/server_text.h"

namespace varnhold {

namespace {

constexpr int kListTimeoutMs = 10000;
constexpr int kMasterTimeoutMs = 8000;
// A list that keeps saying "more" is followed no further than its cap of rows allows.
constexpr std::size_t kMaxListPages = kMaxServerRows / kListPageSize + 10;
constexpr std::uint64_t kQueryRetryMs = 500;
constexpr std::uint64_t kQueryTimeoutMs = 1500;
constexpr int kReceiveSliceMs = 100;

const char* const kCancelled = "Cancelled.";

// Challenges and request ids need only differ between requests and refreshes, not be secret.
class Scrambler {
public:
    explicit Scrambler(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(state_ >> 16);
    }
    std::string challenge() {
        static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::string out;
        for (int i = 0; i < 8; ++i) out += kLetters[next() % 62];
        return out;
    }

private:
    std::uint64_t state_;
};

struct ListResult {
    std::vector<ServerRow> rows;
    SourceOutcome outcome;
    bool answered = false;
};

ListResult read_list(const RefreshSettings& settings, HttpClient& http, const CancelFlag& cancel) {
    ListResult result;
    result.outcome.name = "list";
    const std::string user_agent = settings.user_agent.empty() ? "Varnhold" : settings.user_agent;
    const std::string first = first_list_page_url(settings.list_url);
    std::string url = first;
    bool restarted = false;
    std::string& error = result.outcome.error;
    for (std::size_t pages = 0;; ++pages) {
        if (cancel) {
            error = kCancelled;
            break;
        }
        if (pages >= kMaxListPages) {
            error = "The list kept announcing more pages after " + std::to_string(pages) + "; the rest were left out.";
            break;
        }
        const HttpReply reply = http.get(url, user_agent, kMaxListBody, kListTimeoutMs, cancel);
        if (!reply.answered) {
            error = "The list did not answer: " + reply.error;
            break;
        }
        if (reply.status == 410 && !restarted) {
            // The snapshot the cursor pointed into has expired: once, start again on a new one.
            restarted = true;
            result.rows.clear();
            result.answered = false;
            url = first;
            continue;
        }
        if (reply.status == 410) {
            error = "The list's pages expired twice (HTTP 410).";
            break;
        }
        if (reply.status == 429) {
            error = "The list asks to be asked less often (HTTP 429); try again in a minute.";
            break;
        }
        if (reply.status >= 500) {
            error = "The list's server failed (HTTP " + std::to_string(reply.status) + ").";
            break;
        }
        if (reply.status >= 300 && reply.status < 400) {
            error = "The list sent its address elsewhere (HTTP " + std::to_string(reply.status) +
                    "); redirects are not followed.";
            break;
        }
        if (reply.status != 200) {
            error = "The list answered HTTP " + std::to_string(reply.status) + ".";
            break;
        }
        ListPage page = read_list_page(reply.body);
        if (!page.read) {
            error = page.error;
            break;
        }
        result.answered = true;
        bool capped = false;
        for (ServerRow& row : page.rows) {
            if (result.rows.size() >= kMaxServerRows) {
                capped = true;
                break;
            }
            result.rows.push_back(std::move(row));
        }
        if (capped) {
            error = "The list holds more than " + std::to_string(kMaxServerRows) + " servers; the rest were left out.";
            break;
        }
        if (!page.has_more) break;
        if (page.rows.empty() || page.cursor.empty()) {
            error = "The list announced more pages but gave no way to ask for them.";
            break;
        }
        url = next_list_page_url(settings.list_url, page.cursor, page.last_address);
    }
    result.outcome.ok = result.answered && error.empty();
    result.outcome.servers = static_cast<int>(result.rows.size());
    return result;
}

ServerRow row_from_master_entry(const MasterEntry& entry) {
    ServerRow row;
    row.ip = entry.ip;
    row.query_port = entry.query_port;
    row.sources = kFromMaster;
    const auto text = [&entry](const char* key) {
        const auto found = entry.keys.find(key);
        return found == entry.keys.end() ? std::wstring() : clean_shown_text(text_from_server_bytes(found->second));
    };
    const auto number = [&entry](const char* key) {
        const auto found = entry.keys.find(key);
        if (found == entry.keys.end() || found->second.empty() || found->second.size() > 4) return 0;
        int value = 0;
        for (char c : found->second) {
            if (c < '0' || c > '9') return 0;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    row.name = text("hostname");
    row.variant = text("gamevariant");
    row.map = text("mapname");
    row.game_type = text("gametype");
    row.humans = number("numplayers");
    row.max_players = number("maxplayers");
    row.password = number("password") == 1;
    row.ranked = number("bf2_ranked") == 1;
    return row;
}

struct MasterResult {
    std::vector<ServerRow> rows;
    SourceOutcome outcome;
    bool answered = false;
};

// One master, from the request to the list's end mark (or its refusal, a cap, the deadline):
// self-contained, so that masters can be asked side by side. The challenge is the caller's
// to draw, one for each request.
MasterResult read_master(const MasterAddress& master, const std::string& filter, const std::string& challenge,
                         TcpClient& tcp, const CancelFlag& cancel) {
    MasterResult result;
    result.outcome.name = "master:" + master.host;
    if (cancel) {
        result.outcome.error = kCancelled;
        return result;
    }
    MasterAnswerReader reader(kMasterGameKey, challenge, kMasterListKeys, kMaxServerRows);
    const TcpReply reply =
        tcp.exchange(master.host, master.port, master_list_request(challenge, filter, kMasterListKeys),
                     [&reader](const char* bytes, std::size_t size) { return reader.add(bytes, size); },
                     kMaxMasterAnswer, kMasterTimeoutMs, cancel);
    if (reply.received == 0) {
        result.outcome.error = "The master did not answer: " + (reply.error.empty() ? "no data" : reply.error);
        return result;
    }
    const MasterList list = reader.finish();
    for (const MasterEntry& entry : list.entries) result.rows.push_back(row_from_master_entry(entry));
    result.answered = list.complete || !list.entries.empty();
    result.outcome.ok = list.complete;
    if (!list.complete)
        result.outcome.error = list.error + (list.refused || reply.error.empty() ? "" : " (" + reply.error + ")");
    result.outcome.servers = static_cast<int>(result.rows.size());
    return result;
}

// Favourites and history as rows without values, to be asked directly.
void add_player_servers(const std::vector<ServerAddress>& addresses, std::uint8_t source, NameResolver& resolver,
                        const CancelFlag& cancel, std::vector<RankedRow>& rows) {
    for (const ServerAddress& address : addresses) {
        if (cancel) return;
        const std::string host = utf8_from_text(address.host);
        auto ip = parse_dotted_ipv4(host);
        if (!ip) ip = resolver.resolve_ipv4(host);
        if (!ip || !joinable_ipv4(*ip)) continue;
        RankedRow item;
        item.row.ip = *ip;
        item.row.port = address.port;
        item.row.sources = source;
        rows.push_back(std::move(item));
    }
}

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

std::uint64_t endpoint_key(std::uint32_t ip, std::uint16_t port) { return (std::uint64_t{ip} << 16) | port; }

// Sends every request at once from the one socket, then takes the answers as they come:
// the refresh waits for the slowest server, not for the sum of them.
int ask_servers(std::vector<QueryAsk>& asks, DatagramSocket& udp, Scrambler& scrambler, const CancelFlag& cancel) {
    std::unordered_map<std::uint64_t, std::size_t> by_sender;
    const std::uint32_t base = scrambler.next() & 0x7FFFFFFFu;
    for (std::size_t i = 0; i < asks.size(); ++i) {
        QueryAsk& ask = asks[i];
        by_sender.emplace(endpoint_key(ask.to.ip, ask.to.port), i);
        ask.ids[0] = base + 2 * static_cast<std::uint32_t>(i);
        ask.ids[1] = ask.ids[0] + 1;
        ask.parts.emplace_back(ask.ids[0]);
        ask.sent_ms[0] = udp.now_ms();
        udp.send_to(ask.to, query_request(ask.ids[0]));
    }
    std::size_t pending = asks.size();
    const std::uint64_t start = udp.now_ms();
    bool retried = false;
    while (pending > 0 && !cancel) {
        const std::uint64_t now = udp.now_ms();
        if (now >= start + kQueryTimeoutMs) break;
        if (!retried && now >= start + kQueryRetryMs) {
            retried = true;
            // Once more for the servers that sent nothing at all: a datagram may be lost.
            for (QueryAsk& ask : asks) {
                if (ask.done || ask.first_packet_ms[0]) continue;
                ask.parts.emplace_back(ask.ids[1]);
                ask.sent_ms[1] = udp.now_ms();
                udp.send_to(ask.to, query_request(ask.ids[1]));
            }
        }
        const std::uint64_t until = retried ? start + kQueryTimeoutMs : start + kQueryRetryMs;
        const int wait = static_cast<int>(std::min<std::uint64_t>(until - std::min(until, now), kReceiveSliceMs));
        const auto datagram = udp.receive(std::max(wait, 1), cancel);
        if (!datagram) continue;
        const auto found = by_sender.find(endpoint_key(datagram->from.ip, datagram->from.port));
        if (found == by_sender.end()) continue;
        QueryAsk& ask = asks[found->second];
        if (ask.done) continue;
        for (std::size_t k = 0; k < ask.parts.size(); ++k) {
            const AnswerAssembler::Outcome outcome = ask.parts[k].add(datagram->bytes, datagram->truncated);
            if (outcome == AnswerAssembler::Outcome::Ignored) continue;
            if (!ask.first_packet_ms[k]) ask.first_packet_ms[k] = datagram->received_ms;
            if (outcome == AnswerAssembler::Outcome::Refused) {
                ask.done = true;
                --pending;
            } else if (outcome == AnswerAssembler::Outcome::Complete) {
                ask.done = true;
                --pending;
                if (const auto answer = ask.parts[k].answer()) {
                    ask.answer = row_from_answer(*answer);
                    const std::uint64_t sent = ask.sent_ms[k];
                    const std::uint64_t got = *ask.first_packet_ms[k];
                    ask.ping_ms = static_cast<int>(std::min<std::uint64_t>(got > sent ? got - sent : 0, 60000));
                }
            }
            break;
        }
    }
    int answered = 0;
    for (const QueryAsk& ask : asks) answered += ask.answer ? 1 : 0;
    return answered;
}

struct RowAsk {
    std::size_t ask;
    bool guessed;  // the query port is the default's guess, not a list's word
};

struct QueryStage {
    std::vector<QueryAsk> asks;
    std::vector<std::vector<RowAsk>> asked_by;  // per ask, the rows waiting for it
    bool asked = false;                         // false when cancelled first, or nothing to ask
    int answered = 0;
};

// One request per query address, however many rows share it, then all of them at once. A
// row without a query port is asked at the default one, as a guess, when `guess_ports`;
// otherwise it is left out. `row_at(i)` gives the i-th of `count` rows.
template <typename RowAt>
QueryStage query_rows(std::size_t count, RowAt row_at, bool guess_ports, DatagramSocket& udp, Scrambler& scrambler,
                      const CancelFlag& cancel) {
    QueryStage stage;
    std::unordered_map<std::uint64_t, std::size_t> ask_of;
    for (std::size_t i = 0; i < count; ++i) {
        const ServerRow& row = row_at(i);
        const bool guessed = row.query_port == 0;
        if (guessed && !guess_ports) continue;
        const std::uint16_t port = guessed ? kDefaultQueryPort : row.query_port;
        const auto key = endpoint_key(row.ip, port);
        auto found = ask_of.find(key);
        if (found == ask_of.end()) {
            found = ask_of.emplace(key, stage.asks.size()).first;
            QueryAsk ask;
            ask.to = Endpoint{row.ip, port};
            stage.asks.push_back(std::move(ask));
            stage.asked_by.emplace_back();
        }
        stage.asked_by[found->second].push_back(RowAsk{i, guessed});
    }
    if (cancel || stage.asks.empty()) return stage;
    stage.asked = true;
    stage.answered = ask_servers(stage.asks, udp, scrambler, cancel);
    return stage;
}

// The values a server's own answer gives a row; its address and where it came from stay.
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
}

}  // namespace

RefreshResult refresh_servers(const RefreshSettings& settings, const RefreshPlace& place, NetworkPorts& network,
                              FileSystem& files, const CancelFlag& cancel) {
    RefreshResult result;
    Scrambler scrambler(network.udp.now_ms());
    std::vector<RankedRow> rows;
    bool live_list = false;

    if (!settings.list_url.empty()) {
        ListResult list = read_list(settings, network.http, cancel);
        live_list = list.answered;
        for (ServerRow& row : list.rows) rows.push_back(RankedRow{std::move(row), RowRank::List});
        result.sources.push_back(list.outcome);
    }
    const std::string filter = settings.only ? master_filter_for(*settings.only) : std::string();
    for (const MasterAddress& master : settings.masters) {
        MasterResult answer = read_master(master, filter, scrambler.challenge(), network.tcp, cancel);
        live_list = live_list || answer.answered;
        for (ServerRow& row : answer.rows) rows.push_back(RankedRow{std::move(row), RowRank::Master});
        result.sources.push_back(answer.outcome);
    }

    SourceOutcome cache;
    cache.name = "cache";
    if (live_list) {
        cache.error = "Not read: the list or a master answered.";
    } else if (cancel) {
        cache.error = kCancelled;
    } else if (!place.settings_folder.empty()) {
        std::string problem;
        std::vector<ServerRow> kept = read_server_cache(files, place.settings_folder, &problem);
        cache.ok = problem.empty();
        cache.error = problem;
        cache.servers = static_cast<int>(kept.size());
        for (ServerRow& row : kept) rows.push_back(RankedRow{std::move(row), RowRank::Cache});
    } else {
        cache.error = "No settings folder is known.";
    }

    if (!place.settings_folder.empty()) {
        add_player_servers(read_favourites(files, place.settings_folder), kFromFavourite, network.resolver, cancel,
                           rows);
        add_player_servers(read_history(files, place.settings_folder), kFromHistory, network.resolver, cancel, rows);
    }
    std::vector<RankedRow> merged = merge_ranked_rows(rows);
    SourceOutcome queries;
    queries.name = "queries";
    if (merged.size() > kMaxServerRows) {
        merged.resize(kMaxServerRows);
        queries.error = "More than " + std::to_string(kMaxServerRows) + " servers in all; the rest were left out. ";
    }

    QueryStage stage = query_rows(
        merged.size(), [&merged](std::size_t i) -> const ServerRow& { return merged[i].row; }, true, network.udp,
        scrambler, cancel);
    const std::vector<QueryAsk>& asks = stage.asks;
    const int answered = stage.answered;
    if (!stage.asked) {
        if (cancel) queries.error += kCancelled;
    } else {
        if (answered == 0) queries.error += "None of the " + std::to_string(asks.size()) + " servers asked answered.";
        if (cancel) queries.error += kCancelled;
    }
    queries.ok = answered > 0 || (asks.empty() && !cancel);
    queries.servers = answered;
    if (queries.ok && queries.error == kCancelled) queries.ok = false;

    // A server's own word on its game port wins over a list's; an answer to a guessed query
    // port that names another game port is that other server, a row of its own.
    std::vector<RankedRow> answered_rows;
    for (std::size_t a = 0; a < asks.size(); ++a) {
        if (!asks[a].answer) continue;
        const AnsweredServer& answer = *asks[a].answer;
        RankedRow item{answer.row, RowRank::Query};
        item.row.ip = asks[a].to.ip;
        item.row.query_port = asks[a].to.port;
        item.row.ping_ms = asks[a].ping_ms;
        item.row.port = answer.game_port.value_or(0);
        for (const RowAsk& waiting : stage.asked_by[a]) {
            ServerRow& row = merged[waiting.ask].row;
            if (waiting.guessed) {
                if (answer.game_port && *answer.game_port != row.port) continue;
                row.query_port = asks[a].to.port;
            } else if (answer.game_port) {
                row.port = *answer.game_port;
            }
            if (!item.row.port) item.row.port = row.port;
        }
        answered_rows.push_back(std::move(item));
    }
    for (RankedRow& item : answered_rows) merged.push_back(std::move(item));
    merged = merge_ranked_rows(merged);

    std::unordered_map<std::wstring, RowTarget> targets;
    std::vector<ServerRow> live;
    for (RankedRow& item : merged) {
        ServerRow& row = item.row;
        std::wstring variant_key = row.variant;
        for (wchar_t& c : variant_key)
            if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        auto found = targets.find(variant_key);
        if (found == targets.end())
            found = targets.emplace(variant_key, target_of_variant(row.variant, place.game_folder, files)).first;
        row.target = found->second;
        if (row.target.kind == RowTarget::Kind::OtherMod) row.target.mod = row.variant;
        if (row.sources & (kFromList | kFromMaster | kFromQuery)) live.push_back(row);
        if (settings.only && !same_target(row.target, *settings.only)) continue;
        result.rows.push_back(std::move(row));
    }
    result.sources.push_back(queries);
    result.sources.push_back(cache);
    result.any_source_answered = live_list || answered > 0;
    if (!live.empty() && !cancel && !place.settings_folder.empty())
        write_server_cache(files, place.settings_folder, live);
    return result;
}

std::vector<ServerRow> requery_servers(std::vector<ServerRow> rows, const std::wstring& game_folder,
                                      NetworkPorts& network, FileSystem& files, const CancelFlag& cancel) {
    Scrambler scrambler(network.udp.now_ms());
    const QueryStage stage = query_rows(
        rows.size(), [&rows](std::size_t i) -> const ServerRow& { return rows[i]; }, false, network.udp, scrambler,
        cancel);
    // Cancelled, nothing was learned: the rows stay as they were.
    if (!stage.asked || cancel) return rows;
    for (std::size_t a = 0; a < stage.asks.size(); ++a) {
        const QueryAsk& ask = stage.asks[a];
        for (const RowAsk& waiting : stage.asked_by[a]) {
            ServerRow& row = rows[waiting.ask];
            if (!ask.answer) {
                // A server that did not answer this time keeps its row, for the list still
                // names it, but not its last ping: the ping column tells whether a server
                // answers now, and a ping kept from before would show a server that has gone
                // down as the one to join.
                row.ping_ms.reset();
                continue;
            }
            const AnsweredServer& answer = *ask.answer;
            const std::wstring variant_before = row.variant;
            take_answer_values(row, answer.row);
            if (answer.game_port) row.port = *answer.game_port;
            row.ping_ms = ask.ping_ms;
            row.sources |= kFromQuery;
            if (row.variant != variant_before) {
                // A server that changed its modification belongs to another target now.
                row.target = target_of_variant(row.variant, game_folder, files);
                if (row.target.kind == RowTarget::Kind::OtherMod) row.target.mod = row.variant;
            }
        }
    }
    return rows;
}

std::string servers_json(const RefreshResult& result) {
    JsonWriter out;
    const auto text = [&out](const std::wstring& value) { out.string(utf8_from_text(value)); };
    // A source's name and error may quote what a port or the command line gave: made valid
    // UTF-8 before they are written.
    const auto plain = [&out](const std::string& bytes) { out.string(utf8_from_text(text_from_utf8(bytes))); };
    static const std::pair<ServerSource, const char*> kSourceNames[] = {
        {kFromList, "list"},           {kFromMaster, "master"},   {kFromQuery, "query"},
        {kFromFavourite, "favourite"}, {kFromHistory, "history"}, {kFromCache, "cache"},
    };
    out.start_object();
    out.key("servers");
    out.start_array();
    for (const ServerRow& row : result.rows) {
        out.start_object();
        out.key("ip");
        out.string(dotted_ipv4(row.ip));
        out.key("port");
        out.integer(row.port);
        out.key("queryPort");
        out.integer(row.query_port);
        out.key("name");
        text(row.name);
        out.key("map");
        text(row.map);
        out.key("mapSize");
        out.integer(row.map_size);
        out.key("gameType");
        text(row.game_type);
        out.key("variant");
        text(row.variant);
        out.key("humans");
        out.integer(row.humans);
        out.key("bots");
        out.integer(row.bots);
        out.key("reserved");
        out.integer(row.reserved);
        out.key("maxPlayers");
        out.integer(row.max_players);
        out.key("ping");
        if (row.ping_ms) out.integer(*row.ping_ms);
        else out.null();
        out.key("password");
        out.boolean(row.password);
        out.key("ranked");
        out.boolean(row.ranked);
        out.key("sources");
        out.start_array();
        for (const auto& source : kSourceNames)
            if (row.sources & source.first) out.string(source.second);
        out.end_array();
        out.key("target");
        // A tile by the name --servers and --play take for it ("sf", not the variant "xpack"),
        // so that a script can hand it back.
        std::wstring target = row_target_name(row.target);
        if (row.target.kind == RowTarget::Kind::Tile)
            for (const CommandLineTarget& named : kCommandLineTargets)
                if (named.target == row.target.tile) target = named.name;
        if (target.empty()) out.null();
        else text(target);
        out.end_object();
    }
    out.end_array();
    out.key("sources");
    out.start_array();
    for (const SourceOutcome& source : result.sources) {
        out.start_object();
        out.key("name");
        plain(source.name);
        out.key("ok");
        out.boolean(source.ok);
        out.key("servers");
        out.integer(source.servers);
        out.key("error");
        if (source.error.empty()) out.null();
        else plain(source.error);
        out.end_object();
    }
    out.end_array();
    out.end_object();
    return out.text();
}

}  // namespace varnhold
