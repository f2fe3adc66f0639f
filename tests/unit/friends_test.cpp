#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/servers/friends.h"
#include "core/servers/server_view.h"
#include "core/windows_path.h"
#include "tests/unit/fakes.h"

namespace varnhold {
namespace {

using testing::FakeFileSystem;
using testing::FileOp;

const std::wstring kFolder = L"C:\\Users\\p\\AppData\\Roaming\\Varnhold";
const std::wstring kPath = kFolder + L"\\friends.txt";
// The refresh's masters, one bit of ServerRow::providers each.
const std::vector<std::string> kProviders = {"BF2Hub", "PlayBF2", "OpenSpy"};
const std::vector<std::string> kBf2Hub = {"BF2Hub"};

ServerPlayer player(const std::wstring& name, long long pid = 0, std::optional<std::wstring> tag = std::nullopt,
                    bool bot = false) {
    ServerPlayer p;
    p.name = name;
    p.tag = std::move(tag);
    p.pid = pid;
    p.bot = bot;
    return p;
}

Friend by_name(const std::wstring& name) { return Friend{name, 0, ""}; }
Friend by_pid(const std::wstring& name, long long pid, const std::string& provider) { return Friend{name, pid, provider}; }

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

bool created_anything(const FakeFileSystem& files) {
    for (const std::wstring& call : files.calls())
        if (call.rfind(L"create ", 0) == 0) return true;
    return false;
}

struct RuleCase {
    const char* what;
    Friend friend_entry;
    ServerPlayer seen;
    std::vector<std::string> row_providers;
    bool is_friend;
};

TEST(FriendRule, MatchesByPidWithItsProviderElseByNameWithoutTheTag) {
    const RuleCase cases[] = {
        {"the same account", by_pid(L"Bob", 7, "BF2Hub"), player(L"Bob", 7), kBf2Hub, true},
        {"the same account under a new name", by_pid(L"Bob", 7, "BF2Hub"), player(L"Robert", 7), kBf2Hub, true},
        {"the provider's name in another case", by_pid(L"Bob", 7, "bf2hub"), player(L"Bob", 7), kBf2Hub, true},
        {"the same pid of another provider", by_pid(L"Bob", 7, "BF2Hub"), player(L"Bob", 7), {"PlayBF2"}, false},
        {"a row several masters list, the friend's among them", by_pid(L"Bob", 7, "OpenSpy"), player(L"Bob", 7),
         kProviders, true},
        {"another account of the same name", by_pid(L"Bob", 7, "BF2Hub"), player(L"Bob", 8), kBf2Hub, false},
        {"a player without a pid, by name", by_pid(L"Bob", 7, "BF2Hub"), player(L"Bob", 0), kBf2Hub, true},
        {"a pid no master vouches for (the list API's row), by name", by_pid(L"Bob", 7, "BF2Hub"),
         player(L"Bob", 99), {}, true},
        {"a friend by name, a player with a pid", by_name(L"Bob"), player(L"Bob", 7), kBf2Hub, true},
        {"a friend by name, another name", by_name(L"Bob"), player(L"Bobby", 7), kBf2Hub, false},
        {"the tag changed, given apart", by_name(L"Bob"), player(L"Bob", 0, L"[NEW]"), {}, true},
        {"the tag changed, given in one string", by_name(L"Bob"), player(L"[NEW] Bob"), {}, true},
        {"the whole string typed", by_name(L"[OLD] Bob"), player(L"[OLD] Bob"), {}, true},
        {"a name of two words given apart from its tag", by_name(L"Bob"), player(L"Big Bob", 0, L"[A]"), {}, false},
        {"another case", by_name(L"bob"), player(L"Bob"), {}, false},
        {"another case in one string", by_name(L"bob"), player(L"[A] Bob"), {}, false},
        {"a bot of the friend's name", by_name(L"Bob"), player(L"Bob", 0, std::nullopt, true), {}, false},
        {"a bot of the friend's pid", by_pid(L"Bob", 7, "BF2Hub"), player(L"Bob", 7, std::nullopt, true), kBf2Hub,
         false},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(is_friend(c.friend_entry, c.seen, c.row_providers), c.is_friend);
    }
}

TEST(FriendRule, APlayerBecomesTheLineThatFindsThemAgain) {
    struct Case {
        const char* what;
        ServerPlayer seen;
        std::vector<std::string> row_providers;
        std::optional<Friend> line;
    };
    const Case cases[] = {
        {"one master: the account", player(L"Bob", 7, L"[A]"), kBf2Hub, by_pid(L"Bob", 7, "BF2Hub")},
        {"several masters: which account is not known", player(L"Bob", 7), kProviders, by_name(L"Bob")},
        {"no master: by name", player(L"Bob", 7), {}, by_name(L"Bob")},
        {"tag and name in one string: without the tag", player(L"[A] Bob"), {}, by_name(L"Bob")},
        {"a bot", player(L"Bob", 7, std::nullopt, true), kBf2Hub, std::nullopt},
        {"a name that would read as a comment", player(L"#1 Bob", 0, L"[A]"), {}, std::nullopt},
        {"no name", player(L""), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto line = friend_for_player(c.seen, c.row_providers);
        ASSERT_EQ(line.has_value(), c.line.has_value());
        if (!line) continue;
        EXPECT_TRUE(same_friend(*line, *c.line)) << line->pid << " " << line->provider;
        EXPECT_TRUE(is_friend(*line, c.seen, c.row_providers));
    }
}

TEST(FriendsText, ReadsTheLinesThatNameAFriendAndNothingElse) {
    const std::string text =
        "\xEF\xBB\xBF"
        "First\r\n"                       // Notepad's byte order mark before it
        "# my clan\n"
        "\n"
        "  Spaced Out  \n"
        "Bob\t7\tBF2Hub\r\n"
        "Bob\t 7 \t BF2Hub \n"            // the same line again: once
        "Zero\t0\t\n"                     // a pid of 0: by name
        "NoMaster\t7\t\n"
        "TwoFields\t7\n"
        "FourFields\t7\tBF2Hub\textra\n"
        "BadPid\t7a\tBF2Hub\n"
        "Negative\t-7\tBF2Hub\n"
        "TooLong\t1234567890123456789\tBF2Hub\n"
        "Broken\xC3(\n"
        "Control\x01name\n"
        "\t7\tBF2Hub\n" +
        std::string(65, 'n') + "\n" + "Last";
    const std::vector<Friend> friends = read_friends_text(text);
    const std::vector<Friend> expected = {by_name(L"First"), by_name(L"Spaced Out"), by_pid(L"Bob", 7, "BF2Hub"),
                                          by_name(L"Zero"), by_name(L"Last")};
    ASSERT_EQ(friends.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(same_friend(friends[i], expected[i])) << i;
        EXPECT_EQ(friends[i].name, expected[i].name) << i;
    }
    EXPECT_FALSE(friend_of_line(std::string(kMaxFriendLine - 6, ' ') + "Friend\t1\tX"));
    EXPECT_TRUE(friend_of_line(std::string(kMaxFriendLine - 4, ' ') + "Bob\r"));
}

TEST(FriendsText, KeepsTheFirstFriendsUpToItsCap) {
    std::string text;
    for (std::size_t i = 0; i < kMaxFriends + 50; ++i) text += "Friend" + std::to_string(i) + "\n";
    const auto friends = read_friends_text(text);
    ASSERT_EQ(friends.size(), kMaxFriends);
    EXPECT_EQ(friends.back().name, L"Friend" + std::to_wstring(kMaxFriends - 1));
}

class FriendsFile : public ::testing::Test {
protected:
    void SetUp() override { files.add_folder(kFolder); }
    FakeFileSystem files;
};

// The player's own lines: a comment, lines Varnhold does not read, friends; LF line ends.
const std::string kHandWritten =
    "# friends -- do not lose\n"
    "Alice\n"
    "Bob\tseven\tBF2Hub\n"
    "\n"
    "someone else's\tnote\twith\ttabs\n"
    "Carol\t12\tOpenSpy\n";

TEST_F(FriendsFile, TheFirstFriendMakesAFileWrittenWholeThroughATemporaryFile) {
    FileChangeProblem problem = FileChangeProblem::Refused;
    const auto friends = add_friend(files, kFolder, player(L"Bob", 7, L"[A]"), kBf2Hub, &problem);
    ASSERT_TRUE(friends);
    EXPECT_EQ(problem, FileChangeProblem::None);
    ASSERT_EQ(friends->size(), 1u);
    EXPECT_TRUE(same_friend(friends->front(), by_pid(L"Bob", 7, "BF2Hub")));
    EXPECT_EQ(files.bytes(kPath), "# Friends, one a line: NAME, or NAME<TAB>PID<TAB>PROVIDER\r\nBob\t7\tBF2Hub\r\n");
    const std::wstring temporary = temporary_copy_path(kPath);
    const auto& calls = files.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), L"create " + temporary), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), L"replace_file " + temporary + L" -> " + kPath), calls.end());
    EXPECT_FALSE(files.has_file(temporary));
    const auto back = read_friends(files, kFolder);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(same_friend(back[0], friends->front()));
}

TEST_F(FriendsFile, AChangeKeepsEveryLineItDoesNotName) {
    struct Change {
        const char* what;
        std::function<std::optional<std::vector<Friend>>(FakeFileSystem&)> make;
        std::vector<std::string> taken;  // the lines of kHandWritten the change takes out
        std::vector<std::string> after;  // the friends' lines afterwards, in their order
    };
    const Change changes[] = {
        {"a new friend", [](FakeFileSystem& f) { return add_friend(f, kFolder, player(L"Dave"), {}); }, {},
         {"Alice", "Carol\t12\tOpenSpy", "Dave"}},
        {"a friend by name who now has an account",
         [](FakeFileSystem& f) { return add_friend(f, kFolder, player(L"Alice", 3), {"PlayBF2"}); }, {"Alice"},
         {"Alice\t3\tPlayBF2", "Carol\t12\tOpenSpy"}},
        {"a friend by account under a new name",
         [](FakeFileSystem& f) { return add_friend(f, kFolder, player(L"Caroline", 12), {"OpenSpy"}); },
         {"Carol\t12\tOpenSpy"}, {"Alice", "Caroline\t12\tOpenSpy"}},
        {"a friend taken out", [](FakeFileSystem& f) { return remove_friend(f, kFolder, player(L"Alice"), {}); },
         {"Alice"}, {"Carol\t12\tOpenSpy"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        FakeFileSystem world;
        world.add_folder(kFolder);
        world.put_file(kPath, kHandWritten);
        const auto friends = change.make(world);
        ASSERT_TRUE(friends);
        const std::vector<std::string> after = lines_of(world.bytes(kPath));
        std::size_t at = 0;
        for (const std::string& line : lines_of(kHandWritten)) {
            if (std::find(change.taken.begin(), change.taken.end(), line) != change.taken.end()) continue;
            const auto found = std::find(after.begin() + static_cast<std::ptrdiff_t>(at), after.end(), line);
            EXPECT_NE(found, after.end()) << "lost: " << line;
            if (found != after.end()) at = static_cast<std::size_t>(found - after.begin()) + 1;
        }
        std::vector<std::string> friend_lines;
        for (const std::string& line : after)
            if (friend_of_line(line)) friend_lines.push_back(line);
        EXPECT_EQ(friend_lines, change.after);
        EXPECT_EQ(friends->size(), change.after.size());
        EXPECT_EQ(read_friends(world, kFolder).size(), change.after.size());
    }
}

TEST_F(FriendsFile, AddingTheSameFriendAgainReplacesTheirLinesWithOne) {
    files.put_file(kPath, "# mine\r\nBob\r\nAlice\r\nBob\r\n");
    ASSERT_TRUE(add_friend(files, kFolder, player(L"Bob", 7, L"[A]"), kBf2Hub));
    EXPECT_EQ(files.bytes(kPath), "# mine\r\nBob\t7\tBF2Hub\r\nAlice\r\n");
    // As it would be written already: the file is not touched.
    files.clear_calls();
    const auto again = add_friend(files, kFolder, player(L"[B] Bob", 7), kBf2Hub);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), 2u);
    EXPECT_FALSE(created_anything(files));
    // The same pid with another provider is another account: a line of its own.
    ASSERT_TRUE(add_friend(files, kFolder, player(L"Bob", 7), {"PlayBF2"}));
    EXPECT_EQ(files.bytes(kPath), "# mine\r\nBob\t7\tBF2Hub\r\nAlice\r\nBob\t7\tPlayBF2\r\n");
}

TEST_F(FriendsFile, RemovingTakesOutEveryLineThatMakesThePlayerAFriend) {
    const std::string before = "# mine\nBob\nBob\t7\tBF2Hub\nAlice\nBob\t8\tBF2Hub\n";
    files.put_file(kPath, before);
    // Another account of the same name: the line by name goes, the accounts stay.
    auto left = remove_friend(files, kFolder, player(L"Bob", 9), kBf2Hub);
    ASSERT_TRUE(left);
    EXPECT_EQ(files.bytes(kPath), "# mine\r\nBob\t7\tBF2Hub\r\nAlice\r\nBob\t8\tBF2Hub\r\n");
    left = remove_friend(files, kFolder, player(L"[X] Bob", 7), kBf2Hub);
    ASSERT_TRUE(left);
    EXPECT_EQ(files.bytes(kPath), "# mine\r\nAlice\r\nBob\t8\tBF2Hub\r\n");
    ASSERT_EQ(left->size(), 2u);
    // No friend: nothing written.
    files.clear_calls();
    const auto same = remove_friend(files, kFolder, player(L"Nobody"), {});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->size(), 2u);
    EXPECT_FALSE(created_anything(files));
}

// A file that is there but would not be read (another program holds it, or it is over its
// cap) is no friends, and is never written over: the change is refused and says why.
TEST_F(FriendsFile, AFileThatWouldNotBeReadIsNeverWrittenOver) {
    for (const bool oversized : {false, true}) {
        for (const bool adding : {true, false}) {
            SCOPED_TRACE(std::string(adding ? "add" : "remove") + (oversized ? ", oversized" : ", held"));
            FakeFileSystem world;
            world.add_folder(kFolder);
            const std::string before = oversized ? kHandWritten + std::string(kMaxFriendsFile, '#') : kHandWritten;
            world.put_file(kPath, before);
            if (!oversized) world.fail(FileOp::Read, kPath, 32);  // a sharing violation
            EXPECT_TRUE(read_friends(world, kFolder).empty());
            FileChangeProblem problem = FileChangeProblem::None;
            const auto changed = adding ? add_friend(world, kFolder, player(L"Dave"), {}, &problem)
                                        : remove_friend(world, kFolder, player(L"Alice"), {}, &problem);
            EXPECT_FALSE(changed);
            EXPECT_EQ(problem, FileChangeProblem::Unreadable);
            EXPECT_EQ(world.bytes(kPath), before);
            EXPECT_FALSE(created_anything(world));
        }
    }
}

TEST_F(FriendsFile, AFullFileRefusesANewFriendButStillTakesOneOut) {
    std::string full = "# many\r\n";
    for (std::size_t i = 0; i < kMaxFriends; ++i) full += "Friend" + std::to_string(i) + "\r\n";
    files.put_file(kPath, full);
    FileChangeProblem problem = FileChangeProblem::None;
    EXPECT_FALSE(add_friend(files, kFolder, player(L"OneMore"), {}, &problem));
    EXPECT_EQ(problem, FileChangeProblem::Full);
    EXPECT_EQ(files.bytes(kPath), full);
    // One already there is only replaced.
    ASSERT_TRUE(add_friend(files, kFolder, player(L"Friend3", 5), kBf2Hub, &problem));
    const auto removed = remove_friend(files, kFolder, player(L"Friend0"), {}, &problem);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->size(), kMaxFriends - 1);
    EXPECT_EQ(read_friends(files, kFolder).size(), kMaxFriends - 1);

    // Full in bytes: a line more would make a file its reader refuses.
    const std::string notes = "# " + std::string(kMaxFriendsFile - 8, 'x') + "\r\n";
    ASSERT_LE(notes.size(), kMaxFriendsFile);
    files.put_file(kPath, notes);
    EXPECT_FALSE(add_friend(files, kFolder, player(L"Dave"), {}, &problem));
    EXPECT_EQ(problem, FileChangeProblem::Full);
    EXPECT_EQ(files.bytes(kPath), notes);

    const std::wstring told = file_change_problem_text(TextId::FriendNotAdded, FileChangeProblem::Full, kPath,
                                                       kMaxFriends, Lang::English, TextId::FriendsFileFull);
    EXPECT_EQ(told.rfind(L"The friend was not added.", 0), 0u);
    EXPECT_NE(told.find(L"\"" + kPath + L"\""), std::wstring::npos);
    EXPECT_NE(told.find(L"500"), std::wstring::npos);
}

TEST_F(FriendsFile, AChangeNotWrittenLeavesTheFileAsItWas) {
    files.put_file(kPath, kHandWritten);
    files.fail(FileOp::Replace, kPath, 5);
    FileChangeProblem problem = FileChangeProblem::None;
    EXPECT_FALSE(add_friend(files, kFolder, player(L"Dave"), {}, &problem));
    EXPECT_EQ(problem, FileChangeProblem::NotWritten);
    EXPECT_FALSE(remove_friend(files, kFolder, player(L"Alice"), {}, &problem));
    EXPECT_EQ(problem, FileChangeProblem::NotWritten);
    EXPECT_EQ(files.bytes(kPath), kHandWritten);
    EXPECT_FALSE(files.has_file(temporary_copy_path(kPath)));
    // A bot is never written, and neither is a file without a settings folder.
    EXPECT_FALSE(add_friend(files, kFolder, player(L"Bot", 0, std::nullopt, true), {}, &problem));
    EXPECT_EQ(problem, FileChangeProblem::Refused);
    EXPECT_FALSE(add_friend(files, L"", player(L"Dave"), {}, &problem));
    EXPECT_EQ(problem, FileChangeProblem::Refused);
}

ServerRow row_with(std::uint16_t providers, std::vector<ServerPlayer> players) {
    ServerRow row;
    row.ip = 0x0A000001;
    row.port = 16567;
    row.providers = providers;
    row.players = std::move(players);
    return row;
}

TEST(FriendsOnServers, FindsEachFriendWhereTheyPlayAndWhoCameOnline) {
    const std::vector<Friend> friends = {by_pid(L"Alice", 11, "PlayBF2"), by_name(L"Bob"), by_name(L"Robert"),
                                         by_pid(L"Bob", 7, "BF2Hub")};
    const std::vector<ServerRow> rows = {
        row_with(1, {player(L"Stranger", 1), player(L"Bob", 8)}),                          // BF2Hub: Bob by name
        row_with(0, {}),                                                                   // no players
        row_with(1, {player(L"Alice", 11), player(L"Bob", 0, std::nullopt, true)}),        // another Alice, a bot
        row_with(2, {player(L"Zed"), player(L"Ally", 11), player(L"[C] Robert", 0)}),      // PlayBF2
        row_with(1, {player(L"Bob", 7)}),  // the account: counts once, as the first friend Bob is
    };
    const auto servers = servers_with_friends(rows, kProviders, friends);
    ASSERT_EQ(servers.size(), 3u);
    EXPECT_EQ(servers[0].row, 0u);
    ASSERT_EQ(servers[0].friends.size(), 1u);
    EXPECT_EQ(servers[0].friends[0].friend_index, 1u);
    EXPECT_EQ(servers[0].friends[0].player_index, 1u);
    EXPECT_EQ(servers[1].row, 3u);
    ASSERT_EQ(servers[1].friends.size(), 2u);
    EXPECT_EQ(servers[1].friends[0].friend_index, 0u);  // Alice's account under another name
    EXPECT_EQ(servers[1].friends[0].player_index, 1u);
    EXPECT_EQ(servers[1].friends[1].friend_index, 2u);
    EXPECT_EQ(servers[1].friends[1].player_index, 2u);
    EXPECT_EQ(servers[2].row, 4u);
    ASSERT_EQ(servers[2].friends.size(), 1u);
    EXPECT_EQ(servers[2].friends[0].friend_index, 1u);

    const auto online = friends_online(servers, friends);
    ASSERT_EQ(online.size(), 3u);
    EXPECT_EQ(online[0].name, L"Alice");
    EXPECT_EQ(online[1].name, L"Bob");
    EXPECT_EQ(online[2].name, L"Robert");

    const std::vector<Friend> before = {friends[1], friends[3]};
    const auto came = came_online(before, online);
    ASSERT_EQ(came.size(), 2u);
    EXPECT_EQ(came[0].name, L"Alice");
    EXPECT_EQ(came[1].name, L"Robert");
    const auto gone_back = came_online(online, before);  // the account was not among them
    ASSERT_EQ(gone_back.size(), 1u);
    EXPECT_EQ(gone_back[0].pid, 7);
    EXPECT_TRUE(came_online(online, online).empty());
}

}  // namespace
}  // namespace varnhold
