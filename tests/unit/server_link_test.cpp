// Links of web server lists and the --join values: what is taken, what is refused, and that
// nothing that could end a value on the game's command line, or start another, gets through.
#include <gtest/gtest.h>

#include "core/join/server_link.h"

namespace varnhold {
namespace {

std::wstring repeated(const std::wstring& text, std::size_t times) {
    std::wstring out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// 253 characters: four labels of 63, with their dots.
const std::wstring kLongestHost = repeated(L"a", 63) + L"." + repeated(L"b", 63) + L"." + repeated(L"c", 63) +
                                  L"." + repeated(L"d", 61);

TEST(ServerLink, AcceptedLinks) {
    struct Case {
        const char* name;
        std::wstring link;
        std::wstring host;
        std::uint16_t port;
        std::wstring mod;
        std::wstring password;
    } const cases[] = {
        {"address and port", L"bf2://203.0.113.7:16567", L"203.0.113.7", 16567, L"", L""},
        {"scheme in capitals, trailing slash", L"BF2://203.0.113.7:16567/", L"203.0.113.7", 16567, L"", L""},
        {"no port: the game's own", L"bf2://203.0.113.7", L"203.0.113.7", 16567, L"", L""},
        {"lowest and highest port", L"Bf2://10.0.0.1:1?mod=xpack", L"10.0.0.1", 1, L"xpack", L""},
        {"highest port", L"bf2://10.0.0.1:65535", L"10.0.0.1", 65535, L"", L""},
        {"mod field in any case, slash before the query", L"bf2://example.com:16567/?MOD=pr", L"example.com", 16567,
         L"pr", L""},
        {"name as written", L"bf2://Game-1.Example.ORG:16567?mod=PR", L"Game-1.Example.ORG", 16567, L"PR", L""},
        {"password percent-decoded", L"bf2://203.0.113.7:16567?mod=fh2&password=s3cr%21t%2F%3D", L"203.0.113.7",
         16567, L"fh2", L"s3cr!t/="},
        {"password field in any case", L"bf2://203.0.113.7:16567?PassWord=abc", L"203.0.113.7", 16567, L"",
         L"abc"},
        {"other fields ignored, even with a '+' or a space",
         L"bf2://1.2.3.4:29900?name=My+Server%20%2Brestart&mod=opk2&x&y=", L"1.2.3.4", 29900, L"opk2", L""},
        {"empty fields skipped", L"bf2://1.2.3.4:16567?&&mod=sandbox&", L"1.2.3.4", 16567, L"sandbox", L""},
        {"an empty password is none", L"bf2://1.2.3.4:16567?password=&mod=pr", L"1.2.3.4", 16567, L"pr", L""},
        {"an extra modification", L"bf2://1.2.3.4:16567?mod=my_mod-2", L"1.2.3.4", 16567, L"my_mod-2", L""},
        {"a modification name of 32 characters", L"bf2://1.2.3.4?mod=" + repeated(L"m", 32), L"1.2.3.4", 16567,
         repeated(L"m", 32), L""},
        {"a password of 64 characters", L"bf2://1.2.3.4?password=" + repeated(L"p", 64), L"1.2.3.4", 16567, L"",
         repeated(L"p", 64)},
        {"the longest name", L"bf2://" + kLongestHost + L":16567", kLongestHost, 16567, L"", L""},
        {"percent-encoded address and port", L"bf2://%31.2.3.4:%3129", L"1.2.3.4", 129, L"", L""},
        {"encoded mod field name", L"bf2://1.2.3.4?m%6Fd=fh2", L"1.2.3.4", 16567, L"fh2", L""},
        {"port with leading zeros is decimal", L"bf2://1.2.3.4:00080", L"1.2.3.4", 80, L"", L""},
        {"a name that starts with a number", L"bf2://1.example.com", L"1.example.com", 16567, L"", L""},
        {"a name with a zero part", L"bf2://0.example.com", L"0.example.com", 16567, L"", L""},
        {"a modification named like a device, but longer", L"bf2://1.2.3.4?mod=COM10", L"1.2.3.4", 16567, L"COM10",
         L""},
        {"a modification that starts like a device", L"bf2://1.2.3.4?mod=console", L"1.2.3.4", 16567, L"console",
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(is_server_link(c.link));
        const LinkReading r = read_server_link(c.link);
        ASSERT_TRUE(r.link.has_value()) << ::testing::PrintToString(r.problem);
        EXPECT_EQ(r.link->server.host, c.host);
        EXPECT_EQ(r.link->server.port, c.port);
        EXPECT_EQ(r.link->mod, c.mod);
        EXPECT_EQ(r.link->password, c.password);
    }
}

TEST(ServerLink, RefusedLinksSayWhyWithoutThePassword) {
    struct Case {
        const char* name;
        std::wstring link;
        const wchar_t* problem;  // a part of the refusal
    } const cases[] = {
        {"no slashes", L"bf2:1.2.3.4:16567", L"does not start with bf2://"},
        {"another scheme", L"bf3://1.2.3.4", L"does not start with bf2://"},
        {"nothing after the scheme", L"bf2://", L"server address is missing"},
        {"only a port", L"bf2://:16567", L"server address is missing"},
        {"a path", L"bf2://1.2.3.4:16567/join", L"a path"},
        {"a path, then a query", L"bf2://1.2.3.4:16567/x?mod=pr", L"a path"},
        {"a user part", L"bf2://Zq9secret@1.2.3.4:16567", L"user part"},
        {"a second mod, in another case", L"bf2://1.2.3.4:16567?mod=pr&MOD=fh2", L"modification twice"},
        {"a second password", L"bf2://1.2.3.4:16567?password=Zq9a&password=Zq9b", L"password twice"},
        {"a fragment", L"bf2://1.2.3.4:16567#Zq9secret", L"after '#'"},
        {"IPv6 in brackets", L"bf2://[::1]:16567", L"IPv6"},
        {"IPv6 without brackets", L"bf2://2001:db8::1", L"IPv6"},
        {"port 0", L"bf2://1.2.3.4:0", L"not a number from 1 to 65535"},
        {"port 65536", L"bf2://1.2.3.4:65536", L"not a number from 1 to 65535"},
        {"port of six digits", L"bf2://1.2.3.4:016567", L"not a number from 1 to 65535"},
        {"colon without a port", L"bf2://1.2.3.4:", L"not a number from 1 to 65535"},
        {"a signed port", L"bf2://1.2.3.4:+16567", L"not a number from 1 to 65535"},
        {"a '+' after the port", L"bf2://1.2.3.4:16567+restart", L"not a number from 1 to 65535"},
        {"a '+' in the address", L"bf2://1.2.3.4+restart:16567", L"holds a character"},
        {"an encoded space in the address", L"bf2://1.2.3.4%20+x:16567", L"holds a character"},
        {"an encoded apostrophe in the address", L"bf2://x%27.com", L"holds a character"},
        {"an encoded colon in the address", L"bf2://1.2.3.4%3A80", L"holds a ':'"},
        {"a line break in the address", L"bf2://1.2.3.4\r\n:16567", L"holds a character"},
        {"not ASCII", L"bf2://ex\u00e4mple.com", L"holds a character"},
        {"an empty label", L"bf2://a..b:16567", L"empty part"},
        {"a trailing dot", L"bf2://example.com.:16567", L"empty part"},
        {"a label at a hyphen", L"bf2://-x.example.com", L"hyphen"},
        {"a label of 64", L"bf2://" + repeated(L"a", 64) + L".com", L"longer than 63"},
        {"too long a name", L"bf2://" + kLongestHost + L"e", L"longer than 253"},
        {"IPv4 number above 255", L"bf2://256.1.1.1:16567", L"no IPv4 address"},
        {"IPv4 number with a leading zero", L"bf2://010.1.1.1", L"no IPv4 address"},
        {"three numbers", L"bf2://1.2.3:16567", L"no IPv4 address"},
        {"a hexadecimal part, read as 127.0.0.1", L"bf2://0x7f.1", L"no IPv4 address"},
        {"one hexadecimal number", L"bf2://0X7F000001", L"no IPv4 address"},
        {"a name that ends in a number", L"bf2://example.com.1", L"no IPv4 address"},
        {"a hexadecimal part in a name", L"bf2://0x7f.example.com", L"another base"},
        {"an octal part in a name", L"bf2://0177.example.com", L"another base"},
        {"a bad '%' in the address", L"bf2://1.2.3.4%2", L"'%'"},
        {"a '+' in the mod", L"bf2://1.2.3.4:16567?mod=pr+restart", L"modification name"},
        {"an encoded space and '+' in the mod", L"bf2://1.2.3.4:16567?mod=pr%20%2Brestart%201",
         L"modification name"},
        {"a path in the mod", L"bf2://1.2.3.4:16567?mod=..%2F..%2Fwindows", L"modification name"},
        {"a backslash in the mod", L"bf2://1.2.3.4:16567?mod=..%5Cx", L"modification name"},
        {"a dot in the mod", L"bf2://1.2.3.4:16567?mod=pr.x", L"modification name"},
        {"an empty mod", L"bf2://1.2.3.4:16567?mod=", L"modification name"},
        {"a mod field without a value", L"bf2://1.2.3.4:16567?mod", L"modification name"},
        {"a mod of 33", L"bf2://1.2.3.4?mod=" + repeated(L"m", 33), L"modification name"},
        {"a device as the mod", L"bf2://1.2.3.4?mod=COM1", L"\"COM1\" is the name of a Windows device"},
        {"NUL", L"bf2://1.2.3.4?mod=NUL", L"Windows device"},
        {"con, in small letters", L"bf2://1.2.3.4?mod=con", L"Windows device"},
        {"LPT1", L"bf2://1.2.3.4?mod=LPT1", L"Windows device"},
        {"AUX", L"bf2://1.2.3.4?mod=AUX", L"Windows device"},
        {"PRN, in mixed case", L"bf2://1.2.3.4?mod=pRn", L"Windows device"},
        {"COM0", L"bf2://1.2.3.4?mod=COM0", L"Windows device"},
        {"com9", L"bf2://1.2.3.4?mod=com9", L"Windows device"},
        {"LPT0", L"bf2://1.2.3.4?mod=LPT0", L"Windows device"},
        {"Lpt9", L"bf2://1.2.3.4?mod=Lpt9", L"Windows device"},
        {"a device with an extension", L"bf2://1.2.3.4?mod=nul.txt", L"Windows device"},
        {"a device with an encoded extension", L"bf2://1.2.3.4?mod=Com1%2Ezip", L"Windows device"},
        {"a '+' in the password", L"bf2://1.2.3.4:16567?password=Zq9+restart", L"cannot carry"},
        {"an encoded '+' in the password", L"bf2://1.2.3.4:16567?password=Zq9%2Brestart", L"cannot carry"},
        {"a space in the password", L"bf2://1.2.3.4:16567?password=Zq9%20x", L"cannot carry"},
        {"an apostrophe in the password", L"bf2://1.2.3.4:16567?password=Zq9%27x", L"cannot carry"},
        {"a quote in the password", L"bf2://1.2.3.4:16567?password=Zq9%22x", L"cannot carry"},
        {"a NUL in the password", L"bf2://1.2.3.4:16567?password=Zq9%00x", L"cannot carry"},
        {"a tab in the password", L"bf2://1.2.3.4:16567?password=Zq9%09x", L"cannot carry"},
        {"UTF-8 in the password", L"bf2://1.2.3.4:16567?password=Zq9%E2%82%AC", L"cannot carry"},
        {"a password of 65", L"bf2://1.2.3.4?password=Zq9" + repeated(L"p", 62), L"longer than 64"},
        {"a bad '%' in the password", L"bf2://1.2.3.4?password=Zq9%2", L"'%'"},
        {"a bad '%' in a field's name", L"bf2://1.2.3.4?%zz=1", L"'%'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkReading r = read_server_link(c.link);
        EXPECT_FALSE(r.link.has_value());
        EXPECT_NE(r.problem.find(c.problem), std::wstring::npos) << ::testing::PrintToString(r.problem);
        // Every password of the table starts with Zq9.
        EXPECT_EQ(r.problem.find(L"Zq9"), std::wstring::npos) << ::testing::PrintToString(r.problem);
    }
}

TEST(ServerLink, OnlyTheBf2SchemeIsALink) {
    for (const wchar_t* text : {L"bf2:", L"BF2://x", L"bF2:anything"}) EXPECT_TRUE(is_server_link(text)) << text;
    for (const wchar_t* text : {L"", L"bf2", L"--play", L"bf3://x", L"http://bf2://x", L" bf2://x"})
        EXPECT_FALSE(is_server_link(text)) << text;
}

TEST(ServerLink, JoinAddresses) {
    struct Case {
        std::wstring text;
        bool accepted;
        std::wstring host;
        std::uint16_t port;
    } const cases[] = {
        {L"203.0.113.7", true, L"203.0.113.7", 16567},
        {L"203.0.113.7:29900", true, L"203.0.113.7", 29900},
        {L"play.example.net:16567", true, L"play.example.net", 16567},
        {L"LOCALHOST", true, L"LOCALHOST", 16567},
        {L"0.0.0.0", true, L"0.0.0.0", 16567},
        {L"", false, L"", 0},
        {L":16567", false, L"", 0},
        {L"1.2.3.4:", false, L"", 0},
        {L"1.2.3.4:0", false, L"", 0},
        {L"1.2.3.4:65536", false, L"", 0},
        {L"1.2.3.4:16567:1", false, L"", 0},
        {L"::1", false, L"", 0},
        {L"[::1]:16567", false, L"", 0},
        {L"1.2.3.4 +restart", false, L"", 0},
        {L"1.2.3.4%20", false, L"", 0},  // no percent-decoding outside links
        {L"host_name", false, L"", 0},
        {L"0x7f.1", false, L"", 0},
        {L"0x7f.0.0.1:16567", false, L"", 0},
        {L"2130706433", false, L"", 0},
        {L"game.0x10", false, L"", 0},
        {L"08.example.net", false, L"", 0},
        {L"7.example.net", true, L"7.example.net", 16567},
        {L"x0x7f.example.net", true, L"x0x7f.example.net", 16567},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const AddressReading r = read_server_address(c.text);
        ASSERT_EQ(r.address.has_value(), c.accepted) << ::testing::PrintToString(r.problem);
        if (!c.accepted) {
            EXPECT_FALSE(r.problem.empty());
            continue;
        }
        EXPECT_EQ(r.address->host, c.host);
        EXPECT_EQ(r.address->port, c.port);
    }
}

TEST(ServerLink, ServerPasswords) {
    struct Case {
        std::wstring password;
        bool accepted;
    } const cases[] = {
        {L"a", true},
        {L"!#$%&()*,-./:;<=>?@[\\]^_`{|}~", true},
        {repeated(L"x", 64), true},
        {repeated(L"x", 65), false},
        {L"", false},
        {L"two words", false},
        {L"a+b", false},
        {L"it's", false},
        {L"say\"x\"", false},
        {L"tab\tx", false},
        {L"caf\u00e9", false},
        {L"del\x7f", false},
        {L"nul" + std::wstring(1, L'\0'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.password));
        const std::wstring problem = server_password_problem(c.password);
        EXPECT_EQ(problem.empty(), c.accepted) << ::testing::PrintToString(problem);
        EXPECT_EQ(passes_game_command_line(c.password, kMaxPasswordLength), c.accepted);
    }
}

TEST(ServerLink, MaskedLinkHidesEveryPassword) {
    struct Case {
        std::wstring link;
        std::wstring shown;
    } const cases[] = {
        {L"bf2://1.2.3.4:16567?mod=pr&password=hunter2", L"bf2://1.2.3.4:16567?mod=pr&password=***"},
        {L"bf2://1.2.3.4:16567?PASSWORD=hunter2&mod=pr", L"bf2://1.2.3.4:16567?PASSWORD=***&mod=pr"},
        {L"bf2://1.2.3.4:16567?pass%77ord=hunter2", L"bf2://1.2.3.4:16567?pass%77ord=***"},
        {L"bf2://1.2.3.4?password=a&password=hunter2", L"bf2://1.2.3.4?password=***&password=***"},
        {L"bf2://1.2.3.4?password=hunter2 +x\r\n", L"bf2://1.2.3.4?password=***"},
        {L"bf2://bob:hunter2@1.2.3.4:16567", L"bf2://***@1.2.3.4:16567"},
        {L"bf2:bob:hunter2@1.2.3.4", L"bf2:***@1.2.3.4"},
        {L"bf2://1.2.3.4:16567?mod=pr#password=hunter2", L"bf2://1.2.3.4:16567?mod=pr#***"},
        {L"bf2://1.2.3.4#x?password=hunter2", L"bf2://1.2.3.4#***"},
        {L"bf2://1.2.3.4:16567?mod=pr&password=", L"bf2://1.2.3.4:16567?mod=pr&password="},
        {L"bf2://1.2.3.4:16567/x@y?mod=pr", L"bf2://1.2.3.4:16567/x@y?mod=pr"},
        {L"bf2://1.2.3.4:16567?mod=p\r\nr\u202e", L"bf2://1.2.3.4:16567?mod=p??r?"},
        {L"bf2://" + repeated(L"a", 400), L"bf2://" + repeated(L"a", 294) + L"..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.link));
        EXPECT_EQ(masked_link(c.link), c.shown);
    }
}

}  // namespace
}  // namespace varnhold
