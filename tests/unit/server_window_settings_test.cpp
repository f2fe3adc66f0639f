#include <gtest/gtest.h>

#include "core/servers/server_window_settings.h"
#include "tests/unit/fakes.h"

namespace varnhold {
namespace {

using testing::FakeFileSystem;

const std::wstring kFolder = L"C:\\Users\\p\\AppData\\Roaming\\Varnhold";
const std::wstring kFile = kFolder + L"\\servers-window.txt";

void expect_same(const ServerWindowSettings& a, const ServerWindowSettings& b) {
    EXPECT_EQ(a.sort.column, b.sort.column);
    EXPECT_EQ(a.sort.descending, b.sort.descending);
    EXPECT_EQ(a.filters.hide_empty, b.filters.hide_empty);
    EXPECT_EQ(a.filters.hide_full, b.filters.hide_full);
    EXPECT_EQ(a.filters.hide_password, b.filters.hide_password);
    EXPECT_EQ(a.filters.show_not_installed, b.filters.show_not_installed);
    EXPECT_EQ(a.filters.target, b.filters.target);
    EXPECT_EQ(a.filters.tab, b.filters.tab);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.details_share, b.details_share);
}

TEST(ServerWindowSettings, EveryChoiceComesBackAsItWasWritten) {
    FakeFileSystem files;
    files.add_folder(kFolder);
    ServerWindowSettings chosen;
    chosen.sort = {ServerColumn::Ping, false};
    chosen.filters.hide_empty = true;
    chosen.filters.hide_password = true;
    chosen.filters.show_not_installed = true;
    chosen.filters.target = Target::ForgottenHope2;
    chosen.filters.tab = ServerTab::History;
    chosen.filters.search = L"not remembered";
    chosen.width = 1024;
    chosen.height = 600;
    ASSERT_TRUE(write_server_window_settings(files, kFolder, chosen));
    EXPECT_EQ(files.bytes(kFile),
              "# The server window's choices, one key=value a line\r\n"
              "sort=ping\r\ndescending=0\r\nhide_empty=1\r\nhide_full=0\r\nhide_password=1\r\n"
              "not_installed=1\r\ntarget=fh2\r\ntab=history\r\nwidth=1024\r\nheight=600\r\n");
    const ServerWindowSettings back = read_server_window_settings(files, kFolder);
    expect_same(back, chosen);
    EXPECT_EQ(back.filters.search, L"");

    // Each column, tab and target, and "All".
    for (std::size_t c = 0; c < kServerColumnCount; ++c) {
        for (ServerTab tab : {ServerTab::All, ServerTab::Favourites, ServerTab::History}) {
            ServerWindowSettings s;
            // The direction alternates with the column index, so both values of descending go
            // through the text form.
            s.sort = {static_cast<ServerColumn>(c), c % 2 == 0};
            s.filters.tab = tab;
            // Indexes 0 to 5 are cast to a target; from 6 on there is none, which is written as
            // "all".
            s.filters.target = c < 6 ? std::optional<Target>(static_cast<Target>(c)) : std::nullopt;
            s.filters.hide_full = true;
            expect_same(read_server_window_settings_text(server_window_settings_text(s)), s);
        }
    }
}

TEST(ServerWindowSettings, MissingDamagedOrUnknownValuesTakeTheirDefaults) {
    const ServerWindowSettings defaults;
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"unknown keys and values",
         "sort=speed\ndescending=yes\nhide_empty=2\ntarget=bf3\ntab=buddies\ncolour=blue\nwidth=abc\nheight=-5\n"},
        {"sizes out of range", "width=50\nheight=99999999\n"},
        {"one side only", "width=800\n"},
        {"no equals sign", "sort\nhide_full\n"},
        {"binary", std::string("\0\xff\x01=\x02\n", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_same(read_server_window_settings_text(c.text), defaults);
    }
    EXPECT_EQ(defaults.sort.column, ServerColumn::Players);
    EXPECT_TRUE(defaults.sort.descending);
    EXPECT_FALSE(defaults.filters.target.has_value());

    // Good lines among bad ones are kept; a later line wins.
    const ServerWindowSettings mixed =
        read_server_window_settings_text("junk\r\nsort=name\r\nsort=nonsense\r\ntarget=pr\r\ntarget=all\r\nhide_full=1\r\n");
    EXPECT_EQ(mixed.sort.column, ServerColumn::Name);
    EXPECT_FALSE(mixed.filters.target.has_value());
    EXPECT_TRUE(mixed.filters.hide_full);
    // The Friends choice is one of the tabs the window comes back to.
    EXPECT_EQ(read_server_window_settings_text("tab=friends\r\n").filters.tab, ServerTab::Friends);
    ServerWindowSettings friends_tab;
    friends_tab.filters.tab = ServerTab::Friends;
    EXPECT_EQ(read_server_window_settings_text(server_window_settings_text(friends_tab)).filters.tab, ServerTab::Friends);
}

// The details' share is one more line; a file written before it had one reads as it did,
// with the window's own split, and a share that would leave the list or the details no room
// is none.
TEST(ServerWindowSettings, TheDetailsShareComesBackAndOldFilesStayReadable) {
    ServerWindowSettings chosen;
    chosen.width = 900;
    chosen.height = 700;
    chosen.details_share = 375;
    const std::string written = server_window_settings_text(chosen);
    EXPECT_NE(written.find("\r\ndetails=375\r\n"), std::string::npos) << written;
    expect_same(read_server_window_settings_text(written), chosen);

    const std::string before_the_details =
        "# The server window's choices, one key=value a line\r\n"
        "sort=ping\r\ndescending=0\r\nhide_empty=1\r\nhide_full=0\r\nhide_password=1\r\n"
        "not_installed=1\r\ntarget=fh2\r\ntab=history\r\nwidth=1024\r\nheight=600\r\n";
    const ServerWindowSettings old = read_server_window_settings_text(before_the_details);
    EXPECT_EQ(old.details_share, 0);
    EXPECT_EQ(old.width, 1024);
    EXPECT_EQ(old.filters.tab, ServerTab::History);

    struct Case {
        const char* value;
        int expected;
    };
    const Case cases[] = {{"100", 100}, {"900", 900}, {"99", 0},   {"901", 0},  {"0", 0},
                          {"-300", 0},  {"3000", 0},  {"40%", 0},  {"", 0},     {"0500", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(read_server_window_settings_text(std::string("details=") + c.value + "\n").details_share,
                  c.expected);
    }
    // A share out of range is not written either: the file never holds what it would not read.
    ServerWindowSettings odd;
    odd.details_share = 950;
    EXPECT_EQ(server_window_settings_text(odd).find("details="), std::string::npos);
}

TEST(ServerWindowSettings, AnOversizedOrMissingFileGivesTheDefaults) {
    FakeFileSystem files;
    files.add_folder(kFolder);
    expect_same(read_server_window_settings(files, kFolder), ServerWindowSettings{});
    // The good line adds 12 bytes to a filler of the maximum size, so the file is over the limit
    // and even that line is ignored.
    files.put_file(kFile, "hide_full=1\n" + std::string(kMaxServerWindowFile, '#'));
    EXPECT_FALSE(read_server_window_settings(files, kFolder).filters.hide_full);
    files.put_file(kFile, "hide_full=1\n");
    EXPECT_TRUE(read_server_window_settings(files, kFolder).filters.hide_full);
}

}  // namespace
}  // namespace varnhold
