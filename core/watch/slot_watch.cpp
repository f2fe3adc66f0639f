#include "core/watch/slot_watch.h"

#include <algorithm>
#include <utility>

namespace varnhold {

namespace {

bool is_coop(const std::wstring& game_type) {
    static const wchar_t kCoop[] = L"gpm_coop";
    if (game_type.size() != sizeof kCoop / sizeof kCoop[0] - 1) return false;
    for (std::size_t i = 0; i < game_type.size(); ++i) {
        wchar_t c = game_type[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != kCoop[i]) return false;
    }
    return true;
}

std::wstring last_word(const std::wstring& name) {
    const std::size_t space = name.find_last_of(L' ');
    return space == std::wstring::npos ? name : name.substr(space + 1);
}

int clamp_count(int value) { return std::clamp(value, 0, 100000); }

}  // namespace

int free_slots_for_human(const ServerRow& answer, bool holds_reserved_slot) {
    // A server's counts are its own words: each is held to a sane range before the sum, so
    // that no answer can make the sum wrap or a negative count make room.
    const int max_players = clamp_count(answer.max_players);
    const int reserved = holds_reserved_slot ? 0 : clamp_count(answer.reserved);
    const int bots = is_coop(answer.game_type) ? 0 : clamp_count(answer.bots);
    const int occupied = clamp_count(answer.humans) + bots;
    return std::max(0, max_players - reserved - occupied);
}

bool player_is_on(const ServerRow& answer, const std::wstring& nick) {
    if (nick.empty()) return false;
    for (const ServerPlayer& player : answer.players) {
        if (player.bot) continue;
        if (player.name == nick) return true;
        if (!player.tag && last_word(player.name) == nick) return true;
    }
    return false;
}

SlotWatch::SlotWatch(WatchSettings settings, std::vector<WatchedServer> servers, std::uint64_t now_ms,
                     std::uint32_t (*jitter)(void*), void* jitter_context)
    : settings_(std::move(settings)),
      jitter_(jitter),
      jitter_context_(jitter_context),
      since_ms_(now_ms - std::min(now_ms, settings_.watched_before_ms)) {
    settings_.verify_seconds = std::clamp(settings_.verify_seconds, 1, kMaxVerifySeconds);
    for (const WatchedServer& server : servers) add(server, now_ms + settings_.first_ask_after_ms);
}

std::uint64_t SlotWatch::next_regular_ask(std::uint64_t from_ms) {
    const std::uint32_t random = jitter_ ? jitter_(jitter_context_) : 0;
    const std::uint64_t spread = random % (kWatchJitterMs + 1);
    return from_ms + kWatchAskEveryMs + spread;
}

std::uint64_t SlotWatch::due_at(const WatchedServerState& state) const {
    std::uint64_t at = state.next_ask_ms;
    if (state.last_asked_ms) at = std::max(at, *state.last_asked_ms + kWatchAtMostEveryMs);
    return at;
}

std::optional<std::size_t> SlotWatch::index_of(const Endpoint& query) const {
    for (std::size_t i = 0; i < servers_.size(); ++i)
        if (servers_[i].query == query) return i;
    return std::nullopt;
}

bool SlotWatch::ended() const {
    return phase_ == WatchPhase::Joined || phase_ == WatchPhase::Alerted || phase_ == WatchPhase::Cancelled ||
           phase_ == WatchPhase::Unchecked;
}

bool SlotWatch::add(const WatchedServer& server, std::uint64_t now_ms) {
    if (ended() || servers_.size() >= kMaxWatchedServers || index_of(server.query)) return false;
    servers_.push_back(server);
    WatchedServerState state;
    state.next_ask_ms = now_ms;
    states_.push_back(state);
    ++changes_;
    return true;
}

void SlotWatch::replace(const std::vector<WatchedServer>& servers, std::uint64_t now_ms) {
    if (ended()) return;
    std::vector<WatchedServer> old_servers = std::move(servers_);
    std::vector<WatchedServerState> old_states = std::move(states_);
    servers_.clear();
    states_.clear();
    const auto keep = [&](const WatchedServer& server) {
        if (servers_.size() >= kMaxWatchedServers || index_of(server.query)) return;
        WatchedServerState state;
        state.next_ask_ms = now_ms;
        for (std::size_t i = 0; i < old_servers.size(); ++i)
            if (old_servers[i].query == server.query) state = old_states[i];
        servers_.push_back(server);
        states_.push_back(state);
    };
    // The server a game was started for stays while its join is checked or its game runs,
    // wherever the friend has gone since.
    if (started_) {
        keep(old_servers[*started_]);
        started_ = 0;
    }
    for (const WatchedServer& server : servers) keep(server);
    ++changes_;
}

std::vector<std::size_t> SlotWatch::due(std::uint64_t now_ms) {
    std::vector<std::size_t> out;
    if (ended() || start_pending_ || phase_ == WatchPhase::WaitingForGame) return out;
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        if (phase_ == WatchPhase::Verifying && started_ != i) continue;
        WatchedServerState& state = states_[i];
        if (due_at(state) > now_ms) continue;
        state.asked_ms = now_ms;
        state.last_asked_ms = now_ms;
        // A server that stays silent is put back to the silent pace when this ask's time is up.
        state.next_ask_ms = phase_ == WatchPhase::Verifying ? now_ms + kWatchVerifyEveryMs : next_regular_ask(now_ms);
        out.push_back(i);
    }
    return out;
}

std::optional<std::uint64_t> SlotWatch::next_event_ms() const {
    if (ended() || start_pending_ || phase_ == WatchPhase::WaitingForGame) return std::nullopt;
    std::optional<std::uint64_t> next;
    const auto consider = [&next](std::uint64_t at) { next = next ? std::min(*next, at) : at; };
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        const WatchedServerState& state = states_[i];
        if (state.asked_ms) consider(*state.asked_ms + kWatchAnswerWithinMs);
        if (phase_ == WatchPhase::Watching || started_ == i) consider(due_at(state));
    }
    if (phase_ == WatchPhase::Verifying)
        consider(started_ms_ + static_cast<std::uint64_t>(settings_.verify_seconds) * 1000);
    return next;
}

void SlotWatch::take_answer(WatchedServerState& state, const ServerRow& answer, std::uint64_t now_ms) {
    const bool was_silent = state.silent;
    const WatchedServerState before = state;
    state.answered_once = true;
    state.silent = false;
    state.asked_ms.reset();
    state.free_slots = free_slots_for_human(answer, settings_.holds_reserved_slot);
    state.players = clamp_count(answer.humans) + clamp_count(answer.bots);
    state.max_players = clamp_count(answer.max_players);
    // A late answer: the server is back, so it is asked at the regular pace again rather
    // than after the silent one's wait.
    if (was_silent && phase_ == WatchPhase::Watching && state.last_asked_ms)
        state.next_ask_ms = std::min(state.next_ask_ms, next_regular_ask(*state.last_asked_ms));
    (void)now_ms;
    if (!before.answered_once || was_silent || before.free_slots != state.free_slots ||
        before.players != state.players || before.max_players != state.max_players)
        ++changes_;
}

WatchAction SlotWatch::end_with(WatchPhase phase, WatchEnd end, WatchAction::Kind kind, std::size_t server) {
    phase_ = phase;
    end_ = end;
    start_pending_ = false;
    for (WatchedServerState& state : states_) state.asked_ms.reset();
    ++changes_;
    WatchAction action;
    action.kind = kind;
    action.server = server;
    return action;
}

WatchAction SlotWatch::answered(std::size_t server, const ServerRow& answer, std::uint64_t now_ms) {
    if (ended() || server >= servers_.size()) return {};
    WatchedServerState& state = states_[server];
    take_answer(state, answer, now_ms);
    // While a start is pending, or the game runs, answers only show how the servers stand.
    if (start_pending_ || phase_ == WatchPhase::WaitingForGame) return {};
    const bool nick_on = player_is_on(answer, settings_.nick);
    if (phase_ == WatchPhase::Verifying) {
        if (started_ != server || !nick_on) return {};
        const std::uint64_t taken = now_ms > started_ms_ ? now_ms - started_ms_ : 0;
        joined_after_seconds_ = static_cast<int>((taken + 500) / 1000);
        WatchAction action = end_with(WatchPhase::Joined, WatchEnd::None, WatchAction::Kind::Joined, server);
        action.seconds = joined_after_seconds_;
        return action;
    }
    // Watching. The player is there already, by other means: nothing is left to do.
    if (nick_on) return end_with(WatchPhase::Cancelled, WatchEnd::NickSeen, WatchAction::Kind::Ended, server);
    if (state.free_slots <= 0) return {};
    if (settings_.alert_only) return end_with(WatchPhase::Alerted, WatchEnd::None, WatchAction::Kind::Alert, server);
    phase_ = WatchPhase::Verifying;
    start_pending_ = true;
    started_ = server;
    started_ms_ = now_ms;
    game_seen_running_ = false;
    for (WatchedServerState& each : states_) each.asked_ms.reset();
    ++changes_;
    WatchAction action;
    action.kind = WatchAction::Kind::StartGame;
    action.server = server;
    return action;
}

WatchAction SlotWatch::started(bool ok, std::uint64_t now_ms) {
    if (!start_pending_ || ended()) return {};
    const std::size_t server = *started_;
    start_pending_ = false;
    if (!ok) return end_with(WatchPhase::Cancelled, WatchEnd::StartFailed, WatchAction::Kind::Ended, server);
    if (settings_.nick.empty()) return end_with(WatchPhase::Unchecked, WatchEnd::None, WatchAction::Kind::Unchecked, server);
    started_ms_ = now_ms;
    states_[server].next_ask_ms = now_ms;
    ++changes_;
    return {};
}

WatchAction SlotWatch::tick(std::uint64_t now_ms) {
    if (ended() || start_pending_) return {};
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        WatchedServerState& state = states_[i];
        if (!state.asked_ms || *state.asked_ms + kWatchAnswerWithinMs > now_ms) continue;
        state.asked_ms.reset();
        if (!state.silent) ++changes_;
        state.silent = true;
        // Asked politely from now on: the silent pace counts from the ask that went unanswered.
        if (phase_ == WatchPhase::Watching && state.last_asked_ms)
            state.next_ask_ms = std::max(state.next_ask_ms, *state.last_asked_ms + kWatchSilentAskEveryMs);
    }
    if (phase_ == WatchPhase::Verifying &&
        now_ms >= started_ms_ + static_cast<std::uint64_t>(settings_.verify_seconds) * 1000) {
        phase_ = WatchPhase::WaitingForGame;
        for (WatchedServerState& state : states_) state.asked_ms.reset();
        ++changes_;
        WatchAction action;
        action.kind = WatchAction::Kind::LostRace;
        action.server = *started_;
        return action;
    }
    return {};
}

WatchAction SlotWatch::rearm(std::uint64_t now_ms) {
    const std::size_t server = started_.value_or(0);
    phase_ = WatchPhase::Watching;
    started_.reset();
    game_seen_running_ = false;
    for (WatchedServerState& state : states_) {
        state.asked_ms.reset();
        state.next_ask_ms = now_ms;
    }
    ++changes_;
    WatchAction action;
    action.kind = WatchAction::Kind::Rearmed;
    action.server = server;
    return action;
}

WatchAction SlotWatch::game_running(bool running, std::uint64_t now_ms) {
    if (ended()) return {};
    // Before the start, a game running is none of the watch's: it would be a second one.
    if (start_pending_) {
        if (!running) return {};
        return end_with(WatchPhase::Cancelled, WatchEnd::GameStartedElsewhere, WatchAction::Kind::Ended, *started_);
    }
    switch (phase_) {
    case WatchPhase::Watching:
        if (running)
            return end_with(WatchPhase::Cancelled, WatchEnd::GameStartedElsewhere, WatchAction::Kind::Ended, 0);
        return {};
    case WatchPhase::Verifying:
        if (running) {
            game_seen_running_ = true;
            return {};
        }
        // The game ran and ended before the name was seen: that join did not hold.
        if (game_seen_running_) return rearm(now_ms);
        return {};
    case WatchPhase::WaitingForGame:
        if (running) return {};
        return rearm(now_ms);
    default:
        return {};
    }
}

void SlotWatch::cancel() {
    if (ended()) return;
    end_with(WatchPhase::Cancelled, WatchEnd::ByPlayer, WatchAction::Kind::Ended, 0);
}

}  // namespace varnhold
