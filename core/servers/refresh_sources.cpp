#include "core/servers/refresh_sources.h"

#include "core/servers/server_text.h"
#include "core/text.h"

namespace varnhold::refresh {

namespace {

constexpr int kListTimeoutMs = 10000;
constexpr int kMasterTimeoutMs = 8000;

}  // namespace

ListResult read_list(const std::string& list_url, const std::string& agent, HttpClient& http, const CancelFlag& cancel,
                     ListPages& out) {
    ListResult result;
    result.outcome.name = "list";
    const std::string user_agent = agent.empty() ? "Varnhold" : agent;
    const std::string first = first_list_page_url(list_url);
    std::string url = first;
    bool restarted = false;
    std::size_t rows = 0;
    std::string& error = result.outcome.error;
    for (std::size_t pages = 0;; ++pages) {
        if (cancel) {
            error = kCancelled;
            break;
        }
        if (pages >= kMaxListPages) {
            error = "The list kept announcing more pages after " + std::to_string(pages) + "; the rest were left out.";
            break;
        }
        const HttpReply reply = http.get(url, user_agent, kMaxListBody, kListTimeoutMs, cancel);
        if (!reply.answered) {
            error = "The list did not answer: " + reply.error;
            break;
        }
        if (reply.status == 410 && !restarted) {
            // The snapshot the cursor pointed into has expired: once, start again on a new one.
            restarted = true;
            rows = 0;
            result.answered = false;
            out.first_current.store(out.published.load());
            url = first;
            continue;
        }
        if (reply.status == 410) {
            error = "The list's pages expired twice (HTTP 410).";
            break;
        }
        if (reply.status == 429) {
            error = "The list asks to be asked less often (HTTP 429); try again in a minute.";
            break;
        }
        if (reply.status >= 500) {
            error = "The list's server failed (HTTP " + std::to_string(reply.status) + ").";
            break;
        }
        if (reply.status >= 300 && reply.status < 400) {
            error = "The list sent its address elsewhere (HTTP " + std::to_string(reply.status) +
                    "); redirects are not followed.";
            break;
        }
        if (reply.status != 200) {
            error = "The list answered HTTP " + std::to_string(reply.status) + ".";
            break;
        }
        ListPage page = read_list_page(reply.body);
        if (!page.read) {
            error = page.error;
            break;
        }
        result.answered = true;
        bool capped = false;
        std::vector<ServerRow> kept;
        for (ServerRow& row : page.rows) {
            if (rows >= kMaxServerRows) {
                capped = true;
                break;
            }
            kept.push_back(std::move(row));
            ++rows;
        }
        // Every request is at most one page, so a slot is free.
        const std::size_t slot = out.published.load();
        out.pages[slot] = std::move(kept);
        out.published.store(slot + 1);
        if (capped) {
            error = "The list holds more than " + std::to_string(kMaxServerRows) + " servers; the rest were left out.";
            break;
        }
        if (!page.has_more) break;
        if (page.rows.empty() || page.cursor.empty()) {
            error = "The list announced more pages but gave no way to ask for them.";
            break;
        }
        url = next_list_page_url(list_url, page.cursor, page.last_address);
    }
    result.outcome.ok = result.answered && error.empty();
    result.outcome.servers = static_cast<int>(rows);
    return result;
}

ServerRow row_from_master_entry(const MasterEntry& entry) {
    ServerRow row;
    row.ip = entry.ip;
    row.query_port = entry.query_port;
    row.sources = kFromMaster;
    const auto text = [&entry](const char* key) {
        const auto found = entry.keys.find(key);
        return found == entry.keys.end() ? std::wstring() : clean_shown_text(text_from_server_bytes(found->second));
    };
    const auto number = [&entry](const char* key) {
        const auto found = entry.keys.find(key);
        if (found == entry.keys.end()) return 0;
        return static_cast<int>(decimal_number(found->second, 4).value_or(0));
    };
    row.name = text("hostname");
    row.variant = text("gamevariant");
    row.map = text("mapname");
    row.game_type = text("gametype");
    row.humans = number("numplayers");
    row.max_players = number("maxplayers");
    row.password = number("password") == 1;
    row.ranked = number("bf2_ranked") == 1;
    return row;
}

// One master, from the request to the list's end mark (or its refusal, a cap, the deadline):
// self-contained, so that masters can be asked side by side. The challenge is the caller's
// to draw, one for each request.
// `heard`, when given, is set once the master has sent its first bytes.
MasterResult read_master(const MasterAddress& master, const std::string& filter, const std::string& challenge,
                         TcpClient& tcp, const CancelFlag& cancel, std::atomic<bool>* heard) {
    MasterResult result;
    result.outcome.name = "master:" + master.host;
    if (cancel) {
        result.outcome.error = kCancelled;
        return result;
    }
    MasterAnswerReader reader(kMasterGameKey, challenge, kMasterListKeys, kMaxServerRows);
    const TcpReply reply =
        tcp.exchange(master.host, master.port, master_list_request(challenge, filter, kMasterListKeys),
                     [&reader, heard](const char* bytes, std::size_t size) {
                         if (heard && size > 0) heard->store(true);
                         return reader.add(bytes, size);
                     },
                     kMaxMasterAnswer, kMasterTimeoutMs, cancel);
    if (reply.received == 0) {
        result.outcome.error = "The master did not answer: " + (reply.error.empty() ? "no data" : reply.error);
        return result;
    }
    const MasterList list = reader.finish();
    for (const MasterEntry& entry : list.entries) result.rows.push_back(row_from_master_entry(entry));
    result.answered = list.complete || !list.entries.empty();
    result.outcome.ok = list.complete;
    if (!list.complete)
        result.outcome.error = list.error + (list.refused || reply.error.empty() ? "" : " (" + reply.error + ")");
    result.outcome.servers = static_cast<int>(result.rows.size());
    return result;
}

}  // namespace varnhold::refresh
