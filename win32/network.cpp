// Winsock must come before <windows.h>, which the other headers bring.
#include "win32/winsock.h"

#include "win32/network.h"

#include <string>
#include <type_traits>
#include <vector>

#include "common/system_library.h"
#include "win32/background_call.h"
#include "win32/http_client.h"
#include "win32/tasks.h"

namespace varnhold::win32 {

namespace {

const WinsockCalls* load_winsock() {
    static WinsockCalls calls{};
    const HMODULE module = load_system_library(L"ws2_32.dll");
    if (!module) return nullptr;
    decltype(&::WSAStartup) startup = nullptr;
    const bool all = load_function(module, startup, "WSAStartup") && load_function(module, calls.socket, "socket") &&
                     load_function(module, calls.closesocket, "closesocket") &&
                     load_function(module, calls.ioctlsocket, "ioctlsocket") && load_function(module, calls.ioctl, "WSAIoctl") &&
                     load_function(module, calls.connect, "connect") &&
                     load_function(module, calls.send, "send") && load_function(module, calls.recv, "recv") &&
                     load_function(module, calls.sendto, "sendto") && load_function(module, calls.recvfrom, "recvfrom") &&
                     load_function(module, calls.bind, "bind") && load_function(module, calls.select, "select") &&
                     load_function(module, calls.getsockopt, "getsockopt") &&
                     load_function(module, calls.setsockopt, "setsockopt") &&
                     load_function(module, calls.getaddrinfo, "getaddrinfo") &&
                     load_function(module, calls.freeaddrinfo, "freeaddrinfo") &&
                     load_function(module, calls.last_error, "WSAGetLastError");
    WSADATA data;
    if (!all || startup(MAKEWORD(2, 2), &data) != 0) return nullptr;
    return &calls;
}

// The longest single wait, so cancel is looked at about ten times a second. With 250 ms left, the
// waits are 100, 100 and 50.
constexpr int kSliceMs = 100;

// A dotted IPv4 address, each of the four numbers 0 to 255 without leading zeros.
bool read_dotted(const std::string& text, std::uint32_t* ip) {
    std::uint32_t value = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        std::size_t start = i;
        unsigned number = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3)
            number = number * 10 + static_cast<unsigned>(text[i++] - '0');
        // At most three digits are taken, so number cannot overflow. 456 fails as too large, 01
        // for its leading zero; in 1.2.3.1234 the last part reads as 123 and the digit left over
        // fails the length test at the end.
        if (i == start || number > 255 || (text[start] == '0' && i - start > 1)) return false;
        value = (value << 8) | number;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
    }
    if (i != text.size()) return false;
    *ip = value;
    return true;
}

// What a DNS name may hold; anything else is not looked up.
bool plain_host_name(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    // This also keeps out NUL characters, so the c_str() given to getaddrinfo is the whole name.
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    return true;
}

// Runs getaddrinfo on a background thread. ip stays empty when the lookup fails or finds no IPv4
// address, and resolve reads it only after Done, when the worker no longer writes it.
class NameLookup : public BackgroundCall {
public:
    NameLookup(const WinsockCalls& ws, std::string host) : ws_(ws), host_(std::move(host)) {}
    void work() override {
        addrinfo hints = {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (ws_.getaddrinfo(host_.c_str(), nullptr, &hints, &found) != 0 || !found) return;
        for (const addrinfo* a = found; a; a = a->ai_next)
            if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
                const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
                ip = network_order32(in->sin_addr.s_addr);
                break;
            }
        ws_.freeaddrinfo(found);
    }
    std::optional<std::uint32_t> ip;

private:
    const WinsockCalls& ws_;
    std::string host_;
};

// The system's lookup has no timeout of its own: it runs in the background, and the caller
// waits at most `timeout_ms`.
std::optional<std::uint32_t> resolve(const std::string& host, int timeout_ms, const CancelFlag* cancel) {
    std::uint32_t ip = 0;
    if (read_dotted(host, &ip)) return ip;
    const WinsockCalls* ws = winsock();
    if (!ws || !plain_host_name(host)) return std::nullopt;
    const auto lookup = std::make_shared<NameLookup>(*ws, host);
    if (BackgroundCall::run(lookup, timeout_ms, cancel) != BackgroundCall::Outcome::Done) return std::nullopt;
    return lookup->ip;
}

sockaddr_in socket_address(const Endpoint& to) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = network_order16(to.port);
    address.sin_addr.s_addr = network_order32(to.ip);
    return address;
}

// The loops below rely on this: connect, send, recv and recvfrom then return with WSAEWOULDBLOCK
// instead of blocking, which leaves room to test cancel and the deadline.
bool set_non_blocking(const WinsockCalls& ws, SOCKET socket) {
    u_long on = 1;
    return ws.ioctlsocket(socket, static_cast<long>(FIONBIO), &on) == 0;
}

class Win32NameResolver : public NameResolver {
public:
    std::optional<std::uint32_t> resolve_ipv4(const std::string& host, int timeout_ms,
                                              const CancelFlag& cancel) override {
        return resolve(host, timeout_ms, &cancel);
    }
};

class Win32TcpClient : public TcpClient {
public:
    TcpReply exchange(const std::string& host, std::uint16_t port, const std::string& request, const TcpReader& read,
                      std::size_t reply_limit, int timeout_ms, const CancelFlag& cancel) override {
        TcpReply reply;
        const std::uint64_t deadline = monotonic_ms() + static_cast<std::uint64_t>(timeout_ms > 0 ? timeout_ms : 0);
        const auto left = [deadline]() -> int {
            const std::uint64_t now = monotonic_ms();
            return now >= deadline ? 0 : static_cast<int>(deadline - now);
        };
        const WinsockCalls* ws = winsock();
        if (!ws) return failed(reply, "the system's network library (Winsock) cannot be loaded");
        const std::optional<std::uint32_t> ip = resolve(host, left(), &cancel);
        if (cancel.load()) return failed(reply, "cancelled");
        if (!ip) return failed(reply, "the name was not found");

        const ScopedSocket socket(ws->socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        if (!socket || !set_non_blocking(*ws, socket.get())) return failed(reply, "no socket");
        const sockaddr_in address = socket_address(Endpoint{*ip, port});
        if (ws->connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR &&
            ws->last_error() != WSAEWOULDBLOCK)
            return failed(reply, "the connection was refused");
        for (;;) {
            if (cancel.load()) return failed(reply, "cancelled");
            if (left() == 0) return failed(reply, "timed out while connecting");
            const int ready = wait_for_socket(*ws, socket.get(), true, left() < kSliceMs ? left() : kSliceMs);
            if (ready < 0) return failed(reply, "the connection was refused");
            if (ready > 0) break;
        }
        int error = 0;
        int size = sizeof error;
        if (ws->getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 || error)
            return failed(reply, "the connection was refused");

        for (std::size_t sent = 0; sent < request.size();) {
            if (cancel.load()) return failed(reply, "cancelled");
            if (left() == 0) return failed(reply, "timed out while sending");
            const int n = ws->send(socket.get(), request.data() + sent, static_cast<int>(request.size() - sent), 0);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (ws->last_error() != WSAEWOULDBLOCK) return failed(reply, "the connection was closed while sending");
            if (wait_for_socket(*ws, socket.get(), true, left() < kSliceMs ? left() : kSliceMs) < 0)
                return failed(reply, "the connection was closed while sending");
        }

        reply.answered = true;
        char buffer[8192];
        for (;;) {
            if (reply.received >= reply_limit) {
                reply.error = "the answer is longer than " + std::to_string(reply_limit) + " bytes";
                return reply;
            }
            if (cancel.load()) {
                reply.error = "cancelled";
                return reply;
            }
            const std::size_t room = reply_limit - reply.received;
            const int n = ws->recv(socket.get(), buffer, static_cast<int>(room < sizeof buffer ? room : sizeof buffer), 0);
            if (n == 0) {
                reply.error = "the connection was closed";
                return reply;
            }
            if (n > 0) {
                reply.received += static_cast<std::size_t>(n);
                // The reader has the whole answer: the socket closes here, whatever the peer
                // still means to send.
                if (read(buffer, static_cast<std::size_t>(n))) {
                    reply.enough = true;
                    return reply;
                }
                continue;
            }
            if (ws->last_error() != WSAEWOULDBLOCK) {
                reply.error = "the connection was reset";
                return reply;
            }
            if (left() == 0) {
                reply.error = "timed out while reading";
                return reply;
            }
            if (wait_for_socket(*ws, socket.get(), false, left() < kSliceMs ? left() : kSliceMs) < 0) {
                reply.error = "the connection was reset";
                return reply;
            }
        }
    }

private:
    static TcpReply& failed(TcpReply& reply, const std::string& why) {
        reply.answered = false;
        reply.error = why;
        return reply;
    }
};

// SIO_UDP_CONNRESET (mstcpip.h): _WSAIOW(IOC_VENDOR, 12).
constexpr DWORD kUdpConnectionReset = 0x9800000C;

class Win32DatagramSocket : public DatagramSocket {
public:
    bool send_to(const Endpoint& to, const std::string& bytes) override {
        if (!open()) return false;
        const sockaddr_in address = socket_address(to);
        return ws_->sendto(socket_, bytes.data(), static_cast<int>(bytes.size()), 0,
                           reinterpret_cast<const sockaddr*>(&address), sizeof address) == static_cast<int>(bytes.size());
    }

    std::optional<Datagram> receive(int timeout_ms, const CancelFlag& cancel) override {
        if (!open()) return std::nullopt;
        const std::uint64_t deadline = monotonic_ms() + static_cast<std::uint64_t>(timeout_ms > 0 ? timeout_ms : 0);
        for (;;) {
            if (cancel.load()) return std::nullopt;
            sockaddr_in from = {};
            int from_size = sizeof from;
            const int n = ws_->recvfrom(socket_, buffer_.data(), static_cast<int>(buffer_.size()), 0,
                                        reinterpret_cast<sockaddr*>(&from), &from_size);
            if (n >= 0) {
                Datagram d;
                d.received_ms = monotonic_ms();
                d.from.ip = network_order32(from.sin_addr.s_addr);
                d.from.port = network_order16(from.sin_port);
                const std::size_t size = static_cast<std::size_t>(n);
                d.truncated = size > kKeptBytes;
                d.bytes.assign(buffer_.data(), size > kKeptBytes ? kKeptBytes : size);
                return d;
            }
            const int error = ws_->last_error();
            // A datagram larger than the buffer: the rest is lost, and it is told so.
            if (error == WSAEMSGSIZE) {
                Datagram d;
                d.received_ms = monotonic_ms();
                d.from.ip = network_order32(from.sin_addr.s_addr);
                d.from.port = network_order16(from.sin_port);
                d.truncated = true;
                d.bytes.assign(buffer_.data(), kKeptBytes);
                return d;
            }
            // An earlier query met a closed port (ICMP), where the report is still made: that
            // says nothing of this read, but a flood of them must not outlast the deadline.
            if (error != WSAEWOULDBLOCK && error != WSAECONNRESET) return std::nullopt;
            const std::uint64_t now = monotonic_ms();
            if (now >= deadline) return std::nullopt;
            if (error == WSAECONNRESET) continue;
            const int left = static_cast<int>(deadline - now);
            if (wait_for_socket(*ws_, socket_, false, left < kSliceMs ? left : kSliceMs) < 0) return std::nullopt;
        }
    }

    std::uint64_t now_ms() override { return monotonic_ms(); }

    ~Win32DatagramSocket() override {
        // open sets ws_ before socket_, so a valid socket implies a usable ws_.
        if (socket_ != INVALID_SOCKET) ws_->closesocket(socket_);
    }

private:
    static constexpr std::size_t kKeptBytes = 1400;

    bool open() {
        if (socket_ != INVALID_SOCKET) return true;
        if (tried_) return false;
        tried_ = true;
        ws_ = winsock();
        if (!ws_) return false;
        const SOCKET s = ws_->socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (s == INVALID_SOCKET) return false;
        // Hundreds of answers may come within a few milliseconds of each other.
        int buffer = 1 << 20;
        ws_->setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
        // A server that is down answers with an ICMP "port unreachable", which Windows
        // reports as a reset on the next read of the socket, whoever it came from: asked
        // not to, it stays quiet (where it cannot be asked, the receive loop skips them).
        DWORD off = FALSE;
        DWORD returned = 0;
        ws_->ioctl(s, kUdpConnectionReset, &off, sizeof off, nullptr, 0, &returned, nullptr, nullptr);
        sockaddr_in any = {};
        any.sin_family = AF_INET;
        if (!set_non_blocking(*ws_, s) ||
            ws_->bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) == SOCKET_ERROR) {
            ws_->closesocket(s);
            return false;
        }
        socket_ = s;
        buffer_.resize(64 * 1024);
        return true;
    }

    const WinsockCalls* ws_ = nullptr;
    SOCKET socket_ = INVALID_SOCKET;
    bool tried_ = false;
    std::vector<char> buffer_;
};

}  // namespace

const WinsockCalls* winsock() {
    static const WinsockCalls* calls = load_winsock();
    return calls;
}

ScopedSocket::~ScopedSocket() {
    if (socket_ != INVALID_SOCKET) winsock()->closesocket(socket_);
}

// Waits until one socket is ready for writing or reading. Returns 1 when it is ready, 0 when the
// time ran out, and -1 when select failed or, with write, when a connection attempt failed.
int wait_for_socket(const WinsockCalls& ws, SOCKET socket, bool write, int timeout_ms) {
    // Winsock's fd_set is a count and an array of sockets. select rewrites it to hold the ready
    // ones, so fd_count can be read as the answer afterwards.
    fd_set ready = {};
    ready.fd_count = 1;
    ready.fd_array[0] = socket;
    // A connection that fails is told through the exception set, not the write set.
    fd_set failed = {};
    failed.fd_count = 1;
    failed.fd_array[0] = socket;
    timeval wait = {timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    const int n = ws.select(0, write ? nullptr : &ready, write ? &ready : nullptr, write ? &failed : nullptr, &wait);
    if (n == SOCKET_ERROR) return -1;
    // failed is handed to select only with write; in a read it still holds the count of 1 set
    // above, so the test of write must stay.
    if (write && failed.fd_count > 0) return -1;
    return ready.fd_count > 0 ? 1 : 0;
}

struct Win32Network::Impl {
    Win32HttpClient http;
    Win32TcpClient tcp;
    Win32DatagramSocket udp;
    Win32NameResolver resolver;
    Win32TaskRunner tasks;
    Win32RandomSource random;
    NetworkPorts ports{http, tcp, udp, resolver, tasks, random};
};

Win32Network::Win32Network() : impl_(std::make_unique<Impl>()) {}
// Defined here because deleting impl_ needs the complete Impl, which the header only declares.
Win32Network::~Win32Network() = default;
NetworkPorts& Win32Network::ports() { return impl_->ports; }

}  // namespace varnhold::win32
