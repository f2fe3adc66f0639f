#pragma once
// The master's side of the list protocol, for tests and fake masters: reads a list request,
// builds a list payload, and encrypts it as a master does. Plain C++17, no test framework,
// nothing of the program's own code, so that a fake master server can be built from it alone.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnhold::testing {

struct ListRequest {
    std::string for_game;
    std::string from_game;
    std::string challenge;  // 8 characters
    std::string filter;
    std::string keys;  // "\key\key..."
    std::uint32_t options = 0;
};
// Nullopt when the bytes are not one whole list request.
std::optional<ListRequest> read_list_request(const std::string& bytes);

struct ListedServer {
    std::uint32_t ip = 0;  // host byte order
    std::uint16_t query_port = 0;
    std::vector<std::string> values;  // one per key, in the order of the key names
    std::optional<std::uint32_t> private_ip;  // sent with the private-address flag
};

// A decrypted list: header, the keys (all strings), the common values (a value found among
// them is sent as its index, any other inline), the servers, and the end mark unless
// `end_mark` is false.
std::string list_payload(std::uint32_t seen_ip, std::uint16_t default_query_port,
                         const std::vector<std::string>& key_names, const std::vector<std::string>& common_values,
                         const std::vector<ListedServer>& servers, bool end_mark = true);

// A master's refusal: the header with the default port 0xFFFF, then the master's text.
std::string refusal_payload(std::uint32_t seen_ip, const std::string& text);

// What a master sends on the open connection after the list, every 15 s on OpenSpy: a message
// of its own length (2 bytes, counting themselves), its type 3, and the byte the client is
// to echo.
std::string keep_alive_message();

// A master's side of one connection: first `junk` random-looking bytes and the salt in clear,
// then everything after them in one stream cipher keyed by the game's key, the client's
// challenge and the salt, message after message.
class ListCipher {
public:
    ListCipher(const std::string& game_key, const std::string& challenge, const std::string& junk,
               const std::string& salt);
    ~ListCipher();
    ListCipher(const ListCipher&) = delete;
    ListCipher& operator=(const ListCipher&) = delete;
    // The clear header, then each piece encrypted where the last one left the stream.
    const std::string& header() const { return header_; }
    std::string encrypt(const std::string& plain);

    struct Deck;

private:
    std::string header_;
    std::unique_ptr<Deck> deck_;
};

// The header and the payload in one: all a master that sends only the list sends.
std::string encrypt_list(const std::string& payload, const std::string& game_key, const std::string& challenge,
                         const std::string& junk, const std::string& salt);

}  // namespace varnhold::testing
