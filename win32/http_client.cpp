#include "win32/http_client.h"

#include <windows.h>

#include <winhttp.h>

#include <string>

#include "common/system_library.h"
#include "win32/background_call.h"

#ifndef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2
#define WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 0x00000800
#endif
#ifndef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
#define WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3 0x00002000
#endif

namespace varnhold::win32 {

namespace {

struct WinHttpCalls {
    decltype(&::WinHttpOpen) open;
    decltype(&::WinHttpCrackUrl) crack_url;
    decltype(&::WinHttpConnect) connect;
    decltype(&::WinHttpOpenRequest) open_request;
    decltype(&::WinHttpSetOption) set_option;
    decltype(&::WinHttpSetTimeouts) set_timeouts;
    decltype(&::WinHttpSendRequest) send_request;
    decltype(&::WinHttpReceiveResponse) receive_response;
    decltype(&::WinHttpQueryHeaders) query_headers;
    decltype(&::WinHttpReadData) read_data;
    decltype(&::WinHttpCloseHandle) close_handle;
};

const WinHttpCalls* load_winhttp() {
    static WinHttpCalls calls{};
    const HMODULE module = load_system_library(L"winhttp.dll");
    if (!module) return nullptr;
    // The chain stops at the first function that is not found, and the table is then withheld as a
    // whole, so a caller with a non-null pointer may use each member unchecked.
    const bool all = load_function(module, calls.open, "WinHttpOpen") &&
                     load_function(module, calls.crack_url, "WinHttpCrackUrl") &&
                     load_function(module, calls.connect, "WinHttpConnect") &&
                     load_function(module, calls.open_request, "WinHttpOpenRequest") &&
                     load_function(module, calls.set_option, "WinHttpSetOption") &&
                     load_function(module, calls.set_timeouts, "WinHttpSetTimeouts") &&
                     load_function(module, calls.send_request, "WinHttpSendRequest") &&
                     load_function(module, calls.receive_response, "WinHttpReceiveResponse") &&
                     load_function(module, calls.query_headers, "WinHttpQueryHeaders") &&
                     load_function(module, calls.read_data, "WinHttpReadData") &&
                     load_function(module, calls.close_handle, "WinHttpCloseHandle");
    return all ? &calls : nullptr;
}

const WinHttpCalls* winhttp() {
    // The static is set on the first call, and a failed load is kept as well: later calls get the
    // same nullptr without another attempt.
    static const WinHttpCalls* calls = load_winhttp();
    return calls;
}

std::string failure_text(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_TIMEOUT: return "timed out";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the name was not found";
        case ERROR_WINHTTP_CANNOT_CONNECT: return "the connection was refused";
        case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection was reset";
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return "the secure connection (TLS) failed";
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_INVALID_CERT: return "the server's certificate is not trusted";
        case ERROR_WINHTTP_OPERATION_CANCELLED: return "cancelled";
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the answer is not HTTP";
        case ERROR_WINHTTP_REDIRECT_FAILED: return "a redirect could not be followed";
        default: return "WinHTTP error " + std::to_string(error);
    }
}

// A lock over a critical section (this runtime's threads have no std::mutex).
class Lock {
public:
    Lock() { InitializeCriticalSection(&section_); }
    ~Lock() { DeleteCriticalSection(&section_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    class Held {
    public:
        explicit Held(Lock& lock) : lock_(lock) { EnterCriticalSection(&lock_.section_); }
        ~Held() { LeaveCriticalSection(&lock_.section_); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        Lock& lock_;
    };

private:
    CRITICAL_SECTION section_;
};

// One GET, run in the background. The caller that gives up closes the request handle,
// which makes WinHTTP end the call that waits on it.
class HttpGet : public BackgroundCall {
public:
    HttpGet(const WinHttpCalls& calls, std::wstring url, std::wstring agent, std::size_t limit, int timeout_ms)
        : calls_(calls), url_(std::move(url)), agent_(std::move(agent)), limit_(limit), timeout_ms_(timeout_ms) {}

    void work() override {
        HINTERNET session = calls_.open(agent_.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                        WINHTTP_NO_PROXY_BYPASS, 0);
        if (!session) return fail(GetLastError());
        HINTERNET connection = nullptr;
        run(session, &connection);
        {
            // The request is closed before the connection and session it came from. If abandon ran
            // first, it has closed the handle and set request_ to null, so the handle is not
            // closed twice.
            const Lock::Held hold(lock_);
            if (request_) calls_.close_handle(request_);
            request_ = nullptr;
            done_ = true;
        }
        if (connection) calls_.close_handle(connection);
        calls_.close_handle(session);
    }

    void abandon() override {
        const Lock::Held hold(lock_);
        // Set even when there is no request yet: run tests it under the same lock before it
        // publishes a new handle, so giving up during connect or earlier is not lost.
        abandoned_ = true;
        if (request_ && !done_) calls_.close_handle(request_);
        request_ = nullptr;
    }

    HttpReply reply;

private:
    void fail(DWORD error) { reply.error = failure_text(error); }

    void run(HINTERNET session, HINTERNET* connection) {
        // TLS 1.2 and 1.3 where the system knows 1.3; else 1.2 alone. A system that cannot
        // enable 1.2 gets no https at all rather than an older protocol.
        DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
        bool tls = calls_.set_option(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
        if (!tls) {
            protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
            tls = calls_.set_option(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
        }
        calls_.set_timeouts(session, timeout_ms_, timeout_ms_, timeout_ms_, timeout_ms_);
        // WinHTTP would follow a redirect to any host; none is followed, and the core is told
        // the status instead.
        DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        if (!calls_.set_option(session, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects)) {
            reply.error = "redirects cannot be turned off on this system";
            return;
        }

        URL_COMPONENTS parts = {};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!calls_.crack_url(url_.c_str(), static_cast<DWORD>(url_.size()), 0, &parts)) {
            reply.error = "the address is not a URL";
            return;
        }
        const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
        if (!secure && parts.nScheme != INTERNET_SCHEME_HTTP) {
            reply.error = "the address is neither http nor https";
            return;
        }
        if (secure && !tls) {
            reply.error = "TLS 1.2 cannot be enabled on this system";
            return;
        }
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (path.empty()) path = L"/";
        *connection = calls_.connect(session, host.c_str(), parts.nPort, 0);
        if (!*connection) return fail(GetLastError());
        const wchar_t* accept[] = {L"application/json", nullptr};
        HINTERNET request = calls_.open_request(*connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER, accept,
                                                secure ? WINHTTP_FLAG_SECURE : 0);
        if (!request) return fail(GetLastError());
        {
            const Lock::Held hold(lock_);
            if (abandoned_) {
                calls_.close_handle(request);
                return;
            }
            request_ = request;
        }
        if (!calls_.send_request(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !calls_.receive_response(request, nullptr))
            return fail(GetLastError());
        DWORD status = 0;
        DWORD size = sizeof status;
        if (!calls_.query_headers(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                  WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
            return fail(GetLastError());
        // A body that says beforehand it is over the limit is not read at all.
        wchar_t length_text[32] = {};
        DWORD length_size = sizeof length_text;
        if (calls_.query_headers(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, length_text,
                                 &length_size, WINHTTP_NO_HEADER_INDEX)) {
            unsigned long long length = 0;
            for (const wchar_t* c = length_text; *c >= L'0' && *c <= L'9' && length <= limit_; ++c)
                length = length * 10 + static_cast<unsigned long long>(*c - L'0');
            if (length > limit_) return over_limit();
        }
        std::string body;
        char buffer[16 * 1024];
        for (;;) {
            DWORD got = 0;
            if (!calls_.read_data(request, buffer, sizeof buffer, &got)) return fail(GetLastError());
            if (got == 0) break;
            if (body.size() + got > limit_) return over_limit();
            body.append(buffer, got);
        }
        reply.answered = true;
        reply.status = static_cast<int>(status);
        reply.body = std::move(body);
    }

    void over_limit() { reply.error = "the answer is larger than " + std::to_string(limit_) + " bytes"; }

    const WinHttpCalls& calls_;
    const std::wstring url_;
    const std::wstring agent_;
    const std::size_t limit_;
    const int timeout_ms_;
    Lock lock_;
    HINTERNET request_ = nullptr;
    bool abandoned_ = false;
    bool done_ = false;
};

// Only printable ASCII without spaces goes to WinHTTP: the core builds the URLs, but their
// parts (a cursor, a server's address) came from the network.
bool plain_ascii(const std::string& text) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second.
    for (char c : text)
        if (c <= ' ' || c > '~') return false;
    return !text.empty();
}

std::wstring widened(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

HttpReply Win32HttpClient::get(const std::string& url, const std::string& user_agent, std::size_t body_limit,
                               int timeout_ms, const CancelFlag& cancel) {
    HttpReply refused;
    if (!plain_ascii(url) || url.size() > 4096) {
        refused.error = "the address holds characters a URL cannot";
        return refused;
    }
    const WinHttpCalls* calls = winhttp();
    if (!calls) {
        refused.error = "the system's HTTP library (WinHTTP) cannot be loaded";
        return refused;
    }
    // Shared ownership lets the call outlive this function when the wait ends early. An empty or
    // unprintable user agent is replaced by the fixed name.
    const auto call =
        std::make_shared<HttpGet>(*calls, widened(url), widened(plain_ascii(user_agent) ? user_agent : "Varnhold"),
                                  body_limit, timeout_ms);
    switch (BackgroundCall::run(call, timeout_ms, &cancel)) {
        case BackgroundCall::Outcome::Done: return call->reply;
        // After a timeout or a cancellation the worker may still be writing its own reply, so the
        // answer is built in refused instead.
        case BackgroundCall::Outcome::TimedOut: refused.error = "timed out"; return refused;
        case BackgroundCall::Outcome::Cancelled: refused.error = "cancelled"; return refused;
        case BackgroundCall::Outcome::NotStarted: refused.error = "no thread for the request"; return refused;
    }
    return refused;
}

}  // namespace varnhold::win32
