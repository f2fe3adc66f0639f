#include "core/watch/watch_run.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <utility>

#include "core/servers/scrambler.h"
#include "core/servers/server_query.h"

namespace varnhold {

namespace {

std::uint64_t key_of(const Endpoint& endpoint) { return (std::uint64_t{endpoint.ip} << 16) | endpoint.port; }

// The asks of one server whose answers still count: the latest two, since while the join is
// checked a server is asked every second and a slow answer may come after the next ask.
struct Ask {
    std::uint32_t id;
    AnswerAssembler parts;
};
struct ServerAsks {
    std::deque<Ask> asks;
};
constexpr std::size_t kAsksKept = 2;

// The caller's lock, held for a scope and let go around a hook's call or a wait.
class Hold {
public:
    explicit Hold(WatchLock& lock) : lock_(lock) { lock_.lock(); }
    ~Hold() {
        if (held_) lock_.unlock();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    void lock() {
        lock_.lock();
        held_ = true;
    }
    void unlock() {
        held_ = false;
        lock_.unlock();
    }

private:
    WatchLock& lock_;
    bool held_ = true;
};

}  // namespace

struct WatchRun::Impl {
    Impl(DatagramSocket& udp_port, RandomSource& random, WatchLock& given_lock, WatchSettings settings,
         std::vector<WatchedServer> servers, WatchHooks given_hooks)
        : udp(udp_port),
          scrambler(&random, udp_port.now_ms()),
          mutex(given_lock),
          watch(std::move(settings), std::move(servers), udp_port.now_ms(), &jitter, &scrambler),
          hooks(std::move(given_hooks)),
          last_now_ms(udp_port.now_ms()),
          next_game_check_ms(udp_port.now_ms()) {}

    static std::uint32_t jitter(void* context) { return static_cast<refresh::Scrambler*>(context)->next(); }

    struct Notice {
        WatchAction action;
        WatchSnapshot snapshot;
    };

    DatagramSocket& udp;
    refresh::Scrambler scrambler;  // the run's thread only, as are `asks` and the socket

    WatchLock& mutex;  // guards what follows
    SlotWatch watch;
    std::vector<WatchedServer> added;
    std::optional<std::vector<WatchedServer>> replacement;
    WatchAction last_action;
    std::uint64_t notified_changes = 0;
    WatchHooks hooks;
    std::uint64_t last_now_ms;

    std::unordered_map<std::uint64_t, ServerAsks> asks;
    std::uint64_t next_game_check_ms;
    std::vector<Notice> notices;  // made under the lock, told after it
    bool cancelled = false;       // by cancel(), not told yet

    WatchSnapshot snapshot_locked() const {
        WatchSnapshot out;
        out.phase = watch.phase();
        out.end = watch.end();
        out.ended = watch.ended();
        out.settings = watch.settings();
        out.servers.reserve(watch.servers().size());
        for (std::size_t i = 0; i < watch.servers().size(); ++i)
            out.servers.push_back({watch.servers()[i], watch.state(i)});
        out.started_server = watch.started_server();
        out.joined_after_seconds = watch.joined_after_seconds();
        out.watching_for_ms = last_now_ms > watch.since_ms() ? last_now_ms - watch.since_ms() : 0;
        out.last_action = last_action;
        return out;
    }

    // After each call of the decisions: an action, or a change of state, is told.
    void note(const WatchAction& action) {
        if (action.kind != WatchAction::Kind::None) last_action = action;
        if (action.kind == WatchAction::Kind::None && watch.changes() == notified_changes) return;
        notified_changes = watch.changes();
        // Answers asked for before a start, a re-arm or the end say nothing of what follows.
        if (action.kind != WatchAction::Kind::None) asks.clear();
        if (hooks.changed) notices.push_back({action, snapshot_locked()});
    }

    void tell(Hold& lock) {
        if (notices.empty()) return;
        std::vector<Notice> told = std::move(notices);
        notices.clear();
        lock.unlock();
        for (const Notice& notice : told) hooks.changed(notice.action, notice.snapshot);
        lock.lock();
    }

    // A cancel from another thread is told as the end it is.
    bool note_cancel() {
        if (!cancelled) return false;
        cancelled = false;
        WatchAction ended;
        ended.kind = WatchAction::Kind::Ended;
        note(ended);
        return true;
    }

    void take_commands(std::uint64_t now) {
        if (note_cancel()) return;
        if (replacement) {
            watch.replace(*replacement, now);
            replacement.reset();
        }
        for (const WatchedServer& server : added) watch.add(server, now);
        added.clear();
        // Asks of servers no longer watched are dropped with them.
        for (auto it = asks.begin(); it != asks.end();) {
            bool watched = false;
            for (const WatchedServer& server : watch.servers())
                if (key_of(server.query) == it->first) watched = true;
            it = watched ? std::next(it) : asks.erase(it);
        }
        note({});
    }

    void look_at_game(Hold& lock) {
        lock.unlock();
        const bool running = hooks.game_running && hooks.game_running();
        lock.lock();
        const std::uint64_t now = udp.now_ms();
        last_now_ms = now;
        next_game_check_ms = now + kWatchGameCheckMs;
        note(watch.game_running(running, now));
    }

    // A free slot: the game looked for once more, then started, unless the watch ended
    // meanwhile (a cancel from another thread, a game started elsewhere).
    void start(Hold& lock, std::size_t server) {
        look_at_game(lock);
        if (watch.ended() || !watch.started_server() || *watch.started_server() != server) return;
        const WatchedServer watched = watch.servers()[server];
        tell(lock);
        lock.unlock();
        const bool ok = hooks.start_game && hooks.start_game(server, watched);
        lock.lock();
        const std::uint64_t now = udp.now_ms();
        last_now_ms = now;
        note(watch.started(ok, now));
        // The game just started is its own: it is looked for from now on.
        next_game_check_ms = now + kWatchGameCheckMs;
    }

    void act(Hold& lock, const WatchAction& action) {
        note(action);
        if (action.kind == WatchAction::Kind::StartGame) start(lock, action.server);
    }

    void send_due(std::uint64_t now) {
        const std::vector<std::size_t> due = watch.due(now);
        for (std::size_t index : due) {
            const WatchedServer& server = watch.servers()[index];
            std::deque<Ask>& kept = asks[key_of(server.query)].asks;
            while (kept.size() >= kAsksKept) kept.pop_front();
            // Two asks of one server that still count never share an id.
            std::uint32_t id = scrambler.next() & 0x7FFFFFFFu;
            while (!kept.empty() && kept.front().id == id) id = scrambler.next() & 0x7FFFFFFFu;
            kept.push_back({id, AnswerAssembler(id)});
            udp.send_to(server.query, query_request(id));
        }
        note({});
    }

    // A datagram from a watched server's query endpoint for one of its asks that still count.
    void take(Hold& lock, const Datagram& datagram) {
        const auto found = asks.find(key_of(datagram.from));
        if (found == asks.end()) return;
        std::optional<std::size_t> index;
        for (std::size_t i = 0; i < watch.servers().size(); ++i)
            if (watch.servers()[i].query == datagram.from) index = i;
        if (!index) return;
        std::deque<Ask>& kept = found->second.asks;
        for (auto ask = kept.begin(); ask != kept.end(); ++ask) {
            const AnswerAssembler::Outcome outcome = ask->parts.add(datagram.bytes, datagram.truncated);
            if (outcome == AnswerAssembler::Outcome::Ignored) continue;
            if (outcome == AnswerAssembler::Outcome::Kept) return;
            std::optional<QueryAnswer> answer;
            if (outcome == AnswerAssembler::Outcome::Complete) answer = ask->parts.answer();
            // A refused answer is dropped whole; a complete one is taken once.
            kept.erase(ask);
            if (!answer) return;
            const AnsweredServer row = row_from_answer(std::move(*answer));
            const std::uint64_t now = udp.now_ms();
            last_now_ms = now;
            act(lock, watch.answered(*index, row.row, now));
            return;
        }
    }
};

WatchRun::WatchRun(DatagramSocket& udp, RandomSource& random, WatchLock& lock, WatchSettings settings,
                   std::vector<WatchedServer> servers, WatchHooks hooks)
    : impl_(std::make_unique<Impl>(udp, random, lock, std::move(settings), std::move(servers), std::move(hooks))) {}

WatchRun::~WatchRun() = default;

bool WatchRun::add(const WatchedServer& server) {
    Hold lock(impl_->mutex);
    if (impl_->watch.ended()) return false;
    std::size_t count = impl_->replacement ? impl_->replacement->size() : impl_->watch.servers().size();
    const auto holds = [&server](const std::vector<WatchedServer>& list) {
        return std::any_of(list.begin(), list.end(), [&server](const WatchedServer& each) {
            return each.query == server.query;
        });
    };
    if (impl_->replacement ? holds(*impl_->replacement) : holds(impl_->watch.servers())) return false;
    if (holds(impl_->added)) return false;
    count += impl_->added.size();
    if (count >= kMaxWatchedServers) return false;
    impl_->added.push_back(server);
    return true;
}

void WatchRun::replace(std::vector<WatchedServer> servers) {
    Hold lock(impl_->mutex);
    impl_->added.clear();
    impl_->replacement = std::move(servers);
}

void WatchRun::cancel() {
    Hold lock(impl_->mutex);
    if (impl_->watch.ended()) return;
    impl_->watch.cancel();
    // Told by the run's thread at its next step, as every change is.
    impl_->cancelled = true;
}

WatchSnapshot WatchRun::snapshot() const {
    Hold lock(impl_->mutex);
    return impl_->snapshot_locked();
}

bool WatchRun::ended() const {
    Hold lock(impl_->mutex);
    return impl_->watch.ended();
}

void WatchRun::run(const CancelFlag& cancel) {
    while (!cancel.load() && step(kWatchLongestWaitMs, cancel)) {
    }
}

bool WatchRun::step(int most_ms, const CancelFlag& cancel) {
    Impl& run = *impl_;
    Hold lock(run.mutex);
    std::uint64_t now = run.udp.now_ms();
    run.last_now_ms = now;
    run.take_commands(now);
    if (!run.watch.ended() && now >= run.next_game_check_ms) run.look_at_game(lock);
    if (!run.watch.ended()) {
        now = run.udp.now_ms();
        run.act(lock, run.watch.tick(now));
    }
    if (!run.watch.ended()) run.send_due(run.udp.now_ms());
    run.tell(lock);
    if (run.watch.ended()) {
        run.asks.clear();
        return false;
    }

    now = run.udp.now_ms();
    std::uint64_t until = now + static_cast<std::uint64_t>(std::clamp(most_ms, 1, kWatchLongestWaitMs));
    until = std::min(until, run.next_game_check_ms);
    if (const auto next = run.watch.next_event_ms()) until = std::min(until, *next);
    for (int taken = 0; taken < kWatchDatagramsPerStep && !run.watch.ended(); ++taken) {
        now = run.udp.now_ms();
        // At least a millisecond: a wait of none, over and over, would spin.
        const int wait = until > now ? static_cast<int>(until - now) : (taken == 0 ? 1 : 0);
        if (wait <= 0) break;
        lock.unlock();
        const std::optional<Datagram> datagram = run.udp.receive(wait, cancel);
        lock.lock();
        if (!datagram) break;
        run.take(lock, *datagram);
        run.tell(lock);
        // An answer may have brought an event nearer (the join's first check).
        if (const auto next = run.watch.next_event_ms()) until = std::min(until, *next);
    }
    run.last_now_ms = run.udp.now_ms();
    if (!run.note_cancel()) run.note({});
    run.tell(lock);
    return !run.watch.ended();
}

}  // namespace varnhold
