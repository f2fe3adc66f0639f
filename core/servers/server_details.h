#pragma once
// What the server window's details pane tells of one server besides its players: the map,
// mode, map size, provider, teams and the server's own words, and the one web address in
// those words that a click may open. Pure, as server_view is.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/servers/server_row.h"

namespace varnhold {

// The longest web address the pane offers to open: past it, an address is more likely a
// trick than a club's site.
constexpr std::size_t kMaxWebAddress = 200;

// The pane's lines, "\r\n" between them: map, mode, map size, provider (`provider` as the
// list's column shows it), each team with its score, then the description when there is one.
std::wstring server_details_text(const ServerRow& row, const std::wstring& provider, Lang lang);

// The first web address in `text` that may be opened: "http://" or "https://" (any case)
// then a host of letters, digits, dots and dashes (a port after a colon), then a path of
// printable ASCII without spaces, quotes, angle brackets or backslashes, kMaxWebAddress at
// most. A trailing full stop, comma or closing bracket is the sentence's, not the address's.
std::optional<std::wstring> web_address_in(const std::wstring& text);

// Whether `address` as a whole is one that web_address_in would give: what the window checks
// again before it hands anything to the shell.
bool is_openable_web_address(const std::wstring& address);

}  // namespace varnhold
