#pragma once
// The network a server list case talks to, all of it on 127.0.0.1 inside the driver: the
// community list's API over plain HTTP, a master server over TCP, and game servers that
// answer the query protocol over UDP after set delays. Each fake runs on a thread of its own
// from its construction to its destruction, and no longer than its lifetime; its loops are
// bounded in count as well.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/unit/master_encoder.h"

namespace varnhold::e2e {

// A game server as the fakes tell of it.
struct FakeServer {
    std::string name;
    std::string variant;
    std::string map = "strike_at_karkand";
    std::string game_type = "gpm_cq";
    int map_size = 64;
    std::uint16_t game_port = 0;
    int humans = 0;
    int bots = 0;
    int max_players = 64;
    int reserved = 0;
    bool password = false;
    bool ranked = false;
    int delay_ms = 0;  // from the request to the answer
    enum class Answer {
        Whole,        // one packet
        Split,        // three packets, the players resumed across two, sent last first, one twice
        Silent,       // nothing
        WrongId,      // an answer to another request
        Oversize,     // one packet of 1500 bytes
        WrongSender,  // the answer comes from another port
    };
    Answer answer = Answer::Whole;
    std::uint16_t query_port = 0;  // given when the fakes start
    std::string player_name = "Player";  // its humans' names: this, then their number
    // Humans with names of their own, who play before the numbered ones: a clan tag (may be
    // empty) and a name, as a player who has just joined.
    struct Named {
        std::string tag;
        std::string name;
    };
    std::vector<Named> named_players;
};

// The game servers: one UDP socket each on 127.0.0.1, served by one thread. Each request
// is answered from the server as it stands when the request comes, so a case may change a
// server while it runs (fill it, free a slot, let a player join) and see when the change was
// first told.
class FakeGameServers {
public:
    FakeGameServers(std::vector<FakeServer>& servers, DWORD lifetime_ms);
    ~FakeGameServers();
    FakeGameServers(const FakeGameServers&) = delete;
    FakeGameServers& operator=(const FakeGameServers&) = delete;
    // The requests that came, in all.
    int requests() const;
    // When the first request since the last forget_first_request() came, on the clock of
    // QueryPerformanceCounter in milliseconds; 0 when none came.
    std::uint64_t first_request_ms() const;
    void forget_first_request();
    void stop();

    // Changes server `index` for every request from now on (its query port stays). Returns
    // the time of the change (clock_ms()).
    std::uint64_t change(std::size_t index, const std::function<void(FakeServer&)>& how);
    FakeServer server(std::size_t index) const;
    // When each request to server `index` came, in order (clock_ms()), and its requests.
    std::vector<std::uint64_t> request_times(std::size_t index) const;
    int requests_of(std::size_t index) const;
    // When the server's first answer since its last change() left, 0 before one has.
    std::uint64_t first_answer_since_change_ms(std::size_t index) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

struct HttpAnswer {
    HttpAnswer(int status = 200, std::string body = {}, std::string location = {})
        : status(status), body(std::move(body)), location(std::move(location)) {}
    int status;
    std::string body;
    std::string location;  // sent as the Location header when not empty
};

// An HTTP server answering each GET with what `answer` gives for its path and its number
// (0 for the first request).
class FakeHttpServer {
public:
    FakeHttpServer(std::function<HttpAnswer(const std::string& path, int number)> answer, DWORD lifetime_ms);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;
    std::uint16_t port() const;
    // Read after stop(): each request's path and User-Agent.
    std::vector<std::string> paths() const;
    std::vector<std::string> user_agents() const;
    void stop();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// How a fake master answers, as the real ones do: the list (or a refusal), then the
// connection kept open with keep-alives until the client closes it; late, or in pieces.
struct MasterManner {
    int delay_ms = 0;             // from the request to the answer's first byte
    std::size_t piece_bytes = 0;  // 0: the answer in one send; else in pieces this large,
    int piece_ms = 0;             // this far apart
    std::string refusal;          // not empty: the master refuses the list with these words
    bool closes = false;          // closes the connection after the answer, as few masters do
    int keep_alive_ms = 2000;     // while open: one keep-alive with the answer, then this often
};

// A master server answering each list request with `servers`, encrypted as a master does.
class FakeMaster {
public:
    FakeMaster(std::vector<FakeServer> servers, DWORD lifetime_ms, MasterManner manner = {});
    ~FakeMaster();
    FakeMaster(const FakeMaster&) = delete;
    FakeMaster& operator=(const FakeMaster&) = delete;
    std::uint16_t port() const;
    // Read after stop(): the requests, as read, and for each connection how long after the
    // answer's last byte the client closed it (-1: not before the fake stopped or closed it).
    std::vector<testing::ListRequest> requests() const;
    std::vector<int> closed_after_ms() const;
    void stop();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// A TCP port on 127.0.0.1 that takes connections into its backlog and never answers, for
// as long as this lives.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    std::uint16_t port() const;

private:
    std::uintptr_t socket_;
};

// A TCP port on 127.0.0.1 where nothing listens (taken and given back).
std::uint16_t closed_tcp_port();

// Player i of a fake server (0 to humans + bots - 1), as its answer and the list tell of it:
// the list gives the name and clan tag apart, the answer one text of both and no kills.
struct FakePlayer {
    std::string name;
    std::string tag;  // may be empty
    int score = 0;
    int kills = 0;
    int deaths = 0;
    int ping = 0;
    int team = 1;  // 1 or 2
    long long pid = 0;
    bool bot = false;
};
FakePlayer fake_player(const FakeServer& s, int i);
// QueryPerformanceCounter in milliseconds: the fakes' clock, and the stub game's (clock_ms
// in its log), which is the system's, the same in every process.
std::uint64_t clock_ms();
// The one text a server's answer gives for the player: the tag, a space, the name.
std::string answered_name(const FakePlayer& p);
// A fake server's teams as its answer gives them (team 1 first), and the labels the list
// gives its players.
struct FakeTeam {
    std::string name;
    int score = 0;
};
std::vector<FakeTeam> fake_teams(const FakeServer& s);

// One list API page: {"servers": [...], "cursor": ..., "hasMore": ...}.
std::string list_page(const std::vector<FakeServer>& servers, const std::string& cursor, bool has_more);

}  // namespace varnhold::e2e
