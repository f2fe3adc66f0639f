#pragma once
// The sources one refresh of the server list reads, each self-contained so that the refresh
// can run them side by side: the list API read page by page, and one master read to its
// list's end mark.
// Internal to core/servers: server_list.cpp puts them together.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/servers/master_server.h"
#include "core/servers/network_ports.h"
#include "core/servers/server_list_api.h"
#include "core/servers/server_row.h"
#include "core/servers/server_rows.h"

namespace varnhold::refresh {

inline constexpr const char* kCancelled = "Cancelled.";
// A list that keeps saying "more" is followed no further than its cap of rows allows.
inline constexpr std::size_t kMaxListPages = kMaxServerRows / kListPageSize + 10;

// The list's pages, handed over one at a time from its task: a slot is written by the task
// alone before `published` counts it, and never again after.
struct ListPages {
    std::vector<std::vector<ServerRow>> pages = std::vector<std::vector<ServerRow>>(kMaxListPages);
    std::atomic<std::size_t> published{0};
    // Pages before this one were of a snapshot that expired: their rows no longer count.
    std::atomic<std::size_t> first_current{0};
};

struct ListResult {
    SourceOutcome outcome;
    bool answered = false;
};

// Every page of the list API at `list_url`, from the first to the last the cursor leads to
// (or a refusal, the cap of pages, the cancel), each page published in `out` as it comes.
// `agent`: the User-Agent ("Varnhold" when empty).
ListResult read_list(const std::string& list_url, const std::string& agent, HttpClient& http, const CancelFlag& cancel,
                     ListPages& out);

// A master's entry as a row: its address and the keys asked, cleaned as names are.
ServerRow row_from_master_entry(const MasterEntry& entry);

struct MasterResult {
    std::vector<ServerRow> rows;
    SourceOutcome outcome;
    bool answered = false;
};

// One master, from the request to the list's end mark (or its refusal, a cap, the deadline):
// self-contained, so that masters can be asked side by side. The challenge is the caller's
// to draw, one for each request.
// `heard`, when given, is set once the master has sent its first bytes.
MasterResult read_master(const MasterAddress& master, const std::string& filter, const std::string& challenge,
                         TcpClient& tcp, const CancelFlag& cancel, std::atomic<bool>* heard = nullptr);

}  // namespace varnhold::refresh
