#pragma once
// The community server list's API (its v2 for Battlefield 2): the pages' addresses and the
// reading of one page into rows. Every page is hostile until read: it is read through a
// streaming reader that refuses it at the first cap it breaks. Pure.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/servers/server_row.h"

namespace varnhold {

// Caps of what one answer of the list may hold.
constexpr std::size_t kMaxListBody = 8 * 1024 * 1024;
constexpr std::size_t kMaxJsonDepth = 32;
constexpr std::size_t kMaxPageRows = 500;
constexpr std::size_t kMaxJsonString = 256;                    // characters, and
constexpr std::size_t kMaxJsonStringBytes = 4 * kMaxJsonString;  // bytes, as many as they can take
// The cursor goes back into the next page's address, percent-encoded (up to 3 bytes for one).
constexpr std::size_t kMaxCursorBytes = 256;
// A count (players, slots) is believed up to this; a players array longer than it, not at all.
constexpr int kMaxListCount = 1000;
constexpr int kListPageSize = 100;

constexpr std::size_t kMaxListUrlLength = 512;

// The address of a list the player gives in place of the community list's (--list-url), which
// comes from outside and so is checked as a server's address is: http:// or https://,
// printable ASCII, at most kMaxListUrlLength characters, without '?', '#', '@' or a
// backslash, a host that passes host_problem and, if given, a port of 1 to 65535. Returns
// what is wrong in a sentence for the refusal box, or an empty text with `*base` set to the
// base URL the pages' addresses start with (ending in '/').
std::wstring list_url_problem(const std::wstring& url, std::string* base);

// The first page's address: BASE servers?perPage=100.
std::string first_list_page_url(const std::string& base_url);
// A later page's: the first's with the cursor and the last server of the page before
// (after=IP:PORT), both percent-encoded.
std::string next_list_page_url(const std::string& base_url, const std::string& cursor, const std::string& after);

struct ListPage {
    bool read = false;  // false: the page was refused, `error` says why
    std::string error;
    std::vector<ServerRow> rows;  // shown texts cleaned; target not set; sources kFromList
    std::string cursor;
    bool has_more = false;
    std::string last_address;  // "IP:PORT" of the page's last server, for `after`
    std::size_t skipped = 0;   // servers without a usable ip and port
};

// Reads one page. `max_rows` is the page cap (the last good list, written in the same shape,
// holds up to kMaxServerRows). A server without a usable ip or port is skipped; any other
// field that is missing or of another type keeps its default.
ListPage read_list_page(const std::string& body, std::size_t max_rows = kMaxPageRows);

}  // namespace varnhold
