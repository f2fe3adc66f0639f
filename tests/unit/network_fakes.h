#pragma once
// Stand-ins for the network ports, with a clock the test moves: nothing here touches a
// socket. Each fake records what the core asked of it. The refresh asks its sources on
// tasks (real threads here): the fakes a task calls are safe to call from several at once,
// and a test reads what they recorded after the refresh has returned.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/servers/network_ports.h"

namespace varnhold::testing {

class FakeHttpClient : public HttpClient {
public:
    struct Request {
        std::string url;
        std::string user_agent;
        std::size_t body_limit;
    };
    // Replies in the order they are asked for; past the last one, no answer.
    void reply(int status, const std::string& body);
    void fail(const std::string& error);
    std::vector<Request> requests;
    // Set `cancel_flag` true while serving the request with this number (0 is the first).
    std::optional<std::size_t> cancel_at;
    CancelFlag* cancel_flag = nullptr;
    // Called before the request with this number (0 is the first) is answered, on the
    // asking task: to hold a page back as a slow list does.
    std::function<void(std::size_t number, int timeout_ms, const CancelFlag& cancel)> before_reply;

    HttpReply get(const std::string& url, const std::string& user_agent, std::size_t body_limit, int timeout_ms,
                  const CancelFlag& cancel) override;

private:
    std::deque<HttpReply> replies_;
};

// What a fake master sends on one connection, as the real ones do: its answer, maybe in
// pieces, and then the connection stays open (a real master keeps it for updates and sends
// keep-alives) until the client closes it or its timeout comes; or the master closes it.
struct TcpAnswer {
    std::vector<std::string> pieces;
    bool closes = false;
    int piece_ms = 0;  // real time between pieces, as a master on a slow line; a cancel ends it
};

class FakeTcpClient : public TcpClient {
public:
    struct Request {
        std::string host;
        std::uint16_t port;
        std::string bytes;
        int timeout_ms = 0;
        std::size_t pieces_read = 0;     // handed to the reader before it had enough
        bool waited_for_timeout = false;  // the reader never had enough and the master stayed
    };
    // How a host answers a request; a host without one refuses the connection. Called on the
    // asking task, outside the fake's lock.
    std::map<std::string, std::function<TcpAnswer(const std::string& request)>> hosts;
    // Called before a host answers, on the asking task: to hold the answer back as a slow
    // master does, ending as the port promises (by `timeout_ms` or soon after `cancel`).
    std::function<void(const std::string& host, int timeout_ms, const CancelFlag& cancel)> before_answer;
    std::vector<Request> requests;

    TcpReply exchange(const std::string& host, std::uint16_t port, const std::string& request, const TcpReader& read,
                      std::size_t reply_limit, int timeout_ms, const CancelFlag& cancel) override;

private:
    std::mutex mutex_;
};

// A UDP socket on a clock that moves only when the code waits: receive() jumps to the next
// datagram due within its timeout, or to the end of the timeout.
class FakeDatagramSocket : public DatagramSocket {
public:
    struct Sent {
        std::uint64_t at_ms;
        Endpoint to;
        std::string bytes;
    };
    // Called for each datagram sent, to schedule the answers with deliver().
    std::function<void(FakeDatagramSocket& socket, const Sent& sent)> on_send;
    void deliver(std::uint64_t at_ms, const Endpoint& from, const std::string& bytes, bool truncated = false);

    std::vector<Sent> sent;
    int receives = 0;
    // The time of the first receive(), to check that every request went out before it.
    std::optional<std::uint64_t> first_receive_ms;
    std::uint64_t clock_ms = 10000;
    // Set `cancel_flag` true once the clock reaches this time.
    std::optional<std::uint64_t> cancel_at_ms;
    CancelFlag* cancel_flag = nullptr;

    bool send_to(const Endpoint& to, const std::string& bytes) override;
    std::optional<Datagram> receive(int timeout_ms, const CancelFlag& cancel) override;
    std::uint64_t now_ms() override { return clock_ms; }

private:
    std::multimap<std::uint64_t, Datagram> queue_;
};

class FakeNameResolver : public NameResolver {
public:
    std::map<std::string, std::uint32_t> names;
    // Names whose look-up never ends by itself, as a system look-up that hangs: it ends at
    // its timeout or on cancel, with nothing.
    std::vector<std::string> hanging;
    std::vector<std::string> asked;
    std::optional<std::uint32_t> resolve_ipv4(const std::string& host, int timeout_ms,
                                              const CancelFlag& cancel) override;

private:
    std::mutex mutex_;
};

// Blocks the calling task until `cancel` or `timeout_ms` (real time), checking every
// millisecond: a peer that never answers, behind a port that keeps its promises.
void wait_for_cancel(int timeout_ms, const CancelFlag& cancel);

// Tasks on threads of their own, joined when the runner goes (so a fixture declares it after
// the fakes its tasks call).
class FakeTasks : public TaskRunner {
public:
    ~FakeTasks() override;
    bool start(std::function<void()> work) override;
    void wait(int timeout_ms) override;
    int started();
    // No thread to be had: the caller runs each task itself.
    bool refuse = false;
    // When set, a wait in which no task ended moves this clock on by its whole timeout,
    // after waiting at most a millisecond: time passes for the caller while its tasks hang.
    std::uint64_t* idle_clock = nullptr;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::uint64_t ends_ = 0;
    std::uint64_t ends_seen_ = 0;
    int started_ = 0;
    std::vector<std::thread> threads_;
};

// Random bytes from a seed, the same for the same seed.
class FakeRandom : public RandomSource {
public:
    explicit FakeRandom(std::uint64_t seed = 1) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    bool fill(unsigned char* bytes, std::size_t size) override;
    bool broken = false;  // as a system without its random source
    int calls = 0;

private:
    std::uint64_t state_;
};

}  // namespace varnhold::testing
