#include <gtest/gtest.h>

#include "core/servers/server_passwords.h"
#include "core/windows_path.h"
#include "tests/unit/fakes.h"

namespace varnhold {
namespace {

using testing::FakeFileSystem;
using testing::FakeSystem;

const std::wstring kFolder = L"C:\\Users\\p\\AppData\\Roaming\\Varnhold";
const std::wstring kFile = kFolder + L"\\server-passwords.dat";
const ServerAddress kServer{L"203.0.113.7", 16567};
const ServerAddress kOther{L"play.example.org", 16568};

// What the file holds for `password`: the fake system's protection of it, in hex.
std::string stored_hex(const std::string& password) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : FakeSystem::fake_protect(password, kServerPasswordPurpose)) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

// Each test starts with the settings folder in place but no password file in it.
class ServerPasswords : public ::testing::Test {
protected:
    void SetUp() override { files.add_folder(kFolder); }
    FakeFileSystem files;
    FakeSystem system;
};

TEST_F(ServerPasswords, RoundTripPerServerWithoutTheClearTextInTheFile) {
    ASSERT_TRUE(remember_password(files, system, kFolder, kServer, L"Tango-Alpha_42"));
    ASSERT_TRUE(remember_password(files, system, kFolder, kOther, L"zulu!"));
    EXPECT_EQ(remembered_password(files, system, kFolder, kServer), L"Tango-Alpha_42");
    // Upper and lower case in a host name make no difference.
    EXPECT_EQ(remembered_password(files, system, kFolder, {L"PLAY.example.org", 16568}), L"zulu!");
    // The port is part of the key: the same address with another port is another server.
    EXPECT_EQ(remembered_password(files, system, kFolder, {L"203.0.113.7", 16568}), std::nullopt);

    const std::string stored = files.bytes(kFile);
    EXPECT_EQ(stored.find("Tango"), std::string::npos);
    EXPECT_EQ(stored.find("zulu"), std::string::npos);
    // Each line holds what the system protected, as hex digits.
    EXPECT_NE(stored.find("203.0.113.7:16567 " + stored_hex("Tango-Alpha_42") + "\r\n"), std::string::npos) << stored;
    // Written whole: the temporary file is gone.
    EXPECT_FALSE(files.has_file(temporary_copy_path(kFile)));
}

TEST_F(ServerPasswords, ANewPasswordReplacesTheOldAndForgetRemovesOnlyItsServer) {
    ASSERT_TRUE(remember_password(files, system, kFolder, kServer, L"first"));
    ASSERT_TRUE(remember_password(files, system, kFolder, kOther, L"other"));
    ASSERT_TRUE(remember_password(files, system, kFolder, kServer, L"second"));
    EXPECT_EQ(remembered_password(files, system, kFolder, kServer), L"second");
    const std::string stored = files.bytes(kFile);
    // The first and the last find agree only if the address occurs once, so the new password took
    // the place of the old line and was not added after it.
    EXPECT_EQ(stored.find("203.0.113.7"), stored.rfind("203.0.113.7"));  // one line per server

    EXPECT_TRUE(forget_password(files, kFolder, kServer));
    EXPECT_EQ(remembered_password(files, system, kFolder, kServer), std::nullopt);
    EXPECT_EQ(remembered_password(files, system, kFolder, kOther), L"other");
    EXPECT_TRUE(forget_password(files, kFolder, kServer));  // nothing left to forget
}

TEST_F(ServerPasswords, NothingIsStoredThatCouldNotBeProtectedOrSentToTheGame) {
    // A space or a plus sign is refused before anything is stored; the empty password and the
    // empty host below are refused as well.
    EXPECT_FALSE(remember_password(files, system, kFolder, kServer, L"has space"));
    EXPECT_FALSE(remember_password(files, system, kFolder, kServer, L"a+b"));
    EXPECT_FALSE(remember_password(files, system, kFolder, kServer, L""));
    EXPECT_FALSE(remember_password(files, system, kFolder, {L"", 16567}, L"good"));
    // When protection fails, nothing may be written at all; falling back to the clear text would
    // put the password on disk.
    system.protection_fails = true;
    EXPECT_FALSE(remember_password(files, system, kFolder, kServer, L"good"));
    EXPECT_FALSE(files.has_file(kFile));
}

TEST_F(ServerPasswords, AFailedWriteLeavesTheOldFileAsItWas) {
    ASSERT_TRUE(remember_password(files, system, kFolder, kServer, L"first"));
    const std::string before = files.bytes(kFile);
    // Makes the last step fail, when the new text has to take the place of the old file. The old
    // bytes must remain and the temporary copy must be cleared away.
    files.fail(testing::FileOp::Replace, kFile, 5);
    EXPECT_FALSE(remember_password(files, system, kFolder, kOther, L"second"));
    EXPECT_EQ(files.bytes(kFile), before);
    EXPECT_FALSE(files.has_file(temporary_copy_path(kFile)));
}

TEST_F(ServerPasswords, ADamagedFileCostsOnlyItsDamagedLines) {
    // Properly protected text, so that a line using it can fail only through its own fault, such
    // as the space in "bad host".
    const std::string good_hex = stored_hex("kept");
    files.put_file(kFile,
                   "garbage without a space\n"
                   "203.0.113.7:16567 zz\n"                    // not hex
                   "203.0.113.7:16567 abc\n"                   // odd length
                   "bad host:1 " + good_hex + "\n"
                   "10.0.0.1:1 6e6f7420666f7220796f75\n"       // another user's: cannot be unprotected
                   "10.0.0.2:2 " + good_hex + "\r\n"
                   "\x01\x02\xff binary\n");
    // Both lines for this server are unusable, one for its digits and one for its odd length.
    EXPECT_EQ(remembered_password(files, system, kFolder, kServer), std::nullopt);
    EXPECT_EQ(remembered_password(files, system, kFolder, {L"10.0.0.1", 1}), std::nullopt);
    // The good line is found between bad ones, although it ends in CR LF and its neighbours in LF
    // alone.
    EXPECT_EQ(remembered_password(files, system, kFolder, {L"10.0.0.2", 2}), L"kept");
    // What unprotects to something the game could not take is not offered.
    files.put_file(kFile, "10.0.0.3:3 " + stored_hex("x +exec evil") + "\n");
    // Here the hex and the protection are both in order; the password is refused for its space and
    // plus sign, the same rule that applies when one is stored.
    EXPECT_EQ(remembered_password(files, system, kFolder, {L"10.0.0.3", 3}), std::nullopt);
}

// A blob this user protected without Varnhold's purpose (the game's own profile password,
// copied in) is never offered to a server: it is dropped from the file, once, and said so.
TEST_F(ServerPasswords, ABlobWithoutVarnholdsPurposeIsDroppedNotOffered) {
    std::string foreign_hex;
    for (unsigned char c : FakeSystem::fake_protect("profile-secret")) {
        foreign_hex += "0123456789abcdef"[c >> 4];
        foreign_hex += "0123456789abcdef"[c & 15];
    }
    files.put_file(kFile, "# kept\n203.0.113.7:16567 " + foreign_hex + "\nplay.example.org:16568 " + stored_hex("other") +
                              "\n");
    bool dropped = false;
    EXPECT_EQ(remembered_password(files, system, kFolder, kServer, &dropped), std::nullopt);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(files.bytes(kFile), "# kept\r\nplay.example.org:16568 " + stored_hex("other") + "\r\n");
    EXPECT_EQ(remembered_password(files, system, kFolder, kServer, &dropped), std::nullopt);
    EXPECT_FALSE(dropped);  // once
    EXPECT_EQ(remembered_password(files, system, kFolder, kOther, &dropped), L"other");
    EXPECT_FALSE(dropped);
    // What Varnhold protects carries its purpose and a description.
    ASSERT_TRUE(remember_password(files, system, kFolder, kServer, L"mine"));
    EXPECT_FALSE(system.last_protection_description.empty());
    EXPECT_NE(files.bytes(kFile).find(stored_hex("mine")), std::string::npos);
}

TEST_F(ServerPasswords, CapsOnTheFileTheLinesAndTheBlobs) {
    // Over the file's cap: nothing is read from it.
    std::string big(kMaxServerPasswordsFile + 1, '#');
    files.put_file(kFile, big);
    EXPECT_EQ(remembered_password(files, system, kFolder, kServer), std::nullopt);
    files.remove_file(kFile);

    // A blob longer than any protected password is refused.
    std::string huge_hex(2 * 4097, 'a');
    files.put_file(kFile, "203.0.113.7:16567 " + huge_hex + "\n");
    EXPECT_EQ(remembered_password(files, system, kFolder, kServer), std::nullopt);
    files.remove_file(kFile);

    // A full file refuses one more rather than forget one the player asked to keep.
    const auto address = [](std::size_t i) {
        return ServerAddress{L"10.0." + std::to_wstring(i / 256) + L"." + std::to_wstring(i % 256), 1};
    };
    for (std::size_t i = 0; i < kMaxRememberedPasswords; ++i)
        ASSERT_TRUE(remember_password(files, system, kFolder, address(i), L"pw" + std::to_wstring(i)));
    const std::string full = files.bytes(kFile);
    FileChangeProblem problem = FileChangeProblem::None;
    EXPECT_FALSE(remember_password(files, system, kFolder, address(kMaxRememberedPasswords), L"new", &problem));
    EXPECT_EQ(problem, FileChangeProblem::Full);
    EXPECT_EQ(files.bytes(kFile), full);
    // A server already there still gets its new password.
    EXPECT_TRUE(remember_password(files, system, kFolder, address(0), L"again"));
    EXPECT_EQ(remembered_password(files, system, kFolder, address(0)), L"again");
    EXPECT_EQ(remembered_password(files, system, kFolder, address(kMaxRememberedPasswords - 1)),
              L"pw" + std::to_wstring(kMaxRememberedPasswords - 1));
}

}  // namespace
}  // namespace varnhold
