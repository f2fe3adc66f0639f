// Writes the seeds of the fuzz targets that need inputs no one types by hand: real encrypted
// master lists (made with the tests' master encoder, as a master makes them) and list pages
// at their caps. `fuzz_make_seeds FOLDER` writes FOLDER/master_list/* and FOLDER/list_page/*;
// the build runs it, and each fuzz.<name> test reads its folder beside corpus/<name>.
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
