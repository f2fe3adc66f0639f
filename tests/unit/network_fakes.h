#pragma once
// Stand-ins for the network ports, with a clock the test moves: nothing here touches a
// socket. Each fake records what the core asked of it.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/network_ports.h"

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
};

class FakeTcpClient : public TcpClient {
public:
    struct Request {
        std::string host;
        std::uint16_t port;
        std::string bytes;
        std::size_t pieces_read = 0;     // handed to the reader before it had enough
        bool waited_for_timeout = false;  // the reader never had enough and the master stayed
    };
    // How a host answers a request; a host without one refuses the connection.
    std::map<std::string, std::function<TcpAnswer(const std::string& request)>> hosts;
    std::vector<Request> requests;

    TcpReply exchange(const std::string& host, std::uint16_t port, const std::string& request, const TcpReader& read,
                      std::size_t reply_limit, int timeout_ms, const CancelFlag& cancel) override;

private:
    std::mutex lock_;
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
    std::vector<std::string> asked;
    std::optional<std::uint32_t> resolve_ipv4(const std::string& host) override;
};

}  // namespace varnhold::testing
