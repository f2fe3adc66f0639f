#include <gtest/gtest.h>

#include "core/servers/master_server.h"
#include "core/join/server_link.h"
#include "tests/unit/master_encoder.h"

namespace varnhold {
namespace {

using testing::encrypt_list;
using testing::keep_alive_message;
using testing::list_payload;
using testing::ListCipher;
using testing::ListedServer;
using testing::refusal_payload;

// The values of each ListedServer below follow this order.
const std::vector<std::string> kKeys = {"hostname", "gamevariant", "numplayers"};

TEST(MasterServer, RequestCarriesGameChallengeFilterAndKeys) {
    const std::string request = master_list_request("Ab3dE6gH", "gamevariant='fh2'", kMasterListKeys);
    // ASSERT stops the test here if the request can't be read, because the lines below dereference
    // `read`.
    const auto read = testing::read_list_request(request);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->for_game, "battlefield2");
    EXPECT_EQ(read->from_game, "battlefield2");
    EXPECT_EQ(read->challenge, "Ab3dE6gH");
    EXPECT_EQ(read->filter, "gamevariant='fh2'");
    EXPECT_EQ(read->keys, kMasterListKeys);
    // Ten characters: the eight of the name and a backslash on either side. The key list has to
    // start with a backslash.
    EXPECT_EQ(read->keys.substr(0, 10), "\\hostname\\");
}

TEST(MasterServer, FilterNamesTheTargetsVariant) {
    RowTarget fh2{RowTarget::Kind::Tile, Target::ForgottenHope2, L"", false};
    RowTarget pr{RowTarget::Kind::Tile, Target::ProjectReality, L"", false};
    RowTarget mod{RowTarget::Kind::OtherMod, Target::StockGame, L"aix2", true};
    EXPECT_EQ(master_filter_for(fh2), "gamevariant='fh2'");
    // The only pattern match here: variants that merely begin with pr have to pass too.
    EXPECT_EQ(master_filter_for(pr), "gamevariant like 'pr%'");
    EXPECT_EQ(master_filter_for(mod), "gamevariant='aix2'");
    EXPECT_EQ(master_filter_for(RowTarget{}), "");
    // A quote in the mod name would end the quoted text in the filter early, so the expected
    // result is no filter at all.
    RowTarget quoted{RowTarget::Kind::OtherMod, Target::StockGame, L"x' or '1'='1", false};
    EXPECT_EQ(master_filter_for(quoted), "");
}

TEST(MasterServer, DecryptsWhatAMasterEncrypts) {
    // The cases vary the lengths: junk of 0, 3, 40 and 1 bytes, salts of 14, 20, 4 and 200, and
    // payloads from a single byte to 3000. The third salt holds a zero byte and needs its explicit
    // length.
    struct Vector {
        std::string challenge, junk, salt, payload;
    } vectors[] = {
        {"AAAAAAAA", "", std::string(14, 's'), "x"},
        {"Ab3dE6gH", "\x01\x02\x03", "0123456789abcdef0123", std::string(3000, '\0')},
        {"zzzzzzzz", std::string(40, '\x7F'), std::string("\0\xFF\x10\x80", 4), "the quick brown fox"},
        {"12345678", "j", std::string(200, 'q'), std::string(256, 'k') + "\x01\xFE"},
    };
    for (const Vector& v : vectors) {
        const std::string answer = encrypt_list(v.payload, kMasterGameKey, v.challenge, v.junk, v.salt);
        // The cipher hides the text: a payload of one repeated byte does not come out repeated.
        if (v.payload.size() > 100) {
            // The cipher keeps the length, so the last 50 bytes of the answer are all encrypted
            // payload.
            EXPECT_NE(answer.substr(answer.size() - 50), std::string(50, v.payload[0]));
        }
        EXPECT_EQ(decrypt_master_answer(answer, kMasterGameKey, v.challenge), v.payload);
        // Another challenge, or another game's key, gives something else.
        EXPECT_NE(decrypt_master_answer(answer, kMasterGameKey, "QRSTUVWX"), v.payload);
        EXPECT_NE(decrypt_master_answer(answer, "M8o1Qw", v.challenge), v.payload);
        // An answer cut anywhere in its payload decrypts as far as it came.
        const std::string cut = answer.substr(0, answer.size() - v.payload.size() / 2);
        // The half is rounded down: 19 bytes lose 9 and keep 10, while the one-byte payload loses
        // nothing. The junk and salt stay whole in each case, so the key can still be worked out.
        EXPECT_EQ(decrypt_master_answer(cut, kMasterGameKey, v.challenge),
                  v.payload.substr(0, v.payload.size() - v.payload.size() / 2));
    }
}

TEST(MasterServer, AnswerTooShortForItsHeaderIsNoList) {
    const std::string answer = encrypt_list("payload", kMasterGameKey, "Ab3dE6gH", "abc", "saltsaltsalt");
    // The header takes 1 + 3 + 1 + 12 = 17 bytes. These cuts leave nothing, the junk length alone,
    // part of the junk, the junk without a salt length, and 5 of the 12 salt bytes.
    for (std::size_t n : {0, 1, 3, 4, 10})
        EXPECT_FALSE(decrypt_master_answer(answer.substr(0, n), kMasterGameKey, "Ab3dE6gH")) << n;
    // The answer is whole here; the five-character challenge alone must make it fail.
    EXPECT_FALSE(decrypt_master_answer(answer, kMasterGameKey, "short"));
}

TEST(MasterServer, ReadsAddressesPortsAndKeys) {
    std::vector<ListedServer> servers(3);
    servers[0] = ListedServer{0x01020304, 29900, {"Alpha", "bf2", "12"}, std::nullopt};
    // The only server with its own port and a private address, so its flags are 0x40 | 0x10 | 0x02
    // = 0x52. Both fields come before the values, and a reader that missed one would get the keys
    // wrong.
    servers[1] = ListedServer{0x05060708, 29911, {"Beta \xE9", "fh2", "0"}, 0xC0A80001u};
    servers[2] = ListedServer{0x7F000001, 29900, {"", "bf2", "64"}, std::nullopt};
    // With these common values "bf2" goes out as index 0 and "0" as index 1; the other values, the
    // empty host name among them, go inline.
    const std::string payload = list_payload(0x0A000001, 29900, kKeys, {"bf2", "0"}, servers);
    const MasterList list = read_master_list(payload, 4000);
    EXPECT_TRUE(list.complete) << list.error;
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[0].ip, 0x01020304u);
    EXPECT_EQ(list.entries[0].query_port, 29900);
    EXPECT_EQ(list.entries[0].keys.at("hostname"), "Alpha");
    EXPECT_EQ(list.entries[0].keys.at("numplayers"), "12");
    EXPECT_EQ(list.entries[1].query_port, 29911);
    // The byte 0xE9 has to come through unchanged.
    EXPECT_EQ(list.entries[1].keys.at("hostname"), "Beta \xE9");
    EXPECT_EQ(list.entries[1].keys.at("gamevariant"), "fh2");
    EXPECT_EQ(list.entries[1].keys.at("numplayers"), "0");
    EXPECT_EQ(list.entries[2].ip, 0x7F000001u);  // loopback is kept
}

TEST(MasterServer, CutOrBrokenListKeepsWhatCameBefore) {
    std::vector<ListedServer> servers;
    for (std::uint32_t i = 0; i < 5; ++i) servers.push_back(ListedServer{0x01020300 + i + 1, 29900, {"n", "bf2", "1"}, {}});
    const std::string payload = list_payload(0, 29900, kKeys, {}, servers);
    // Without the end mark the text ends with the last server, so the cut below can be counted
    // back from there.
    const std::string whole_five = list_payload(0, 29900, kKeys, {}, servers, false);
    // Cut in the middle of the fourth server (16 bytes each): three are kept.
    const std::string cut = whole_five.substr(0, whole_five.size() - 16 - 8);
    // A server is 1 flag byte, 4 address bytes and inline values of 3, 5 and 3 bytes. The cut
    // drops the fifth and half of the fourth, which ends right after its host name.
    const MasterList partial = read_master_list(cut, 4000);
    EXPECT_FALSE(partial.complete);
    EXPECT_EQ(partial.entries.size(), 3u);
    EXPECT_FALSE(partial.error.empty());
    // The cap: the rest is refused, what came first kept.
    const MasterList capped = read_master_list(payload, 2);
    EXPECT_FALSE(capped.complete);
    EXPECT_EQ(capped.entries.size(), 2u);
    // The error has to name the cap that was passed in.
    EXPECT_NE(capped.error.find("more than 2"), std::string::npos);
    // A common value that is not there.
    std::string bad = list_payload(0, 29900, {"hostname"}, {"only"}, {ListedServer{0x01020304, 29900, {"only"}, {}}});
    // The end mark is the last 5 bytes, so the sixth from the end is the value's index. It changes
    // from 0 to 5, while the list has one common value.
    bad[bad.size() - 6] = 5;
    EXPECT_FALSE(read_master_list(bad, 4000).complete);
    // A text without its end.
    std::string open = list_payload(0, 29900, {"hostname"}, {}, {ListedServer{0x01020304, 29900, {"abc"}, {}}}, false);
    // Removes the zero byte that closes "abc"; the unfinished server must not be kept.
    open.pop_back();
    EXPECT_TRUE(read_master_list(open, 4000).entries.empty());
    // Seven bytes hold the seen address, the default port and the key count, so none of these cuts
    // reaches the first key name.
    for (std::size_t n = 0; n < 8; ++n) EXPECT_FALSE(read_master_list(payload.substr(0, n), 4000).complete);
}

// A master's answer as it comes on the wire: the list, then keep-alives on the open connection.
std::string list_then_keep_alives(const std::string& payload, const std::string& challenge, int keep_alives) {
    ListCipher cipher(kMasterGameKey, challenge, "\x05\x06", "SALTsaltSALTsa");
    std::string wire = cipher.header() + cipher.encrypt(payload);
    for (int i = 0; i < keep_alives; ++i) wire += cipher.encrypt(keep_alive_message());
    return wire;
}

std::vector<ListedServer> numbered_servers(std::uint32_t count) {
    std::vector<ListedServer> servers;
    for (std::uint32_t i = 0; i < count; ++i)
        servers.push_back(ListedServer{0x01020300 + i + 1, static_cast<std::uint16_t>(29900 + i % 3),
                                       {"server " + std::to_string(i), i % 2 ? "fh2" : "bf2", std::to_string(i % 64)},
                                       {}});
    return servers;
}

// Feeds `wire` to a reader in pieces of `piece` bytes; the number of bytes it took before it
// said it had enough (or all of them).
std::size_t feed(MasterAnswerReader& reader, const std::string& wire, std::size_t piece) {
    for (std::size_t at = 0; at < wire.size(); at += piece)
        if (reader.add(wire.data() + at, std::min(piece, wire.size() - at))) return std::min(at + piece, wire.size());
    return wire.size();
}

TEST(MasterAnswer, StreamedReadingStopsAtTheEndMarkWhileTheConnectionStaysOpen) {
    const std::string challenge = "Ab3dE6gH";
    const std::string payload = list_payload(0x0A000001, 29900, kKeys, {"bf2", "fh2"}, numbered_servers(40));
    const std::string wire = list_then_keep_alives(payload, challenge, 3);
    const std::size_t list_ends = wire.size() - 3 * keep_alive_message().size();
    const MasterList whole = read_master_list(payload, 4000, "\\hostname\\gamevariant\\numplayers");
    ASSERT_TRUE(whole.complete) << whole.error;
    ASSERT_EQ(whole.entries.size(), 40u);
    // Whatever the pieces the network cuts it in, the reading ends with the end mark's last
    // byte, and the keep-alives after it are never asked for.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}, std::size_t{1000},
                              wire.size()}) {
        MasterAnswerReader reader(kMasterGameKey, challenge, "\\hostname\\gamevariant\\numplayers", 4000);
        const std::size_t taken = feed(reader, wire, piece);
        EXPECT_TRUE(reader.done()) << piece;
        EXPECT_EQ(taken, std::min(wire.size(), (list_ends + piece - 1) / piece * piece)) << piece;
        const MasterList list = reader.finish();
        EXPECT_TRUE(list.complete) << piece << ": " << list.error;
        ASSERT_EQ(list.entries.size(), whole.entries.size()) << piece;
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            EXPECT_EQ(list.entries[i].ip, whole.entries[i].ip);
            EXPECT_EQ(list.entries[i].query_port, whole.entries[i].query_port);
            EXPECT_EQ(list.entries[i].keys, whole.entries[i].keys);
        }
    }
    // Cut anywhere before the end mark, the reader waits for more, and what came whole is kept.
    for (std::size_t cut = 0; cut < list_ends; cut += 37) {
        MasterAnswerReader reader(kMasterGameKey, challenge, kMasterListKeys, 4000);
        EXPECT_FALSE(reader.add(wire.data(), cut)) << cut;
        const MasterList list = reader.finish();
        EXPECT_FALSE(list.complete);
        EXPECT_FALSE(list.error.empty());
        EXPECT_LE(list.entries.size(), 40u);
    }
}

TEST(MasterAnswer, ARefusalIsTheMastersOwnWordsCleaned) {
    struct Case {
        std::string text;
        std::string shown;
    } const cases[] = {
        {"Unknown game name", "Unknown game name"},
        {"  bad\x07 filter\x1B[31m  ", "bad filter[31m"},
        {std::string(500, 'x'), std::string(64, 'x')},
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},  // Latin-1, as an old master may send
        {"", "The master refused the list without saying why."},
    };
    for (const Case& c : cases) {
        const std::string wire = list_then_keep_alives(refusal_payload(0x0A000001, c.text), "zzzzzzzz", 1);
        for (std::size_t piece : {std::size_t{1}, std::size_t{5}, wire.size()}) {
            MasterAnswerReader reader(kMasterGameKey, "zzzzzzzz", kMasterListKeys, 4000);
            const std::size_t taken = feed(reader, wire, piece);
            EXPECT_TRUE(reader.done());
            if (piece == 1) {
                EXPECT_EQ(taken, wire.size() - keep_alive_message().size()) << "the text's end ends it";
            }
            const MasterList list = reader.finish();
            EXPECT_TRUE(list.refused);
            EXPECT_FALSE(list.complete);
            EXPECT_TRUE(list.entries.empty());
            EXPECT_EQ(list.error, c.shown) << c.text;
        }
    }
    // A master that refuses in plain text, before any cipher, and closes the connection.
    MasterAnswerReader plain(kMasterGameKey, "zzzzzzzz", kMasterListKeys, 4000);
    EXPECT_FALSE(plain.add("Invalid source gamename", 23));
    const MasterList plain_list = plain.finish();
    EXPECT_TRUE(plain_list.refused);
    EXPECT_EQ(plain_list.error, "Invalid source gamename");
    // Bytes that are no text and no whole header are no refusal.
    MasterAnswerReader short_answer(kMasterGameKey, "zzzzzzzz", kMasterListKeys, 4000);
    short_answer.add("\x10\x01", 2);
    const MasterList none = short_answer.finish();
    EXPECT_FALSE(none.refused);
    EXPECT_NE(none.error.find("too short"), std::string::npos) << none.error;
    // The connection ends before the text does: what came of it is the master's word.
    const MasterList cut = read_master_list(refusal_payload(0, "Try again lat").substr(0, 6 + 9), 4000);
    EXPECT_TRUE(cut.refused);
    EXPECT_EQ(cut.error, "Try again");
}

TEST(MasterAnswer, OnlyTheKeysAskedAreKeptAndTheirTextsAreCappedInAll) {
    // The master names 60 keys nobody asked for beside one that was, each with a long
    // common value a single byte stands for.
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) names.push_back("extra" + std::to_string(i));
    names.push_back("hostname");
    const std::string long_value(256, 'v');
    std::vector<ListedServer> servers;
    for (std::uint32_t i = 0; i < 300; ++i)
        servers.push_back(ListedServer{0x01020300 + i + 1, 29900, std::vector<std::string>(61, long_value), {}});
    const std::string payload = list_payload(0, 29900, names, {long_value}, servers);
    const MasterList list = read_master_list(payload, 4000);
    EXPECT_TRUE(list.complete) << list.error;
    ASSERT_EQ(list.entries.size(), 300u);
    for (const MasterEntry& entry : list.entries) {
        ASSERT_EQ(entry.keys.size(), 1u);
        EXPECT_EQ(entry.keys.begin()->first, "hostname");
    }
    // Values that pass the cap in all: the servers before it are kept, the rest left out.
    const std::size_t fit = kMaxMasterValueBytes / (8 * 256);
    std::vector<ListedServer> heavy;
    const std::vector<std::string> asked = {"hostname", "gamevariant", "mapname",    "gametype",
                                            "numplayers", "maxplayers", "password", "bf2_ranked"};
    for (std::uint32_t i = 0; i < fit + 50; ++i)
        heavy.push_back(ListedServer{0x01020300 + i + 1, 29900, std::vector<std::string>(8, long_value), {}});
    const MasterList capped = read_master_list(list_payload(0, 29900, asked, {long_value}, heavy), 4000);
    EXPECT_FALSE(capped.complete);
    EXPECT_EQ(capped.entries.size(), fit);
    EXPECT_NE(capped.error.find("KiB"), std::string::npos) << capped.error;
    std::size_t kept = 0;
    for (const MasterEntry& entry : capped.entries)
        for (const auto& key : entry.keys) kept += key.second.size();
    EXPECT_LE(kept, kMaxMasterValueBytes);
}

TEST(MasterAnswer, AnAnswerPastItsByteCapEndsThere) {
    // A list that never ends: servers on and on (each with rules, read past and not kept),
    // and no end mark.
    const std::string challenge = "12345678";
    ListCipher cipher(kMasterGameKey, challenge, "", "salt");
    MasterAnswerReader reader(kMasterGameKey, challenge, kMasterListKeys, 1u << 30);
    bool done = reader.add(cipher.header().data(), cipher.header().size());
    const std::string head = cipher.encrypt(list_payload(0, 29900, {"hostname"}, {}, {}, false));
    done = reader.add(head.data(), head.size());
    std::size_t sent = cipher.header().size() + head.size();
    const std::string server =
        std::string("\x80\x01\x02\x03\x04rule", 9) + '\0' + std::string(200, 'v') + std::string(2, '\0');
    while (!done && sent < 2 * kMaxMasterAnswer) {
        const std::string piece = cipher.encrypt(server);
        sent += piece.size();
        done = reader.add(piece.data(), piece.size());
    }
    EXPECT_TRUE(done);
    EXPECT_LE(sent, kMaxMasterAnswer + server.size());
    const MasterList list = reader.finish();
    EXPECT_FALSE(list.complete);
    EXPECT_NE(list.error.find("4 MiB"), std::string::npos) << list.error;
}

TEST(MasterServer, TableNamesSixMastersWithGoodHostNames) {
    ASSERT_EQ(kKnownMasters.size(), 6u);
    for (const KnownMaster& master : kKnownMasters) {
        std::wstring host;
        for (const char* c = master.host; *c; ++c) host += static_cast<wchar_t>(*c);
        EXPECT_EQ(host_problem(host), L"") << master.host;
        EXPECT_NE(master.port, 0);
    }
    EXPECT_EQ(default_masters().size(), 6u);
}

}  // namespace
}  // namespace varnhold
