#pragma once
// Winsock 2, loaded from System32 on first use: ws2_32 is not among the exe's imports, so
// the main window's start never loads it. Only the calls the ports make, and no macro of
// winsock2.h that calls into the DLL (FD_ISSET, htons and the like are done by hand).
#include <winsock2.h>
#include <ws2tcpip.h>

namespace varnhold::win32 {

struct WinsockCalls {
    decltype(&::socket) socket;
    decltype(&::closesocket) closesocket;
    decltype(&::ioctlsocket) ioctlsocket;
    decltype(&::WSAIoctl) ioctl;
    decltype(&::connect) connect;
    decltype(&::send) send;
    decltype(&::recv) recv;
    decltype(&::sendto) sendto;
    decltype(&::recvfrom) recvfrom;
    decltype(&::bind) bind;
    decltype(&::select) select;
    decltype(&::getsockopt) getsockopt;
    decltype(&::setsockopt) setsockopt;
    decltype(&::getaddrinfo) getaddrinfo;
    decltype(&::freeaddrinfo) freeaddrinfo;
    decltype(&::WSAGetLastError) last_error;
};

// The calls, with Winsock started (version 2.2) for the life of the process; null when
// ws2_32 cannot be loaded or started.
const WinsockCalls* winsock();

// A socket closed when its owner goes.
class ScopedSocket {
public:
    explicit ScopedSocket(SOCKET socket = INVALID_SOCKET) : socket_(socket) {}
    ~ScopedSocket();
    ScopedSocket(const ScopedSocket&) = delete;
    ScopedSocket& operator=(const ScopedSocket&) = delete;
    SOCKET get() const { return socket_; }
    explicit operator bool() const { return socket_ != INVALID_SOCKET; }

private:
    SOCKET socket_;
};

// Waits up to `timeout_ms` (at most 100 ms a call is what the ports ask) for `socket` to be
// readable (or writable); -1 on an error.
int wait_for_socket(const WinsockCalls& ws, SOCKET socket, bool write, int timeout_ms);

// Network byte order, without ws2_32's htons and htonl.
inline unsigned short network_order16(unsigned short value) {
    return static_cast<unsigned short>((value >> 8) | (value << 8));
}
inline unsigned long network_order32(unsigned long value) {
    return ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
}

}  // namespace varnhold::win32
