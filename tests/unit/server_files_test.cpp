#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/servers/server_files.h"
#include "core/servers/server_passwords.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_text.h"
#include "core/servers/server_view.h"
#include "core/windows_path.h"
#include "tests/unit/fakes.h"

namespace varnhold {
namespace {

using testing::FakeFileSystem;
using testing::FakeSystem;
using testing::FileOp;

const std::wstring kFolder = L"C:\\Users\\p\\AppData\\Roaming\\Varnhold";

class ServerFiles : public ::testing::Test {
protected:
    void SetUp() override { files.add_folder(kFolder); }
    FakeFileSystem files;
};

TEST_F(ServerFiles, ReadsAddressesSkippingCommentsAndWhatALinkWouldRefuse) {
    const std::string text =
        "# my servers\r\n"
        "1.2.3.4:16567\r\n"
        "  play.example.org:16568  \n"
        "\n"
        "5.6.7.8\n"                   // no port: the game's own
        "1.2.3.4:16567\n"             // twice: once
        "bad host:1\n"
        "1.2.3.4:99999\n"
        "1.2.3.4:+16567\n"
        "evil.org:1 +exec x\n"
        "[::1]:16567\n"
        "caf\xC3\xA9.org:1\n";
    const auto addresses = read_server_addresses(text, 100);
    ASSERT_EQ(addresses.size(), 3u);
    EXPECT_EQ(addresses[0].host, L"1.2.3.4");
    EXPECT_EQ(addresses[0].port, 16567);
    EXPECT_EQ(addresses[1].host, L"play.example.org");
    EXPECT_EQ(addresses[1].port, 16568);
    EXPECT_EQ(addresses[2].port, kDefaultServerPort);
    EXPECT_EQ(read_server_addresses(text, 2).size(), 2u);
}

TEST_F(ServerFiles, FavouritesAreWrittenWholeThroughATemporaryFile) {
    const std::wstring file = kFolder + L"\\favourites.txt";
    ASSERT_TRUE(write_favourites(files, kFolder, {{L"1.2.3.4", 16567}, {L"host.org", 1}}));
    EXPECT_EQ(files.bytes(file), "# Favourite servers, one HOST:PORT a line\r\n1.2.3.4:16567\r\nhost.org:1\r\n");
    const auto& calls = files.calls();
    const std::wstring temporary = temporary_copy_path(file);
    EXPECT_NE(std::find(calls.begin(), calls.end(), L"create " + temporary), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), L"replace_file " + temporary + L" -> " + file), calls.end());
    EXPECT_FALSE(files.has_file(temporary));
    const auto back = read_favourites(files, kFolder);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].host, L"host.org");
}

TEST_F(ServerFiles, FailedWriteLeavesTheOldFileAndNoTemporary) {
    const std::wstring file = kFolder + L"\\favourites.txt";
    files.put_file(file, "1.2.3.4:1\n");
    files.fail(FileOp::Replace, file, 5);
    EXPECT_FALSE(write_favourites(files, kFolder, {{L"9.9.9.9", 2}}));
    EXPECT_EQ(files.bytes(file), "1.2.3.4:1\n");
    EXPECT_FALSE(files.has_file(temporary_copy_path(file)));
    files.limit_writes(temporary_copy_path(kFolder + L"\\history.txt"), 3);
    EXPECT_FALSE(add_to_history(files, kFolder, {L"9.9.9.9", 2}));
    EXPECT_FALSE(files.has_file(kFolder + L"\\history.txt"));
}

TEST_F(ServerFiles, HistoryKeepsTheLastTwentyNewestFirstEachOnce) {
    for (int i = 1; i <= 25; ++i) ASSERT_TRUE(add_to_history(files, kFolder, {L"10.0.0." + std::to_wstring(i), 16567}));
    ASSERT_TRUE(add_to_history(files, kFolder, {L"10.0.0.20", 16567}));
    const auto history = read_history(files, kFolder);
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history[0].host, L"10.0.0.20");
    EXPECT_EQ(history[1].host, L"10.0.0.25");
    EXPECT_EQ(history[5].host, L"10.0.0.21");
    EXPECT_EQ(history[6].host, L"10.0.0.19");
    EXPECT_EQ(history[19].host, L"10.0.0.6");
    EXPECT_FALSE(add_to_history(files, kFolder, {L"bad host", 1}));
}

TEST_F(ServerFiles, OversizedOrMissingFileGivesNoEntries) {
    EXPECT_TRUE(read_favourites(files, kFolder).empty());
    files.put_file(kFolder + L"\\favourites.txt", std::string(kMaxServerFile + 1, '#'));
    EXPECT_TRUE(read_favourites(files, kFolder).empty());
}

TEST_F(ServerFiles, LastGoodListComesBackAsItWasWritten) {
    ServerRow row;
    row.ip = 0x7F000001;
    row.port = 16567;
    row.query_port = 29901;
    row.name = L"Caf\xE9 \"quoted\" \\ server";
    row.map = L"Kashan";
    row.map_size = 64;
    row.game_type = L"gpm_cq";
    row.variant = L"fh2";
    row.humans = 3;
    row.bots = 5;
    row.reserved = 2;
    row.max_players = 64;
    row.password = true;
    row.ranked = true;
    row.ping_ms = 30;
    row.sources = kFromList | kFromQuery;
    ServerRow unknown_port = row;
    unknown_port.port = 0;
    ASSERT_TRUE(write_server_cache(files, kFolder, {row, unknown_port}));
    std::string problem;
    const auto back = read_server_cache(files, kFolder, &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name, row.name);
    EXPECT_EQ(back[0].query_port, 29901);
    EXPECT_EQ(back[0].humans, 3);
    EXPECT_EQ(back[0].bots, 5);
    EXPECT_EQ(back[0].reserved, 2);
    EXPECT_TRUE(back[0].password);
    EXPECT_TRUE(back[0].ranked);
    EXPECT_EQ(back[0].sources, kFromCache);
    EXPECT_FALSE(back[0].ping_ms);  // a ping is of its moment

    files.put_file(kFolder + L"\\servers-cache.json", "{\"servers\":[");
    EXPECT_TRUE(read_server_cache(files, kFolder, &problem).empty());
    EXPECT_NE(problem, "");
}

TEST_F(ServerFiles, LastGoodListAtItsLargestIsReadBack) {
    // Every row a refresh may keep, each text at its longest in three-byte characters.
    std::vector<ServerRow> rows(kMaxServerRows);
    const std::wstring longest(kShownTextLength, L'\x4E2D');
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].ip = 0x0A000000 + static_cast<std::uint32_t>(i);
        rows[i].port = 65535;
        rows[i].query_port = 65535;
        rows[i].name = rows[i].map = rows[i].game_type = rows[i].variant = longest;
        rows[i].humans = rows[i].bots = rows[i].reserved = rows[i].max_players = rows[i].map_size = 1000;
    }
    ASSERT_TRUE(write_server_cache(files, kFolder, rows));
    std::string problem;
    const auto back = read_server_cache(files, kFolder, &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(back.size(), kMaxServerRows);
    EXPECT_EQ(back.back().name, longest);
}

TEST_F(ServerFiles, TheStarAddsAServerAndTakesItOutAgain) {
    ASSERT_TRUE(write_favourites(files, kFolder, {{L"play.example.org", 16567}}));
    const ServerAddress server{L"203.0.113.7", 16567};

    const auto added = toggle_favourite(files, kFolder, server);
    ASSERT_TRUE(added);
    EXPECT_TRUE(is_favourite(*added, server));
    EXPECT_EQ(read_favourites(files, kFolder).size(), 2u);
    EXPECT_EQ(files.bytes(kFolder + L"\\favourites.txt"),
              "# Favourite servers, one HOST:PORT a line\r\nplay.example.org:16567\r\n203.0.113.7:16567\r\n");

    // Another port is another server; a host name in another case is the same one.
    EXPECT_FALSE(is_favourite(*added, {L"203.0.113.7", 16568}));
    const auto removed = toggle_favourite(files, kFolder, {L"PLAY.Example.org", 16567});
    ASSERT_TRUE(removed);
    ASSERT_EQ(removed->size(), 1u);
    EXPECT_EQ(read_favourites(files, kFolder)[0].host, L"203.0.113.7");
}

TEST_F(ServerFiles, TheStarChangesNothingItCannotWrite) {
    const std::wstring file = kFolder + L"\\favourites.txt";
    ASSERT_TRUE(write_favourites(files, kFolder, {{L"1.2.3.4", 1}}));
    const std::string before = files.bytes(file);
    files.fail(FileOp::Replace, file, 5);
    EXPECT_FALSE(toggle_favourite(files, kFolder, {L"5.6.7.8", 1}));
    EXPECT_FALSE(toggle_favourite(files, kFolder, {L"1.2.3.4", 1}));
    EXPECT_EQ(files.bytes(file), before);
    // An address a link would refuse is never written.
    EXPECT_FALSE(toggle_favourite(files, kFolder, {L"evil +exec", 1}));
}

TEST_F(ServerFiles, AFullListRefusesANewStarButStillTakesOneOut) {
    std::vector<ServerAddress> full;
    for (std::size_t i = 0; i < kMaxFavourites; ++i)
        full.push_back({L"10.0." + std::to_wstring(i / 256) + L"." + std::to_wstring(i % 256), 1});
    ASSERT_TRUE(write_favourites(files, kFolder, full));
    EXPECT_FALSE(toggle_favourite(files, kFolder, {L"192.0.2.1", 1}));
    EXPECT_EQ(read_favourites(files, kFolder).size(), kMaxFavourites);
    const auto removed = toggle_favourite(files, kFolder, {L"10.0.0.0", 1});
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->size(), kMaxFavourites - 1);
}


// The player's own lines: a comment, an address the rule refuses, a line of another
// program's, a second server, a blank line; LF line ends as an editor may leave them.
const std::string kHandWritten =
    "# my clan's servers -- do not lose\n"
    "203.0.113.7:16567\n"
    "bad host:1\n"
    "\n"
    "someone else's note\n"
    "198.51.100.2:16567\n";

// One change to one of the player's files, as the window or a join makes it.
struct FileChange {
    const char* what;
    const wchar_t* file;
    std::function<bool(FakeFileSystem&, FakeSystem&, FileChangeProblem*)> make;
};

std::vector<FileChange> changes() {
    const ServerAddress named{L"203.0.113.7", 16567};
    const ServerAddress new_one{L"192.0.2.9", 16567};
    return {
        {"a star added", L"favourites.txt",
         [=](FakeFileSystem& f, FakeSystem&, FileChangeProblem* p) { return toggle_favourite(f, kFolder, new_one, p).has_value(); }},
        {"a star taken off", L"favourites.txt",
         [=](FakeFileSystem& f, FakeSystem&, FileChangeProblem* p) { return toggle_favourite(f, kFolder, named, p).has_value(); }},
        {"a join in the history", L"history.txt",
         [=](FakeFileSystem& f, FakeSystem&, FileChangeProblem*) { return add_to_history(f, kFolder, new_one); }},
        {"a password remembered", L"server-passwords.dat",
         [=](FakeFileSystem& f, FakeSystem& s, FileChangeProblem* p) { return remember_password(f, s, kFolder, new_one, L"pw", p); }},
        {"a password forgotten", L"server-passwords.dat",
         [=](FakeFileSystem& f, FakeSystem&, FileChangeProblem*) { return forget_password(f, kFolder, named); }},
    };
}

std::vector<std::string> lines_of(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A change names one server: every other line of the file, the player's comments and the
// lines Varnhold does not read among them, is still there afterwards, in its order.
TEST_F(ServerFiles, AChangeKeepsEveryLineItDoesNotName) {
    FakeSystem system;
    const std::string password_line = "198.51.100.2:16567 " + std::string("70726f74");
    for (const FileChange& change : changes()) {
        SCOPED_TRACE(change.what);
        FakeFileSystem world;
        world.add_folder(kFolder);
        const std::wstring path = kFolder + L"\\" + change.file;
        const bool passwords = std::wstring(change.file) == L"server-passwords.dat";
        const std::string before = passwords ? "# mine\n203.0.113.7:16567 00\nnot hex at all\n" + password_line + "\n"
                                             : kHandWritten;
        world.put_file(path, before);
        FileChangeProblem problem = FileChangeProblem::None;
        ASSERT_TRUE(change.make(world, system, &problem));
        std::vector<std::string> after = lines_of(world.bytes(path));
        std::size_t at = 0;
        for (const std::string& line : lines_of(before)) {
            if (line.rfind("203.0.113.7:16567", 0) == 0) continue;  // the server some changes name
            const auto found = std::find(after.begin() + static_cast<std::ptrdiff_t>(at), after.end(), line);
            EXPECT_NE(found, after.end()) << "lost: " << line;
            if (found != after.end()) at = static_cast<std::size_t>(found - after.begin()) + 1;
        }
    }
}

// A file that is there but would not be read (another program holds it, or it is over its
// cap) is never written over: the change is refused and says why.
TEST_F(ServerFiles, AFileThatWouldNotBeReadIsNeverWrittenOver) {
    FakeSystem system;
    for (const bool oversized : {false, true}) {
        for (const FileChange& change : changes()) {
            SCOPED_TRACE(std::string(change.what) + (oversized ? ", oversized" : ", held by another program"));
            FakeFileSystem world;
            world.add_folder(kFolder);
            const std::wstring path = kFolder + L"\\" + change.file;
            const std::string before =
                oversized ? kHandWritten + std::string(kMaxServerPasswordsFile, '#') : kHandWritten;
            world.put_file(path, before);
            if (!oversized) world.fail(FileOp::Read, path, 32);  // a sharing violation
            FileChangeProblem problem = FileChangeProblem::None;
            EXPECT_FALSE(change.make(world, system, &problem));
            if (std::string(change.what).find("forgotten") == std::string::npos &&
                std::string(change.what).find("history") == std::string::npos)
                EXPECT_EQ(problem, FileChangeProblem::Unreadable);
            EXPECT_EQ(world.bytes(path), before);
            EXPECT_FALSE(world.has_file(temporary_copy_path(path)));
            for (const std::wstring& call : world.calls()) EXPECT_EQ(call.find(L"create "), std::wstring::npos);
        }
    }
}

TEST_F(ServerFiles, TheRefusalNamesTheFileAndWhatWasNotDone) {
    const std::wstring path = kFolder + L"\\favourites.txt";
    const std::wstring told =
        file_change_problem_text(TextId::StarNotChanged, FileChangeProblem::Unreadable, path, kMaxFavourites, Lang::English);
    EXPECT_EQ(told.rfind(L"The star was not changed.", 0), 0u);
    EXPECT_NE(told.find(L"\"" + path + L"\""), std::wstring::npos);
    EXPECT_NE(file_change_problem_text(TextId::PasswordNotRemembered, FileChangeProblem::Full, path, 200, Lang::Italian)
                  .find(L"200"),
              std::wstring::npos);
    EXPECT_EQ(file_change_problem_text(TextId::StarNotChanged, FileChangeProblem::None, path, 1, Lang::English), L"");
}

// The last good list read back holds no targets; given them as a refresh gives its rows
// theirs, a tile's filter finds them and a join knows what to start.
TEST_F(ServerFiles, TheLastGoodListGetsItsTargetsAsLiveRowsDo) {
    const std::wstring game = L"D:\\Games\\BF2";
    files.add_folder(game + L"\\mods\\mymod");
    std::vector<ServerRow> written(4);
    const wchar_t* variants[] = {L"pr", L"PR_Edge", L"mymod", L"notthere"};
    for (std::size_t i = 0; i < written.size(); ++i) {
        written[i].ip = 0x0A000001 + static_cast<std::uint32_t>(i);
        written[i].port = 16567;
        written[i].variant = variants[i];
    }
    ASSERT_TRUE(write_server_cache(files, kFolder, written));
    std::string problem;
    std::vector<ServerRow> rows = read_server_cache(files, kFolder, &problem);
    ASSERT_EQ(rows.size(), 4u);
    give_targets(rows, game, files);
    EXPECT_TRUE(same_target(rows[0].target, RowTarget{RowTarget::Kind::Tile, Target::ProjectReality, L"", false}));
    EXPECT_TRUE(same_target(rows[1].target, rows[0].target));
    EXPECT_EQ(rows[2].target.kind, RowTarget::Kind::OtherMod);
    EXPECT_TRUE(rows[2].target.installed);
    EXPECT_EQ(rows[3].target.kind, RowTarget::Kind::OtherMod);
    EXPECT_FALSE(rows[3].target.installed);
}

}  // namespace
}  // namespace varnhold
