#include "core/servers/server_list.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "core/servers/master_server.h"
#include "core/servers/query_round.h"
#include "core/servers/refresh_sources.h"
#include "core/servers/scrambler.h"
#include "core/servers/server_files.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_text.h"

namespace varnhold {

namespace {

using namespace refresh;

constexpr int kReceiveSliceMs = 100;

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
                shared->list = read_list(shared->settings.list_url, shared->settings.user_agent, http, shared->stop,
                                         shared->list_pages);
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
        if (live && row.port && (row.sources & (kFromList | kFromMaster | kFromQuery))) {
            // The last good list keeps no players (server_cache_json): they are not copied.
            std::vector<ServerPlayer> players = std::move(row.players);
            std::vector<ServerTeam> teams = std::move(row.teams);
            live->push_back(row);
            row.players = std::move(players);
            row.teams = std::move(teams);
        }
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

std::optional<std::vector<ServerRow>> read_community_list(const RefreshSettings& settings, const RefreshPlace& place,
                                                          HttpClient& http, FileSystem& files, const CancelFlag& cancel,
                                                          std::string* error) {
    if (settings.list_url.empty()) {
        if (error) *error = "No list is read.";
        return std::nullopt;
    }
    ListPages pages;
    const ListResult read = read_list(settings.list_url, settings.user_agent, http, cancel, pages);
    const std::size_t published = std::min(pages.published.load(), pages.pages.size());
    if (!read.answered || published == 0) {
        if (error) *error = read.outcome.error.empty() ? std::string("The list gave no page.") : read.outcome.error;
        return std::nullopt;
    }
    std::vector<ServerRow> rows;
    std::unordered_set<std::uint64_t> seen;
    for (std::size_t p = pages.first_current.load(); p < published; ++p)
        for (ServerRow& row : pages.pages[p]) {
            const std::uint64_t address = (static_cast<std::uint64_t>(row.ip) << 16) | row.port;
            if (!seen.insert(address).second) continue;
            rows.push_back(std::move(row));
        }
    give_targets(rows, place.game_folder, files);
    if (settings.only)
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const ServerRow& row) { return !same_target(row.target, *settings.only); }),
                   rows.end());
    return rows;
}

}  // namespace varnhold
