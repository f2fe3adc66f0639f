// The server list for scripts: what `--servers` asks for and how it is refused, where the
// export finds the game folder without asking, and how the file is written.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "core/command_line/command_line.h"
#include "core/game/game_folder.h"
#include "core/servers/json_writer.h"
#include "core/servers/server_export.h"
#include "tests/unit/fakes.h"
#include "tests/unit/network_fakes.h"

namespace varnhold {
namespace {

// The writer copies the runs between escapes whole: escapes at the edges, side by side and
// alone, and numbers at their ends.
TEST(JsonWriter, EscapesQuotesBackslashesAndControlsWhereverTheyStand) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"\"", "\"\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"\"\\", "\"\\\"\\\\\""},
        {"x\n", "\"x\\u000a\""},
        {std::string("\x1f" "\0" "z", 3), "\"\\u001f\\u0000z\""},
        {"caf\xC3\xA9 \x7F", "\"caf\xC3\xA9 \x7F\""},
    };
    for (const auto& c : cases) {
        JsonWriter out;
        out.start_array();
        out.string(c.in);
        out.end_array();
        EXPECT_EQ(out.text(), "[" + c.out + "]") << c.in;
    }
    JsonWriter numbers;
    numbers.start_object();
    numbers.key("a\"");
    numbers.integer(INT64_MIN);
    numbers.key("b");
    numbers.integer(0);
    numbers.key("c");
    numbers.integer(INT64_MAX);
    numbers.end_object();
    EXPECT_EQ(numbers.text(), "{\"a\\\"\":-9223372036854775808,\"b\":0,\"c\":9223372036854775807}");
}

using testing::FakeWorld;
using testing::make_record;
using Args = std::vector<std::wstring>;
using Kind = CommandLineRequest::Kind;

// The brackets show where one argument ends and the next begins: {"--servers", "p r"} prints as
// [--servers][p r], which plain joining would blur.
std::wstring printed(const Args& args) {
    std::wstring t;
    for (const auto& a : args) t += L"[" + a + L"]";
    return t;
}

// Leaves the modification name at its default. The comparisons below look at all three fields, so
// a parsed tile must not carry a name either.
RowTarget tile(Target target) {
    RowTarget t;
    t.kind = RowTarget::Kind::Tile;
    t.tile = target;
    return t;
}

// The name is kept as written, capitals included, since the parser is expected to hand it on
// unchanged.
RowTarget mod(const std::wstring& name) {
    RowTarget t;
    t.kind = RowTarget::Kind::OtherMod;
    t.mod = name;
    return t;
}

MasterAddress master(const std::string& host, std::uint16_t port) {
    MasterAddress m;
    m.host = host;
    m.port = port;
    return m;
}

// Options may come in any order, and the target is the word right after --servers. Tile names
// match without regard to case and "xpack" leads to the same tile as "sf", while an unknown but
// well-formed name becomes another modification.
TEST(ServersCommandLine, Requests) {
    struct Case {
        const char* name;
        Args args;
        // nullopt asks for every target.
        std::optional<RowTarget> only;
        std::wstring file;
        std::optional<std::string> list_url;
        // Three states: nullopt when --master is not given, an empty list for "--master none", and
        // otherwise the masters in the order given. A master without a port gets 28910.
        std::optional<std::vector<MasterAddress>> masters;
    } const cases[] = {
        {"every target", {L"--servers", L"--export", L"out.json"}, std::nullopt, L"out.json", std::nullopt,
         std::nullopt},
        {"the export first", {L"--export", L"C:\\Lists\\all servers.json", L"--servers"}, std::nullopt,
         L"C:\\Lists\\all servers.json", std::nullopt, std::nullopt},
        {"a tile", {L"--servers", L"pr", L"--export", L"f"}, tile(Target::ProjectReality), L"f", std::nullopt,
         std::nullopt},
        {"a tile in capitals", {L"--servers", L"FH2", L"--export", L"f"}, tile(Target::ForgottenHope2), L"f",
         std::nullopt, std::nullopt},
        {"sf", {L"--servers", L"sf", L"--export", L"f"}, tile(Target::SpecialForces), L"f", std::nullopt, std::nullopt},
        {"a link's name of a tile", {L"--servers", L"xpack", L"--export", L"f"}, tile(Target::SpecialForces), L"f",
         std::nullopt, std::nullopt},
        {"another modification, as written", {L"--servers", L"Arctic_Warfare-2", L"--export", L"f"},
         mod(L"Arctic_Warfare-2"), L"f", std::nullopt, std::nullopt},
        {"a list on one's own network, its path given the last '/'",
         {L"--servers", L"--export", L"f", L"--list-url", L"http://192.168.1.9:8080/v2/bf2"}, std::nullopt, L"f",
         std::string("http://192.168.1.9:8080/v2/bf2/"), std::nullopt},
        {"a list by name, bare", {L"--servers", L"--export", L"f", L"--list-url", L"HTTPS://list.example.org"},
         std::nullopt, L"f", std::string("HTTPS://list.example.org/"), std::nullopt},
        {"masters, with and without a port",
         {L"--servers", L"--master", L"master.example.org", L"--export", L"f", L"--master", L"127.0.0.1:2891"},
         std::nullopt, L"f", std::nullopt,
         std::vector<MasterAddress>{master("master.example.org", 28910), master("127.0.0.1", 2891)}},
        {"no master", {L"--servers", L"--export", L"f", L"--master", L"none"}, std::nullopt, L"f", std::nullopt,
         std::vector<MasterAddress>{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + ::testing::PrintToString(printed(c.args)));
        const CommandLineRequest r = read_command_line(c.args, 1680, 1050);
        // Stops the case here with the parser's own message, as the fields below mean nothing for
        // a refused line.
        ASSERT_EQ(r.kind, Kind::Servers) << ::testing::PrintToString(r.text);
        // Both sides must agree before either is dereferenced. The same goes for the masters
        // further down.
        ASSERT_EQ(r.servers.only.has_value(), c.only.has_value());
        if (c.only) {
            EXPECT_EQ(r.servers.only->kind, c.only->kind);
            EXPECT_EQ(r.servers.only->tile, c.only->tile);
            EXPECT_EQ(r.servers.only->mod, c.only->mod);
        }
        EXPECT_EQ(r.servers.file, c.file);
        EXPECT_EQ(r.servers.list_url, c.list_url);
        ASSERT_EQ(r.servers.masters.has_value(), c.masters.has_value());
        if (c.masters) {
            ASSERT_EQ(r.servers.masters->size(), c.masters->size());
            // Compares host and port one by one; the sizes were asserted equal first, so the index
            // stays inside both lists.
            for (std::size_t i = 0; i < c.masters->size(); ++i) {
                EXPECT_EQ((*r.servers.masters)[i].host, (*c.masters)[i].host);
                EXPECT_EQ((*r.servers.masters)[i].port, (*c.masters)[i].port);
            }
        }
    }
}

// The list and the masters without a verb open the window as always; its tiles' server
// lists ask them (a test's fakes, a list on one's own network).
TEST(ServersCommandLine, ListAndMastersAloneOpenTheWindowWithThem) {
    const CommandLineRequest r =
        read_command_line({L"--list-url", L"http://127.0.0.1:8080/v2/bf2", L"--master", L"none"}, 1680, 1050);
    // The kind is NoArguments although arguments were given: without a verb they just change where
    // the window's lists come from.
    ASSERT_EQ(r.kind, Kind::NoArguments) << ::testing::PrintToString(r.text);
    EXPECT_EQ(r.servers.list_url, std::string("http://127.0.0.1:8080/v2/bf2/"));
    ASSERT_TRUE(r.servers.masters.has_value());
    // "none" has to arrive as a list that is present and empty. Were it lost on the way, the
    // default masters would be asked after all.
    EXPECT_TRUE(r.servers.masters->empty());
    EXPECT_TRUE(r.servers.file.empty());
    const CommandLineRequest bare = read_command_line({}, 1680, 1050);
    EXPECT_EQ(bare.kind, Kind::NoArguments);
    EXPECT_FALSE(bare.servers.list_url.has_value()) << "without them, the defaults";
    EXPECT_FALSE(bare.servers.masters.has_value());
    // The two options open the window just by themselves and in good form. A bad scheme, a play
    // option or an --export beside them makes the whole line invalid.
    for (const Args& refused : {Args{L"--list-url", L"ftp://h/"}, Args{L"--master", L"none", L"--windowed"},
                                Args{L"--master", L"none", L"--export", L"f"}}) {
        SCOPED_TRACE(::testing::PrintToString(printed(refused)));
        EXPECT_EQ(read_command_line(refused, 1680, 1050).kind, Kind::Invalid);
    }
}

// Each row breaks one rule and expects the message for that rule, so the order of the parser's
// checks shows too: "--servers --export --master none" is reported as a missing file name, since
// an option is not taken for the file.
TEST(ServersCommandLine, RefusalsNameTheProblem) {
    struct Case {
        const char* name;
        Args args;
        const wchar_t* said;
    } const cases[] = {
        {"export without a file", {L"--servers", L"--export"}, L"--export needs the name of the file to write"},
        {"export followed by an option", {L"--servers", L"--export", L"--master", L"none"},
         L"--export needs the name of the file to write"},
        {"export twice", {L"--servers", L"--export", L"a", L"--export", L"b"}, L"--export is given more than once."},
        {"servers twice", {L"--servers", L"--servers", L"--export", L"a"}, L"--servers is given more than once."},
        {"a target that is no name", {L"--servers", L"p r", L"--export", L"a"}, L"\"p r\" is not a target of --servers."},
        {"a target reaching a folder up", {L"--servers", L"..", L"--export", L"a"},
         L"\"..\" is not a target of --servers."},
        {"a target with a path", {L"--servers", L"mods\\pr", L"--export", L"a"}, L"is not a target of --servers."},
        {"an export option without --servers", {L"--export", L"a"},
         L"--export is given without --servers, so there is no server list to write."},
        {"a master with an export but without --servers", {L"--master", L"none", L"--export", L"a"},
         L"--master is given without --servers, so there is no server list to write."},
        {"--play with --servers", {L"--play", L"pr", L"--servers", L"--export", L"a"},
         L"--play and --servers are given together"},
        {"a play option with --servers", {L"--servers", L"--export", L"a", L"--windowed"},
         L"--windowed goes with --play, not with --servers."},
        {"a join with --servers", {L"--servers", L"--join", L"1.2.3.4", L"--export", L"a"},
         L"--join goes with --play, not with --servers."},
        {"a servers option with --play", {L"--play", L"pr", L"--master", L"none"},
         L"--master goes with --servers, not with --play."},
        {"an ftp list", {L"--servers", L"--export", L"a", L"--list-url", L"ftp://h/"},
         L"does not start with http:// or https://"},
        {"a list with a query", {L"--servers", L"--export", L"a", L"--list-url", L"http://h/x?y=1"},
         L"holds a space, a '?', a '#', a '@'"},
        {"a list with a user", {L"--servers", L"--export", L"a", L"--list-url", L"http://me@h/"},
         L"holds a space, a '?', a '#', a '@'"},
        {"a list with a space", {L"--servers", L"--export", L"a", L"--list-url", L"http://h/a b/"},
         L"holds a space"},
        {"a list with no host", {L"--servers", L"--export", L"a", L"--list-url", L"https:///v2/"},
         L"The server address is missing."},
        {"a list whose host is no host", {L"--servers", L"--export", L"a", L"--list-url", L"http://a_b/"},
         L"\"a_b\""},
        {"a list with a bad port", {L"--servers", L"--export", L"a", L"--list-url", L"http://h:99999/"},
         L"The server list's port \"99999\" is not a number from 1 to 65535."},
        {"a list with an empty port", {L"--servers", L"--export", L"a", L"--list-url", L"http://h:/"},
         L"The server list's port \"\" is not a number"},
        {"a master with a bad port", {L"--servers", L"--export", L"a", L"--master", L"m.example.org:0"},
         L"The port \"0\" is not a number from 1 to 65535."},
        {"a master that is a URL", {L"--servers", L"--export", L"a", L"--master", L"http://m/"},
         L"The port \"//m/\" is not a number from 1 to 65535."},
        {"none with a master", {L"--servers", L"--export", L"a", L"--master", L"none", L"--master", L"m"},
         L"--master none is given with a master server"},
        {"a master with none after it", {L"--servers", L"--export", L"a", L"--master", L"m", L"--master", L"none"},
         L"--master none is given with a master server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + ::testing::PrintToString(printed(c.args)));
        const CommandLineRequest r = read_command_line(c.args, 1680, 1050);
        ASSERT_EQ(r.kind, Kind::Invalid);
        EXPECT_NE(r.text.find(c.said), std::wstring::npos) << ::testing::PrintToString(r.text);
        // Whatever the problem, the message also shows how the option is used.
        EXPECT_NE(r.text.find(L"Varnhold.exe --servers [TARGET] [--export FILE]"), std::wstring::npos);
    }
}

// Sixteen is the last number allowed. The loop adds m0 to m15 and the line is accepted, then m16
// alone tips it over, so the refusal can have no other cause.
TEST(ServersCommandLine, SeventeenMastersAreRefused) {
    Args args = {L"--servers", L"--export", L"a"};
    for (int i = 0; i < 16; ++i) args.insert(args.end(), {L"--master", L"m" + std::to_wstring(i)});
    EXPECT_EQ(read_command_line(args, 1680, 1050).kind, Kind::Servers);
    args.insert(args.end(), {L"--master", L"m16"});
    const CommandLineRequest r = read_command_line(args, 1680, 1050);
    ASSERT_EQ(r.kind, Kind::Invalid);
    EXPECT_NE(r.text.find(L"--master is given more than 16 times."), std::wstring::npos);
}

// ---------------------------------------------------------------------------------------
// Where the export looks, without asking.

const std::wstring kGame = L"E:\\Games\\BF2";

// The registry comes first and the settings file is the fallback. A source counts only if it holds
// an absolute folder: "Games\BF2" in the registry moves on to the settings file, and in the
// settings file it ends the search with nothing. The 50 bytes of the short file fall below the 104
// of a settings record and are not used.
TEST(ServerExport, FindsTheGameFolderAsStartUpDoesWithoutWritingOrAsking) {
    struct Case {
        const char* name;
        std::optional<std::wstring> registry;  // the InstallDir string, if any
        bool registry_wrong_type;
        // In these rows the first number given to make_record is the length of the path after it:
        // 12 for E:\Games\BF2, 8 for D:\Other, 9 for Games\BF2.
        std::optional<std::string> settings;   // the settings file's bytes, if any
        // Empty when no folder is found; that is a normal result here and not an error.
        std::wstring expected;
    } const cases[] = {
        {"the registry", kGame, false, std::nullopt, kGame},
        {"the registry before the settings file", kGame, false, make_record(8, "D:\\Other", 2, "en"), kGame},
        {"the settings file", std::nullopt, false, make_record(12, "E:\\Games\\BF2", 2, "en"), kGame},
        {"a relative registry folder, then the settings file", std::wstring(L"Games\\BF2"), false,
         make_record(12, "E:\\Games\\BF2", 2, "en"), kGame},
        {"a registry value of the wrong type, then the settings file", std::nullopt, true,
         make_record(12, "E:\\Games\\BF2", 2, "en"), kGame},
        {"a relative stored folder", std::nullopt, false, make_record(9, "Games\\BF2", 2, "en"), L""},
        {"a short settings file", std::nullopt, false, std::string(50, 'x'), L""},
        {"nothing", std::nullopt, false, std::nullopt, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld w;
        w.files.add_folder(testing::kRoaming);
        w.files.add_folder(testing::kSettingsDir);
        if (c.registry) w.registry.set_string(*c.registry);
        if (c.registry_wrong_type) w.registry.set_wrong_type(4);
        if (c.settings) w.files.put_file(testing::kSettingsFile, *c.settings);
        // Kept to prove afterwards that the lookup left the player's settings as they were, byte
        // for byte.
        const std::string before = c.settings ? w.files.bytes(testing::kSettingsFile) : std::string();
        // Drops whatever the set-up logged, so that the check on the calls sees the lookup alone.
        w.files.clear_calls();

        const RefreshPlace place = quiet_refresh_place(w.ports);
        EXPECT_EQ(place.game_folder, c.expected);
        EXPECT_EQ(place.settings_folder, testing::kSettingsDir);
        // No message and no exit code: a script has nobody to answer a box, so even a failed
        // search has to come back quietly.
        EXPECT_TRUE(w.dialogs.messages.empty());
        EXPECT_TRUE(w.system.exit_codes.empty());
        // Any call in the log has to be a small read. Creating, writing or replacing a file would
        // show up here under another name.
        for (const std::wstring& call : w.files.calls())
            EXPECT_EQ(call.rfind(L"read_small_file ", 0), 0u) << ::testing::PrintToString(call);
        // A settings file that was missing must not be created by the search.
        EXPECT_EQ(w.files.has_file(testing::kSettingsFile), c.settings.has_value());
        if (c.settings) {
            EXPECT_EQ(w.files.bytes(testing::kSettingsFile), before);
        }
    }
}

// The two folders are found independently. Without a roaming folder the settings folder is empty,
// yet the game folder still comes from the registry.
TEST(ServerExport, NoRoamingFolderMeansNoPlayerFiles) {
    FakeWorld w;
    w.system.roaming = L"";
    w.registry.set_string(kGame);
    const RefreshPlace place = quiet_refresh_place(w.ports);
    EXPECT_EQ(place.settings_folder, L"");
    EXPECT_EQ(place.game_folder, kGame);
}

// The same request is used twice, first untouched and then filled in, so the second half shows
// that the given values replace the defaults and are not added to them.
TEST(ServerExport, SettingsReplaceOnlyWhatTheCommandLineGives) {
    const RefreshSettings defaults;
    ServerExportRequest request;
    RefreshSettings s = export_settings(request);
    EXPECT_EQ(s.list_url, defaults.list_url);
    const std::vector<MasterAddress> table = default_masters();
    ASSERT_EQ(s.masters.size(), table.size());
    // An empty table would let the loop below pass without comparing anything.
    ASSERT_FALSE(table.empty());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(s.masters[i].host, table[i].host);
        EXPECT_EQ(s.masters[i].port, table[i].port);
    }
    // Just the start is fixed, so a new minor version does not break the test.
    EXPECT_EQ(s.user_agent.rfind("Varnhold/2.", 0), 0u) << s.user_agent;
    EXPECT_FALSE(s.only);

    request.list_url = "http://127.0.0.1:8080/";
    // Set but empty, which must give no masters. Left unset, as in the first half, it gives the
    // default table.
    request.masters = std::vector<MasterAddress>{};
    request.only = tile(Target::Sandbox);
    s = export_settings(request);
    EXPECT_EQ(s.list_url, "http://127.0.0.1:8080/");
    EXPECT_TRUE(s.masters.empty());
    ASSERT_TRUE(s.only);
    EXPECT_EQ(s.only->tile, Target::Sandbox);
}

// ---------------------------------------------------------------------------------------
// The file: whole or not at all.

const std::wstring kExport = L"C:\\Lists\\servers.json";
// Lies in the folder of the final file, so putting it in place is a rename and not a copy between
// drives. The marker goes before the extension, which stays .json.
const std::wstring kExportTemporary = L"C:\\Lists\\servers.varnhold-copy.json";

// Readers of the list see either the old file or the new one. The content goes to the temporary
// file first and the old list stays untouched until the last step.
TEST(ServerExport, TheFileIsWrittenBesideAndRenamedIntoPlace) {
    FakeWorld w;
    w.files.add_folder(L"C:\\Lists");
    w.files.put_file(kExport, "old list");
    ASSERT_TRUE(write_export_file(w.files, kExport, "{\"servers\": []}"));
    EXPECT_EQ(w.files.bytes(kExport), "{\"servers\": []}");
    EXPECT_FALSE(w.files.has_file(kExportTemporary));
    // The order is the point: the data is flushed and the handle closed before the file takes the
    // place of the old one. Renaming earlier could leave a half-written list under the final name.
    // The 15 is the length of {"servers": []}.
    const std::vector<std::wstring> expected = {L"create " + kExportTemporary, L"write 15", L"flush", L"close",
                                                L"replace_file " + kExportTemporary + L" -> " + kExport};
    EXPECT_EQ(w.files.calls(), expected);
}

// The faults follow the steps of a write from the first to the last. After each, the old list must
// be intact, the temporary file gone and no handle left open.
TEST(ServerExport, AFileThatCannotBeFinishedLeavesTheOldOneWhole) {
    struct Case {
        const char* name;
        // Run on the fake after the old list is in place. Most faults hang on the temporary file,
        // while the refused rename hangs on the final path. The limit of 4 bytes cuts the 15-byte
        // text short, so a part is written before the failure.
        std::function<void(testing::FakeFileSystem&)> fault;
    } const cases[] = {
        {"the temporary file cannot be made",
         [](testing::FakeFileSystem& f) { f.fail(testing::FileOp::Create, kExportTemporary, 5); }},
        {"the disk fills", [](testing::FakeFileSystem& f) { f.limit_writes(kExportTemporary, 4); }},
        {"the write fails", [](testing::FakeFileSystem& f) { f.fail(testing::FileOp::Write, kExportTemporary, 112); }},
        {"the flush fails", [](testing::FakeFileSystem& f) { f.fail(testing::FileOp::Flush, kExportTemporary, 112); }},
        {"the rename is refused", [](testing::FakeFileSystem& f) { f.fail(testing::FileOp::Replace, kExport, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld w;
        w.files.add_folder(L"C:\\Lists");
        w.files.put_file(kExport, "old list");
        c.fault(w.files);
        EXPECT_FALSE(write_export_file(w.files, kExport, "{\"servers\": []}"));
        EXPECT_EQ(w.files.bytes(kExport), "old list");
        // A leftover would lie beside the player's list after a failed export, so failing has to
        // clean up as well.
        EXPECT_FALSE(w.files.has_file(kExportTemporary));
        // The handle has to be closed on the failing paths too.
        EXPECT_EQ(w.files.open_handles(), 0);
    }
}

// The folder is not created for the player; a mistyped path gives a failure and no file.
TEST(ServerExport, AFolderThatIsNotThereIsNoFile) {
    FakeWorld w;
    EXPECT_FALSE(write_export_file(w.files, L"C:\\Missing\\servers.json", "{}"));
    EXPECT_FALSE(w.files.has_file(L"C:\\Missing\\servers.json"));
}

// ---------------------------------------------------------------------------------------
// The whole run, over fakes of the network: the exit code says whether a source answered
// or the file could not be written; never a box.

struct ExportRun {
    FakeWorld w;
    testing::FakeHttpClient http;
    testing::FakeTcpClient tcp;
    testing::FakeDatagramSocket udp;
    testing::FakeNameResolver resolver;
    testing::FakeRandom random;
    testing::FakeTasks tasks;  // after the fakes its tasks call: joined first
    NetworkPorts network{http, tcp, udp, resolver, tasks, random};
};

// One page with two servers of different variants, so that a filter has something to drop. Bravo
// lacks the player fields and must still be exported. "hasMore" is false, so this page is also the
// last.
const char kOnePage[] =
    R"({"servers":[{"ip":"203.0.113.7","port":16567,"queryPort":29900,"name":"Alpha","gameVariant":"pr",)"
    R"("numPlayers":3,"maxPlayers":64,"players":[{"aibot":false},{"aibot":true},{"aibot":true}]},)"
    R"({"ip":"203.0.113.8","port":16567,"queryPort":29900,"name":"Bravo","gameVariant":"fh2"}],"hasMore":false})";

// A source that fails and a file that fails give different codes. When nothing answers, the file
// is still written, with no rows in it; when the folder is missing, the code reports the file even
// though the list did answer.
TEST(ServerExport, TheExitCodeSaysWhetherASourceAnsweredAndNoBoxShows) {
    struct Case {
        const char* name;
        // Prepares the fake HTTP client before the run, as the export asks it at once.
        std::function<void(ExportRun&)> network;
        std::optional<RowTarget> only;
        std::wstring file;
        int code;
        std::vector<std::string> names;  // the exported rows, in order
    } const cases[] = {
        {"the list answers", [](ExportRun& r) { r.http.reply(200, kOnePage); }, std::nullopt, kExport,
         kExitSomeSourceAnswered, {"Alpha", "Bravo"}},
        {"only one target's rows", [](ExportRun& r) { r.http.reply(200, kOnePage); }, tile(Target::ProjectReality),
         kExport, kExitSomeSourceAnswered, {"Alpha"}},
        {"nothing answers", [](ExportRun& r) { r.http.fail("the name was not found"); }, std::nullopt, kExport,
         kExitNoSourceAnswered, {}},
        {"the list refuses", [](ExportRun& r) { r.http.reply(429, "{}"); }, std::nullopt, kExport,
         kExitNoSourceAnswered, {}},
        {"the file's folder is missing", [](ExportRun& r) { r.http.reply(200, kOnePage); }, std::nullopt,
         L"C:\\Missing\\servers.json", kExitExportNotWritten, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRun run;
        // C:\Lists exists for all cases and C:\Missing for none, which is what makes the last case
        // fail at writing.
        run.w.files.add_folder(L"C:\\Lists");
        run.w.files.add_folder(testing::kRoaming);
        c.network(run);
        ServerExportRequest request;
        request.file = c.file;
        request.only = c.only;
        request.list_url = "http://list.example.org/v2/bf2/";
        // Present and empty, as "--master none" leaves it. Left unset, the default masters would
        // be asked over the fake TCP client.
        request.masters = std::vector<MasterAddress>{};
        // The run takes a cancel flag; this one stays false, so the cases end by themselves.
        const CancelFlag never(false);
        EXPECT_EQ(export_servers(request, run.w.ports, run.network, never), c.code);
        EXPECT_TRUE(run.w.dialogs.messages.empty());
        EXPECT_TRUE(run.w.system.exit_codes.empty());
        // Has to stop the case if nothing was asked, because the next lines index the first
        // request.
        ASSERT_FALSE(run.http.requests.empty());
        // The query is put straight behind the address, which is why the command line adds a
        // missing '/' at the end.
        EXPECT_EQ(run.http.requests[0].url, "http://list.example.org/v2/bf2/servers?perPage=100");
        EXPECT_EQ(run.http.requests[0].user_agent, varnhold_user_agent());
        EXPECT_TRUE(run.tcp.requests.empty()) << "--master none asks no master";
        // There is no file to parse here. The check makes sure that not even a partial one was
        // left behind.
        if (c.code == kExitExportNotWritten) {
            EXPECT_FALSE(run.w.files.has_file(c.file));
            continue;
        }
        // Also holds for the cases where no source answered: a script finds a file to read, and
        // the exit code tells it why the list is empty.
        ASSERT_TRUE(run.w.files.has_file(c.file));
        rapidjson::Document json;
        json.Parse(run.w.files.bytes(c.file).c_str());
        ASSERT_FALSE(json.HasParseError());
        std::vector<std::string> names;
        for (const auto& row : json["servers"].GetArray()) names.push_back(row["name"].GetString());
        // Compares the order as well as the names. With the filter on ProjectReality just Alpha,
        // whose variant is "pr", remains.
        EXPECT_EQ(names, c.names);
        ASSERT_TRUE(json["sources"].IsArray());
        // The sources are listed even when they failed, with the web list first, so the file
        // itself says who was asked.
        EXPECT_STREQ(json["sources"][0]["name"].GetString(), "list");
    }
}

}  // namespace
}  // namespace varnhold
