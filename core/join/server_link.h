#pragma once
// core/join/ is joining a server from outside: the bf2:// links' handler registration
// (link_registration), the default profile's login the game joins with (player_profile),
// and here the address and password checks. It sees core/ and core/game/.
//
// Joining a server: the server's address and password as a player gives them, on the
// command line (--join HOST[:PORT] --password TEXT) or in a link of a web server list
// ("bf2://HOST:PORT?mod=NAME&password=TEXT"). Everything here comes from outside the
// program, so each value is checked against what the game's command line can carry
// intact: a value that passed can neither end its argument nor start another one.
// Pure: no system calls.
#include <cstdint>
#include <optional>
#include <string>

namespace varnhold {

// The game's own port, used when a join names none.
constexpr std::uint16_t kDefaultServerPort = 16567;
constexpr std::size_t kMaxHostLength = 253;
constexpr std::size_t kMaxPasswordLength = 64;
constexpr std::size_t kMaxModNameLength = 32;

// True for a text the game's command line passes as one value, unchanged: 1 to
// `max_length` characters of printable ASCII, none of them a space, a quote, an apostrophe
// (which closes the option fragment) or a '+' (which starts the game's next option).
bool passes_game_command_line(const std::wstring& value, std::size_t max_length);

// Each check returns what is wrong, in a sentence for the refusal box, or an empty text
// when the value is good. No sentence ever quotes a password.
std::wstring host_problem(const std::wstring& host);
std::wstring server_password_problem(const std::wstring& password);
std::wstring mod_name_problem(const std::wstring& name);

// "HOST" or "HOST:PORT"; the port is 1 to 65535 in decimal.
struct ServerAddress {
    std::wstring host;
    std::uint16_t port = kDefaultServerPort;
};
struct AddressReading {
    std::optional<ServerAddress> address;
    std::wstring problem;  // when there is no address
};
AddressReading read_server_address(const std::wstring& text);

// True when `argument` is meant as a link (its scheme is bf2, in any case), good or not.
bool is_server_link(const std::wstring& argument);

// A link's request. `mod` is the name the link gives in its mod field, as written; empty
// when it gives none. `password` is empty when the link gives none.
struct ServerLink {
    ServerAddress server;
    std::wstring mod;
    std::wstring password;
};
struct LinkReading {
    std::optional<ServerLink> link;
    std::wstring problem;  // when refused: what is wrong, without the password
};
LinkReading read_server_link(const std::wstring& text);

// The link as the refusal box shows it: every password (the value of a password field, a
// user part, anything after '#') replaced by "***", characters outside printable ASCII as
// '?', and a very long link cut short.
std::wstring masked_link(const std::wstring& text);

}  // namespace varnhold
