#include "core/master_server.h"

#include "core/server_link.h"
#include "core/server_rows.h"
#include "core/server_text.h"

namespace varnhold {

// Where the facts come from: the game looks its list up at battlefield2.ms14.<domain> on
// TCP 28910, and the projects that replaced the original service in 2014 serve that name on
// their own domains (OpenSpy) or publish their own list host (BF2Hub on 28911, PlayBF2, and
// the Phoenix Network that runs B2BF2), as the community's public tables of replacement
// masters give them. Forgotten Hope 2 lists its servers on the master Project Reality built
// for both mods in 2014 (Project Reality's development blog, June 2014); its host name here
// follows the same ms14 pattern on that project's domain and is the least certain row: the
// --master option replaces the whole table.
const std::array<KnownMaster, 5> kKnownMasters = {{
    {"BF2Hub", "servers.bf2hub.com", 28911},
    {"PlayBF2", "battlefield2.ms.playbf2.ru", 28910},
    {"OpenSpy", "battlefield2.ms14.openspy.net", 28910},
    {"B2BF2", "master.phoenixnetwork.net", 28910},
    {"Forgotten Hope 2", "battlefield2.ms14.realitymod.com", 28910},
}};

const char* const kMasterListKeys =
    "\\hostname\\gamevariant\\mapname\\gametype\\numplayers\\maxplayers\\password\\bf2_ranked";

std::vector<MasterAddress> default_masters() {
    std::vector<MasterAddress> masters;
    for (const KnownMaster& known : kKnownMasters) masters.push_back(MasterAddress{known.host, known.port});
    return masters;
}

namespace {

// The request's fixed parts.
constexpr std::uint8_t kServerListRequest = 0;
constexpr std::uint8_t kListProtocolVersion = 1;
constexpr std::uint8_t kListEncodingVersion = 3;

// Flags before each server of the decrypted list.
constexpr std::uint8_t kPrivateAddress = 0x02;
constexpr std::uint8_t kRelayAddress = 0x08;
constexpr std::uint8_t kOwnPort = 0x10;
constexpr std::uint8_t kOwnPrivatePort = 0x20;
constexpr std::uint8_t kHasKeys = 0x40;
constexpr std::uint8_t kHasRules = 0x80;

constexpr std::uint8_t kStringKey = 0;
constexpr std::uint8_t kByteKey = 1;
constexpr std::uint8_t kShortKey = 2;
constexpr std::uint8_t kInlineString = 0xFF;

constexpr std::size_t kMaxMasterText = 256;
constexpr std::size_t kMaxMasterKeys = 64;

void put_u16(std::string& out, std::uint32_t value) {
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}
void put_u32(std::string& out, std::uint32_t value) {
    put_u16(out, value >> 16);
    put_u16(out, value & 0xFFFF);
}

// The stream cipher of the answer: a card deck shuffled by the key, then one output byte per
// input byte from five moving indices into it (Sapphire II, a public-domain design).
class AnswerCipher {
public:
    explicit AnswerCipher(const std::uint8_t* key, std::size_t key_size) {
        for (int i = 0; i < 256; ++i) cards_[i] = static_cast<std::uint8_t>(i);
        std::size_t key_at = 0;
        std::uint8_t sum = 0;
        for (int i = 255; i > 0; --i) {
            const std::uint8_t swap_with = key_random(static_cast<unsigned>(i), key, key_size, sum, key_at);
            std::swap(cards_[i], cards_[swap_with]);
        }
        rotor_ = cards_[1];
        ratchet_ = cards_[3];
        avalanche_ = cards_[5];
        last_plain_ = cards_[7];
        last_cipher_ = cards_[sum];
    }

    std::uint8_t decrypt(std::uint8_t in) {
        step();
        last_plain_ = in ^ keystream();
        last_cipher_ = in;
        return last_plain_;
    }

private:
    // A number from 0 to `limit` drawn from the key, as the shuffle needs.
    std::uint8_t key_random(unsigned limit, const std::uint8_t* key, std::size_t key_size, std::uint8_t& sum,
                            std::size_t& key_at) {
        unsigned mask = 1;
        while (mask < limit) mask = (mask << 1) + 1;
        unsigned tries = 0;
        unsigned pick = 0;
        do {
            sum = static_cast<std::uint8_t>(cards_[sum] + key[key_at++]);
            if (key_at >= key_size) {
                key_at = 0;
                sum = static_cast<std::uint8_t>(sum + key_size);
            }
            pick = mask & sum;
            if (++tries > 11) pick %= limit;
        } while (pick > limit);
        return static_cast<std::uint8_t>(pick);
    }
    void step() {
        ratchet_ = static_cast<std::uint8_t>(ratchet_ + cards_[rotor_++]);
        const std::uint8_t held = cards_[last_cipher_];
        cards_[last_cipher_] = cards_[ratchet_];
        cards_[ratchet_] = cards_[last_plain_];
        cards_[last_plain_] = cards_[rotor_];
        cards_[rotor_] = held;
        avalanche_ = static_cast<std::uint8_t>(avalanche_ + cards_[held]);
    }
    std::uint8_t keystream() const {
        const std::uint8_t a = cards_[static_cast<std::uint8_t>(cards_[avalanche_] + cards_[rotor_])];
        const std::uint8_t b =
            cards_[cards_[static_cast<std::uint8_t>(cards_[last_plain_] + cards_[last_cipher_] + cards_[ratchet_])]];
        return a ^ b;
    }

    std::uint8_t cards_[256];
    std::uint8_t rotor_, ratchet_, avalanche_, last_plain_, last_cipher_;
};

class ByteReader {
public:
    explicit ByteReader(const std::string& bytes) : bytes_(bytes) {}
    bool has(std::size_t n) const { return bytes_.size() - at_ >= n; }
    std::uint8_t u8() { return static_cast<std::uint8_t>(bytes_[at_++]); }
    std::uint16_t u16() {
        const std::uint16_t high = u8();
        return static_cast<std::uint16_t>((high << 8) | u8());
    }
    std::uint32_t u32() {
        const std::uint32_t high = u16();
        return (high << 16) | u16();
    }
    void skip(std::size_t n) { at_ += n; }
    // A NUL-ended text; nullopt when the end is missing or it is longer than the cap.
    std::optional<std::string> text() {
        const std::size_t end = bytes_.find('\0', at_);
        if (end == std::string::npos || end - at_ > kMaxMasterText) return std::nullopt;
        std::string out = bytes_.substr(at_, end - at_);
        at_ = end + 1;
        return out;
    }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::string master_list_request(const std::string& challenge, const std::string& filter, const std::string& keys) {
    std::string body;
    body += static_cast<char>(kServerListRequest);
    body += static_cast<char>(kListProtocolVersion);
    body += static_cast<char>(kListEncodingVersion);
    put_u32(body, 0);  // the game's version: any
    body += kMasterGameName;
    body += '\0';
    body += kMasterGameName;
    body += '\0';
    body += challenge.substr(0, 8);
    body += filter;
    body += '\0';
    body += keys;
    body += '\0';
    put_u32(body, 0);  // no options
    std::string request;
    put_u16(request, static_cast<std::uint32_t>(body.size() + 2));
    return request + body;
}

std::string master_filter_for(const RowTarget& target) {
    // The name goes between quotes of the master's filter language: only a name the mod
    // name rule takes can stand there.
    if (target.kind == RowTarget::Kind::OtherMod)
        return mod_name_problem(target.mod).empty() ? "gamevariant='" + utf8_from_text(target.mod) + "'" : "";
    if (target.kind != RowTarget::Kind::Tile) return "";
    if (target.tile == Target::ProjectReality) return "gamevariant like 'pr%'";
    return "gamevariant='" + utf8_from_text(row_target_name(target)) + "'";
}

std::optional<std::string> decrypt_master_answer(const std::string& answer, const std::string& game_key,
                                                 const std::string& challenge) {
    // The answer opens with a few random bytes whose count is hidden in the first byte, then
    // the server's salt, whose length is hidden the same way.
    if (answer.empty() || challenge.size() != 8 || game_key.empty()) return std::nullopt;
    const std::size_t salt_at = (static_cast<std::uint8_t>(answer[0]) ^ 0xEC) + 2u;
    if (answer.size() < salt_at) return std::nullopt;
    const std::size_t salt_size = static_cast<std::uint8_t>(answer[salt_at - 1]) ^ 0xEA;
    if (answer.size() < salt_at + salt_size) return std::nullopt;
    // The cipher's key: the challenge, stirred with the game's key and the salt.
    std::uint8_t key[8];
    for (int i = 0; i < 8; ++i) key[i] = static_cast<std::uint8_t>(challenge[i]);
    for (std::size_t i = 0; i < salt_size; ++i) {
        const auto key_byte = static_cast<std::uint8_t>(game_key[i % game_key.size()]);
        const std::size_t at = (key_byte * i) & 7;
        key[at] ^= static_cast<std::uint8_t>(key[i & 7] ^ static_cast<std::uint8_t>(answer[salt_at + i]));
    }
    AnswerCipher cipher(key, sizeof key);
    std::string plain;
    plain.reserve(answer.size() - salt_at - salt_size);
    for (std::size_t i = salt_at + salt_size; i < answer.size(); ++i)
        plain += static_cast<char>(cipher.decrypt(static_cast<std::uint8_t>(answer[i])));
    return plain;
}

MasterList read_master_list(const std::string& payload, std::size_t max_entries) {
    MasterList list;
    ByteReader in(payload);
    const auto stop = [&list](const std::string& why) {
        list.error = why;
        return list;
    };
    // The address the master sees us from, and the query port of servers that name none.
    if (!in.has(6)) return stop("The list is cut short before its header ends.");
    in.skip(4);
    const std::uint16_t default_port = in.u16();
    if (!in.has(1)) return stop("The list is cut short before its keys.");
    const std::size_t key_count = in.u8();
    if (key_count > kMaxMasterKeys) return stop("The list names more keys than were asked.");
    std::vector<std::pair<std::uint8_t, std::string>> keys;
    for (std::size_t i = 0; i < key_count; ++i) {
        if (!in.has(1)) return stop("The list is cut short in its keys.");
        const std::uint8_t type = in.u8();
        const auto name = in.text();
        if (!name) return stop("A key's name in the list is cut short or too long.");
        keys.emplace_back(type, *name);
    }
    if (!in.has(1)) return stop("The list is cut short before its common values.");
    const std::size_t common_count = in.u8();
    std::vector<std::string> common;
    for (std::size_t i = 0; i < common_count; ++i) {
        const auto value = in.text();
        if (!value) return stop("A common value in the list is cut short or too long.");
        common.push_back(*value);
    }
    for (;;) {
        if (!in.has(5)) return stop("The list is cut short: its end mark is missing.");
        const std::uint8_t flags = in.u8();
        const std::uint32_t ip = in.u32();
        if (ip == 0xFFFFFFFFu) {
            list.complete = true;
            return list;
        }
        if (list.entries.size() >= max_entries)
            return stop("The list names more than " + std::to_string(max_entries) + " servers; the rest were left out.");
        MasterEntry entry;
        entry.ip = ip;
        entry.query_port = default_port;
        const std::size_t fixed = ((flags & kOwnPort) ? 2 : 0) + ((flags & kPrivateAddress) ? 4 : 0) +
                                  ((flags & kOwnPrivatePort) ? 2 : 0) + ((flags & kRelayAddress) ? 4 : 0);
        if (!in.has(fixed)) return stop("The list is cut short in a server's address.");
        if (flags & kOwnPort) entry.query_port = in.u16();
        if (flags & kPrivateAddress) in.skip(4);
        if (flags & kOwnPrivatePort) in.skip(2);
        if (flags & kRelayAddress) in.skip(4);
        if (flags & kHasKeys) {
            for (const auto& key : keys) {
                std::string value;
                if (key.first == kStringKey) {
                    if (!in.has(1)) return stop("The list is cut short in a server's keys.");
                    const std::uint8_t index = in.u8();
                    if (index == kInlineString) {
                        const auto text = in.text();
                        if (!text) return stop("A server's key in the list is cut short or too long.");
                        value = *text;
                    } else if (index < common.size()) {
                        value = common[index];
                    } else {
                        return stop("A server's key in the list names a common value that is not there.");
                    }
                } else if (key.first == kByteKey) {
                    if (!in.has(1)) return stop("The list is cut short in a server's keys.");
                    value = std::to_string(in.u8());
                } else if (key.first == kShortKey) {
                    if (!in.has(2)) return stop("The list is cut short in a server's keys.");
                    value = std::to_string(in.u16());
                } else {
                    return stop("A key in the list is of a kind this list reader does not know.");
                }
                entry.keys.emplace(key.second, value);
            }
        }
        if (flags & kHasRules) {
            // Every rule as name and value, up to an empty name; read past, not kept.
            for (std::size_t n = 0;; ++n) {
                const auto name = in.text();
                if (!name) return stop("A server's rules in the list are cut short.");
                if (name->empty()) break;
                if (!in.text() || n > kMaxMasterKeys) return stop("A server's rules in the list are cut short.");
            }
        }
        if (entry.query_port != 0 && joinable_ipv4(entry.ip)) list.entries.push_back(std::move(entry));
    }
}

}  // namespace varnhold
