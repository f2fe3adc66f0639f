// Writes the seeds of the fuzz targets that need inputs no one types by hand: real encrypted
// master lists (made with the tests' master encoder, as a master makes them) and list pages
// at their caps, and game servers' query answers split over packets as a server splits them.
// `fuzz_make_seeds FOLDER` writes FOLDER/<target>/* for each target below; the build runs it,
// and each fuzz.<name> test reads its folder beside corpus/<name>.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/master_encoder.h"

namespace {

using namespace varnhold::testing;

// What the master list target decrypts with (tests/fuzz/master_list_fuzz.cpp).
const char kChallenge[] = "Ab3dE6gH";
const char kGameKey[] = "hW6m9a";
const std::vector<std::string> kAskedKeys = {"hostname",   "gamevariant", "mapname",  "gametype",
                                             "numplayers", "maxplayers",  "password", "bf2_ranked"};

bool write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string encrypted(const std::string& payload, int keep_alives) {
    ListCipher cipher(kGameKey, kChallenge, "\x11\x22\x33", "SALTsaltSALTsa");
    std::string wire = cipher.header() + cipher.encrypt(payload);
    for (int i = 0; i < keep_alives; ++i) wire += cipher.encrypt(keep_alive_message());
    return wire;
}

std::uint32_t public_ip(std::uint32_t i) { return 0x51000001u + i; }  // 81.0.0.1 on

std::vector<ListedServer> real_servers() {
    const char* maps[] = {"strike_at_karkand", "kashan_desert", "omaha_beach", "muttrah_city_2"};
    const char* variants[] = {"bf2", "pr", "fh2", "xpack", "pr_edge"};
    std::vector<ListedServer> servers;
    for (std::uint32_t i = 0; i < 40; ++i) {
        ListedServer s;
        s.ip = public_ip(i * 7);
        s.query_port = static_cast<std::uint16_t>(i % 3 ? 29900 : 29900 + i);
        s.values = {"Server " + std::to_string(i) + (i % 5 ? "" : " \xE9t\xE9"), variants[i % 5], maps[i % 4],
                    i % 2 ? "gpm_cq" : "gpm_skirmish", std::to_string(i % 65), "64", i % 4 ? "0" : "1",
                    i % 3 ? "0" : "1"};
        if (i % 6 == 0) s.private_ip = 0xC0A80000u + i;
        servers.push_back(s);
    }
    return servers;
}

std::vector<std::pair<std::string, std::string>> master_seeds() {
    const std::string real = list_payload(0x0A000001, 29900, kAskedKeys, {"gpm_cq", "0", "1", "bf2", "64"}, real_servers());
    // One server past the cap of 4,000, each as small as a server can be.
    std::vector<ListedServer> many;
    for (std::uint32_t i = 0; i < 4001; ++i) many.push_back(ListedServer{public_ip(i), 29900, {}, {}});
    const std::string at_entry_cap = list_payload(0, 29900, {}, {}, many);
    // The kept texts past their cap in all: each value a one-byte index of a long common one.
    const std::string long_value(256, 'v');
    std::vector<ListedServer> heavy;
    for (std::uint32_t i = 0; i < 520; ++i)
        heavy.push_back(ListedServer{public_ip(i), 29900, std::vector<std::string>(8, long_value), {}});
    const std::string at_value_cap = list_payload(0, 29900, kAskedKeys, {long_value}, heavy);
    return {
        {"real_list", encrypted(real, 2)},
        {"refusal", encrypted(refusal_payload(0x0A000001, "Unknown game name"), 1)},
        {"refusal_plain_text", "Invalid source gamename"},
        {"entry_cap", encrypted(at_entry_cap, 1)},
        {"value_cap", encrypted(at_value_cap, 0)},
        {"plain_real_list", real},
        {"plain_entry_cap", at_entry_cap},
        {"plain_value_cap", at_value_cap},
    };
}

std::string address(int i) { return "81." + std::to_string(i / 250) + ".0." + std::to_string(i % 250 + 1); }

std::string page(const std::vector<std::string>& rows, const std::string& tail) {
    std::string out = "{\"servers\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? "," : "") + rows[i];
    return out + "]" + tail + "}";
}

std::vector<std::pair<std::string, std::string>> page_seeds() {
    std::vector<std::string> small, full;
    for (int i = 0; i < 501; ++i) small.push_back("{\"ip\":\"" + address(i) + "\",\"port\":16567}");
    for (int i = 0; i < 500; ++i)
        full.push_back("{\"ip\":\"" + address(i) + "\",\"port\":" + std::to_string(16567 + i % 3) +
                       ",\"queryPort\":29900,\"name\":\"S" + std::to_string(i) +
                       "\",\"mapName\":\"kashan_desert\",\"mapSize\":64,\"gameType\":\"gpm_cq\",\"gameVariant\":\"pr\","
                       "\"numPlayers\":3,\"maxPlayers\":64,\"password\":false,\"ranked\":true,\"reservedSlots\":2,"
                       "\"players\":[{\"aibot\":false},{\"aibot\":true}]}");
    // Texts at their caps: 256 characters of four bytes, a cursor of 256 bytes, 1,001 players.
    std::string widest, players;
    for (int i = 0; i < 256; ++i) widest += "\xF0\x9F\x98\x80";
    for (int i = 0; i < 1001; ++i) players += i ? ",{}" : "{}";
    const std::string at_caps = page({"{\"ip\":\"81.0.0.1\",\"port\":16567,\"name\":\"" + widest + "\",\"mapName\":\"" +
                                      std::string(256, 'm') + "\",\"numPlayers\":5000,\"players\":[" + players + "]}"},
                                     ",\"cursor\":\"" + std::string(256, 'c') + "\",\"hasMore\":true");
    return {
        {"rows_501_small", page(small, ",\"hasMore\":false")},
        {"rows_500_full", page(full, ",\"cursor\":\"c1\",\"hasMore\":true")},
        {"texts_at_caps", at_caps},
    };
}

std::string z(const std::string& text) { return text + std::string(1, '\0'); }

struct AnswerField {
    std::string name;  // player_, AIBot_, team_t, ...
    std::vector<std::string> values;
};

struct ServerAnswer {
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<AnswerField> players;
    std::vector<AnswerField> teams;
};

// A query answer as a game server sends it (query protocol 3, split packets): the keys in the
// first packet, then the players' and teams' fields, a field list that outgrows its packet
// going on in the next one with the field's name and the index of the value it resumes at.
// Each packet's payload is at most `room` bytes; `id` is the request's.
std::vector<std::string> answer_packets(const ServerAnswer& answer, std::uint32_t id, std::size_t room) {
    std::vector<std::string> payloads(1);
    payloads[0] += '\0';
    for (const auto& kv : answer.keys) payloads[0] += z(kv.first) + z(kv.second);
    payloads[0] += '\0';
    const auto section = [&](char number, const std::vector<AnswerField>& fields) {
        const auto fresh_packet = [&] { payloads.emplace_back(1, number); };
        if (payloads.back().size() + 1 > room) payloads.emplace_back();
        payloads.back() += number;
        for (const AnswerField& field : fields) {
            std::size_t index = 0;
            for (;;) {
                // The field's head, then as many values as fit.
                if (payloads.back().size() + field.name.size() + 3 > room) fresh_packet();
                payloads.back() += z(field.name) + static_cast<char>(index);
                while (index < field.values.size() && payloads.back().size() + field.values[index].size() + 2 <= room)
                    payloads.back() += z(field.values[index++]);
                if (index == field.values.size()) break;
                fresh_packet();
            }
            payloads.back() += '\0';  // the field's values end
        }
        payloads.back() += '\0';  // the section's fields end
    };
    section('\x01', answer.players);
    section('\x02', answer.teams);
    std::vector<std::string> packets;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        std::string head(1, '\0');
        for (int shift = 24; shift >= 0; shift -= 8) head += static_cast<char>((id >> shift) & 0xFF);
        const bool last = i + 1 == payloads.size();
        packets.push_back(head + z("splitnum") + static_cast<char>(i | (last ? 0x80 : 0)) + payloads[i]);
    }
    return packets;
}

// The packing that gives exactly `count` packets, each at most a whole datagram (1,400 bytes).
std::vector<std::string> answer_in_packets(const ServerAnswer& answer, std::uint32_t id, std::size_t count) {
    for (std::size_t room = 1385; room > 64; --room) {
        std::vector<std::string> packets = answer_packets(answer, id, room);
        if (packets.size() >= count) return packets;
    }
    return answer_packets(answer, id, 64);
}

ServerAnswer full_server(int players, std::size_t name_length) {
    ServerAnswer answer;
    answer.keys = {{"hostname", "=DOG= Karkand 24/7 | \xE9t\xE9 | no rules"}, {"gamename", "battlefield2"},
                   {"gamever", "1.5.3153-802.0"}, {"mapname", "Strike At Karkand"}, {"gametype", "gpm_cq"},
                   {"gamevariant", "pr"}, {"numplayers", std::to_string(players)}, {"maxplayers", "256"},
                   {"gamemode", "openplaying"}, {"password", "1"}, {"timelimit", "0"}, {"roundtime", "1"},
                   {"hostport", "16567"}, {"bf2_dedicated", "1"}, {"bf2_ranked", "1"}, {"bf2_anticheat", "1"},
                   {"bf2_os", "linux-64"}, {"bf2_autorec", "0"}, {"bf2_d_idx", "http://"}, {"bf2_d_dl", "http://"},
                   {"bf2_voip", "1"}, {"bf2_autobalanced", "1"}, {"bf2_friendlyfire", "1"}, {"bf2_tkmode", "Punish"},
                   {"bf2_startdelay", "15"}, {"bf2_spawntime", "15.000000"}, {"bf2_sponsortext", std::string(200, 's')},
                   {"bf2_sponsorlogo_url", "http://"}, {"bf2_communitylogo_url", "http://"}, {"bf2_scorelimit", "0"},
                   {"bf2_ticketratio", "100"}, {"bf2_teamratio", "100.000000"}, {"bf2_team1", "MEC"},
                   {"bf2_team2", "US"}, {"bf2_bots", "1"}, {"bf2_pure", "0"}, {"bf2_mapsize", "64"},
                   {"bf2_globalunlocks", "1"}, {"bf2_fps", "36.000000"}, {"bf2_plasma", "0"},
                   {"bf2_reservedslots", "8"}, {"bf2_coopbotratio", "50"}, {"bf2_coopbotcount", "64"},
                   {"bf2_coopbotdiff", "50"}, {"bf2_novehicles", "0"}};
    AnswerField names{"player_", {}}, score{"score_", {}}, ping{"ping_", {}}, team{"team_", {}}, deaths{"deaths_", {}},
        pid{"pid_", {}}, skill{"skill_", {}}, bot{"AIBot_", {}};
    for (int i = 0; i < players; ++i) {
        std::string name = "[CLAN" + std::to_string(i % 7) + "] Player" + std::to_string(i);
        name += std::string(name_length > name.size() ? name_length - name.size() : 0, static_cast<char>('a' + i % 26));
        names.values.push_back(name);
        score.values.push_back(std::to_string(i * 37 % 500));
        ping.values.push_back(std::to_string(20 + i % 180));
        team.values.push_back(i % 2 ? "2" : "1");
        deaths.values.push_back(std::to_string(i % 40));
        pid.values.push_back(std::to_string(40000000 + i * 1237));
        skill.values.push_back(std::to_string(i % 90));
        bot.values.push_back(i % 3 ? "0" : "1");
    }
    answer.players = {names, score, ping, team, deaths, pid, skill, bot};
    answer.teams = {AnswerField{"team_t", {"MEC", "US"}}, AnswerField{"score_t", {"0", "0"}}};
    return answer;
}

std::string datagrams(const std::vector<std::string>& packets) {
    std::string out;
    for (std::size_t i = 0; i < packets.size(); ++i) out += (i ? "\n--\n" : "") + packets[i];
    return out;
}

// The query answer target's id (tests/fuzz/query_answer_fuzz.cpp).
constexpr std::uint32_t kQueryId = 0x01020304;

std::vector<std::pair<std::string, std::string>> query_seeds() {
    // Every player the answer keeps, with names long enough to fill sixteen packets.
    const std::vector<std::string> sixteen = answer_in_packets(full_server(256, 52), kQueryId, 16);
    std::vector<std::string> shuffled = sixteen;
    std::reverse(shuffled.begin() + 3, shuffled.end());
    std::swap(shuffled[0], shuffled[9]);
    shuffled.insert(shuffled.begin() + 5, shuffled[7]);
    // Past the cap of players, all in one packet's list of names; and one packet too many.
    ServerAnswer crowded;
    crowded.keys = {{"hostname", "crowded"}, {"hostport", "16567"}};
    AnswerField names{"player_", {}}, bots{"AIBot_", {}};
    for (int i = 0; i < 300; ++i) {
        names.values.push_back(std::to_string(i));
        bots.values.push_back(i % 2 ? "1" : "0");
    }
    crowded.players = {names, bots};
    const std::vector<std::string> seventeen = answer_in_packets(full_server(256, 60), kQueryId, 17);
    // A sponsor text of the most bytes taken, with an address, control marks and accents to clean.
    ServerAnswer sponsored;
    sponsored.keys = {{"hostname", "sponsored"},
                      {"hostport", "16567"},
                      {"sponsortext", "Rules at https://club.example/rules \x01" "caf\xE9 " + std::string(982, 's')}};
    return {
        {"sixteen_packets_in_order", datagrams(sixteen)},
        {"sixteen_packets_out_of_order_one_twice", datagrams(shuffled)},
        {"players_past_the_cap", datagrams(answer_packets(crowded, kQueryId, 1385))},
        {"more_than_sixteen_packets", datagrams(seventeen)},
        {"sponsor_text", datagrams(answer_packets(sponsored, kQueryId, 1385))},
    };
}

// The whole-refresh target's parts (tests/fuzz/refresh_fuzz.cpp): a letter, then the part.
std::string parts(const std::vector<std::string>& each) {
    std::string out;
    for (std::size_t i = 0; i < each.size(); ++i) out += (i ? "\n--\n" : "") + each[i];
    return out;
}

std::string ip_bytes(std::uint32_t ip) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((ip >> shift) & 0xFF);
    return out;
}

// A server's answer to each request, in `count` packets, `delay_ms` after it.
std::vector<std::string> answering(std::uint32_t ip, std::uint16_t query_port, int delay_ms, const ServerAnswer& answer,
                                   std::size_t count) {
    std::vector<std::string> out;
    const std::string from = ip_bytes(ip) + static_cast<char>(query_port >> 8) + static_cast<char>(query_port & 0xFF) +
                             static_cast<char>(delay_ms / 4);
    // The id is the fake's to put in; the packets go out last first, as they may come.
    std::vector<std::string> packets = answer_in_packets(answer, 0, count);
    std::reverse(packets.begin(), packets.end());
    for (const std::string& packet : packets) out.push_back("Q" + from + packet);
    return out;
}

ServerAnswer small_server(const std::string& name, const std::string& variant, int game_port, int players) {
    ServerAnswer answer;
    answer.keys = {{"hostname", name},       {"mapname", "Kashan Desert"},      {"gametype", "gpm_cq"},
                   {"gamevariant", variant}, {"numplayers", std::to_string(players)}, {"maxplayers", "64"},
                   {"password", "0"},        {"hostport", std::to_string(game_port)}, {"bf2_ranked", "1"},
                   {"bf2_mapsize", "64"},    {"bf2_reservedslots", "2"}};
    AnswerField names{"player_", {}}, bots{"AIBot_", {}};
    for (int i = 0; i < players; ++i) {
        names.values.push_back("p" + std::to_string(i));
        bots.values.push_back(i % 4 ? "0" : "1");
    }
    answer.players = {names, bots};
    return answer;
}

std::string list_row(int i, int query_port) {
    return "{\"ip\":\"" + address(i) + "\",\"port\":16567,\"queryPort\":" + std::to_string(query_port) +
           ",\"name\":\"List " + std::to_string(i) +
           "\",\"mapName\":\"strike_at_karkand\",\"gameType\":\"gpm_cq\",\"gameVariant\":\"" +
           (i % 3 ? "bf2" : "aix2") + "\",\"numPlayers\":" + std::to_string(i % 60) + ",\"maxPlayers\":64}";
}

std::vector<std::pair<std::string, std::string>> refresh_seeds() {
    const std::string status_503 = std::string("X") + '\x01' + '\xF7';
    const std::string status_429 = std::string("X") + '\x01' + '\xAD';
    const std::string real_list = list_payload(0x0A000001, 29900, kAskedKeys, {"gpm_cq", "0", "1", "bf2", "64"},
                                               real_servers());
    std::vector<std::string> first_page, second_page;
    for (int i = 0; i < 30; ++i) first_page.push_back(list_row(i, 29900));
    for (int i = 30; i < 40; ++i) second_page.push_back(list_row(i, 29900 + i));

    // The list in two pages, a master, favourites by name and address, the history, and
    // answers from most servers, some in several packets.
    std::vector<std::string> everything = {
        "L" + page(first_page, ",\"cursor\":\"c1\",\"hasMore\":true"),
        "L" + page(second_page, ",\"hasMore\":false"),
        "M" + real_list,
        "F# mine\r\n81.0.0.3:16567\r\nfriends.example:16567\r\n",
        "H81.0.0.200:16567\r\n81.0.0.3:16567\r\n",
        "N" + ip_bytes(0x52000001) + "friends.example",
    };
    for (int i = 0; i < 40; i += 2) {
        const auto answer = answering(0x51000001u + static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(i < 30 ? 29900 : 29900 + i),
                                      20 + i, small_server("Own " + std::to_string(i), i % 5 ? "bf2" : "pr", 16567, i % 20),
                                      i % 3 == 0 ? 3 : 1);
        everything.insert(everything.end(), answer.begin(), answer.end());
    }
    for (std::uint32_t i = 0; i < 40; i += 3) {
        const auto answer = answering(public_ip(i * 7), static_cast<std::uint16_t>(i % 3 ? 29900 : 29900 + i), 60,
                                      small_server("Mastered " + std::to_string(i), "fh2", 16567 + static_cast<int>(i), 5), 1);
        everything.insert(everything.end(), answer.begin(), answer.end());
    }
    const auto friend_answer = answering(0x52000001, 29900, 8, small_server("Friend", "xpack", 16567, 2), 1);
    everything.insert(everything.end(), friend_answer.begin(), friend_answer.end());

    // On threads: the list failing, a master's list, a master's refusal, one sending noise,
    // and a server answering in sixteen full packets.
    std::vector<std::string> threads = {
        "T", status_503, "M" + real_list, "M" + refusal_payload(0x0A000001, "Unknown game name"),
        "R" + std::string(300, '\x13'),
    };
    const auto crowded = answering(public_ip(0), 29900, 40, full_server(256, 52), 16);
    threads.insert(threads.end(), crowded.begin(), crowded.end());

    // Neither list nor master answers: the last good list stands in, and its servers answer.
    std::vector<std::string> cached_rows;
    for (int i = 0; i < 12; ++i)
        cached_rows.push_back("{\"ip\":\"" + address(i) + "\",\"port\":16567,\"queryPort\":29900,\"name\":\"Cached " +
                              std::to_string(i) + "\",\"gameVariant\":\"pr\",\"humans\":3,\"bots\":1,\"maxPlayers\":64}");
    std::vector<std::string> cache_only = {status_429, "R", "C" + page(cached_rows, ",\"hasMore\":false")};
    for (int i = 0; i < 12; i += 2) {
        const auto answer = answering(0x51000001u + static_cast<std::uint32_t>(i), 29900, 30,
                                      small_server("Back " + std::to_string(i), "pr", 16567, 7), 1);
        cache_only.insert(cache_only.end(), answer.begin(), answer.end());
    }

    // The row cap: a master of 4,001 servers and a page besides.
    std::vector<ListedServer> many;
    for (std::uint32_t i = 0; i < 4001; ++i) many.push_back(ListedServer{public_ip(i), 29900, {}, {}});
    std::vector<std::string> full;
    for (int i = 0; i < 100; ++i) full.push_back(list_row(i + 3000, 29900));
    std::vector<std::string> at_cap = {"L" + page(full, ",\"hasMore\":false"), "M" + list_payload(0, 29900, {}, {}, many)};
    for (int i = 0; i < 8; ++i) {
        const auto answer = answering(public_ip(static_cast<std::uint32_t>(i) * 500), 29900, 10,
                                      small_server("Capped " + std::to_string(i), "bf2", 16567, 1), 1);
        at_cap.insert(at_cap.end(), answer.begin(), answer.end());
    }
    return {
        {"list_master_favourites_answers", parts(everything)},
        {"threads_masters_refusal_noise", parts(threads)},
        {"last_good_list", parts(cache_only)},
        {"row_cap", parts(at_cap)},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    const std::pair<const char*, std::vector<std::pair<std::string, std::string>>> targets[] = {
        {"master_list", master_seeds()},
        {"list_page", page_seeds()},
        {"query_answer", query_seeds()},
        {"refresh", refresh_seeds()},
    };
    for (const auto& target : targets) {
        std::error_code error;
        std::filesystem::create_directories(root / target.first, error);
        for (const auto& seed : target.second)
            if (!write(root / target.first / seed.first, seed.second)) {
                std::fprintf(stderr, "fuzz_make_seeds: cannot write %s\n", (root / target.first / seed.first).c_str());
                return 1;
            }
    }
    return 0;
}
