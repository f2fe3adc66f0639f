#pragma once
// Text and addresses as they come from the network: bytes in an unknown or broken encoding,
// names that could carry control characters or reorder what is shown around them. Pure.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace varnhold {

// How many characters of a server's name or map a row keeps.
constexpr std::size_t kShownTextLength = 64;

// UTF-8 to the program's wide text (UTF-16 on Windows); a broken sequence becomes U+FFFD.
std::wstring text_from_utf8(const std::string& bytes);
// A game server's own bytes: UTF-8 when they are valid UTF-8, else Latin-1, which is what
// older servers send for names with accents.
std::wstring text_from_server_bytes(const std::string& bytes);
// Wide text to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8_from_text(const std::wstring& text);

// A name or map fit to be shown: without control characters, without the Unicode marks
// that reverse or isolate the text around them and without the characters that draw nothing
// (zero-width ones, fillers, tags: either could make one server's row look like another's or
// blank), spaces of every width trimmed, and cut to `limit` characters (never inside a character).
std::wstring clean_shown_text(const std::wstring& text, std::size_t limit = kShownTextLength);

// "1.2.3.4" for 0x01020304.
std::string dotted_ipv4(std::uint32_t ip);
// Four numbers 0 to 255 without leading zeros, as the link's host rule takes them.
std::optional<std::uint32_t> parse_dotted_ipv4(const std::string& text);

}  // namespace varnhold
