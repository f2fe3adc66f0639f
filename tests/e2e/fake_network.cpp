// Winsock before <windows.h>; room in a select() for every fake game server of the benchmark.
#define FD_SETSIZE 1024
#include <winsock2.h>
#include <ws2tcpip.h>

#include "tests/e2e/fake_network.h"

#include <algorithm>
#include <map>

#include "tests/support/check.h"

namespace varnhold::e2e {

using testing::Abort;
using testing::say;

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
// Each loop of a fake runs at most this often, whatever comes.
constexpr int kMaxRounds = 200000;

// The static is initialised once, on the first call, and keeps the outcome: after a failed start
// each later call throws again without another attempt.
void start_winsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        say(L"ERROR Winsock does not start");
        throw Abort{};
    }
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(kLoopback);
    return a;
}

// Asks the system which port it chose, since bound_socket binds to port 0. The result is in host
// byte order. The socket must still be open, so a fake's port() works after stop() but not after
// its destructor.
std::uint16_t bound_port(SOCKET s) {
    sockaddr_in a = {};
    int size = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
}

// Port 0 lets the system pick a free port, so several fakes can run side by side without agreeing
// on numbers. Throws Abort when no socket can be had; the caller owns the one returned.
SOCKET bound_socket(int type) {
    start_winsock();
    const SOCKET s = socket(AF_INET, type, type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP);
    const sockaddr_in a = loopback(0);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        say(L"ERROR a fake cannot bind a socket on 127.0.0.1");
        throw Abort{};
    }
    // Non-blocking, so that a call after select() returns at once even if the data or the
    // connection has gone in the meantime. A blocked worker would not notice `stop`, and join()
    // would hang.
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
    return s;
}

std::uint64_t now_ms() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    // Whole seconds and the remainder are converted separately, because multiplying the full
    // counter by 1000 could overflow. With a frequency of 10,000,000 and a counter of 25,000,000
    // this gives 2 * 1000 + 500 = 2500.
    return static_cast<std::uint64_t>(c.QuadPart / f.QuadPart * 1000 + c.QuadPart % f.QuadPart * 1000 / f.QuadPart);
}

// A fake's thread, stopped and joined by its owner.
struct Worker {
    HANDLE thread = nullptr;
    // Set by the owner in join() and polled by the thread through stopping().
    volatile LONG stop = 0;
    // Deadline on the now_ms() clock. It ends the thread even if the owner never asks it to stop.
    std::uint64_t end_ms = 0;
    bool stopping() const { return stop != 0 || now_ms() >= end_ms; }
    // Can be called repeatedly: the handle is cleared after the first join, so a destructor may
    // follow an explicit stop(). The wait has no limit and relies on the loops looking at
    // stopping() after each short select().
    void join() {
        InterlockedExchange(&stop, 1);
        if (thread) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
            thread = nullptr;
        }
    }
};

template <typename State>
void start_thread(const std::shared_ptr<State>& state, DWORD lifetime_ms, DWORD(WINAPI* body)(void*)) {
    // The deadline is set before the thread exists, because the body tests it in its first round;
    // an end_ms still at 0 would end the loop at once.
    state->worker.end_ms = now_ms() + lifetime_ms;
    // The thread gets a bare pointer and no share in the state. The owner therefore has to join it
    // before letting the state go, as the fakes' destructors do.
    state->worker.thread = CreateThread(nullptr, 0, body, state.get(), 0, nullptr);
    if (!state->worker.thread) {
        say(L"ERROR a fake's thread does not start");
        throw Abort{};
    }
}

// ---------------------------------------------------------------------------------------
// The query protocol's answer, as a game server writes it.

std::string with_nul(const std::string& text) { return text + '\0'; }

// Layout: a zero byte that marks the section, then key and value pairs, each text closed by a NUL,
// and one more NUL where the next key would start. numplayers counts bots along with humans.
std::string server_section(const FakeServer& s) {
    std::string out(1, '\0');
    const std::pair<const char*, std::string> keys[] = {
        {"hostname", s.name},
        {"gamename", "battlefield2"},
        {"gamever", "1.5.3153-802.0"},
        {"mapname", s.map},
        {"gametype", s.game_type},
        {"gamevariant", s.variant},
        {"numplayers", std::to_string(s.humans + s.bots)},
        {"maxplayers", std::to_string(s.max_players)},
        {"gamemode", "openplaying"},
        {"password", s.password ? "1" : "0"},
        {"hostport", std::to_string(s.game_port)},
        {"bf2_ranked", s.ranked ? "1" : "0"},
        {"bf2_mapsize", std::to_string(s.map_size)},
        {"bf2_reservedslots", std::to_string(s.reserved)},
    };
    for (const auto& key : keys) out += with_nul(key.first) + with_nul(key.second);
    return out + '\0';
}

// The players from `first` to `last` (exclusive), each field resuming at `first`.
std::string player_section(const FakeServer& s, int first, int last) {
    std::string out(1, '\x01');
    const auto field = [&](const char* name, const std::function<std::string(const FakePlayer&)>& value) {
        out += with_nul(name);
        out += static_cast<char>(first);
        for (int i = first; i < last; ++i) out += with_nul(value(fake_player(s, i)));
        out += '\0';
    };
    field("player_", [](const FakePlayer& p) { return answered_name(p); });
    field("score_", [](const FakePlayer& p) { return std::to_string(p.score); });
    field("ping_", [](const FakePlayer& p) { return std::to_string(p.ping); });
    field("team_", [](const FakePlayer& p) { return std::to_string(p.team); });
    field("deaths_", [](const FakePlayer& p) { return std::to_string(p.deaths); });
    field("pid_", [](const FakePlayer& p) { return std::to_string(p.pid); });
    field("skill_", [](const FakePlayer& p) { return std::to_string(p.kills); });
    field("AIBot_", [](const FakePlayer& p) { return std::string(p.bot ? "1" : "0"); });
    return out + '\0';
}

std::string team_section(const FakeServer& s) {
    std::string out(1, '\x02');
    const std::vector<FakeTeam> teams = fake_teams(s);
    out += with_nul("team_t") + '\0';
    for (const FakeTeam& t : teams) out += with_nul(t.name);
    out += '\0';
    out += with_nul("score_t") + '\0';
    for (const FakeTeam& t : teams) out += with_nul(std::to_string(t.score));
    out += '\0';
    return out + '\0';
}

// The payloads of a whole answer as a server splits it: as many players in each packet as
// fit in 1400 bytes with the header, each packet's fields resuming at its first player, the
// teams last. An empty server still sends its (empty) players section.
std::vector<std::string> packed_payloads(const FakeServer& s) {
    constexpr std::size_t kRoom = 1400 - 15;
    const int players = s.humans + s.bots;
    std::vector<std::string> out;
    std::string current = server_section(s);
    if (players == 0) current += player_section(s, 0, 0);
    int first = 0;
    while (first < players) {
        int last = first;
        while (last < players && current.size() + player_section(s, first, last + 1).size() <= kRoom) ++last;
        if (last == first && !current.empty()) {
            out.push_back(current);
            current.clear();
            continue;
        }
        if (last == first) last = first + 1;
        current += player_section(s, first, last);
        first = last;
    }
    const std::string teams = team_section(s);
    if (current.size() + teams.size() > kRoom) {
        out.push_back(current);
        current.clear();
    }
    out.push_back(current + teams);
    return out;
}

// Puts a 15-byte header before the payload: a zero byte, the id in 4 bytes with the highest first,
// 9 bytes of "splitnum" with its NUL, and the packet number.
std::string packet(std::uint32_t id, int index, bool last, const std::string& payload) {
    std::string out(1, '\0');
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((id >> shift) & 0xFF);
    // The length is given because the NUL belongs to the packet; without it the string would end
    // after 8 characters.
    out += std::string("splitnum\0", 9);
    // The top bit marks the last packet and the lower seven carry the index, so index 2 as the
    // last one becomes 0x82. An index has to stay below 0x80.
    out += static_cast<char>(index | (last ? 0x80 : 0));
    return out + payload;
}

// `payloads`: packed_payloads(s), made once for every request: packing a full server's
// players takes long enough to hold up the answers of the servers asked after it.
std::vector<std::string> answer_packets(const FakeServer& s, const std::vector<std::string>& payloads, std::uint32_t id) {
    const int players = s.humans + s.bots;
    switch (s.answer) {
        case FakeServer::Answer::Whole:
        case FakeServer::Answer::WrongSender:
        case FakeServer::Answer::WrongId: {
            const std::uint32_t answered = s.answer == FakeServer::Answer::WrongId ? id ^ 0x00010000u : id;
            std::vector<std::string> out;
            for (std::size_t i = 0; i < payloads.size(); ++i)
                out.push_back(packet(answered, static_cast<int>(i), i + 1 == payloads.size(), payloads[i]));
            return out;
        }
        case FakeServer::Answer::Split: {
            const int half = players / 2;
            const std::string first = packet(id, 0, false, server_section(s));
            const std::string second = packet(id, 1, false, player_section(s, 0, half));
            const std::string third = packet(id, 2, true, player_section(s, half, players) + team_section(s));
            return {third, first, first, second};
        }
        case FakeServer::Answer::Silent: return {};
        case FakeServer::Answer::Oversize: {
            std::string payload = server_section(s);
            payload.resize(1500 - 15, 'x');
            return {packet(id, 0, true, payload)};
        }
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------

struct FakeGameServers::State {
    Worker worker;
    // Guards what the case may change while the thread serves: the servers, their packed
    // answers and what is kept of their requests.
    CRITICAL_SECTION lock;
    std::vector<FakeServer> servers;
    std::vector<std::vector<std::string>> payloads;  // each server's, packed_payloads
    std::vector<SOCKET> sockets;
    SOCKET stranger = INVALID_SOCKET;  // the wrong sender's socket
    int requests = 0;
    std::vector<std::vector<std::uint64_t>> request_times;
    std::vector<int> changes;  // each server's count of change() calls
    std::vector<std::uint64_t> first_answer_since_change;
    std::uint64_t started_ms = 0;
    // Milliseconds from `started_ms` to the first request, -1 before it: a 32-bit value, which
    // the two threads read and write whole.
    volatile LONG first_request = -1;

    // A server asked this often in a whole run is flooded; only so many times are kept.
    static constexpr std::size_t kKeptTimes = 100000;

    State() { InitializeCriticalSection(&lock); }
    ~State() { DeleteCriticalSection(&lock); }

    struct Locked {
        explicit Locked(CRITICAL_SECTION& l) : l(l) { EnterCriticalSection(&l); }
        ~Locked() { LeaveCriticalSection(&l); }
        CRITICAL_SECTION& l;
    };

    struct Due {
        std::uint64_t at_ms;
        std::size_t server;
        sockaddr_in to;
        std::vector<std::string> packets;
        int change;  // the server's change count when asked
        bool from_stranger;
    };

    static DWORD WINAPI run(void* self) {
        static_cast<State*>(self)->serve();
        return 0;
    }

    void serve() {
        std::vector<Due> due;
        char buffer[2048];
        for (int round = 0; round < kMaxRounds && !worker.stopping(); ++round) {
            const std::uint64_t now = now_ms();
            for (auto it = due.begin(); it != due.end();) {
                if (it->at_ms > now) {
                    ++it;
                    continue;
                }
                const SOCKET from = it->from_stranger ? stranger : sockets[it->server];
                for (const std::string& p : it->packets)
                    sendto(from, p.data(), static_cast<int>(p.size()), 0, reinterpret_cast<const sockaddr*>(&it->to),
                           sizeof it->to);
                if (!it->packets.empty()) {
                    const Locked held(lock);
                    if (it->change == changes[it->server] && first_answer_since_change[it->server] == 0)
                        first_answer_since_change[it->server] = now_ms();
                }
                it = due.erase(it);
            }
            std::uint64_t next = now + 20;
            for (const Due& d : due) next = std::min(next, d.at_ms);
            fd_set readable;
            FD_ZERO(&readable);
            for (SOCKET s : sockets) FD_SET(s, &readable);
            const long wait_us = next > now ? static_cast<long>((next - now) * 1000) : 0;
            timeval wait = {0, wait_us};
            if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
            for (std::size_t i = 0; i < sockets.size(); ++i) {
                if (!FD_ISSET(sockets[i], &readable)) continue;
                sockaddr_in from = {};
                int from_size = sizeof from;
                const int n = recvfrom(sockets[i], buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                                       &from_size);
                // A query: FE FD 00, the id, the wish for keys, players, teams.
                if (n < 7 || static_cast<unsigned char>(buffer[0]) != 0xFE ||
                    static_cast<unsigned char>(buffer[1]) != 0xFD || buffer[2] != 0)
                    continue;
                const std::uint64_t came = now_ms();
                InterlockedCompareExchange(&first_request, static_cast<LONG>(came - started_ms), -1);
                std::uint32_t id = 0;
                for (int k = 3; k < 7; ++k) id = (id << 8) | static_cast<unsigned char>(buffer[k]);
                const Locked held(lock);
                ++requests;
                if (request_times[i].size() < kKeptTimes) request_times[i].push_back(came);
                const FakeServer& s = servers[i];
                due.push_back({came + static_cast<std::uint64_t>(s.delay_ms), i, from,
                               answer_packets(s, payloads[i], id), changes[i],
                               s.answer == FakeServer::Answer::WrongSender});
            }
        }
    }
};

FakeGameServers::FakeGameServers(std::vector<FakeServer>& servers, DWORD lifetime_ms)
    : state_(std::make_shared<State>()) {
    for (FakeServer& s : servers) {
        const SOCKET socket = bound_socket(SOCK_DGRAM);
        s.query_port = bound_port(socket);
        state_->sockets.push_back(socket);
    }
    state_->stranger = bound_socket(SOCK_DGRAM);
    state_->servers = servers;
    for (const FakeServer& s : servers) state_->payloads.push_back(packed_payloads(s));
    state_->request_times.resize(servers.size());
    state_->changes.assign(servers.size(), 0);
    state_->first_answer_since_change.assign(servers.size(), 0);
    state_->started_ms = now_ms();
    start_thread(state_, lifetime_ms, State::run);
}

// The thread is joined before its sockets are closed; the other way round it could still be using
// them.
FakeGameServers::~FakeGameServers() {
    stop();
    for (SOCKET s : state_->sockets) closesocket(s);
    closesocket(state_->stranger);
}

void FakeGameServers::stop() { state_->worker.join(); }
int FakeGameServers::requests() const {
    const State::Locked held(state_->lock);
    return state_->requests;
}
std::uint64_t FakeGameServers::first_request_ms() const {
    const LONG since = state_->first_request;
    return since < 0 ? 0 : state_->started_ms + static_cast<std::uint64_t>(since);
}
void FakeGameServers::forget_first_request() { InterlockedExchange(&state_->first_request, -1); }

std::uint64_t FakeGameServers::change(std::size_t index, const std::function<void(FakeServer&)>& how) {
    FakeServer changed = server(index);
    how(changed);
    changed.query_port = state_->servers.at(index).query_port;
    // Packed outside the lock: a full server's answer takes a while to pack.
    std::vector<std::string> payloads = packed_payloads(changed);
    const State::Locked held(state_->lock);
    state_->servers[index] = std::move(changed);
    state_->payloads[index] = std::move(payloads);
    ++state_->changes[index];
    state_->first_answer_since_change[index] = 0;
    return now_ms();
}

FakeServer FakeGameServers::server(std::size_t index) const {
    const State::Locked held(state_->lock);
    return state_->servers.at(index);
}

std::vector<std::uint64_t> FakeGameServers::request_times(std::size_t index) const {
    const State::Locked held(state_->lock);
    return state_->request_times.at(index);
}

int FakeGameServers::requests_of(std::size_t index) const {
    const State::Locked held(state_->lock);
    return static_cast<int>(state_->request_times.at(index).size());
}

std::uint64_t FakeGameServers::first_answer_since_change_ms(std::size_t index) const {
    const State::Locked held(state_->lock);
    return state_->first_answer_since_change.at(index);
}

// ---------------------------------------------------------------------------------------
// TCP: one connection at a time, read until a request is whole, answered, closed.

namespace {

// Reads from `client` until `whole` says the request is complete, the peer closes, or the
// worker stops. False when no whole request came.
bool read_request(const Worker& worker, SOCKET client, std::string& request,
                  const std::function<bool(const std::string&)>& whole) {
    char buffer[4096];
    // A request that reaches 65536 bytes without being accepted is given up, which bounds the
    // memory a client can take.
    for (int round = 0; round < kMaxRounds && !worker.stopping() && request.size() < 65536; ++round) {
        // Asked before waiting: once the request is complete the client sends nothing more, and
        // the loop would only run through empty waits.
        if (whole(request)) return true;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(client, &readable);
        timeval wait = {0, 20000};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
        const int n = recv(client, buffer, sizeof buffer, 0);
        // The peer has closed or the read failed, so what has arrived so far is judged one last
        // time.
        if (n <= 0) return whole(request);
        request.append(buffer, static_cast<std::size_t>(n));
    }
    return false;
}

// A non-blocking send() may take only part of the bytes, so `sent` marks where the next call goes
// on. On an error other than a full buffer the rest is dropped without a report.
void send_all(const Worker& worker, SOCKET client, const std::string& bytes) {
    std::size_t sent = 0;
    for (int round = 0; round < kMaxRounds && sent < bytes.size() && !worker.stopping(); ++round) {
        const int n = send(client, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        // A full send buffer is the one error worth waiting for; the select() below waits up to 20
        // ms for room.
        if (WSAGetLastError() != WSAEWOULDBLOCK) return;
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(client, &writable);
        timeval wait = {0, 20000};
        select(0, nullptr, &writable, nullptr, &wait);
    }
}

// Accepts connections until the worker stops, handing each to `serve`.
void accept_loop(const Worker& worker, SOCKET listener, const std::function<void(SOCKET)>& serve) {
    for (int round = 0; round < kMaxRounds && !worker.stopping(); ++round) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener, &readable);
        timeval wait = {0, 20000};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
        const SOCKET client = accept(listener, nullptr, nullptr);
        if (client == INVALID_SOCKET) continue;
        u_long on = 1;
        ioctlsocket(client, FIONBIO, &on);
        // Runs on this thread, so the next client waits in the listen queue until this one is
        // done. If `serve` returns without answering, the connection is closed all the same.
        serve(client);
        // Ends the sending side first, so the client reads the answer and then a regular end of
        // the stream.
        shutdown(client, SD_SEND);
        closesocket(client);
    }
}

SOCKET listening_socket() {
    const SOCKET s = bound_socket(SOCK_STREAM);
    if (listen(s, 16) != 0) {
        say(L"ERROR a fake cannot listen on 127.0.0.1");
        throw Abort{};
    }
    return s;
}

// The marker starts with a line break, so a match can only be at the start of a header line. The
// name must be spelled in the same case and followed by a colon and one blank. A missing header
// gives an empty string.
std::string header_value(const std::string& request, const std::string& name) {
    const std::string marker = "\r\n" + name + ": ";
    const std::size_t at = request.find(marker);
    if (at == std::string::npos) return "";
    const std::size_t start = at + marker.size();
    return request.substr(start, request.find("\r\n", start) - start);
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 410: return "Gone";
        case 429: return "Too Many Requests";
        default: return "Status";
    }
}

}  // namespace

struct FakeHttpServer::State {
    Worker worker;
    SOCKET listener = INVALID_SOCKET;
    // Called on the worker's thread, so anything it shares with the test must allow for that.
    std::function<HttpAnswer(const std::string&, int)> answer;
    std::vector<std::string> paths;
    std::vector<std::string> user_agents;

    static DWORD WINAPI run(void* self) {
        State& s = *static_cast<State*>(self);
        accept_loop(s.worker, s.listener, [&s](SOCKET client) {
            std::string request;
            if (!read_request(s.worker, client, request,
                              [](const std::string& r) { return r.find("\r\n\r\n") != std::string::npos; }))
                return;
            // "GET /path HTTP/1.1"
            const std::size_t space = request.find(' ');
            const std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
            s.paths.push_back(path);
            s.user_agents.push_back(header_value(request, "User-Agent"));
            const HttpAnswer a = s.answer(path, static_cast<int>(s.paths.size()) - 1);
            send_all(s.worker, client,
                     "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) +
                         (a.location.empty() ? "" : "\r\nLocation: " + a.location) +
                         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(a.body.size()) +
                         "\r\nConnection: close\r\n\r\n" + a.body);
        });
        return 0;
    }
};

FakeHttpServer::FakeHttpServer(std::function<HttpAnswer(const std::string&, int)> answer, DWORD lifetime_ms)
    : state_(std::make_shared<State>()) {
    // Function and listener have to be in place before the thread starts, as it uses both without
    // checking.
    state_->answer = std::move(answer);
    state_->listener = listening_socket();
    start_thread(state_, lifetime_ms, State::run);
}

FakeHttpServer::~FakeHttpServer() {
    stop();
    closesocket(state_->listener);
}

void FakeHttpServer::stop() { state_->worker.join(); }
std::uint16_t FakeHttpServer::port() const { return bound_port(state_->listener); }
// Entry i here and entry i of user_agents() belong to the same request. Read them after stop(),
// when the worker no longer adds to them.
std::vector<std::string> FakeHttpServer::paths() const { return state_->paths; }
std::vector<std::string> FakeHttpServer::user_agents() const { return state_->user_agents; }

// ---------------------------------------------------------------------------------------

namespace {

// The value a master gives for one key of `s`.
std::string master_value(const FakeServer& s, const std::string& key) {
    if (key == "hostname") return s.name;
    if (key == "gamevariant") return s.variant;
    if (key == "mapname") return s.map;
    if (key == "gametype") return s.game_type;
    if (key == "numplayers") return std::to_string(s.humans + s.bots);
    if (key == "maxplayers") return std::to_string(s.max_players);
    if (key == "password") return s.password ? "1" : "0";
    if (key == "bf2_ranked") return s.ranked ? "1" : "0";
    if (key == "hostport") return std::to_string(s.game_port);
    // An unknown key gets an empty value instead of being skipped, so that the values stay lined
    // up with the keys asked for.
    return "";
}

// Splits a list in which a backslash stands before each name: "\hostname\mapname" gives hostname
// and mapname. The first character is taken to be a backslash and skipped. Empty names are left
// out.
std::vector<std::string> key_names(const std::string& keys) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < keys.size()) {
        const std::size_t next = keys.find('\\', at + 1);
        const std::string name = keys.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (!name.empty()) names.push_back(name);
        if (next == std::string::npos) break;
        at = next;
    }
    return names;
}

}  // namespace

struct FakeMaster::State {
    Worker worker;
    SOCKET listener = INVALID_SOCKET;
    std::vector<FakeServer> servers;
    MasterManner manner;
    std::vector<testing::ListRequest> requests;
    std::vector<int> closed_after_ms;

    static DWORD WINAPI run(void* self) {
        State& s = *static_cast<State*>(self);
        accept_loop(s.worker, s.listener, [&s](SOCKET client) { s.serve(client); });
        return 0;
    }

    // Waits `ms`, or less when the fake stops.
    void pause(int ms) const {
        const std::uint64_t until = now_ms() + static_cast<std::uint64_t>(ms > 0 ? ms : 0);
        while (!worker.stopping() && now_ms() < until) Sleep(5);
    }

    void serve(SOCKET client) {
        std::string bytes;
        if (!read_request(worker, client, bytes,
                          [](const std::string& r) { return testing::read_list_request(r).has_value(); }))
            return;
        const testing::ListRequest request = *testing::read_list_request(bytes);
        requests.push_back(request);
        testing::ListCipher cipher("hW6m9a", request.challenge, "\x01\x02\x03", "SALTSALTSALTSA");
        std::string answer = cipher.header();
        if (!manner.refusal.empty()) {
            answer += cipher.encrypt(testing::refusal_payload(kLoopback, manner.refusal));
        } else {
            const std::vector<std::string> keys = key_names(request.keys);
            std::vector<testing::ListedServer> listed;
            for (const FakeServer& server : servers) {
                testing::ListedServer l;
                l.ip = kLoopback;
                l.query_port = server.query_port;
                for (const std::string& key : keys) l.values.push_back(master_value(server, key));
                listed.push_back(l);
            }
            answer += cipher.encrypt(testing::list_payload(kLoopback, 29900, keys, {"gpm_cq", "0"}, listed));
        }
        if (!manner.closes) answer += cipher.encrypt(testing::keep_alive_message());
        pause(manner.delay_ms);
        const std::size_t piece = manner.piece_bytes ? manner.piece_bytes : answer.size();
        for (std::size_t at = 0; at < answer.size() && !worker.stopping(); at += piece) {
            if (at) pause(manner.piece_ms);
            send_all(worker, client, answer.substr(at, piece));
        }
        const std::uint64_t answered = now_ms();
        closed_after_ms.push_back(-1);
        if (manner.closes) return;
        // Open until the client closes it, with a keep-alive now and then, as a real master.
        std::uint64_t last_keep_alive = answered;
        char buffer[512];
        for (int round = 0; round < kMaxRounds && !worker.stopping(); ++round) {
            if (now_ms() >= last_keep_alive + static_cast<std::uint64_t>(manner.keep_alive_ms)) {
                last_keep_alive = now_ms();
                send_all(worker, client, cipher.encrypt(testing::keep_alive_message()));
            }
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(client, &readable);
            timeval wait = {0, 20000};
            if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
            // The client's echo of a keep-alive is read and let be; its close ends the wait.
            if (recv(client, buffer, sizeof buffer, 0) <= 0) {
                closed_after_ms.back() = static_cast<int>(now_ms() - answered);
                return;
            }
        }
    }
};

FakeMaster::FakeMaster(std::vector<FakeServer> servers, DWORD lifetime_ms, MasterManner manner)
    : state_(std::make_shared<State>()) {
    state_->servers = std::move(servers);
    state_->manner = std::move(manner);
    state_->listener = listening_socket();
    start_thread(state_, lifetime_ms, State::run);
}

FakeMaster::~FakeMaster() {
    stop();
    closesocket(state_->listener);
}

void FakeMaster::stop() { state_->worker.join(); }
std::uint16_t FakeMaster::port() const { return bound_port(state_->listener); }
std::vector<testing::ListRequest> FakeMaster::requests() const { return state_->requests; }
std::vector<int> FakeMaster::closed_after_ms() const { return state_->closed_after_ms; }

// Listens but starts no thread and accepts nothing. The system completes the connection from its
// queue, so a client connects and then waits for an answer that does not come.
SilentListener::SilentListener() : socket_(listening_socket()) {}
SilentListener::~SilentListener() { closesocket(static_cast<SOCKET>(socket_)); }
std::uint16_t SilentListener::port() const { return bound_port(static_cast<SOCKET>(socket_)); }

// The port was free a moment ago and nothing ever listened on it, so a connection attempt should
// be refused rather than left waiting.
std::uint16_t closed_tcp_port() {
    const SOCKET s = bound_socket(SOCK_STREAM);
    const std::uint16_t port = bound_port(s);
    closesocket(s);
    return port;
}

// ---------------------------------------------------------------------------------------

namespace {

// Escapes quotes and backslashes only. Control characters pass through unchanged, so the texts
// given here must not contain them.
std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

FakePlayer fake_player(const FakeServer& s, int i) {
    FakePlayer p;
    p.bot = i >= s.humans;
    p.name = (p.bot ? std::string("Bot") : s.player_name) + std::to_string(i);
    static const char* const kTags[] = {"", "[A]", "=TAG="};
    p.tag = kTags[i % 3];
    if (!p.bot && static_cast<std::size_t>(i) < s.named_players.size()) {
        p.name = s.named_players[static_cast<std::size_t>(i)].name;
        p.tag = s.named_players[static_cast<std::size_t>(i)].tag;
    }
    p.score = 10 * i - 5;
    p.kills = 2 * i;
    p.deaths = i % 4;
    p.ping = p.bot ? 0 : 30 + i;
    p.team = 1 + i % 2;
    p.pid = p.bot ? 0 : 40000000LL + 1237LL * i + s.game_port;
    return p;
}

std::uint64_t clock_ms() { return now_ms(); }

std::string answered_name(const FakePlayer& p) { return p.tag.empty() ? p.name : p.tag + " " + p.name; }

std::vector<FakeTeam> fake_teams(const FakeServer& s) {
    return {FakeTeam{"MEC", 100 + s.game_port % 7}, FakeTeam{"USMC", -(s.humans + s.bots)}};
}

std::string list_page(const std::vector<FakeServer>& servers, const std::string& cursor, bool has_more) {
    std::string out = "{\"servers\":[";
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const FakeServer& s = servers[i];
        if (i) out += ",";
        out += "{\"ip\":\"127.0.0.1\",\"port\":" + std::to_string(s.game_port) +
               ",\"queryPort\":" + std::to_string(s.query_port) + ",\"name\":" + json_text(s.name) +
               ",\"mapName\":" + json_text(s.map) + ",\"mapSize\":" + std::to_string(s.map_size) +
               ",\"gameType\":" + json_text(s.game_type) + ",\"gameVariant\":" + json_text(s.variant) +
               ",\"numPlayers\":" + std::to_string(s.humans + s.bots) +
               ",\"maxPlayers\":" + std::to_string(s.max_players) + ",\"password\":" + (s.password ? "true" : "false") +
               ",\"ranked\":" + (s.ranked ? "true" : "false") + ",\"reservedSlots\":" + std::to_string(s.reserved) +
               ",\"players\":[";
        const std::vector<FakeTeam> teams = fake_teams(s);
        for (int i = 0; i < s.humans + s.bots; ++i) {
            const FakePlayer p = fake_player(s, i);
            out += std::string(i ? "," : "") + "{\"pid\":" + std::to_string(p.pid) + ",\"name\":" + json_text(p.name) +
                   ",\"tag\":" + json_text(p.tag) + ",\"score\":" + std::to_string(p.score) +
                   ",\"kills\":" + std::to_string(p.kills) + ",\"deaths\":" + std::to_string(p.deaths) +
                   ",\"ping\":" + std::to_string(p.ping) + ",\"team\":" + std::to_string(p.team) +
                   ",\"teamLabel\":" + json_text(teams[static_cast<std::size_t>(p.team - 1)].name) +
                   ",\"aibot\":" + (p.bot ? "true" : "false") + "}";
        }
        out += "]}";
    }
    out += "],\"cursor\":" + (cursor.empty() ? std::string("null") : json_text(cursor)) +
           ",\"hasMore\":" + (has_more ? "true" : "false") + "}";
    return out;
}

}  // namespace varnhold::e2e
