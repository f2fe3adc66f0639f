// One whole refresh over hostile sources: the input is cut at each "\n--\n" into parts, each
// opened by a letter that says what it is:
//   L BODY             a page of the list (HTTP 200), the pages in their order
//   X HI LO BODY       a page of the list with that HTTP status
//   M PAYLOAD          a master (m0.test, m1.test, ...), sending PAYLOAD as its decrypted list,
//                      encrypted for the challenge it was asked with
//   R BYTES            a master sending BYTES as they are
//   Q IP4 PORT2 D DATA a datagram the server IP:PORT sends D*4 ms after each request it gets,
//                      with the request's id put in bytes 1 to 4
//   N IP4 NAME         what the name look-up of NAME gives
//   F / H / C TEXT     favourites.txt, history.txt, the last good list in the settings folder
//   T                  the sources on threads of their own (else each runs in turn)
// Everything runs on fakes, on a clock that moves only when the refresh waits. Beyond running
// clean: at most kMaxServerRows rows, each at a joinable address with clean shown texts, the
// refresh over within its 15 s, and the last good list it writes read back as the live rows it
// wrote (or left as it was when none came).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/servers/master_server.h"
#include "core/servers/server_files.h"
#include "core/servers/server_list.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_text.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/unit/fakes.h"
#include "tests/unit/master_encoder.h"
#include "tests/unit/network_fakes.h"

namespace {

using namespace varnhold;
using namespace varnhold::testing;

const std::wstring kFolder = L"C:\\Users\\p\\AppData\\Roaming\\Varnhold";
const std::wstring kGame = L"C:\\Games\\Battlefield 2";
constexpr std::size_t kMasters = 4;
constexpr std::uint64_t kDeadlineMs = 15000;
// The tasks' stop and the last wait may run a little past the deadline.
constexpr std::uint64_t kDeadlineSlackMs = 500;

struct ScriptedDatagram {
    Endpoint from;
    std::uint64_t delay_ms = 0;
    std::string bytes;
};

std::uint32_t ip_at(const std::string& bytes, std::size_t at) {
    std::uint32_t ip = 0;
    for (std::size_t i = 0; i < 4; ++i) ip = (ip << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return ip;
}

std::vector<std::string> parts_of(const std::string& input) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = input.find("\n--\n", start);
        parts.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 4;
    }
}

std::wstring row_text(const ServerRow& row) {
    return text_from_utf8(dotted_ipv4(row.ip) + ":" + std::to_string(row.port)) + L" " + row.name;
}

// The values the last good list keeps of a row.
bool same_kept_values(const ServerRow& a, const ServerRow& b) {
    return a.ip == b.ip && a.port == b.port && a.query_port == b.query_port && a.name == b.name && a.map == b.map &&
           a.map_size == b.map_size && a.game_type == b.game_type && a.variant == b.variant &&
           a.humans == b.humans && a.bots == b.bots && a.max_players == b.max_players && a.reserved == b.reserved &&
           a.password == b.password && a.ranked == b.ranked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    FakeFileSystem files;
    FakeHttpClient http;
    FakeTcpClient tcp;
    FakeDatagramSocket udp;
    FakeNameResolver resolver;
    FakeRandom random(size);
    FakeTasks tasks;  // after the fakes its tasks call: joined first
    CancelFlag cancel{false};
    files.add_folder(kFolder);
    files.add_folder(kGame + L"\\mods\\aix2");

    RefreshSettings settings;
    settings.user_agent = "Varnhold/2.0.1";
    settings.list_url = "https://list.test/v2/bf2/";
    settings.masters.clear();
    RefreshPlace place{kFolder, kGame};
    tasks.refuse = true;
    tasks.idle_clock = &udp.clock_ms;

    std::vector<ScriptedDatagram> datagrams;
    std::optional<std::string> cache_before;
    for (const std::string& part : parts_of(input)) {
        if (part.empty()) continue;
        const std::string body = part.substr(1);
        switch (part[0]) {
        case 'L':
            http.reply(200, body);
            break;
        case 'X':
            if (body.size() >= 2)
                http.reply(static_cast<std::uint8_t>(body[0]) * 256 + static_cast<std::uint8_t>(body[1]), body.substr(2));
            break;
        case 'M':
        case 'R': {
            if (settings.masters.size() >= kMasters) break;
            const std::string host = "m" + std::to_string(settings.masters.size()) + ".test";
            settings.masters.push_back(MasterAddress{host, 28910});
            const bool encrypt = part[0] == 'M';
            tcp.hosts[host] = [body, encrypt](const std::string& request) {
                TcpAnswer answer;
                if (!encrypt) {
                    answer.pieces = {body};
                    return answer;
                }
                const auto asked = read_list_request(request);
                if (!asked) return answer;
                ListCipher cipher(kMasterGameKey, asked->challenge, "\x11\x22\x33", "SALTsaltSALTsa");
                // As a real master: the list, then a keep-alive on a connection it leaves open.
                answer.pieces = {cipher.header() + cipher.encrypt(body), cipher.encrypt(keep_alive_message())};
                return answer;
            };
            break;
        }
        case 'Q':
            if (body.size() >= 7)
                datagrams.push_back(ScriptedDatagram{Endpoint{ip_at(body, 0), static_cast<std::uint16_t>(
                                                                           static_cast<std::uint8_t>(body[4]) * 256 +
                                                                           static_cast<std::uint8_t>(body[5]))},
                                             static_cast<std::uint8_t>(body[6]) * 4ull, body.substr(7)});
            break;
        case 'N':
            if (body.size() >= 4) resolver.names[body.substr(4)] = ip_at(body, 0);
            break;
        case 'F':
            files.put_file(kFolder + L"\\" + kFavouritesFile, body);
            break;
        case 'H':
            files.put_file(kFolder + L"\\" + kHistoryFile, body);
            break;
        case 'C':
            files.put_file(kFolder + L"\\" + kServerCacheFile, body);
            cache_before = body;
            break;
        case 'T':
            tasks.refuse = false;
            break;
        default:
            break;
        }
    }
    udp.on_send = [&datagrams](FakeDatagramSocket& socket, const FakeDatagramSocket::Sent& sent) {
        if (sent.bytes.size() < 7) return;
        const std::string id = sent.bytes.substr(3, 4);
        for (const ScriptedDatagram& d : datagrams) {
            if (d.from != sent.to) continue;
            std::string bytes = d.bytes;
            if (bytes.size() >= 5) bytes.replace(1, 4, id);
            socket.deliver(sent.at_ms + d.delay_ms, d.from, bytes);
        }
    };

    const std::uint64_t start = udp.clock_ms;
    NetworkPorts network{http, tcp, udp, resolver, tasks, random};
    const RefreshResult result = refresh_servers(settings, place, network, files, cancel);

    FUZZ_CHECK(udp.clock_ms - start <= kDeadlineMs + kDeadlineSlackMs, std::to_wstring(udp.clock_ms - start));
    FUZZ_CHECK(result.rows.size() <= kMaxServerRows, std::to_wstring(result.rows.size()));
    std::vector<ServerRow> live;
    for (const ServerRow& row : result.rows) {
        FUZZ_CHECK(joinable_ipv4(row.ip), row_text(row));
        for (const std::wstring* text : {&row.name, &row.map, &row.game_type, &row.variant})
            FUZZ_CHECK(clean_shown_text(*text) == *text, *text);
        FUZZ_CHECK(row.humans >= 0 && row.bots >= 0 && row.max_players >= 0, row_text(row));
        if (row.sources & (kFromList | kFromMaster | kFromQuery)) {
            // The last good list keeps the rows it can find again by their address.
            if (row.port) live.push_back(row);
        }
    }

    const std::wstring cache_path = kFolder + L"\\" + kServerCacheFile;
    if (live.empty()) {
        // Nothing live came: the last good list stays as it was.
        FUZZ_CHECK(files.has_file(cache_path) == cache_before.has_value(), L"the last good list came or went");
        if (cache_before) FUZZ_CHECK(files.bytes(cache_path) == *cache_before, L"the last good list changed");
        return 0;
    }
    std::string problem;
    const std::vector<ServerRow> kept = read_server_cache(files, kFolder, &problem);
    FUZZ_CHECK(problem.empty(), text_from_utf8(problem));
    FUZZ_CHECK(kept.size() == live.size(), std::to_wstring(kept.size()) + L" kept of " + std::to_wstring(live.size()));
    for (std::size_t i = 0; i < kept.size(); ++i)
        FUZZ_CHECK(same_kept_values(kept[i], live[i]), row_text(live[i]) + L" read back as " + row_text(kept[i]));
    return 0;
}
