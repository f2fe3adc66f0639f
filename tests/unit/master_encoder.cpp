#include "tests/unit/master_encoder.h"

#include <algorithm>

namespace varnhold::testing {

namespace {

// Writes the low 16 bits and drops the rest, which lets put32 pass its value unmasked for the
// second half.
void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v);
}

}  // namespace

// The cipher from the encrypting side: the same deck and indices, feeding back the plain
// byte it was given and the cipher byte it made.
struct ListCipher::Deck {
    unsigned char cards[256];
    // Positions in `cards`. As unsigned chars they wrap at 256, so none can point outside the
    // deck.
    unsigned char rotor, ratchet, avalanche, plain, cipher;

    // Shuffles the deck by the key, from the top card down. `size` must be at least 1, since
    // key[0] is read before any check.
    Deck(const unsigned char* key, std::size_t size) {
        for (int i = 0; i < 256; ++i) cards[i] = static_cast<unsigned char>(i);
        std::size_t at = 0;
        unsigned char sum = 0;
        for (int i = 255; i > 0; --i) {
            // The smallest all-ones mask that covers i: 127 for i = 100, 255 for i = 128.
            unsigned mask = 1;
            while (mask < static_cast<unsigned>(i)) mask = mask * 2 + 1;
            unsigned pick;
            int tries = 0;
            do {
                // `sum` and `at` run on from one card to the next, so each pick depends on the key
                // bytes used before it.
                sum = static_cast<unsigned char>(cards[sum] + key[at]);
                if (++at == size) {
                    at = 0;
                    sum = static_cast<unsigned char>(sum + size);
                }
                pick = sum & mask;
                // A pick above i is drawn again. From the twelfth try on it is reduced modulo i,
                // which brings it below i and ends the loop.
                if (++tries > 11) pick %= static_cast<unsigned>(i);
            } while (pick > static_cast<unsigned>(i));
            std::swap(cards[i], cards[pick]);
        }
        rotor = cards[1];
        ratchet = cards[3];
        avalanche = cards[5];
        plain = cards[7];
        cipher = cards[sum];
    }

    unsigned char encrypt(unsigned char in) {
        // Uses the rotor before it moves on; a decrypting side has to keep the same order.
        ratchet = static_cast<unsigned char>(ratchet + cards[rotor]);
        rotor = static_cast<unsigned char>(rotor + 1);
        // Four cards move round, with t holding the first. The deck stays a permutation of 0 to
        // 255 even when some of the positions coincide.
        const unsigned char t = cards[cipher];
        cards[cipher] = cards[ratchet];
        cards[ratchet] = cards[plain];
        cards[plain] = cards[rotor];
        cards[rotor] = t;
        avalanche = static_cast<unsigned char>(avalanche + cards[t]);
        const unsigned char mix = cards[static_cast<unsigned char>(cards[avalanche] + cards[rotor])] ^
                                  cards[cards[static_cast<unsigned char>(cards[plain] + cards[cipher] + cards[ratchet])]];
        cipher = static_cast<unsigned char>(in ^ mix);
        plain = in;
        return cipher;
    }
};

std::optional<ListRequest> read_list_request(const std::string& bytes) {
    if (bytes.size() < 9) return std::nullopt;
    // The length counts its own two bytes, so it has to equal the size of the whole request.
    const std::size_t length = (static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]);
    if (length != bytes.size() || bytes[2] != 0 || bytes[3] != 1 || bytes[4] != 3) return std::nullopt;
    // Bytes 5 to 8 are skipped unread; the texts begin after them.
    std::size_t at = 9;
    // Reads up to the next zero byte and steps past it. False when no zero byte is left.
    const auto text = [&](std::string& out) {
        const std::size_t end = bytes.find('\0', at);
        if (end == std::string::npos) return false;
        out = bytes.substr(at, end - at);
        at = end + 1;
        return true;
    };
    ListRequest request;
    if (!text(request.for_game) || !text(request.from_game)) return std::nullopt;
    if (bytes.size() < at + 8) return std::nullopt;
    // Taken by its fixed length, not up to a zero byte.
    request.challenge = bytes.substr(at, 8);
    at += 8;
    // Exactly the four option bytes must remain, so trailing bytes make the request invalid.
    if (!text(request.filter) || !text(request.keys) || bytes.size() != at + 4) return std::nullopt;
    for (int i = 0; i < 4; ++i) request.options = (request.options << 8) | static_cast<unsigned char>(bytes[at + i]);
    return request;
}

std::string list_payload(std::uint32_t seen_ip, std::uint16_t default_query_port,
                         const std::vector<std::string>& key_names, const std::vector<std::string>& common_values,
                         const std::vector<ListedServer>& servers, bool end_mark) {
    std::string out;
    put32(out, seen_ip);
    put16(out, default_query_port);
    out += static_cast<char>(key_names.size());
    for (const std::string& name : key_names) {
        out += '\0';  // a string key
        out += name;
        out += '\0';
    }
    // A value's index is one byte and 0xFF marks an inline text, so the list can hold at most 255
    // values, with indices 0 to 254.
    out += static_cast<char>(common_values.size());
    for (const std::string& value : common_values) {
        out += value;
        out += '\0';
    }
    for (const ListedServer& server : servers) {
        unsigned char flags = 0x40;  // keys follow
        // The flags tell the reader which optional fields follow; the port is left out when it
        // equals the default.
        if (server.query_port != default_query_port) flags |= 0x10;
        if (server.private_ip) flags |= 0x02;
        out += static_cast<char>(flags);
        put32(out, server.ip);
        if (flags & 0x10) put16(out, server.query_port);
        if (server.private_ip) put32(out, *server.private_ip);
        for (std::size_t k = 0; k < key_names.size(); ++k) {
            // A server with fewer values than keys gets empty texts for the rest, because a reader
            // expects one value per key.
            const std::string value = k < server.values.size() ? server.values[k] : std::string();
            const auto common = std::find(common_values.begin(), common_values.end(), value);
            if (common != common_values.end()) {
                out += static_cast<char>(common - common_values.begin());
            } else {
                out += static_cast<char>(0xFF);
                out += value;
                out += '\0';
            }
        }
    }
    // The explicit length is needed: the text starts with a zero byte and would otherwise come out
    // empty.
    if (end_mark) out += std::string("\0\xFF\xFF\xFF\xFF", 5);
    return out;
}

std::string refusal_payload(std::uint32_t seen_ip, const std::string& text) {
    std::string out;
    put32(out, seen_ip);
    put16(out, 0xFFFF);
    return out + text + '\0';
}

std::string keep_alive_message() { return std::string("\0\x04\x03\x03", 4); }

ListCipher::ListCipher(const std::string& game_key, const std::string& challenge, const std::string& junk,
                       const std::string& salt) {
    header_ += static_cast<char>(junk.size() ^ 0xEC);
    header_ += junk;
    header_ += static_cast<char>(salt.size() ^ 0xEA);
    header_ += salt;
    unsigned char key[8];
    for (int i = 0; i < 8; ++i) key[i] = static_cast<unsigned char>(challenge[i]);
    for (std::size_t i = 0; i < salt.size(); ++i) {
        const unsigned char g = static_cast<unsigned char>(game_key[i % game_key.size()]);
        key[(g * i) & 7] ^= static_cast<unsigned char>(key[i & 7] ^ static_cast<unsigned char>(salt[i]));
    }
    deck_ = std::make_unique<Deck>(key, 8);
}

ListCipher::~ListCipher() = default;

std::string ListCipher::encrypt(const std::string& plain) {
    std::string out;
    out.reserve(plain.size());
    for (char c : plain) out += static_cast<char>(deck_->encrypt(static_cast<unsigned char>(c)));
    return out;
}

std::string encrypt_list(const std::string& payload, const std::string& game_key, const std::string& challenge,
                         const std::string& junk, const std::string& salt) {
    ListCipher cipher(game_key, challenge, junk, salt);
    return cipher.header() + cipher.encrypt(payload);
}

}  // namespace varnhold::testing
