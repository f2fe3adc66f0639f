#pragma once
// HTTP GET over WinHTTP (loaded from System32 on first use), with TLS 1.2 and later
// enabled explicitly, a body limit kept while reading, and a caller that can give up
// within 100 ms.
#include "core/servers/network_ports.h"

namespace varnhold::win32 {

class Win32HttpClient : public HttpClient {
public:
    HttpReply get(const std::string& url, const std::string& user_agent, std::size_t body_limit, int timeout_ms,
                  const CancelFlag& cancel) override;
};

}  // namespace varnhold::win32
