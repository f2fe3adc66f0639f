#pragma once
// The network, as the server list reaches it: one HTTP GET, one TCP exchange with a master
// server, one UDP socket for the servers' own answers, and a clock; tasks to ask several
// sources at the same time, and the system's random source. win32/ carries them out over
// WinHTTP, Winsock, threads and bcrypt (loaded from System32 at first use); tests/unit fakes
// them.
//
// Every call that waits is bounded by its own timeout and gives up within 100 ms of
// `cancel` becoming true, so a refresh stops within 200 ms of being cancelled.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace varnhold {

using CancelFlag = std::atomic<bool>;

struct HttpReply {
    // False when no answer came (no network, name not found, TLS refused, timeout,
    // cancelled, a body over the limit); `error` then says which, in a few words.
    bool answered = false;
    int status = 0;  // the HTTP status when answered
    std::string body;
    std::string error;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // GET `url` (http:// or https://; https with TLS 1.2 or later), sending `user_agent`.
    // A body over `body_limit` bytes is not kept: answered is false, error says so.
    virtual HttpReply get(const std::string& url, const std::string& user_agent, std::size_t body_limit,
                          int timeout_ms, const CancelFlag& cancel) = 0;
};

struct TcpReply {
    bool answered = false;  // connected and the request sent
    bool enough = false;    // the reader had all it needed, and the connection was closed then
    std::size_t received = 0;
    std::string error;      // otherwise, why the reading ended: closed, reset, timed out, limit, cancelled
};

// Takes each piece of an answer as it arrives; true once it has all it needs, and nothing
// more is read.
using TcpReader = std::function<bool(const char* bytes, std::size_t size)>;

class TcpClient {
public:
    virtual ~TcpClient() = default;
    // Connects to `host` (a name or dotted IPv4) on `port`, sends `request`, and hands
    // `read` what the peer sends as it comes, until `read` has enough, the peer closes,
    // `reply_limit` bytes have come, or `timeout_ms` has passed since the connection was
    // asked for. A peer may keep the connection open after its answer: only `read` knows
    // where the answer ends.
    virtual TcpReply exchange(const std::string& host, std::uint16_t port, const std::string& request,
                              const TcpReader& read, std::size_t reply_limit, int timeout_ms,
                              const CancelFlag& cancel) = 0;
};

// An IPv4 address in host byte order (1.2.3.4 is 0x01020304) and a port.
struct Endpoint {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    bool operator==(const Endpoint& other) const { return ip == other.ip && port == other.port; }
    bool operator!=(const Endpoint& other) const { return !(*this == other); }
};

struct Datagram {
    Endpoint from;
    std::string bytes;           // at most 1400 bytes are kept of a larger datagram, and
    bool truncated = false;      // truncated says that it was larger
    std::uint64_t received_ms = 0;  // on the same clock as DatagramSocket::now_ms
};

// One UDP socket, bound to an ephemeral port on every local address.
class DatagramSocket {
public:
    virtual ~DatagramSocket() = default;
    virtual bool send_to(const Endpoint& to, const std::string& bytes) = 0;
    // The next datagram, waiting up to `timeout_ms`; nullopt when none came or on cancel.
    virtual std::optional<Datagram> receive(int timeout_ms, const CancelFlag& cancel) = 0;
    // A monotonic clock in milliseconds.
    virtual std::uint64_t now_ms() = 0;
};

// Resolves a host name to one IPv4 address; nullopt when it cannot, when `timeout_ms` has
// passed or on cancel. The system's own look-up cannot be stopped: it is left to end alone,
// and what it finds then is dropped.
class NameResolver {
public:
    virtual ~NameResolver() = default;
    virtual std::optional<std::uint32_t> resolve_ipv4(const std::string& host, int timeout_ms,
                                                      const CancelFlag& cancel) = 0;
};

// Work beside the caller's: a refresh asks each of its sources on a task of its own. The
// tasks share nothing with the caller but what it hands them; it learns that one has ended
// through an atomic of its own, set as the task's last step.
class TaskRunner {
public:
    virtual ~TaskRunner() = default;
    // Runs `work` on a thread of its own. False when no thread could be had: `work` was not
    // run, and the caller does it itself.
    virtual bool start(std::function<void()> work) = 0;
    // Waits until a task started here ends, at most `timeout_ms`; it may return sooner.
    virtual void wait(int timeout_ms) = 0;
};

// The system's random source, for what a peer must not guess: query ids and challenges.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // False when the system cannot give random bytes; `bytes` is then left as it was.
    virtual bool fill(unsigned char* bytes, std::size_t size) = 0;
};

struct NetworkPorts {
    HttpClient& http;
    TcpClient& tcp;
    DatagramSocket& udp;
    NameResolver& resolver;
    TaskRunner& tasks;
    RandomSource& random;
};

}  // namespace varnhold
