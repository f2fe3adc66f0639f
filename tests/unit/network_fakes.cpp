#include "tests/unit/network_fakes.h"

#include <algorithm>
#include <chrono>

namespace varnhold::testing {

void FakeHttpClient::reply(int status, const std::string& body) {
    HttpReply r;
    r.answered = true;
    r.status = status;
    r.body = body;
    replies_.push_back(r);
}

// Leaves `answered` at its default and sets only the error.
void FakeHttpClient::fail(const std::string& error) {
    HttpReply r;
    r.error = error;
    replies_.push_back(r);
}

HttpReply FakeHttpClient::get(const std::string& url, const std::string& user_agent, std::size_t body_limit,
                              int timeout_ms, const CancelFlag& cancel) {
    if (cancel_at && *cancel_at == requests.size() && cancel_flag) *cancel_flag = true;
    requests.push_back(Request{url, user_agent, body_limit});
    if (before_reply) before_reply(requests.size() - 1, timeout_ms, cancel);
    if (replies_.empty()) {
        HttpReply none;
        none.error = "no reply scripted";
        return none;
    }
    HttpReply next = replies_.front();
    replies_.pop_front();
    if (next.answered && next.body.size() > body_limit) {
        HttpReply over;
        over.error = "body over the limit";
        return over;
    }
    return next;
}

TcpReply FakeTcpClient::exchange(const std::string& host, std::uint16_t port, const std::string& request,
                                 const TcpReader& read, std::size_t reply_limit, int timeout_ms,
                                 const CancelFlag& cancel) {
    std::function<TcpAnswer(const std::string&)> answer_of;
    std::size_t number = 0;
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        number = requests.size();
        requests.push_back(Request{host, port, request, timeout_ms});
        const auto found = hosts.find(host);
        if (found != hosts.end()) answer_of = found->second;
    }
    if (before_answer) before_answer(host, timeout_ms, cancel);
    TcpReply reply;
    if (!answer_of) {
        reply.error = "the connection was refused";
        return reply;
    }
    const TcpAnswer answer = answer_of(request);
    reply.answered = true;
    std::size_t pieces_read = 0;
    const auto note = [&](bool waited) {
        const std::lock_guard<std::mutex> hold(mutex_);
        requests[number].pieces_read = pieces_read;
        requests[number].waited_for_timeout = waited;
    };
    for (const std::string& piece : answer.pieces) {
        if (pieces_read > 0 && answer.piece_ms > 0) wait_for_cancel(answer.piece_ms, cancel);
        if (cancel) {
            reply.error = "cancelled";
            note(false);
            return reply;
        }
        const std::string taken = piece.substr(0, reply_limit - reply.received);
        reply.received += taken.size();
        ++pieces_read;
        if (read(taken.data(), taken.size())) {
            reply.enough = true;
            note(false);
            return reply;
        }
        if (taken.size() < piece.size()) {
            reply.error = "the answer is longer than " + std::to_string(reply_limit) + " bytes";
            note(false);
            return reply;
        }
    }
    reply.error = answer.closes ? "the connection was closed" : "timed out while reading";
    note(!answer.closes);
    return reply;
}

void FakeDatagramSocket::deliver(std::uint64_t at_ms, const Endpoint& from, const std::string& bytes,
                                 bool truncated) {
    Datagram d;
    d.from = from;
    // A text of 1500 bytes is kept as its first 1400 and marked truncated; one of exactly 1400
    // stays whole.
    d.bytes = bytes.substr(0, 1400);
    d.truncated = truncated || bytes.size() > 1400;
    d.received_ms = at_ms;
    // Datagrams due at the same time come out in the order they were delivered.
    queue_.emplace(at_ms, d);
}

bool FakeDatagramSocket::send_to(const Endpoint& to, const std::string& bytes) {
    sent.push_back(Sent{clock_ms, to, bytes});
    // Runs after the datagram is recorded and before send_to returns, so answers are queued by the
    // next receive(). The reference points into `sent` and holds only until that grows.
    if (on_send) on_send(*this, sent.back());
    return true;
}

std::optional<Datagram> FakeDatagramSocket::receive(int timeout_ms, const CancelFlag& cancel) {
    // Counted even when the call is already cancelled.
    ++receives;
    if (!first_receive_ms) first_receive_ms = clock_ms;
    if (cancel) return std::nullopt;
    const std::uint64_t until = clock_ms + static_cast<std::uint64_t>(timeout_ms);
    // A cancel within the wait comes before any datagram, even one due earlier, which then stays
    // queued.
    if (cancel_at_ms && *cancel_at_ms <= until && cancel_flag) {
        clock_ms = std::max(clock_ms, *cancel_at_ms);
        *cancel_flag = true;
        return std::nullopt;
    }
    const auto next = queue_.begin();
    // With the clock at 10000 and a timeout of 100, a datagram due at 10100 is still returned; one
    // due at 10101 stays queued and the clock stops at 10100.
    if (next == queue_.end() || next->first > until) {
        clock_ms = until;
        return std::nullopt;
    }
    Datagram d = next->second;
    // A datagram scheduled in the past is returned at once, and the clock never goes back.
    clock_ms = std::max(clock_ms, next->first);
    queue_.erase(next);
    return d;
}

std::optional<std::uint32_t> FakeNameResolver::resolve_ipv4(const std::string& host, int timeout_ms,
                                                           const CancelFlag& cancel) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        asked.push_back(host);
    }
    for (const std::string& name : hanging)
        if (name == host) {
            wait_for_cancel(timeout_ms, cancel);
            return std::nullopt;
        }
    const auto found = names.find(host);
    if (found == names.end()) return std::nullopt;
    return found->second;
}

void wait_for_cancel(int timeout_ms, const CancelFlag& cancel) {
    for (int waited = 0; waited < timeout_ms && !cancel; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeTasks::~FakeTasks() {
    for (std::thread& thread : threads_) thread.join();
}

bool FakeTasks::start(std::function<void()> work) {
    if (refuse) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    ++started_;
    threads_.emplace_back([this, work = std::move(work)] {
        work();
        const std::lock_guard<std::mutex> ended(mutex_);
        ++ends_;
        ended_.notify_all();
    });
    return true;
}

void FakeTasks::wait(int timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    const int real_ms = idle_clock ? std::min(timeout_ms, 1) : timeout_ms;
    const bool ended = ended_.wait_for(lock, std::chrono::milliseconds(real_ms), [this] { return ends_ != ends_seen_; });
    ends_seen_ = ends_;
    if (!ended && idle_clock) *idle_clock += static_cast<std::uint64_t>(timeout_ms);
}

int FakeTasks::started() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

bool FakeRandom::fill(unsigned char* bytes, std::size_t size) {
    ++calls;
    if (broken) return false;
    for (std::size_t i = 0; i < size; ++i) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        bytes[i] = static_cast<unsigned char>(state_ >> 32);
    }
    return true;
}

}  // namespace varnhold::testing
