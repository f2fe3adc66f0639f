/*
 * Checks the program's master server code against the independent encoder in master_encoder.
 * Requests the program builds are read back by read_list_request; answers made by encrypt_list and
 * list_payload go through decrypt_master_answer and read_master_list. Decrypting and list reading
 * are tested apart, so the list tests use plain payloads. Much of the weight lies on damaged
 * input: short headers, cut lists, bad indices and a cap on entries.
 */
#include <gtest/gtest.h>

#include "core/master_server.h"
#include "core/server_link.h"
#include "tests/unit/master_encoder.h"

namespace varnhold {
namespace {

using testing::encrypt_list;
using testing::list_payload;
using testing::ListedServer;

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

TEST(MasterServer, TableNamesFiveMastersWithGoodHostNames) {
    ASSERT_EQ(kKnownMasters.size(), 5u);
    for (const KnownMaster& master : kKnownMasters) {
        std::wstring host;
        // Widening one char at a time is enough for plain ASCII host names.
        for (const char* c = master.host; *c; ++c) host += static_cast<wchar_t>(*c);
        // An empty text from host_problem means that the name is accepted.
        EXPECT_EQ(host_problem(host), L"") << master.host;
        EXPECT_NE(master.port, 0);
    }
    EXPECT_EQ(default_masters().size(), 5u);
}

}  // namespace
}  // namespace varnhold
