#include "core/servers/master_server.h"

#include <algorithm>
#include <cstring>

#include "core/join/server_link.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_text.h"

namespace varnhold {

// The game looks its list up at battlefield2.ms14.gamespy.com on TCP 28910; the projects that
// replaced GameSpy in 2014 serve the same protocol under names of their own. The rows follow
// the public history of the community server list's own lister (GameserverLister), which
// keeps them up to date: docs/masters.md gives, for each, the change it comes from. A master
// that has gone costs its own row's error and its deadline, nothing more; --master replaces
// the whole table.
const std::array<KnownMaster, 6> kKnownMasters = {{
    {"BF2Hub", "battlefield2.master.bf2hub.com", 28910},
    {"PlayBF2", "battlefield2.ms.playbf2.ru", 28910},
    {"OpenSpy", "battlefield2.master.openspy.net", 28910},
    {"B2BF2", "gsapi.b2bf2.net", 28910},
    {"Gameppy", "battlefield2.master.gameppy.com", 28910},
    {"Forgotten Hope 2", "ms.fh2.dev", 28910},
}};

// BF2Hub answers only a request that names keys; every master here answers one that does.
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
constexpr std::size_t kMaxMasterRules = 64;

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

// Where a piece of the decrypted list ends, or that it has not all come yet.
enum class Step { Read, More, Stop };

constexpr std::size_t kMaxRefusalText = 1024;

// Reads from `bytes` at `at` without moving past what has come: a caller that gets More
// starts the same item again once more bytes are there.
class Cursor {
public:
    Cursor(const std::string& bytes, std::size_t at) : bytes_(bytes), at_(at) {}
    std::size_t at() const { return at_; }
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
    // A NUL-ended text of at most kMaxMasterText bytes, kept in `out` when it is given; Stop
    // when it is longer, More when its end has not come yet.
    Step text(std::string* out) {
        const std::size_t look = std::min(bytes_.size() - at_, kMaxMasterText + 1);
        const void* end = std::memchr(bytes_.data() + at_, '\0', look);
        if (!end) return look > kMaxMasterText ? Step::Stop : Step::More;
        const std::size_t size = static_cast<std::size_t>(static_cast<const char*>(end) - (bytes_.data() + at_));
        if (out) out->assign(bytes_, at_, size);
        at_ += size + 1;
        return Step::Read;
    }

private:
    const std::string& bytes_;
    std::size_t at_;
};

// The cipher's header held until it is whole, then every byte decrypted as it comes.
class AnswerDecryptor {
public:
    AnswerDecryptor(const std::string& game_key, const std::string& challenge)
        : game_key_(game_key), challenge_(challenge) {}
    bool usable() const { return challenge_.size() == 8 && !game_key_.empty(); }
    bool keyed() const { return cipher_.has_value(); }
    // What came before the header was whole.
    const std::string& held() const { return header_; }

    // Appends what `bytes` decrypt to onto `plain`.
    void add(const char* bytes, std::size_t size, std::string& plain) {
        if (!usable()) return;
        if (cipher_) {
            decrypt(bytes, size, plain);
            return;
        }
        // At most 512 bytes are held: the lengths that the header's two bytes can give.
        header_.append(bytes, size);
        // A few random bytes whose count is hidden in the first byte, then the server's salt,
        // whose length is hidden the same way.
        const std::size_t salt_at = (static_cast<std::uint8_t>(header_[0]) ^ 0xEC) + 2u;
        if (header_.size() < salt_at) return;
        const std::size_t salt_size = static_cast<std::uint8_t>(header_[salt_at - 1]) ^ 0xEA;
        if (header_.size() < salt_at + salt_size) return;
        // The cipher's key: the challenge, stirred with the game's key and the salt.
        std::uint8_t key[8];
        for (int i = 0; i < 8; ++i) key[i] = static_cast<std::uint8_t>(challenge_[i]);
        for (std::size_t i = 0; i < salt_size; ++i) {
            const auto key_byte = static_cast<std::uint8_t>(game_key_[i % game_key_.size()]);
            const std::size_t at = (key_byte * i) & 7;
            key[at] ^= static_cast<std::uint8_t>(key[i & 7] ^ static_cast<std::uint8_t>(header_[salt_at + i]));
        }
        cipher_.emplace(key, sizeof key);
        const std::string rest = header_.substr(salt_at + salt_size);
        header_.clear();
        decrypt(rest.data(), rest.size(), plain);
    }

private:
    void decrypt(const char* bytes, std::size_t size, std::string& plain) {
        for (std::size_t i = 0; i < size; ++i)
            plain += static_cast<char>(cipher_->decrypt(static_cast<std::uint8_t>(bytes[i])));
    }

    const std::string game_key_;
    const std::string challenge_;
    std::string header_;
    std::optional<AnswerCipher> cipher_;
};

// The decrypted list read as it comes: each part (the header, the keys, the common values,
// each server) is taken once it has come whole.
class ListParser {
public:
    ListParser(const std::string& asked_keys, std::size_t max_entries) : max_entries_(max_entries) {
        std::size_t at = 0;
        while (at < asked_keys.size()) {
            const std::size_t next = asked_keys.find('\\', at + 1);
            const std::size_t from = asked_keys[at] == '\\' ? at + 1 : at;
            const std::string name = asked_keys.substr(from, next == std::string::npos ? std::string::npos : next - from);
            if (!name.empty()) asked_.push_back(name);
            if (next == std::string::npos) break;
            at = next;
        }
    }

    bool done() const { return stage_ == Stage::Over; }

    bool add(const char* bytes, std::size_t size) {
        if (done()) return true;
        pending_.append(bytes, size);
        Step step = Step::Read;
        while (!done() && step == Step::Read) step = next();
        // What was read is let go of; a part not yet whole stays.
        if (done()) {
            pending_.clear();
            at_ = 0;
        } else if (at_ > 0) {
            pending_.erase(0, at_);
            at_ = 0;
        }
        return done();
    }

    // Ends the reading here, with `why`, unless it has ended already.
    void cut(const std::string& why) {
        if (!done()) stop(why);
    }
    // Ends it with the master's refusal in `text`.
    void refuse(const std::string& text) {
        list_.refused = true;
        list_.error = utf8_from_text(clean_shown_text(text_from_server_bytes(text)));
        if (list_.error.empty()) list_.error = "The master refused the list without saying why.";
        stage_ = Stage::Over;
    }

    MasterList finish() {
        switch (stage_) {
            case Stage::Header: stop("The list is cut short before its header ends."); break;
            case Stage::Refusal: refuse(pending_.substr(at_, kMaxRefusalText)); break;
            case Stage::KeyCount: stop("The list is cut short before its keys."); break;
            case Stage::Keys: stop("The list is cut short in its keys."); break;
            case Stage::CommonCount: stop("The list is cut short before its common values."); break;
            case Stage::Commons: stop("The list is cut short in its common values."); break;
            case Stage::Servers: stop("The list is cut short: its end mark is missing."); break;
            case Stage::Over: break;
        }
        return std::move(list_);
    }

private:
    enum class Stage { Header, Refusal, KeyCount, Keys, CommonCount, Commons, Servers, Over };
    struct Key {
        std::uint8_t type;
        std::string name;
        bool kept;  // asked for, and not named before
    };

    Step stop(const std::string& why) {
        list_.error = why;
        stage_ = Stage::Over;
        return Step::Stop;
    }
    Step next() {
        Cursor in(pending_, at_);
        switch (stage_) {
            case Stage::Header: {
                // The address the master sees us from, and the query port of servers that
                // name none; a port of 0xFFFF is the master's refusal, its text after it.
                if (!in.has(6)) return Step::More;
                in.skip(4);
                default_port_ = in.u16();
                stage_ = default_port_ == 0xFFFF ? Stage::Refusal : Stage::KeyCount;
                break;
            }
            case Stage::Refusal: {
                const std::size_t end = pending_.find('\0', at_);
                if (end == std::string::npos && pending_.size() - at_ < kMaxRefusalText) return Step::More;
                refuse(pending_.substr(at_, std::min(end == std::string::npos ? kMaxRefusalText : end - at_,
                                                     kMaxRefusalText)));
                return Step::Stop;
            }
            case Stage::KeyCount: return count(in, Stage::Keys);
            case Stage::Keys: {
                if (keys_.size() == count_) {
                    stage_ = Stage::CommonCount;
                    break;
                }
                if (!in.has(1)) return Step::More;
                Key key{in.u8(), {}, false};
                const Step name = in.text(&key.name);
                if (name == Step::Stop) return stop("A key's name in the list is too long.");
                if (name == Step::More) return Step::More;
                key.kept = std::find(asked_.begin(), asked_.end(), key.name) != asked_.end() &&
                           std::none_of(keys_.begin(), keys_.end(), [&key](const Key& k) { return k.name == key.name; });
                keys_.push_back(std::move(key));
                break;
            }
            case Stage::CommonCount: return count(in, Stage::Commons);
            case Stage::Commons: {
                if (common_.size() == count_) {
                    stage_ = Stage::Servers;
                    break;
                }
                std::string value;
                const Step read = in.text(&value);
                if (read == Step::Stop) return stop("A common value in the list is too long.");
                if (read == Step::More) return Step::More;
                common_.push_back(std::move(value));
                break;
            }
            case Stage::Servers: return server(in);
            case Stage::Over: return Step::Stop;
        }
        at_ = in.at();
        return Step::Read;
    }

    // The count before the keys, or before the common values.
    Step count(Cursor& in, Stage then) {
        if (!in.has(1)) return Step::More;
        count_ = in.u8();
        stage_ = then;
        at_ = in.at();
        return Step::Read;
    }

    Step server(Cursor& in) {
        if (!in.has(5)) return Step::More;
        const std::uint8_t flags = in.u8();
        const std::uint32_t ip = in.u32();
        if (ip == 0xFFFFFFFFu) {
            list_.complete = true;
            stage_ = Stage::Over;
            return Step::Stop;
        }
        if (list_.entries.size() >= max_entries_)
            return stop("The list names more than " + std::to_string(max_entries_) + " servers; the rest were left out.");
        MasterEntry entry;
        entry.ip = ip;
        entry.query_port = default_port_;
        const std::size_t fixed = ((flags & kOwnPort) ? 2 : 0) + ((flags & kPrivateAddress) ? 4 : 0) +
                                  ((flags & kOwnPrivatePort) ? 2 : 0) + ((flags & kRelayAddress) ? 4 : 0);
        if (!in.has(fixed)) return Step::More;
        if (flags & kOwnPort) entry.query_port = in.u16();
        if (flags & kPrivateAddress) in.skip(4);
        if (flags & kOwnPrivatePort) in.skip(2);
        if (flags & kRelayAddress) in.skip(4);
        std::size_t kept_bytes = 0;
        if (flags & kHasKeys) {
            for (const Key& key : keys_) {
                std::string value;
                if (key.type == kStringKey) {
                    if (!in.has(1)) return Step::More;
                    const std::uint8_t index = in.u8();
                    if (index == kInlineString) {
                        const Step read = in.text(key.kept ? &value : nullptr);
                        if (read == Step::Stop) return stop("A server's key in the list is too long.");
                        if (read == Step::More) return Step::More;
                    } else if (index < common_.size()) {
                        if (key.kept) value = common_[index];
                    } else {
                        return stop("A server's key in the list names a common value that is not there.");
                    }
                } else if (key.type == kByteKey) {
                    if (!in.has(1)) return Step::More;
                    value = std::to_string(in.u8());
                } else if (key.type == kShortKey) {
                    if (!in.has(2)) return Step::More;
                    value = std::to_string(in.u16());
                } else {
                    return stop("A key in the list is of a kind this list reader does not know.");
                }
                if (!key.kept) continue;
                kept_bytes += value.size();
                entry.keys.emplace(key.name, std::move(value));
            }
        }
        if (flags & kHasRules) {
            // Every rule as name and value, up to an empty name; read past, not kept.
            for (std::size_t n = 0;; ++n) {
                std::string name;
                Step read = in.text(&name);
                if (read == Step::More) return Step::More;
                if (read == Step::Stop || n > kMaxMasterRules) return stop("A server's rules in the list are too long.");
                if (name.empty()) break;
                read = in.text(nullptr);
                if (read == Step::More) return Step::More;
                if (read == Step::Stop) return stop("A server's rules in the list are too long.");
            }
        }
        at_ = in.at();
        if (kept_value_bytes_ + kept_bytes > kMaxMasterValueBytes)
            return stop("The list's texts pass " + std::to_string(kMaxMasterValueBytes / 1024) +
                        " KiB in all; the rest were left out.");
        kept_value_bytes_ += kept_bytes;
        if (entry.query_port != 0 && joinable_ipv4(entry.ip)) list_.entries.push_back(std::move(entry));
        return Step::Read;
    }

    const std::size_t max_entries_;
    std::vector<std::string> asked_;
    Stage stage_ = Stage::Header;
    std::string pending_;  // what has come and is not read yet, from at_
    std::size_t at_ = 0;
    std::uint16_t default_port_ = 0;
    std::size_t count_ = 0;  // of the keys or the common values being read
    std::vector<Key> keys_;
    std::vector<std::string> common_;
    std::size_t kept_value_bytes_ = 0;
    MasterList list_;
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
    AnswerDecryptor decryptor(game_key, challenge);
    std::string plain;
    decryptor.add(answer.data(), answer.size(), plain);
    if (!decryptor.keyed()) return std::nullopt;
    return plain;
}

class MasterAnswerReader::Impl {
public:
    Impl(const std::string& game_key, const std::string& challenge, const std::string& asked_keys,
         std::size_t max_entries)
        : decryptor(game_key, challenge), parser(asked_keys, max_entries) {}

    AnswerDecryptor decryptor;
    ListParser parser;
    std::size_t received = 0;
    std::string plain;  // each piece's, decrypted
};

MasterAnswerReader::MasterAnswerReader(const std::string& game_key, const std::string& challenge,
                                       const std::string& asked_keys, std::size_t max_entries)
    : impl_(std::make_unique<Impl>(game_key, challenge, asked_keys, max_entries)) {}

MasterAnswerReader::~MasterAnswerReader() = default;

bool MasterAnswerReader::add(const char* bytes, std::size_t size) {
    Impl& in = *impl_;
    if (done()) return true;
    if (!in.decryptor.usable()) {
        in.parser.cut("The list cannot be read without the game's key and a challenge of 8 characters.");
        return true;
    }
    const std::size_t room = kMaxMasterAnswer - in.received;
    const std::size_t taken = std::min(size, room);
    in.received += taken;
    in.plain.clear();
    in.decryptor.add(bytes, taken, in.plain);
    in.parser.add(in.plain.data(), in.plain.size());
    if (taken < size)
        in.parser.cut("The master's answer is longer than " + std::to_string(kMaxMasterAnswer / (1024 * 1024)) +
                      " MiB; the rest was left out.");
    return done();
}

bool MasterAnswerReader::done() const { return impl_->parser.done(); }

namespace {

// Some masters (OpenSpy) refuse a request they cannot serve in plain text, before any
// cipher, and close the connection.
bool plain_text(const std::string& bytes) {
    std::size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\0' || bytes[end - 1] == '\n' || bytes[end - 1] == '\r')) --end;
    return end > 0 && std::all_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end),
                                  [](char c) { return c >= ' ' && c <= '~'; });
}

}  // namespace

MasterList MasterAnswerReader::finish() {
    Impl& in = *impl_;
    if (!in.decryptor.keyed() && plain_text(in.decryptor.held())) in.parser.refuse(in.decryptor.held());
    if (!in.decryptor.keyed()) in.parser.cut("The master's answer is too short to be a list.");
    return in.parser.finish();
}

MasterList read_master_list(const std::string& payload, std::size_t max_entries, const std::string& asked_keys) {
    ListParser parser(asked_keys, max_entries);
    parser.add(payload.data(), payload.size());
    return parser.finish();
}

}  // namespace varnhold
