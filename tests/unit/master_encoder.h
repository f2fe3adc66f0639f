#pragma once
// The master's side of the list protocol, for tests and fake masters: reads a list request,
// builds a list payload, and encrypts it as a master does. Plain C++17, no test framework,
// nothing of the program's own code, so that a fake master server can be built from it alone.
#include <cstdint>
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

// The bytes a master sends: `junk` random-looking bytes, the salt, then the payload in the
// stream cipher keyed by the game's key, the client's challenge and the salt.
std::string encrypt_list(const std::string& payload, const std::string& game_key, const std::string& challenge,
                         const std::string& junk, const std::string& salt);

}  // namespace varnhold::testing
