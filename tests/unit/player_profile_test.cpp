// The default profile's login, read from small profile files as the game writes them, and
// everything that keeps it off the game's command line.
#include <gtest/gtest.h>

#include "core/join/player_profile.h"
#include "tests/unit/fakes.h"

namespace varnhold {
namespace {

using testing::FakeFileSystem;
using testing::FakeSystem;

// The code under test receives just the two fakes and no path, so it has to arrive at these same
// strings from the documents folder that the fake system reports.
const std::wstring kProfiles = L"C:\\Users\\player\\Documents\\Battlefield 2\\Profiles";
const std::wstring kGlobal = kProfiles + L"\\Global.con";
// Matches the "0001" that kGlobalFile names. A case that names another profile has to put its file
// under another folder.
const std::wstring kProfile1 = kProfiles + L"\\0001\\Profile.con";

// Writes two digits for a byte, high half first, so 0xe9 becomes "e9". The loop variable has to be
// unsigned: as a signed char, 0xe9 would be negative and the shift would index in front of the
// digit table.
std::string hex(const std::string& bytes, bool upper = false) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The password as the game stores it: protected for this user, with its NUL, in hex.
std::string stored(const std::string& password) { return hex(FakeSystem::fake_protect(password + '\0')); }

// The password line goes in verbatim and has to bring its own line end; an empty string leaves the
// line out altogether. setNick stays "Alpha" whatever nick is passed, so a case with an empty nick
// also shows that the login comes from setGamespyNick and does not fall back to setNick.
std::string profile(const std::string& nick, const std::string& password_line) {
    return "LocalProfile.setName \"Alpha\"\r\nLocalProfile.setNick \"Alpha\"\r\nLocalProfile.setGamespyNick \"" + nick +
           "\"\r\nLocalProfile.setEMail \"alpha@example.com\"\r\n" + password_line +
           "LocalProfile.setNumTimesLoggedIn 12\r\nLocalProfile.setTotalPlayedTime 4711\r\n";
}

// Quotes the text without checking it, which lets the cases store plain words, an odd digit count
// or nothing at all.
std::string password_line(const std::string& hex_text) { return "LocalProfile.setPassword \"" + hex_text + "\"\r\n"; }

// Selects the profile at kProfile1. The second line is there so that the value has to be picked
// out by its command.
const std::string kGlobalFile = "GlobalSettings.setDefaultUser \"0001\"\r\nGlobalSettings.setNamePrefix \"\"\r\n";

// A command has to match as a whole word at the start of a line, without regard to case.
// "LocalProfile.setNickname" begins with "LocalProfile.setNick" yet gives nothing, and with two
// setNick lines, "A" then "B", the result is "B".
TEST(PlayerProfile, ConValues) {
    struct Case {
        const char* name;
        std::string file;
        const char* command;
        // nullopt means that no line holds the command. A line with empty quotes gives an empty
        // string instead, and the two must stay apart.
        std::optional<std::string> value;
    } const cases[] = {
        {"quoted", "LocalProfile.setNick \"Alpha\"\r\n", "LocalProfile.setNick", "Alpha"},
        {"unquoted, tab, no line end", "GlobalSettings.setDefaultUser\t0002", "GlobalSettings.setDefaultUser", "0002"},
        {"command in another case", "localprofile.SETNICK \"Beta\"\n", "LocalProfile.setNick", "Beta"},
        {"the last one counts", "LocalProfile.setNick \"A\"\nLocalProfile.setNick \"B\"\n", "LocalProfile.setNick",
         "B"},
        {"a longer command is another", "LocalProfile.setNickname \"X\"\n", "LocalProfile.setNick", std::nullopt},
        {"a command only at the line's start", "rem LocalProfile.setNick \"X\"\n", "LocalProfile.setNick",
         std::nullopt},
        {"spaces around the line", "   LocalProfile.setNick   \"Gamma\"   \r\n", "LocalProfile.setNick", "Gamma"},
        {"empty quotes", "LocalProfile.setGamespyNick \"\"\r\n", "LocalProfile.setGamespyNick", ""},
        {"the text after the closing quote is left", "LocalProfile.setNick \"A\" +x\r\n", "LocalProfile.setNick",
         "A"},
        {"an unclosed quote stays", "LocalProfile.setNick \"A\r\n", "LocalProfile.setNick", "\"A"},
        {"missing", "LocalProfile.setName \"A\"\r\n", "LocalProfile.setNick", std::nullopt},
        {"empty file", "", "LocalProfile.setNick", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the optionals themselves, so a found empty value does not pass for a missing
        // one.
        EXPECT_EQ(con_value(c.file, c.command), c.value);
    }
}

// The accepted rows fix what a login may look like and the others change one thing at a time. A
// password of 64 characters passes and one of 65 does not; a NUL at the end is dropped but one in
// the middle refuses the password. The row for another user stores the hex of plain text that did
// not go through fake_protect, so unprotecting it has to fail.
TEST(PlayerProfile, DefaultProfileLogin) {
    struct Case {
        const char* name;
        std::optional<std::string> global;   // Global.con, nullopt: missing
        // Need not agree with Global.con: the "no Profile.con" row names 0001 but puts the file
        // under 0002, so the lookup must come back empty and not search the neighbouring folders.
        std::wstring profile_path;           // where the profile file lies
        std::optional<std::string> profile;  // its content, nullopt: missing
        // nullopt stands for no login at all; a nick without a usable password is not handed out
        // by itself.
        std::optional<PlayerLogin> login;
    } const cases[] = {
        {"nick and password", kGlobalFile, kProfile1, profile("Alpha", password_line(stored("secret"))),
         PlayerLogin{L"Alpha", L"secret"}},
        {"hex in capitals, no NUL after the password, unquoted",
         "GlobalSettings.setDefaultUser 0001\n", kProfile1,
         "LocalProfile.setGamespyNick Alpha\nLocalProfile.setPassword " +
             hex(FakeSystem::fake_protect("secret"), true) + "\n",
         PlayerLogin{L"Alpha", L"secret"}},
        {"another profile number", "GlobalSettings.setDefaultUser \"7\"\r\n", kProfiles + L"\\7\\Profile.con",
         profile("[TAG]Bravo_2", password_line(stored("p@ss/w0rd!"))), PlayerLogin{L"[TAG]Bravo_2", L"p@ss/w0rd!"}},
        {"no Global.con", std::nullopt, kProfile1, profile("Alpha", password_line(stored("secret"))), std::nullopt},
        {"no default profile named", "GlobalSettings.setNamePrefix \"\"\r\n", kProfile1,
         profile("Alpha", password_line(stored("secret"))), std::nullopt},
        {"a default profile that is a path", "GlobalSettings.setDefaultUser \"..\\0001\"\r\n", kProfile1,
         profile("Alpha", password_line(stored("secret"))), std::nullopt},
        {"a default profile of five digits", "GlobalSettings.setDefaultUser \"00001\"\r\n",
         kProfiles + L"\\00001\\Profile.con", profile("Alpha", password_line(stored("secret"))), std::nullopt},
        {"no Profile.con", kGlobalFile, kProfiles + L"\\0002\\Profile.con",
         profile("Alpha", password_line(stored("secret"))), std::nullopt},
        {"no nick (a local profile)", kGlobalFile, kProfile1, profile("", password_line(stored("secret"))),
         std::nullopt},
        {"no nick line", kGlobalFile, kProfile1, password_line(stored("secret")), std::nullopt},
        {"no password", kGlobalFile, kProfile1, profile("Alpha", ""), std::nullopt},
        {"an empty password", kGlobalFile, kProfile1, profile("Alpha", password_line("")), std::nullopt},
        {"a password that is not hex", kGlobalFile, kProfile1, profile("Alpha", password_line("secret")),
         std::nullopt},
        {"an odd number of hex digits", kGlobalFile, kProfile1, profile("Alpha", password_line(stored("x") + "0")),
         std::nullopt},
        {"protected for another user", kGlobalFile, kProfile1, profile("Alpha", password_line(hex("elsewhere"))),
         std::nullopt},
        {"a password of only the NUL", kGlobalFile, kProfile1, profile("Alpha", password_line(stored(""))),
         std::nullopt},
        {"a password with a space", kGlobalFile, kProfile1, profile("Alpha", password_line(stored("two words"))),
         std::nullopt},
        {"a password with a '+'", kGlobalFile, kProfile1, profile("Alpha", password_line(stored("a+restart"))),
         std::nullopt},
        {"a password with an apostrophe", kGlobalFile, kProfile1, profile("Alpha", password_line(stored("it's"))),
         std::nullopt},
        {"a password with a quote", kGlobalFile, kProfile1, profile("Alpha", password_line(stored("a\"b"))),
         std::nullopt},
        {"a password with a NUL inside", kGlobalFile, kProfile1,
         profile("Alpha", password_line(stored(std::string("a\0b", 3)))), std::nullopt},
        {"a password outside ASCII", kGlobalFile, kProfile1, profile("Alpha", password_line(stored("caf\xe9"))),
         std::nullopt},
        {"a password of 65", kGlobalFile, kProfile1, profile("Alpha", password_line(stored(std::string(65, 'p')))),
         std::nullopt},
        {"a password of 64", kGlobalFile, kProfile1, profile("Alpha", password_line(stored(std::string(64, 'p')))),
         PlayerLogin{L"Alpha", std::wstring(64, L'p')}},
        {"a nick with a space", kGlobalFile, kProfile1, profile("Big Alpha", password_line(stored("secret"))),
         std::nullopt},
        {"a nick with a '+'", kGlobalFile, kProfile1, profile("Alpha+restart", password_line(stored("secret"))),
         std::nullopt},
        {"a nick outside ASCII", kGlobalFile, kProfile1, profile("\xc4lpha", password_line(stored("secret"))),
         std::nullopt},
        {"a profile file too large to be one", kGlobalFile, kProfile1,
         profile("Alpha", password_line(stored("secret"))) + std::string(70000, '\n'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New fakes for each case, because files or logged calls left from the case before would
        // upset the read count at the end.
        FakeFileSystem files;
        FakeSystem system;
        // A missing file is left out, not stored empty, so that the failed read itself is tested.
        if (c.global) files.put_file(kGlobal, *c.global);
        if (c.profile) files.put_file(c.profile_path, *c.profile);
        const std::optional<PlayerLogin> login = default_profile_login(files, system);
        // Has to be an ASSERT: the comparisons below dereference c.login whenever a login came
        // back, which is undefined if the case expects none.
        ASSERT_EQ(login.has_value(), c.login.has_value());
        if (login) {
            EXPECT_EQ(login->nick, c.login->nick);
            EXPECT_EQ(login->password, c.login->password);
        }
        // Only the two files are ever read, whatever Global.con says.
        for (const std::wstring& call : files.calls())
            EXPECT_TRUE(call == L"read_small_file " + kGlobal ||
                        call.compare(0, 16 + kProfiles.size() + 1, L"read_small_file " + kProfiles + L"\\") == 0)
                << ::testing::PrintToString(call);
        // One read of Global.con and at most one of a profile; a refused Global.con may end it
        // earlier. In the check above, 16 is the length of "read_small_file " and the 1 is the
        // backslash after the Profiles folder.
        EXPECT_LE(files.calls().size(), 2u);
    }
}

// Without a documents folder there is no base for the paths, and the lookup has to stop before it
// touches the disk.
TEST(PlayerProfile, NothingIsReadWithoutADocumentsFolder) {
    FakeFileSystem files;
    FakeSystem system;
    system.documents.clear();
    // These are the paths that come out when an empty folder is simply joined with the rest. With
    // a complete login waiting there, code that forgot the check would find it and fail the test.
    files.put_file(L"\\Battlefield 2\\Profiles\\Global.con", kGlobalFile);
    files.put_file(L"\\Battlefield 2\\Profiles\\0001\\Profile.con", profile("Alpha", password_line(stored("secret"))));
    EXPECT_FALSE(default_profile_login(files, system).has_value());
    // Putting files into the fake is not logged, so an empty log means that no read was even
    // tried.
    EXPECT_TRUE(files.calls().empty());
}

// The nick has to be checked before the password is unprotected. The stored password is a good one
// here, so the empty nick alone is what stops the login.
TEST(PlayerProfile, ALocalProfileNeverAsksForItsPassword) {
    FakeFileSystem files;
    FakeSystem system;
    files.put_file(kGlobal, kGlobalFile);
    files.put_file(kProfile1, profile("", password_line(stored("secret"))));
    EXPECT_FALSE(default_profile_login(files, system).has_value());
    // The missing login would look the same if the password had been unprotected and then dropped;
    // the counter tells the two apart.
    EXPECT_EQ(system.unprotect_calls, 0);
}

}  // namespace
}  // namespace varnhold
