#pragma once
// The real network ports: HTTP over WinHTTP, the masters' TCP, the servers' UDP and name
// lookups over Winsock. Making them loads nothing: ws2_32 and winhttp come from System32
// with the first call that needs them.
#include <memory>

#include "core/servers/network_ports.h"

namespace varnhold::win32 {

class Win32Network {
public:
    Win32Network();
    ~Win32Network();
    Win32Network(const Win32Network&) = delete;
    Win32Network& operator=(const Win32Network&) = delete;

    NetworkPorts& ports();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace varnhold::win32
