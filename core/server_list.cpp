#include "core/server_list.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <memory>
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
// Both times count from the end of the first round of sending, not from a server's own request.
// The second round goes out at 500 ms and the wait ends at 1500 ms, which leaves a repeated
// request about 1000 ms.
constexpr std::uint64_t kQueryRetryMs = 500;
constexpr std::uint64_t kQueryTimeoutMs = 1500;
// Caps a single wait for a datagram, so that the loop in ask_servers gets back to the cancel flag
// even when nothing arrives.
constexpr int kReceiveSliceMs = 100;

// Also compared with a finished error text in refresh_servers, so the wording has to stay in this
// one place.
const char* const kCancelled = "Cancelled.";

// Query ids and challenges: a listed server able to forge another's address must not guess
// them, so they come from the system's random source, drawn in batches. A system without
// one falls back on a sequence seeded from the clock, which is better than no answers.
class Scrambler {
public:
    Scrambler(RandomSource* random, std::uint64_t fallback_seed)
        : random_(random), state_(fallback_seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint32_t next() {
        if (used_ + 4 > pool_.size()) refill();
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = (value << 8) | pool_[used_++];
        return value;
    }
    std::string challenge() {
        static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::string out;
        for (int i = 0; i < 8; ++i) out += kLetters[next() % 62];
        return out;
    }
    // A scrambler for a task, its values drawn now: a task never calls the port itself.
    Scrambler split() {
        Scrambler part(nullptr, static_cast<std::uint64_t>(next()) << 32 | next());
        part.pool_.resize(kSplitBytes);
        for (std::size_t i = 0; i < kSplitBytes; i += 4) {
            const std::uint32_t value = next();
            for (int k = 0; k < 4; ++k) part.pool_[i + k] = static_cast<unsigned char>(value >> (8 * k));
        }
        return part;
    }

private:
    static constexpr std::size_t kBatchBytes = 256;
    // A challenge takes 32 bytes; a master's task needs one.
    static constexpr std::size_t kSplitBytes = 64;

    void refill() {
        pool_.resize(kBatchBytes);
        used_ = 0;
        if (random_ && random_->fill(pool_.data(), pool_.size())) return;
        for (unsigned char& byte : pool_) {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 7;
            state_ ^= state_ << 17;
            byte = static_cast<unsigned char>(state_ >> 24);
        }
    }

    RandomSource* random_;
    std::uint64_t state_;
    std::vector<unsigned char> pool_;
    std::size_t used_ = 0;
};

// The list's pages, handed over one at a time from its task: a slot is written by the task
// alone before `published` counts it, and never again after.
struct ListPages {
    std::vector<std::vector<ServerRow>> pages = std::vector<std::vector<ServerRow>>(kMaxListPages);
    std::atomic<std::size_t> published{0};
    // Pages before this one were of a snapshot that expired: their rows no longer count.
    std::atomic<std::size_t> first_current{0};
};

struct ListResult {
    SourceOutcome outcome;
    bool answered = false;
};

ListResult read_list(const RefreshSettings& settings, HttpClient& http, const CancelFlag& cancel, ListPages& out) {
    ListResult result;
    result.outcome.name = "list";
    const std::string user_agent = settings.user_agent.empty() ? "Varnhold" : settings.user_agent;
    const std::string first = first_list_page_url(settings.list_url);
    std::string url = first;
    bool restarted = false;
    std::size_t rows = 0;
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
            rows = 0;
            result.answered = false;
            out.first_current.store(out.published.load());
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
        std::vector<ServerRow> kept;
        for (ServerRow& row : page.rows) {
            if (rows >= kMaxServerRows) {
                capped = true;
                break;
            }
            kept.push_back(std::move(row));
            ++rows;
        }
        // Every request is at most one page, so a slot is free.
        const std::size_t slot = out.published.load();
        out.pages[slot] = std::move(kept);
        out.published.store(slot + 1);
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
    result.outcome.servers = static_cast<int>(rows);
    return result;
}

// Fills a row from the key and value texts of a master's entry; a missing key gives an empty text
// or 0. The game port is not set, as the entry's address is the one for queries.
ServerRow row_from_master_entry(const MasterEntry& entry) {
    ServerRow row;
    row.ip = entry.ip;
    row.query_port = entry.query_port;
    row.sources = kFromMaster;
    const auto text = [&entry](const char* key) {
        const auto found = entry.keys.find(key);
        return found == entry.keys.end() ? std::wstring() : clean_shown_text(text_from_server_bytes(found->second));
    };
    // Reads a plain decimal number of at most four digits, so the value cannot pass 9999 or
    // overflow. "64" gives 64, while "-1", "12345" and an empty text give 0.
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
// `heard`, when given, is set once the master has sent its first bytes.
MasterResult read_master(const MasterAddress& master, const std::string& filter, const std::string& challenge,
                         TcpClient& tcp, const CancelFlag& cancel, std::atomic<bool>* heard = nullptr) {
    MasterResult result;
    result.outcome.name = "master:" + master.host;
    if (cancel) {
        result.outcome.error = kCancelled;
        return result;
    }
    MasterAnswerReader reader(kMasterGameKey, challenge, kMasterListKeys, kMaxServerRows);
    const TcpReply reply =
        tcp.exchange(master.host, master.port, master_list_request(challenge, filter, kMasterListKeys),
                     [&reader, heard](const char* bytes, std::size_t size) {
                         if (heard && size > 0) heard->store(true);
                         return reader.add(bytes, size);
                     },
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

// One server's query and what came of it. Index 0 belongs to the first request and index 1 to the
// repeat, in `ids`, `sent_ms`, `first_packet_ms` and `parts` alike. `done` without an `answer`
// means that the reply was refused or could not be read.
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

// Packs address and port into 48 bits, the port lowest: 0x0A000001 and 0x1234 give 0x0A0000011234.
// The address is widened before the shift, as 32 bits would lose its upper half.
std::uint64_t endpoint_key(std::uint32_t ip, std::uint16_t port) { return (std::uint64_t{ip} << 16) | port; }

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
                if (const auto answer = ask.parts[k].answer()) {
                    ask.answer = row_from_answer(*answer);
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
Endpoint query_endpoint(const ServerRow& row) {
    return Endpoint{row.ip, row.query_port ? row.query_port : kDefaultQueryPort};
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

struct MergedRows {
    std::vector<RankedRow> rows;
    bool capped = false;  // more than kMaxServerRows, before or after the answers
};

// The sources' rows (in the sources' order, whatever order they came in) merged, with the
// answers that came so far: the same for a snapshot as for the end. A server's own word on
// its game port wins over a list's; an answer to a guessed query port that names another
// game port is that other server, a row of its own.
MergedRows merge_with_answers(const std::vector<RankedRow>& rows, const QueryRound& round) {
    MergedRows out;
    out.rows = merge_ranked_rows(rows);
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
    out.rows = merge_ranked_rows(out.rows);
    // Answers on guessed ports may add as many rows again: the list written from these rows
    // must be one its own reader takes.
    if (out.rows.size() > kMaxServerRows) {
        out.rows.resize(kMaxServerRows);
        out.capped = true;
    }
    return out;
}

constexpr int kRefreshDeadlineMs = 15000;
constexpr int kLookupTimeoutMs = 5000;
// Name look-ups at once: a few, however many favourites there are.
constexpr std::size_t kLookupTasks = 4;
// While sources are still talking, how often the refresh looks for what they handed over.
constexpr int kSourceSliceMs = 20;
constexpr std::uint64_t kProgressEveryMs = 100;
// How long a stopped refresh waits for its tasks, which promise to end within 100 ms.
constexpr int kStopWaitMs = 150;

const char* const kDeadlinePassed = "Still being asked when the refresh's 15 s were up; what came before was kept.";
// The masters list mostly the same servers: once a source has answered and every server
// named is asked, one that has said nothing yet (a master that never answers, a name that
// cannot be looked up) holds the rows no longer than this.
constexpr std::uint64_t kStragglerGraceMs = 300;
const char* const kStraggler = "No answer 300 ms after every other source had ended; left out.";

struct MasterTask {
    MasterTask(MasterAddress master, Scrambler own) : address(std::move(master)), scrambler(own) {}
    MasterAddress address;
    Scrambler scrambler;
    MasterResult result;  // written by the task alone until `ended`
    std::atomic<bool> ended{false};
    std::atomic<bool> heard{false};  // it has sent something: a list on its way, not a straggler
};

struct NameLookup {
    std::string host;
    std::optional<std::uint32_t> ip;  // written by one task alone until `done`
    std::atomic<bool> done{false};
};

// What the refresh shares with its tasks. Each task holds it too, so that one left to end
// alone after the refresh has returned (a system look-up cannot be stopped) still writes to
// memory of its own.
struct SharedSources {
    CancelFlag stop{false};  // the caller's cancel, or the refresh's deadline
    RefreshSettings settings;
    std::string filter;
    ListPages list_pages;
    ListResult list;  // written by the list's task alone until `list_ended`
    std::atomic<bool> list_ended{false};
    std::deque<MasterTask> masters;
    std::deque<NameLookup> names;
    std::atomic<std::size_t> next_name{0};
    std::atomic<std::size_t> lookups_running{0};
};

// A favourite's or the history's server: its address once its name is looked up.
struct PlayerServer {
    std::uint8_t source = 0;
    std::uint16_t port = 0;
    std::optional<std::uint32_t> ip;
    std::size_t name = 0;  // in SharedSources::names, while not settled
    bool settled = false;
};

// The masters' names as the player knows them, by the table's host and port.
std::string provider_name(const MasterAddress& master) {
    const auto same_host = [](const std::string& a, const char* b) {
        const std::string other(b);
        if (a.size() != other.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(other[i])))
                return false;
        return true;
    };
    for (const KnownMaster& known : kKnownMasters)
        if (same_host(master.host, known.host) && master.port == known.port) return known.name;
    return master.host;
}

class RefreshRun {
public:
    RefreshRun(const RefreshSettings& settings, const RefreshPlace& place, NetworkPorts& network, FileSystem& files,
               const CancelFlag& cancel, const RefreshProgressSink& progress)
        : place_(place),
          network_(network),
          files_(files),
          cancel_(cancel),
          progress_(progress),
          shared_(std::make_shared<SharedSources>()),
          scrambler_(&network.random, network.udp.now_ms()),
          round_(network.udp, scrambler_) {
        shared_->settings = settings;
        shared_->filter = settings.only ? master_filter_for(*settings.only) : std::string();
    }

    RefreshResult run();

private:
    void start(const std::function<void()>& work) {
        if (!network_.tasks.start(work)) work();
    }
    void start_sources();
    bool masters_running() const;
    bool list_answered() const { return shared_->list_ended.load() && shared_->list.answered; }
    bool take_handed_over();
    void ask(const ServerRow& row);
    void decide_cache();
    std::vector<RankedRow> source_rows() const;
    std::vector<ServerRow> finished_rows(MergedRows merged, std::vector<ServerRow>* live);
    void report(std::uint64_t now);
    void stop_and_wait(const char* why);
    bool only_stragglers_left() const;

    const RefreshPlace& place_;
    NetworkPorts& network_;
    FileSystem& files_;
    const CancelFlag& cancel_;
    const RefreshProgressSink& progress_;
    std::shared_ptr<SharedSources> shared_;
    Scrambler scrambler_;
    QueryRound round_;
    bool ask_capped_ = false;

    bool list_taken_ = true;  // no list asked counts as taken
    std::size_t list_seen_ = 0;
    std::size_t list_first_ = 0;
    std::vector<bool> master_taken_;
    std::vector<PlayerServer> players_;
    bool cache_decided_ = false;
    SourceOutcome cache_;
    std::vector<RankedRow> cache_rows_;
    // Why the sources still talking were stopped, for their outcomes.
    const char* stopped_ = nullptr;
    bool list_running_at_stop_ = false;
    std::vector<bool> master_running_at_stop_;

    std::unordered_map<std::wstring, RowTarget> targets_;
    bool changed_ = false;
    std::optional<std::uint64_t> last_report_;
    std::optional<std::uint64_t> stragglers_since_;
};

// Whether a source answered, every server named was asked, and the sources still talking
// have handed nothing over: the list, once it has given a page, is a chain still coming.
bool RefreshRun::only_stragglers_left() const {
    if (round_.pending()) return false;
    if (!list_taken_ && list_seen_ > 0) return false;
    // A master whose list is on its way is a live chain, however slowly it talks: it has
    // its own deadline.
    for (std::size_t m = 0; m < master_taken_.size(); ++m)
        if (!master_taken_[m] && shared_->masters[m].heard.load()) return false;
    if (list_seen_ > list_first_) return true;
    for (std::size_t m = 0; m < master_taken_.size(); ++m)
        if (master_taken_[m] && shared_->masters[m].result.answered) return true;
    return false;
}

void RefreshRun::start_sources() {
    SharedSources& shared = *shared_;
    const std::size_t masters = std::min(shared.settings.masters.size(), kMaxRefreshMasters);
    for (std::size_t m = 0; m < masters; ++m) shared.masters.emplace_back(shared.settings.masters[m], scrambler_.split());
    master_taken_.assign(masters, false);

    if (!place_.settings_folder.empty()) {
        std::unordered_map<std::string, std::size_t> name_of;
        const auto add = [&](const std::vector<ServerAddress>& addresses, std::uint8_t source) {
            for (const ServerAddress& address : addresses) {
                PlayerServer player;
                player.source = source;
                player.port = address.port;
                const std::string host = utf8_from_text(address.host);
                player.ip = parse_dotted_ipv4(host);
                player.settled = player.ip.has_value();
                if (!player.settled) {
                    auto found = name_of.find(host);
                    if (found == name_of.end()) {
                        found = name_of.emplace(host, shared.names.size()).first;
                        shared.names.emplace_back();
                        shared.names.back().host = host;
                    }
                    player.name = found->second;
                }
                players_.push_back(player);
            }
        };
        add(read_favourites(files_, place_.settings_folder), kFromFavourite);
        add(read_history(files_, place_.settings_folder), kFromHistory);
    }

    if (!shared.settings.list_url.empty()) {
        list_taken_ = false;
        start([shared = shared_, &http = network_.http] {
            try {
                shared->list = read_list(shared->settings, http, shared->stop, shared->list_pages);
            } catch (...) {
                shared->list.outcome.name = "list";
                shared->list.outcome.error = "The list could not be read: out of memory.";
            }
            shared->list_ended.store(true);
        });
    }
    for (std::size_t m = 0; m < masters; ++m)
        start([shared = shared_, &tcp = network_.tcp, m] {
            MasterTask& master = shared->masters[m];
            try {
                master.result = read_master(master.address, shared->filter, master.scrambler.challenge(), tcp, shared->stop,
                                            &master.heard);
            } catch (...) {
                master.result = MasterResult{};
                master.result.outcome.name = "master:" + master.address.host;
                master.result.outcome.error = "The master's answer could not be read: out of memory.";
            }
            master.ended.store(true);
        });
    const std::size_t lookups = std::min(kLookupTasks, shared.names.size());
    shared.lookups_running.store(lookups);
    for (std::size_t t = 0; t < lookups; ++t)
        start([shared = shared_, &resolver = network_.resolver] {
            for (;;) {
                const std::size_t i = shared->next_name.fetch_add(1);
                if (i >= shared->names.size() || shared->stop) break;
                NameLookup& name = shared->names[i];
                name.ip = resolver.resolve_ipv4(name.host, kLookupTimeoutMs, shared->stop);
                name.done.store(true);
            }
            shared->lookups_running.fetch_sub(1);
        });
}

bool RefreshRun::masters_running() const {
    for (bool taken : master_taken_)
        if (!taken) return true;
    return false;
}

void RefreshRun::ask(const ServerRow& row) {
    if (cancel_ || shared_->stop) return;
    if (!round_.ask(query_endpoint(row))) ask_capped_ = true;
}

// What the tasks handed over since the last look: each new address is asked at once.
bool RefreshRun::take_handed_over() {
    SharedSources& shared = *shared_;
    bool changed = false;
    if (!list_taken_) {
        // Ended first: every page it published before it ended is then seen below.
        const bool ended = shared.list_ended.load();
        const std::size_t published = shared.list_pages.published.load();
        const std::size_t first = std::min(shared.list_pages.first_current.load(), published);
        if (published != list_seen_ || first != list_first_) {
            for (std::size_t p = std::max(list_seen_, first); p < published; ++p)
                for (const ServerRow& row : shared.list_pages.pages[p]) ask(row);
            list_seen_ = published;
            list_first_ = first;
            changed = true;
        }
        if (ended) {
            list_taken_ = true;
            changed = true;
        }
    }
    for (std::size_t m = 0; m < master_taken_.size(); ++m) {
        if (master_taken_[m] || !shared.masters[m].ended.load()) continue;
        master_taken_[m] = true;
        changed = true;
        for (ServerRow& row : shared.masters[m].result.rows) {
            row.providers = static_cast<std::uint16_t>(1u << m);
            ask(row);
        }
    }
    for (PlayerServer& player : players_) {
        if (player.settled || !shared.names[player.name].done.load()) continue;
        player.settled = true;
        player.ip = shared.names[player.name].ip;
        changed = true;
    }
    for (PlayerServer& player : players_) {
        if (!player.settled || !player.ip || !joinable_ipv4(*player.ip)) continue;
        ServerRow row;
        row.ip = *player.ip;
        row.port = player.port;
        ask(row);
    }
    return changed;
}

void RefreshRun::decide_cache() {
    cache_decided_ = true;
    cache_.name = "cache";
    bool live = list_answered();
    for (std::size_t m = 0; m < master_taken_.size(); ++m)
        live = live || (master_taken_[m] && shared_->masters[m].result.answered);
    if (live) {
        cache_.error = "Not read: the list or a master answered.";
    } else if (cancel_) {
        cache_.error = kCancelled;
    } else if (!place_.settings_folder.empty()) {
        std::string problem;
        std::vector<ServerRow> kept = read_server_cache(files_, place_.settings_folder, &problem);
        cache_.ok = problem.empty();
        cache_.error = problem;
        cache_.servers = static_cast<int>(kept.size());
        for (ServerRow& row : kept) {
            ask(row);
            cache_rows_.push_back(RankedRow{std::move(row), RowRank::Cache});
        }
    } else {
        cache_.error = "No settings folder is known.";
    }
}

// Every source's rows so far in the sources' own order: the list, the masters in their
// order, the last good list, favourites, history.
std::vector<RankedRow> RefreshRun::source_rows() const {
    const SharedSources& shared = *shared_;
    std::vector<RankedRow> rows;
    for (std::size_t p = list_first_; p < list_seen_; ++p)
        for (const ServerRow& row : shared.list_pages.pages[p]) rows.push_back(RankedRow{row, RowRank::List});
    for (std::size_t m = 0; m < master_taken_.size(); ++m)
        if (master_taken_[m])
            for (const ServerRow& row : shared.masters[m].result.rows) rows.push_back(RankedRow{row, RowRank::Master});
    rows.insert(rows.end(), cache_rows_.begin(), cache_rows_.end());
    for (const std::uint8_t source : {kFromFavourite, kFromHistory})
        for (const PlayerServer& player : players_) {
            if (player.source != source || !player.settled || !player.ip || !joinable_ipv4(*player.ip)) continue;
            RankedRow item;
            item.row.ip = *player.ip;
            item.row.port = player.port;
            item.row.sources = player.source;
            rows.push_back(std::move(item));
        }
    return rows;
}

// The merged rows with their targets, of the asked target only; `live`, when given, gets
// every live row of every target that has a game port.
std::vector<ServerRow> RefreshRun::finished_rows(MergedRows merged, std::vector<ServerRow>* live) {
    const std::optional<RowTarget>& only = shared_->settings.only;
    std::vector<ServerRow> rows;
    for (RankedRow& item : merged.rows) {
        ServerRow& row = item.row;
        std::wstring variant_key = row.variant;
        for (wchar_t& c : variant_key)
            if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        auto found = targets_.find(variant_key);
        if (found == targets_.end())
            found = targets_.emplace(variant_key, target_of_variant(row.variant, place_.game_folder, files_)).first;
        row.target = found->second;
        if (row.target.kind == RowTarget::Kind::OtherMod) row.target.mod = row.variant;
        // The last good list keeps only rows it can find again by their game address: live
        // rows without a game port (a master's, none of whose servers answered) must not
        // replace it with an empty one.
        if (live && row.port && (row.sources & (kFromList | kFromMaster | kFromQuery))) live->push_back(row);
        if (only && !same_target(row.target, *only)) continue;
        rows.push_back(std::move(row));
    }
    return rows;
}

void RefreshRun::report(std::uint64_t now) {
    if (!progress_ || !changed_ || (last_report_ && now < *last_report_ + kProgressEveryMs)) return;
    changed_ = false;
    last_report_ = now;
    RefreshProgress progress;
    progress.rows = finished_rows(merge_with_answers(source_rows(), round_), nullptr);
    if (!list_taken_) progress.asking.push_back("list");
    for (std::size_t m = 0; m < master_taken_.size(); ++m)
        if (!master_taken_[m]) progress.asking.push_back("master:" + shared_->masters[m].address.host);
    if (shared_->lookups_running.load()) progress.asking.push_back("names");
    if (round_.pending()) progress.asking.push_back("queries");
    std::vector<std::string> providers;
    for (const MasterTask& master : shared_->masters) providers.push_back(provider_name(master.address));
    progress.providers = &providers;
    progress_(progress);
}

void RefreshRun::stop_and_wait(const char* why) {
    stopped_ = why;
    list_running_at_stop_ = !list_taken_ && !shared_->list_ended.load();
    master_running_at_stop_.assign(master_taken_.size(), false);
    for (std::size_t m = 0; m < master_taken_.size(); ++m)
        master_running_at_stop_[m] = !master_taken_[m] && !shared_->masters[m].ended.load();
    shared_->stop.store(true);
    const auto all_ended = [this] {
        if (!list_taken_ && !shared_->list_ended.load()) return false;
        for (std::size_t m = 0; m < master_taken_.size(); ++m)
            if (!master_taken_[m] && !shared_->masters[m].ended.load()) return false;
        return shared_->lookups_running.load() == 0;
    };
    // The tasks have their own slices of 100 ms; a wait that comes back sooner (a task
    // ended) counts for its whole slice, so that this ends in time either way.
    for (int waited = 0; waited < kStopWaitMs && !all_ended(); waited += 10) network_.tasks.wait(10);
    take_handed_over();
}

RefreshResult RefreshRun::run() {
    const std::uint64_t deadline = network_.udp.now_ms() + kRefreshDeadlineMs;
    start_sources();
    for (;;) {
        if (cancel_) {
            stop_and_wait(kCancelled);
            break;
        }
        const std::uint64_t now = network_.udp.now_ms();
        if (now >= deadline) {
            stop_and_wait(kDeadlinePassed);
            break;
        }
        // Looked at before what they handed over: once none runs, all they found is taken.
        const bool lookups_running = shared_->lookups_running.load() != 0;
        changed_ = take_handed_over() || changed_;
        if (!cache_decided_ && list_taken_ && !masters_running()) {
            decide_cache();
            changed_ = true;
        }
        const bool running = !list_taken_ || masters_running() || lookups_running;
        if (!running && !round_.pending()) break;
        if (!only_stragglers_left()) {
            stragglers_since_.reset();
        } else if (!stragglers_since_) {
            stragglers_since_ = now;
        } else if (now >= *stragglers_since_ + kStragglerGraceMs) {
            stop_and_wait(kStraggler);
            break;
        }
        report(now);
        const int slice = static_cast<int>(
            std::min<std::uint64_t>(running ? kSourceSliceMs : kReceiveSliceMs, deadline - now));
        if (round_.pending()) {
            changed_ = round_.step(slice, cancel_) || changed_;
        } else {
            network_.tasks.wait(slice);
        }
    }
    if (!cache_decided_) decide_cache();

    RefreshResult result;
    SharedSources& shared = *shared_;
    if (!shared.settings.list_url.empty()) {
        SourceOutcome list;
        if (shared.list_ended.load() && !list_running_at_stop_) {
            list = shared.list.outcome;
        } else {
            list.name = "list";
            for (std::size_t p = list_first_; p < list_seen_; ++p)
                list.servers += static_cast<int>(shared.list_pages.pages[p].size());
            list.error = stopped_ ? stopped_ : kCancelled;
        }
        result.sources.push_back(list);
    }
    for (std::size_t m = 0; m < master_taken_.size(); ++m) {
        MasterTask& master = shared.masters[m];
        result.providers.push_back(provider_name(master.address));
        if (master_taken_[m] && !(stopped_ && master_running_at_stop_[m])) {
            result.sources.push_back(master.result.outcome);
            continue;
        }
        SourceOutcome outcome;
        outcome.name = "master:" + master.address.host;
        outcome.error = stopped_ ? stopped_ : kCancelled;
        if (master_taken_[m]) outcome.servers = master.result.outcome.servers;
        result.sources.push_back(outcome);
    }

    std::vector<ServerRow> live;
    MergedRows merged = merge_with_answers(source_rows(), round_);
    SourceOutcome queries;
    queries.name = "queries";
    if (merged.capped)
        queries.error = "More than " + std::to_string(kMaxServerRows) + " servers in all; the rest were left out. ";
    if (ask_capped_)
        queries.error += "More than " + std::to_string(kMaxServerRows) + " servers to ask; the rest were not asked. ";
    const int answered = round_.answered();
    if (round_.asked() == 0) {
        if (cancel_) queries.error += kCancelled;
    } else {
        if (answered == 0)
            queries.error += "None of the " + std::to_string(round_.asked()) + " servers asked answered.";
        if (cancel_) queries.error += kCancelled;
    }
    queries.ok = answered > 0 || (round_.asked() == 0 && !cancel_);
    queries.servers = answered;
    if (queries.ok && queries.error == kCancelled) queries.ok = false;
    result.rows = finished_rows(std::move(merged), &live);
    result.sources.push_back(queries);
    result.sources.push_back(cache_);

    bool live_list = list_answered();
    for (std::size_t m = 0; m < master_taken_.size(); ++m)
        live_list = live_list || (master_taken_[m] && shared.masters[m].result.answered);
    result.any_source_answered = live_list || answered > 0;
    if (!live.empty() && !cancel_ && !place_.settings_folder.empty())
        write_server_cache(files_, place_.settings_folder, live);
    return result;
}

}  // namespace

RefreshResult refresh_servers(const RefreshSettings& settings, const RefreshPlace& place, NetworkPorts& network,
                              FileSystem& files, const CancelFlag& cancel, const RefreshProgressSink& progress) {
    return RefreshRun(settings, place, network, files, cancel, progress).run();
}

std::vector<ServerRow> requery_servers(std::vector<ServerRow> rows, const std::wstring& game_folder,
                                      NetworkPorts& network, FileSystem& files, const CancelFlag& cancel) {
    if (cancel) return rows;
    Scrambler scrambler(&network.random, network.udp.now_ms());
    QueryRound round(network.udp, scrambler);
    for (const ServerRow& row : rows)
        if (row.query_port) round.ask(Endpoint{row.ip, row.query_port});
    while (round.pending() && !cancel) round.step(kReceiveSliceMs, cancel);
    // Cancelled, nothing was learned: the rows stay as they were.
    if (!round.asked() || cancel) return rows;
    for (ServerRow& row : rows) {
        const QueryAsk* ask = row.query_port ? round.find(row.ip, row.query_port) : nullptr;
        if (!ask) continue;
        if (!ask->answer) {
            // A server that did not answer this time keeps its row, for the list still
            // names it, but not its last ping: the ping column tells whether a server
            // answers now, and a ping kept from before would show a server that has gone
            // down as the one to join.
            row.ping_ms.reset();
            continue;
        }
        const AnsweredServer& answer = *ask->answer;
        const std::wstring variant_before = row.variant;
        take_answer_values(row, answer.row);
        if (answer.game_port) row.port = *answer.game_port;
        row.ping_ms = ask->ping_ms;
        row.sources |= kFromQuery;
        if (row.variant != variant_before) {
            // A server that changed its modification belongs to another target now.
            row.target = target_of_variant(row.variant, game_folder, files);
            if (row.target.kind == RowTarget::Kind::OtherMod) row.target.mod = row.variant;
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
        out.key("providers");
        out.start_array();
        for (std::size_t i = 0; i < result.providers.size() && i < kMaxRefreshMasters; ++i)
            if (row.providers & (1u << i)) plain(result.providers[i]);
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
