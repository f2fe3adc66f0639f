#pragma once
// The ids of one refresh's queries and the challenges of its master requests. Internal to
// core/servers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/servers/network_ports.h"

namespace varnhold::refresh {

// Query ids and challenges: a listed server able to forge another's address must not guess
// them, so they come from the system's random source, drawn in batches. A system without
// one falls back on a sequence seeded from the clock, which is better than no answers.
class Scrambler {
public:
    Scrambler(RandomSource* random, std::uint64_t fallback_seed)
        : random_(random), state_(fallback_seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint32_t next() {
        if (used_ + 4 > pool_.size()) refill();
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = (value << 8) | pool_[used_++];
        return value;
    }
    std::string challenge() {
        static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::string out;
        for (int i = 0; i < 8; ++i) out += kLetters[next() % 62];
        return out;
    }
    // A scrambler for a task, its values drawn now: a task never calls the port itself.
    Scrambler split() {
        Scrambler part(nullptr, static_cast<std::uint64_t>(next()) << 32 | next());
        part.pool_.resize(kSplitBytes);
        for (std::size_t i = 0; i < kSplitBytes; i += 4) {
            const std::uint32_t value = next();
            for (int k = 0; k < 4; ++k) part.pool_[i + k] = static_cast<unsigned char>(value >> (8 * k));
        }
        return part;
    }

private:
    static constexpr std::size_t kBatchBytes = 256;
    // A challenge takes 32 bytes; a master's task needs one.
    static constexpr std::size_t kSplitBytes = 64;

    void refill() {
        pool_.resize(kBatchBytes);
        used_ = 0;
        if (random_ && random_->fill(pool_.data(), pool_.size())) return;
        for (unsigned char& byte : pool_) {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 7;
            state_ ^= state_ << 17;
            byte = static_cast<unsigned char>(state_ >> 24);
        }
    }

    RandomSource* random_;
    std::uint64_t state_;
    std::vector<unsigned char> pool_;
    std::size_t used_ = 0;
};

}  // namespace varnhold::refresh
