// The command line for shortcuts and links: what it asks for, how it is refused, and that a
// start from it does what a click on the tile does with the same choices, a join with the
// server in the port's place.
#include <gtest/gtest.h>

#include "core/command_line/command_line.h"
#include "core/command_line/play_from_command_line.h"
#include "core/command_line/watch_join.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_files.h"
#include "tests/unit/fakes.h"
#include "core/game/launcher_state.h"
#include "core/game/resolution.h"

namespace varnhold {
namespace {

using testing::FakeWorld;
using testing::make_record;
using Args = std::vector<std::wstring>;
using Kind = CommandLineRequest::Kind;

struct Screen {
    int width, height;
};

std::wstring printed(const Args& args) {
    std::wstring t;
    for (const auto& a : args) t += L"[" + a + L"]";
    return t;
}

LaunchOptions boxes(bool fullscreen0, bool restart, bool multi, bool play_now, bool port, std::wstring edit = L"") {
    LaunchOptions o;
    o.windowed = fullscreen0;
    o.skip_intro = restart;
    o.multi_instance = multi;
    o.play_now = play_now;
    o.use_port = port;
    o.port = std::move(edit);
    return o;
}

void expect_same_options(const LaunchOptions& expected, const LaunchOptions& actual) {
    EXPECT_EQ(expected.windowed, actual.windowed);
    EXPECT_EQ(expected.skip_intro, actual.skip_intro);
    EXPECT_EQ(expected.multi_instance, actual.multi_instance);
    EXPECT_EQ(expected.play_now, actual.play_now);
    EXPECT_EQ(expected.use_port, actual.use_port);
    EXPECT_EQ(expected.port, actual.port);
}

TEST(CommandLine, PlayRequests) {
    struct Case {
        const char* name;
        Args args;
        Screen screen;
        Target target;
        LaunchOptions options;
        const wchar_t* resolution;
    } const cases[] = {
        {"stock game, no choices, screen with a preset of its size", {L"--play", L"bf2"}, {1680, 1050}, Target::StockGame,
         boxes(false, false, false, false, false), L""},
        {"each target: sf", {L"--play", L"sf"}, {1680, 1050}, Target::SpecialForces, LaunchOptions{}, L""},
        {"each target: pr", {L"--play", L"pr"}, {1680, 1050}, Target::ProjectReality, LaunchOptions{}, L""},
        {"each target: fh2", {L"--play", L"fh2"}, {1680, 1050}, Target::ForgottenHope2, LaunchOptions{}, L""},
        {"each target: opk2", {L"--play", L"opk2"}, {1680, 1050}, Target::Peacekeeper2, LaunchOptions{}, L""},
        {"each target: sandbox", {L"--play", L"sandbox"}, {1680, 1050}, Target::Sandbox, LaunchOptions{}, L""},
        {"no resolution on a screen with the native choice: the start-up default", {L"--play", L"pr"}, {1280, 800},
         Target::ProjectReality, LaunchOptions{}, L"' +menu 1 +fullscreen 1 +szx 1280 +szy 800"},
        {"an enabled preset", {L"--play", L"bf2", L"--resolution", L"1024x768"}, {1280, 800}, Target::StockGame,
         LaunchOptions{}, L"' +menu 1 +szx 1024 +szy 768"},
        {"the smallest preset on the smallest screen", {L"--resolution", L"800x600", L"--play", L"sf"}, {800, 600},
         Target::SpecialForces, LaunchOptions{}, L"' +menu 1 +szx 800 +szy 600"},
        {"the largest preset on a screen of its size", {L"--play", L"sandbox", L"--resolution", L"1680x1050"},
         {1680, 1050}, Target::Sandbox, LaunchOptions{}, L"' +menu 1 +szx 1680 +szy 1050"},
        {"the native choice's caption: the clicked fragment, not the default",
         {L"--play", L"fh2", L"--resolution", L"1280x800"}, {1280, 800}, Target::ForgottenHope2, LaunchOptions{},
         L"' +menu 1 +szx 1280 +szy 800"},
        {"the native choice on a wide screen", {L"--play", L"opk2", L"--resolution", L"1920x1080"}, {1920, 1080},
         Target::Peacekeeper2, LaunchOptions{}, L"' +menu 1 +szx 1920 +szy 1080"},
        {"windowed", {L"--play", L"bf2", L"--windowed"}, {1680, 1050}, Target::StockGame,
         boxes(true, false, false, false, false), L""},
        {"no intro", {L"--play", L"bf2", L"--no-intro"}, {1680, 1050}, Target::StockGame,
         boxes(false, true, false, false, false), L""},
        {"multi", {L"--play", L"bf2", L"--multi"}, {1680, 1050}, Target::StockGame, boxes(false, false, true, false, false),
         L""},
        {"play now", {L"--play", L"bf2", L"--play-now"}, {1680, 1050}, Target::StockGame,
         boxes(false, false, false, true, false), L""},
        {"port of one digit", {L"--play", L"bf2", L"--port", L"7"}, {1680, 1050}, Target::StockGame,
         boxes(false, false, false, false, true, L"7"), L""},
        {"port of five digits, leading zeros kept", {L"--play", L"bf2", L"--port", L"00042"}, {1680, 1050},
         Target::StockGame, boxes(false, false, false, false, true, L"00042"), L""},
        {"port above the range, as the port box takes it", {L"--play", L"bf2", L"--port", L"99999"}, {1680, 1050},
         Target::StockGame, boxes(false, false, false, false, true, L"99999"), L""},
        {"everything, options before the target",
         {L"--port", L"16567", L"--play-now", L"--multi", L"--no-intro", L"--windowed", L"--resolution", L"1440x900",
          L"--play", L"pr"},
         {1920, 1200}, Target::ProjectReality, boxes(true, true, true, true, true, L"16567"), L"' +menu 1 +szx 1440 +szy 900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLineRequest r = read_command_line(c.args, c.screen.width, c.screen.height);
        ASSERT_EQ(r.kind, Kind::Play) << ::testing::PrintToString(r.text);
        EXPECT_EQ(r.target, c.target);
        expect_same_options(c.options, r.options);
        EXPECT_EQ(r.resolution_fragment, c.resolution);
    }
}

TEST(CommandLine, NoArgumentsOpensTheWindow) {
    const CommandLineRequest r = read_command_line({}, 1280, 800);
    EXPECT_EQ(r.kind, Kind::NoArguments);
    EXPECT_TRUE(r.text.empty());
}

// --servers without a file to write opens the server window, with the same target and
// sources an export would use; the refusals of the export's options hold for it too.
TEST(CommandLine, ServersWithoutAFileOpenTheServerWindow) {
    struct Case {
        const char* name;
        Args args;
        Kind kind;
        bool has_target;
        std::optional<std::string> list_url;
        std::size_t masters;  // given --master options; (size_t)-1: none given
    } const cases[] = {
        {"every target", {L"--servers"}, Kind::ServerWindow, false, std::nullopt, std::size_t(-1)},
        {"one tile", {L"--servers", L"pr"}, Kind::ServerWindow, true, std::nullopt, std::size_t(-1)},
        {"own sources", {L"--servers", L"fh2", L"--list-url", L"http://127.0.0.1:8080/", L"--master", L"127.0.0.1:2891"},
         Kind::ServerWindow, true, std::string("http://127.0.0.1:8080/"), 1},
        {"no master", {L"--servers", L"--master", L"none"}, Kind::ServerWindow, false, std::nullopt, 0},
        {"a file still exports", {L"--servers", L"pr", L"--export", L"f"}, Kind::Servers, true, std::nullopt,
         std::size_t(-1)},
        {"a play option is refused", {L"--servers", L"pr", L"--windowed"}, Kind::Invalid, false, std::nullopt,
         std::size_t(-1)},
        {"a bad target is refused", {L"--servers", L".."}, Kind::Invalid, false, std::nullopt, std::size_t(-1)},
        {"with --play is refused", {L"--play", L"pr", L"--servers"}, Kind::Invalid, false, std::nullopt,
         std::size_t(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + ::testing::PrintToString(printed(c.args)));
        const CommandLineRequest r = read_command_line(c.args, 1280, 800);
        ASSERT_EQ(r.kind, c.kind) << ::testing::PrintToString(r.text);
        if (c.kind == Kind::Invalid) continue;
        EXPECT_EQ(r.servers.only.has_value(), c.has_target);
        EXPECT_EQ(r.servers.list_url, c.list_url);
        EXPECT_EQ(r.servers.masters.has_value(), c.masters != std::size_t(-1));
        if (r.servers.masters && c.masters != std::size_t(-1)) EXPECT_EQ(r.servers.masters->size(), c.masters);
        EXPECT_EQ(r.servers.file.empty(), c.kind == Kind::ServerWindow);
    }
}

TEST(CommandLine, HelpWinsOverEverythingElse) {
    const Args cases[] = {
        {L"--help"},
        {L"/?"},
        {L"--play", L"bf2", L"--help"},
        {L"--nonsense", L"/?"},
        {L"--port", L"--help"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(printed(args)));
        const CommandLineRequest r = read_command_line(args, 1280, 800);
        EXPECT_EQ(r.kind, Kind::Help);
        EXPECT_EQ(r.text, command_line_usage(1280, 800));
    }
}

TEST(CommandLine, UsageNamesEveryTargetOptionAndTheResolutionsOfThisScreen) {
    struct Case {
        Screen screen;
        const wchar_t* resolutions;
    } const cases[] = {
        {{1280, 800}, L"Valid resolutions on this screen (1280x800): 800x600, 1024x768, 1280x800."},
        {{1680, 1050}, L"Valid resolutions on this screen (1680x1050): 800x600, 1024x768, 1280x1024, 1440x900, "
                       L"1680x1050."},
        {{1024, 768}, L"Valid resolutions on this screen (1024x768): 800x600, 1024x768."},
    };
    for (const Case& c : cases) {
        const std::wstring usage = command_line_usage(c.screen.width, c.screen.height);
        SCOPED_TRACE(::testing::PrintToString(usage));
        EXPECT_NE(usage.find(L"Varnhold.exe --play TARGET [--resolution WxH] [--windowed] [--no-intro] [--multi] "
                             L"[--play-now] [--port N]"),
                  std::wstring::npos);
        EXPECT_NE(usage.find(c.resolutions), std::wstring::npos);
        for (const wchar_t* word :
             {L"bf2\tBattlefield 2", L"sf\tSpecial Forces", L"pr\tProject Reality", L"fh2\tForgotten Hope 2",
              L"opk2\tOperation Peacekeeper 2", L"sandbox\tSandbox", L"--windowed\t+fullscreen 0",
              L"--no-intro\t+restart", L"--multi\t\t+multi", L"--play-now\t+playNow", L"--port N\t+port", L"/?",
              L"--join HOST[:PORT]\t+joinServer HOST +port PORT", L"--password TEXT\t+password TEXT",
              L"bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT]", L"--register-links\t", L"--unregister-links\t",
              L"NAME is bf2 (the same as none), xpack, pr, fh2, opk2, sandbox", L"--servers [TARGET]\t",
              L"--list-url and --master", L"--master none"})
            EXPECT_NE(usage.find(word), std::wstring::npos) << ::testing::PrintToString(std::wstring(word));
    }
}

const wchar_t kTargets[] = L"Valid targets: bf2, sf, pr, fh2, opk2, sandbox.";
const wchar_t kOptions[] =
    L"Valid options: --play, --resolution, --windowed, --no-intro, --multi, --play-now, --port, --join, --password, "
    L"--when-free, --verify-seconds, --reserved-slot, --alert-only, --register-links, --unregister-links, --servers, --export, --list-url, --master, --help, /?.";
const wchar_t kRefusalLead[] = L"Varnhold cannot follow its command line, so it starts nothing.\r\n\r\n";
const wchar_t kUsageTail[] =
    L"\r\n\r\nUsage:\r\n"
    L"Varnhold.exe --play TARGET [--resolution WxH] [--windowed] [--no-intro] [--multi] [--play-now] [--port N]\r\n"
    L"Varnhold.exe --play TARGET --join HOST[:PORT] [--password TEXT] [--resolution WxH] [--windowed] [--no-intro] "
    L"[--multi] [--play-now] [--when-free]\r\n"
    L"Varnhold.exe \"bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT]\" [--when-free]\r\n"
    L"Varnhold.exe --register-links | --unregister-links\r\n"
    L"Varnhold.exe --servers [TARGET] [--export FILE] [--list-url URL] [--master HOST[:PORT]]...\r\n"
    L"Varnhold.exe --help explains each option.";
const wchar_t kPort[] = L"A port number is 1 to 5 digits (0 to 9), such as 16567.";

TEST(CommandLine, ErrorsNameTheProblemAndTheValidValues) {
    struct Case {
        const char* name;
        Args args;
        Screen screen;
        const wchar_t* problem;
        const wchar_t* valid;
    } const cases[] = {
        {"unknown option", {L"--play", L"bf2", L"--fullscreen"}, {1680, 1050},
         L"Varnhold does not know the argument \"--fullscreen\".", kOptions},
        {"a value-joined form", {L"--play=bf2"}, {1680, 1050}, L"Varnhold does not know the argument \"--play=bf2\".",
         kOptions},
        {"a target without --play", {L"bf2"}, {1680, 1050}, L"Varnhold does not know the argument \"bf2\".",
         kOptions},
        {"an empty argument", {L"--play", L"bf2", L""}, {1680, 1050}, L"Varnhold does not know the argument \"\".",
         kOptions},
        {"a stray value after a flag", {L"--play", L"bf2", L"--windowed", L"yes"}, {1680, 1050},
         L"Varnhold does not know the argument \"yes\".", kOptions},
        {"unknown target", {L"--play", L"bf3"}, {1680, 1050}, L"\"bf3\" is not a target of --play.", kTargets},
        {"target in capitals", {L"--play", L"BF2"}, {1680, 1050}, L"\"BF2\" is not a target of --play.", kTargets},
        {"a control's name", {L"--play", L"StockGameTile"}, {1680, 1050}, L"\"StockGameTile\" is not a target of --play.",
         kTargets},
        {"--play last", {L"--windowed", L"--play"}, {1680, 1050}, L"--play needs a target after it.", kTargets},
        {"--play followed by an option", {L"--play", L"--windowed"}, {1680, 1050}, L"--play needs a target after it.",
         kTargets},
        {"--port last", {L"--play", L"bf2", L"--port"}, {1680, 1050}, L"--port needs a port number after it.", kPort},
        {"--port followed by an option", {L"--play", L"bf2", L"--port", L"--multi"}, {1680, 1050},
         L"--port needs a port number after it.", kPort},
        {"six digits", {L"--play", L"bf2", L"--port", L"123456"}, {1680, 1050}, L"\"123456\" is not a port number.",
         kPort},
        {"a letter", {L"--play", L"bf2", L"--port", L"12a45"}, {1680, 1050}, L"\"12a45\" is not a port number.", kPort},
        {"an empty port", {L"--play", L"bf2", L"--port", L""}, {1680, 1050}, L"\"\" is not a port number.", kPort},
        {"a sign", {L"--play", L"bf2", L"--port", L"-1"}, {1680, 1050}, L"\"-1\" is not a port number.", kPort},
        {"full-width digits", {L"--play", L"bf2", L"--port", L"\xFF11\xFF12"}, {1680, 1050},
         L"\"\xFF11\xFF12\" is not a port number.", kPort},
        {"a blank around the digits", {L"--play", L"bf2", L"--port", L" 1234"}, {1680, 1050},
         L"\" 1234\" is not a port number.", kPort},
        {"--resolution last", {L"--play", L"bf2", L"--resolution"}, {1024, 768},
         L"--resolution needs a resolution after it.", L"Valid resolutions on this screen (1024x768): 800x600, 1024x768."},
        {"a preset disabled on this screen", {L"--play", L"bf2", L"--resolution", L"1280x1024"}, {1024, 768},
         L"\"1280x1024\" is not a resolution the window offers on this screen.",
         L"Valid resolutions on this screen (1024x768): 800x600, 1024x768."},
        {"a preset too tall only", {L"--play", L"bf2", L"--resolution", L"1280x1024"}, {1280, 800},
         L"\"1280x1024\" is not a resolution the window offers on this screen.",
         L"Valid resolutions on this screen (1280x800): 800x600, 1024x768, 1280x800."},
        {"the screen's size where no native choice is offered", {L"--play", L"bf2", L"--resolution", L"1280x900"},
         {1280, 900}, L"\"1280x900\" is not a resolution the window offers on this screen.",
         L"Valid resolutions on this screen (1280x900): 800x600, 1024x768."},
        {"another screen's native size", {L"--play", L"bf2", L"--resolution", L"1280x800"}, {1920, 1080},
         L"\"1280x800\" is not a resolution the window offers on this screen.",
         L"Valid resolutions on this screen (1920x1080): 800x600, 1024x768, 1280x1024, 1440x900, 1680x1050, "
         L"1920x1080."},
        {"a capital X", {L"--play", L"bf2", L"--resolution", L"1024X768"}, {1680, 1050},
         L"\"1024X768\" is not a resolution the window offers on this screen.",
         L"Valid resolutions on this screen (1680x1050): 800x600, 1024x768, 1280x1024, 1440x900, 1680x1050."},
        {"a resolution with a blank", {L"--play", L"bf2", L"--resolution", L"1024 x 768"}, {1680, 1050},
         L"\"1024 x 768\" is not a resolution the window offers on this screen.",
         L"Valid resolutions on this screen (1680x1050): 800x600, 1024x768, 1280x1024, 1440x900, 1680x1050."},
        {"an option without --play", {L"--windowed"}, {1680, 1050},
         L"--windowed is given without --play TARGET, so there is nothing to start.", kTargets},
        {"options without --play name the first", {L"--port", L"16567", L"--multi"}, {1680, 1050},
         L"--port is given without --play TARGET, so there is nothing to start.", kTargets},
        {"a valid resolution without --play", {L"--resolution", L"1024x768"}, {1680, 1050},
         L"--resolution is given without --play TARGET, so there is nothing to start.", kTargets},
        {"--play twice", {L"--play", L"bf2", L"--play", L"pr"}, {1680, 1050}, L"--play is given more than once.",
         L"Give each option at most once."},
        {"a flag twice", {L"--play", L"bf2", L"--windowed", L"--windowed"}, {1680, 1050},
         L"--windowed is given more than once.", L"Give each option at most once."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + ::testing::PrintToString(printed(c.args)));
        const CommandLineRequest r = read_command_line(c.args, c.screen.width, c.screen.height);
        ASSERT_EQ(r.kind, Kind::Invalid);
        EXPECT_EQ(r.text, kRefusalLead + std::wstring(c.problem) + L"\r\n" + c.valid + kUsageTail);
    }
}

// ---------------------------------------------------------------------------------------
// A start from the command line against a click with the same choices, over the same fakes.

const std::wstring kGame = L"E:\\Games\\BF2";

// A player whose settings know the game folder and English, with every archive in place.
void lay_out(FakeWorld& w, Screen screen) {
    w.files.add_folder(testing::kRoaming);
    w.files.add_folder(testing::kSettingsDir);
    w.files.put_file(testing::kSettingsFile, make_record(12, "E:\\Games\\BF2", 2, "en"));
    w.files.add_folder(kGame + L"\\mods\\bf2\\shaders");
    w.files.put_file(kGame + L"\\mods\\bf2\\shaders_client.zip", "STOCK");
    for (const wchar_t* mod : {L"pr", L"fh2", L"opk2"})
        w.files.put_file(kGame + L"\\mods\\" + mod + L"\\shaders_client.zip", "MOD");
    w.files.put_file(kGame + L"\\mods\\pr\\pr.exe", "PR");
    w.system.width = screen.width;
    w.system.height = screen.height;
}

// What the player does in the window: -1 no resolution clicked, 0 to 4 a preset, 5 the
// native choice; then the boxes.
struct Choices {
    const char* name;
    Args options;  // the command line, less --play TARGET
    int resolution_click;
    LaunchOptions boxes;
    Screen screen;
    const wchar_t* stock_arguments;  // what the stock game gets, written out
};

const Choices kChoices[] = {
    {"nothing chosen, no native choice", {}, -1, LaunchOptions{}, {1680, 1050}, L" +fullscreen 1'"},
    {"nothing chosen, start-up default", {}, -1, LaunchOptions{}, {1280, 800},
     L"' +menu 1 +fullscreen 1 +szx 1280 +szy 800 +fullscreen 1'"},
    {"preset and windowed", {L"--resolution", L"1280x1024", L"--windowed"}, 2, boxes(true, false, false, false, false),
     {1680, 1050}, L"' +menu 1 +szx 1280 +szy 1024 +fullscreen 0'"},
    {"native choice clicked", {L"--resolution", L"1366x768"}, 5, LaunchOptions{}, {1366, 768},
     L"' +menu 1 +szx 1366 +szy 768 +fullscreen 1'"},
    {"preset over the start-up default, no intro, multi", {L"--no-intro", L"--resolution", L"800x600", L"--multi"}, 0,
     boxes(false, true, true, false, false), {1280, 800}, L"' +menu 1 +szx 800 +szy 600 +fullscreen 1 +restart 1 +multi 1'"},
    {"play now and a port", {L"--play-now", L"--port", L"29900"}, -1, boxes(false, false, false, true, true, L"29900"),
     {1680, 1050}, L" +fullscreen 1 +playNow 1 +port 29900'"},
    {"everything", {L"--windowed", L"--no-intro", L"--multi", L"--play-now", L"--port", L"16567", L"--resolution",
                    L"1680x1050"},
     4, boxes(true, true, true, true, true, L"16567"), {1920, 1200},
     L"' +menu 1 +szx 1680 +szy 1050 +fullscreen 0 +restart 1 +multi 1 +playNow 1 +port 16567'"},
};

struct Outcome {
    FakeWorld w;
    LauncherState state;
    int code = -1;
};

std::unique_ptr<Outcome> by_click(Target target, const Choices& c) {
    auto o = std::make_unique<Outcome>();
    lay_out(o->w, c.screen);
    EXPECT_EQ(run_startup(o->state, o->w.ports, o->w.front), StartupEnd::WindowOpens);
    // What on_preset and on_native_resolution set.
    if (c.resolution_click >= 0 && c.resolution_click < kPresetCount)
        o->state.resolution_fragment = preset_fragment(c.resolution_click);
    else if (c.resolution_click == kPresetCount)
        o->state.resolution_fragment = native_click_fragment(o->state.screen_width, o->state.screen_height);
    o->code = launch(o->state, target, c.boxes, o->w.ports);
    return o;
}

std::unique_ptr<Outcome> by_command_line(const wchar_t* target, const Choices& c) {
    auto o = std::make_unique<Outcome>();
    lay_out(o->w, c.screen);
    Args args{L"--play", target};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandLineRequest r = read_command_line(args, c.screen.width, c.screen.height);
    EXPECT_EQ(r.kind, Kind::Play) << ::testing::PrintToString(r.text);
    EXPECT_EQ(run_startup(o->state, o->w.ports, o->w.front), StartupEnd::WindowOpens);
    o->code = play_from_command_line(o->state, r, o->w.ports);
    return o;
}

TEST(CommandLineMatchesAClick, EveryTargetForATableOfChoices) {
    for (const Tile& t : kTiles) {
        for (const Choices& c : kChoices) {
            SCOPED_TRACE(::testing::PrintToString(std::wstring(t.name)) + " | " + c.name);
            const auto click = by_click(t.target, c);
            const auto line = by_command_line(t.name, c);
            // The same copies, start and exit, in the same order, with nothing else asked.
            EXPECT_EQ(line->w.journal, click->w.journal);
            ASSERT_EQ(click->w.system.shell_calls.size(), 1u);
            ASSERT_EQ(line->w.system.shell_calls.size(), 1u);
            EXPECT_EQ(line->w.system.shell_calls[0].file, click->w.system.shell_calls[0].file);
            EXPECT_EQ(line->w.system.shell_calls[0].parameters, click->w.system.shell_calls[0].parameters);
            EXPECT_EQ(line->w.system.shell_calls[0].directory, click->w.system.shell_calls[0].directory);
            EXPECT_EQ(line->w.system.exit_codes, click->w.system.exit_codes);
            EXPECT_EQ(line->code, click->code);
            EXPECT_EQ(line->w.files.bytes(kGame + L"\\mods\\bf2\\shaders_client.zip"),
                      click->w.files.bytes(kGame + L"\\mods\\bf2\\shaders_client.zip"));
            if (t.target == Target::StockGame) {
                EXPECT_EQ(line->w.system.shell_calls[0].parameters, c.stock_arguments);
            }
        }
    }
}

TEST(CommandLineMatchesAClick, ARefusedStartEndsWithTheSameBoxAndCode) {
    Choices c = kChoices[0];
    auto click = std::make_unique<Outcome>();
    lay_out(click->w, c.screen);
    click->w.system.shell_result = {false, 5};
    run_startup(click->state, click->w.ports, click->w.front);
    click->code = launch(click->state, Target::ProjectReality, LaunchOptions{}, click->w.ports);

    auto line = std::make_unique<Outcome>();
    lay_out(line->w, c.screen);
    line->w.system.shell_result = {false, 5};
    run_startup(line->state, line->w.ports, line->w.front);
    line->code = play_from_command_line(line->state, read_command_line({L"--play", L"pr"}, 1680, 1050), line->w.ports);

    EXPECT_EQ(line->code, 1);
    EXPECT_EQ(line->code, click->code);
    EXPECT_EQ(line->w.journal, click->w.journal);
    ASSERT_EQ(line->w.dialogs.messages.size(), 1u);
    EXPECT_EQ(line->w.dialogs.messages[0].text, click->w.dialogs.messages[0].text);
}

TEST(PlayFromCommandLine, NothingStartsWithoutAGameFolder) {
    FakeWorld w;
    LauncherState state;  // a start-up that was abandoned before the folder was known
    const CommandLineRequest r = read_command_line({L"--play", L"bf2", L"--windowed"}, 1680, 1050);
    ASSERT_EQ(r.kind, Kind::Play);
    EXPECT_EQ(play_from_command_line(state, r, w.ports), kExitStartupFailed);
    EXPECT_NE(kExitStartupFailed, 0);
    EXPECT_TRUE(w.journal.empty());
    EXPECT_TRUE(w.system.shell_calls.empty());
}

// ---------------------------------------------------------------------------------------
// Joins: from --join and from links.

TEST(CommandLine, JoinRequests) {
    struct Case {
        const char* name;
        Args args;
        Target target;
        const wchar_t* other_mod;
        const wchar_t* host;
        std::uint16_t port;
        const wchar_t* password;
        LaunchOptions options;
    } const cases[] = {
        {"join, the game's port", {L"--play", L"pr", L"--join", L"203.0.113.7"}, Target::ProjectReality, L"",
         L"203.0.113.7", 16567, L"", LaunchOptions{}},
        {"join with port, password and options, in any order",
         {L"--join", L"play.example.net:29900", L"--password", L"s3cret", L"--windowed", L"--play", L"fh2"},
         Target::ForgottenHope2, L"", L"play.example.net", 29900, L"s3cret", boxes(true, false, false, false, false)},
        {"a password that starts like an option", {L"--play", L"bf2", L"--join", L"1.2.3.4", L"--password", L"--x-y"},
         Target::StockGame, L"", L"1.2.3.4", 16567, L"--x-y", LaunchOptions{}},
        {"multi", {L"--play", L"sandbox", L"--join", L"1.2.3.4", L"--multi"}, Target::Sandbox, L"", L"1.2.3.4", 16567,
         L"", boxes(false, false, true, false, false)},
        {"link without mod: the stock game", {L"bf2://203.0.113.7:16567"}, Target::StockGame, L"", L"203.0.113.7",
         16567, L"", LaunchOptions{}},
        {"link, mod bf2", {L"bf2://203.0.113.7:16567/?mod=bf2"}, Target::StockGame, L"", L"203.0.113.7", 16567, L"",
         LaunchOptions{}},
        {"link, xpack: Special Forces", {L"bf2://203.0.113.7:16567?mod=xpack"}, Target::SpecialForces, L"",
         L"203.0.113.7", 16567, L"", LaunchOptions{}},
        {"link, PR in capitals", {L"BF2://203.0.113.7:16567?MOD=PR"}, Target::ProjectReality, L"", L"203.0.113.7",
         16567, L"", LaunchOptions{}},
        {"link, fh2, password", {L"bf2://203.0.113.7?mod=fh2&password=pw%21"}, Target::ForgottenHope2, L"",
         L"203.0.113.7", 16567, L"pw!", LaunchOptions{}},
        {"link, opk2", {L"bf2://203.0.113.7:1?mod=opk2"}, Target::Peacekeeper2, L"", L"203.0.113.7", 1, L"",
         LaunchOptions{}},
        {"link, sandbox", {L"bf2://203.0.113.7:16567?mod=Sandbox"}, Target::Sandbox, L"", L"203.0.113.7", 16567, L"",
         LaunchOptions{}},
        {"link, another modification", {L"bf2://203.0.113.7:16567?mod=Dragon_Fly-2"}, Target::StockGame,
         L"Dragon_Fly-2", L"203.0.113.7", 16567, L"", LaunchOptions{}},
        {"a password that starts as a link does", {L"--play", L"pr", L"--join", L"203.0.113.7", L"--password",
                                                    L"bf2:Zq9secret"},
         Target::ProjectReality, L"", L"203.0.113.7", 16567, L"bf2:Zq9secret", LaunchOptions{}},
        {"a password that is a whole link", {L"--password", L"bf2://1.2.3.4", L"--join", L"203.0.113.7", L"--play",
                                              L"bf2"},
         Target::StockGame, L"", L"203.0.113.7", 16567, L"bf2://1.2.3.4", LaunchOptions{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLineRequest r = read_command_line(c.args, 1280, 800);
        ASSERT_EQ(r.kind, Kind::Play) << ::testing::PrintToString(r.text);
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.other_mod, c.other_mod);
        ASSERT_TRUE(r.join.has_value());
        EXPECT_EQ(r.join->server.host, c.host);
        EXPECT_EQ(r.join->server.port, c.port);
        EXPECT_EQ(r.join->password, c.password);
        expect_same_options(c.options, r.options);
        EXPECT_FALSE(r.options.use_port);
        // As without a join: the resolution the window starts with.
        EXPECT_EQ(r.resolution_fragment, L"' +menu 1 +fullscreen 1 +szx 1280 +szy 800");
    }
}

TEST(CommandLine, LinkRegistrationComesAlone) {
    EXPECT_EQ(read_command_line({L"--register-links"}, 1680, 1050).kind, Kind::RegisterLinks);
    EXPECT_EQ(read_command_line({L"--unregister-links"}, 1680, 1050).kind, Kind::UnregisterLinks);
}

// Every password of the table holds "Zq9", which no refusal may show.
TEST(CommandLine, JoinRefusalsSayWhatIsWrongAndNeverThePassword) {
    struct Case {
        const char* name;
        Args args;
        std::vector<const wchar_t*> said;
    } const cases[] = {
        {"join and port", {L"--play", L"pr", L"--join", L"1.2.3.4", L"--port", L"16567"},
         {L"--join and --port are given together", L"HOST is a dotted IPv4 address"}},
        {"password without join", {L"--play", L"pr", L"--password", L"Zq9x"},
         {L"--password is given without --join HOST"}},
        {"join without play", {L"--join", L"1.2.3.4"}, {L"--join is given without --play TARGET"}},
        {"join last", {L"--play", L"pr", L"--join"}, {L"--join needs the server's address after it."}},
        {"join followed by an option", {L"--play", L"pr", L"--join", L"--windowed"},
         {L"--join needs the server's address after it."}},
        {"IPv6", {L"--play", L"pr", L"--join", L"[::1]:16567"}, {L"IPv6"}},
        {"a '+' in the address", {L"--play", L"pr", L"--join", L"1.2.3.4 +restart 1"}, {L"holds a character"}},
        {"a port out of range", {L"--play", L"pr", L"--join", L"1.2.3.4:70000"}, {L"not a number from 1 to 65535"}},
        {"a space and a '+' in the password", {L"--play", L"pr", L"--join", L"1.2.3.4", L"--password", L"Zq9 +restart"},
         {L"cannot carry", L"A server password is 1 to 64 characters"}},
        {"an apostrophe in the password", {L"--play", L"pr", L"--join", L"1.2.3.4", L"--password", L"Zq9'"},
         {L"cannot carry"}},
        {"a password of 65", {L"--play", L"pr", L"--join", L"1.2.3.4", L"--password", L"Zq9" + std::wstring(62, L'x')},
         {L"longer than 64"}},
        {"password last", {L"--play", L"pr", L"--join", L"1.2.3.4", L"--password"},
         {L"--password needs the server's password after it."}},
        {"password followed by an option", {L"--play", L"pr", L"--join", L"1.2.3.4", L"--password", L"--windowed"},
         {L"--password needs the server's password after it."}},
        {"a password in two arguments", {L"--play", L"pr", L"--join", L"1.2.3.4", L"--password", L"Zq9a", L"Zq9a"},
         {L"Varnhold does not know the argument \"***\"."}},
        {"a password given with '='", {L"--play", L"pr", L"--join", L"1.2.3.4", L"--password=Zq9"},
         {L"the argument that starts with --password"}},
        {"two passwords", {L"--play", L"pr", L"--join", L"1.2.3.4", L"--password", L"Zq9a", L"--password", L"Zq9b"},
         {L"--password is given more than once."}},
        {"the password put where a port goes too",
         {L"--play", L"pr", L"--port", L"Zq9p", L"--join", L"1.2.3.4", L"--password", L"Zq9p"},
         {L"\"***\" is not a port number."}},
        {"a password that starts as a link does, and an unknown argument",
         {L"--play", L"pr", L"--join", L"203.0.113.7", L"--password", L"bf2:Zq9secret", L"--bogus"},
         {L"Varnhold does not know the argument \"--bogus\"."}},
        {"a password that is the mask, given twice", {L"--play", L"pr", L"--join", L"1.2.3.4", L"--password", L"***",
                                                        L"***"},
         {L"Varnhold does not know the argument \"***\"."}},
        {"a password of one star, given twice", {L"--play", L"pr", L"--join", L"1.2.3.4", L"--password", L"*", L"*"},
         {L"Varnhold does not know the argument \"***\"."}},
        {"a password of two stars, given twice", {L"--play", L"pr", L"--join", L"1.2.3.4", L"--password", L"**",
                                                   L"**"},
         {L"Varnhold does not know the argument \"***\"."}},
        {"a password that holds the mask, given twice",
         {L"--play", L"pr", L"--join", L"1.2.3.4", L"--password", L"Zq9***", L"Zq9***"},
         {L"Varnhold does not know the argument \"***\"."}},
        {"register with more", {L"--register-links", L"--windowed"}, {L"--register-links is given with other arguments"}},
        {"unregister with more", {L"--play", L"bf2", L"--unregister-links"},
         {L"--unregister-links is given with other arguments"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + ::testing::PrintToString(printed(c.args)));
        const CommandLineRequest r = read_command_line(c.args, 1680, 1050);
        ASSERT_EQ(r.kind, Kind::Invalid);
        EXPECT_EQ(r.text.compare(0, std::wstring(kRefusalLead).size(), kRefusalLead), 0);
        EXPECT_NE(r.text.find(kUsageTail), std::wstring::npos);
        for (const wchar_t* part : c.said)
            EXPECT_NE(r.text.find(part), std::wstring::npos) << ::testing::PrintToString(r.text);
        EXPECT_EQ(r.text.find(L"Zq9"), std::wstring::npos) << ::testing::PrintToString(r.text);
    }
}

TEST(CommandLine, RefusedLinksShowTheLinkMaskedAndWhatIsAccepted) {
    struct Case {
        const char* name;
        Args args;
        const wchar_t* problem;
        const wchar_t* shown;
    } const cases[] = {
        {"a '+' in the password", {L"bf2://1.2.3.4:16567?mod=pr&password=Zq9+restart"}, L"cannot carry",
         L"bf2://1.2.3.4:16567?mod=pr&password=***"},
        {"IPv6", {L"bf2://[::1]:16567?password=Zq9"}, L"IPv6", L"bf2://[::1]:16567?password=***"},
        {"a path", {L"bf2://1.2.3.4/join?password=Zq9"}, L"a path", L"bf2://1.2.3.4/join?password=***"},
        {"a user part", {L"bf2://me:Zq9@1.2.3.4"}, L"user part", L"bf2://***@1.2.3.4"},
        {"with other arguments", {L"--play", L"bf2", L"bf2://1.2.3.4?password=Zq9"}, L"comes alone",
         L"bf2://1.2.3.4?password=***"},
        {"a second mod", {L"bf2://1.2.3.4?mod=pr&password=Zq9&mod=fh2"}, L"names a modification twice",
         L"bf2://1.2.3.4?mod=pr&password=***&mod=fh2"},
        {"a device as the modification", {L"bf2://1.2.3.4?mod=COM1&password=Zq9"}, L"Windows device",
         L"bf2://1.2.3.4?mod=COM1&password=***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLineRequest r = read_command_line(c.args, 1680, 1050);
        ASSERT_EQ(r.kind, Kind::Invalid);
        EXPECT_EQ(r.text.find(L"Varnhold cannot follow this link, so it starts nothing.\r\n\r\n"), 0u);
        EXPECT_NE(r.text.find(c.problem), std::wstring::npos) << ::testing::PrintToString(r.text);
        EXPECT_NE(r.text.find(std::wstring(L"\r\n\r\nLink: ") + c.shown + L"\r\n\r\n"), std::wstring::npos)
            << ::testing::PrintToString(r.text);
        for (const wchar_t* accepted : {L"Accepted: bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT]",
                                        L"PORT is 1 to 65535", L"NAME is bf2", L"TEXT: A server password"})
            EXPECT_NE(r.text.find(accepted), std::wstring::npos) << ::testing::PrintToString(r.text);
        EXPECT_EQ(r.text.find(L"Zq9"), std::wstring::npos) << ::testing::PrintToString(r.text);
    }
}

// The game's own files of a player whose default profile holds Alpha's login.
void lay_out_profile(FakeWorld& w) {
    const std::wstring profiles = L"C:\\Users\\player\\Documents\\Battlefield 2\\Profiles";
    w.files.put_file(profiles + L"\\Global.con", "GlobalSettings.setDefaultUser \"0001\"\r\n");
    std::string stored;
    for (unsigned char b : testing::FakeSystem::fake_protect(std::string("secret") + '\0')) {
        const char* digits = "0123456789abcdef";
        stored += digits[b >> 4];
        stored += digits[b & 15];
    }
    w.files.put_file(profiles + L"\\0001\\Profile.con",
                     "LocalProfile.setGamespyNick \"Alpha\"\r\nLocalProfile.setPassword \"" + stored + "\"\r\n");
}

struct Joined {
    FakeWorld w;
    LauncherState state;
    int code = -1;
};

// A join after a start-up that went through; the file calls are the join's only.
std::unique_ptr<Joined> join(const Args& args, Screen screen, bool profile, const std::wstring& running = L"") {
    auto j = std::make_unique<Joined>();
    lay_out(j->w, screen);
    if (profile) lay_out_profile(j->w);
    j->w.files.add_folder(kGame + L"\\mods\\Dragon_Fly-2");
    if (!running.empty()) j->w.system.running.insert(running);
    const CommandLineRequest r = read_command_line(args, screen.width, screen.height);
    EXPECT_EQ(r.kind, Kind::Play) << ::testing::PrintToString(r.text);
    EXPECT_EQ(run_startup(j->state, j->w.ports, j->w.front), StartupEnd::WindowOpens);
    j->w.files.clear_calls();
    j->code = play_from_command_line(j->state, r, j->w.ports);
    return j;
}

// What a join adds to a click's calls: reading the profile, asking whether the game runs,
// and the history of joins.
testing::Journal without_join_reads(const testing::Journal& journal) {
    testing::Journal kept;
    bool writing_history = false;  // from making sure of the settings folder to the rename
    for (const std::wstring& entry : journal) {
        if (entry == L"files: create_folder " + testing::kSettingsDir) writing_history = true;
        if (writing_history) {
            writing_history = entry.find(L"replace_file") == std::wstring::npos;
            continue;
        }
        // The history's reading, and its check that a history it could not read is not there.
        const bool history_check = entry == L"files: file_exists " + testing::kSettingsDir + L"\\history.txt";
        if (entry.find(L"read_small_file") == std::wstring::npos && entry.find(L"program_running") == std::wstring::npos &&
            !history_check)
            kept.push_back(entry);
    }
    return kept;
}

// The link's mod name of each target.
const wchar_t* link_mod(Target target) {
    switch (target) {
        case Target::StockGame: return L"bf2";
        case Target::SpecialForces: return L"xpack";
        case Target::ProjectReality: return L"pr";
        case Target::ForgottenHope2: return L"fh2";
        case Target::Peacekeeper2: return L"opk2";
        case Target::Sandbox: return L"sandbox";
    }
    return L"";
}

TEST(JoinMatchesAClick, EveryTargetForATableOfChoicesWithTheServerInThePortsPlace) {
    const std::wstring fragment = L" +joinServer 203.0.113.7 +port 29900";
    for (const Tile& t : kTiles) {
        for (const Choices& c : kChoices) {
            if (c.boxes.use_port) continue;  // a join has the server's port
            SCOPED_TRACE(::testing::PrintToString(std::wstring(t.name)) + " | " + c.name);
            const auto click = by_click(t.target, c);
            Args args{L"--play", t.name, L"--join", L"203.0.113.7:29900"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const auto line = join(args, c.screen, false);
            EXPECT_EQ(without_join_reads(line->w.journal), click->w.journal);
            ASSERT_EQ(click->w.system.shell_calls.size(), 1u);
            ASSERT_EQ(line->w.system.shell_calls.size(), 1u);
            std::wstring expected = click->w.system.shell_calls[0].parameters;
            ASSERT_EQ(expected.back(), L'\'');
            expected.insert(expected.size() - 1, fragment);
            EXPECT_EQ(line->w.system.shell_calls[0].parameters, expected);
            EXPECT_EQ(line->w.system.shell_calls[0].file, click->w.system.shell_calls[0].file);
            EXPECT_EQ(line->w.system.shell_calls[0].directory, click->w.system.shell_calls[0].directory);
            EXPECT_EQ(line->code, 0);
            EXPECT_EQ(line->w.system.exit_codes, click->w.system.exit_codes);
            // The link to the same server gives the same start, when nothing is chosen.
            if (c.options.empty()) {
                const auto link = join({std::wstring(L"bf2://203.0.113.7:29900?mod=") + link_mod(t.target)},
                                       c.screen, false);
                EXPECT_EQ(link->w.journal, line->w.journal);
                ASSERT_EQ(link->w.system.shell_calls.size(), 1u);
                EXPECT_EQ(link->w.system.shell_calls[0].parameters, expected);
            }
        }
    }
}

TEST(Join, TheGameGetsTheServerTheLoginAndThePassword) {
    struct Case {
        const char* name;
        Args args;
        bool profile;
        const wchar_t* program;
        const wchar_t* arguments;
    } const cases[] = {
        {"the stock game", {L"bf2://203.0.113.7:16567?password=s3rv"}, true, L"bf2.exe",
         L" +fullscreen 1 +joinServer 203.0.113.7 +port 16567 +playerName Alpha +playerPassword secret +password s3rv'"},
        {"Special Forces", {L"bf2://203.0.113.7:16567?mod=xpack&password=s3rv"}, true, L"bf2.exe",
         L" +modPath mods/xpack +ignoreAsserts 1  +fullscreen 1 +joinServer 203.0.113.7 +port 16567 +playerName Alpha "
         L"+playerPassword secret +password s3rv'"},
        {"Project Reality, as the example in the README", {L"bf2://203.0.113.7:16567?mod=pr"}, true, L"pr.exe",
         L" +modPath mods/pr +restart 1 +fullscreen 1 +joinServer 203.0.113.7 +port 16567 +playerName Alpha "
         L"+playerPassword secret'"},
        {"Forgotten Hope 2", {L"bf2://203.0.113.7:16567?mod=fh2&password=s3rv"}, true, L"fh2.exe",
         L" +restart 1 +fullscreen 1 +joinServer 203.0.113.7 +port 16567 +playerName Alpha +playerPassword secret "
         L"+password s3rv'"},
        {"Operation Peacekeeper 2", {L"bf2://203.0.113.7:16567?mod=opk2&password=s3rv"}, true, L"bf2.exe",
         L" +modPath mods/opk2 +fullscreen 1  +fullscreen 1 +joinServer 203.0.113.7 +port 16567 +playerName Alpha "
         L"+playerPassword secret +password s3rv'"},
        {"Sandbox", {L"bf2://203.0.113.7:16567?mod=sandbox&password=s3rv"}, true, L"bf2.exe",
         L" +modPath mods/sandbox +fullscreen 1  +fullscreen 1 +joinServer 203.0.113.7 +port 16567 +playerName Alpha "
         L"+playerPassword secret +password s3rv'"},
        {"another modification", {L"bf2://203.0.113.7:16567?mod=Dragon_Fly-2&password=s3rv"}, true, L"bf2.exe",
         L" +modPath mods/Dragon_Fly-2 +ignoreAsserts 1  +fullscreen 1 +joinServer 203.0.113.7 +port 16567 "
         L"+playerName Alpha +playerPassword secret +password s3rv'"},
        {"no profile: no login", {L"bf2://203.0.113.7:16567?mod=pr&password=s3rv"}, false, L"pr.exe",
         L" +modPath mods/pr +restart 1 +fullscreen 1 +joinServer 203.0.113.7 +port 16567 +password s3rv'"},
        {"a join line with every option",
         {L"--play", L"fh2", L"--join", L"play.example.net", L"--password", L"s3rv", L"--windowed", L"--no-intro",
          L"--multi", L"--play-now", L"--resolution", L"1024x768"},
         true, L"fh2.exe",
         L" +restart 1' +menu 1 +szx 1024 +szy 768 +fullscreen 0 +restart 1 +multi 1 +playNow 1 +joinServer "
         L"play.example.net +port 16567 +playerName Alpha +playerPassword secret +password s3rv'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto j = join(c.args, {1680, 1050}, c.profile);
        EXPECT_EQ(j->code, 0);
        ASSERT_EQ(j->w.system.shell_calls.size(), 1u);
        EXPECT_EQ(j->w.system.shell_calls[0].file, kGame + L"\\" + c.program);
        EXPECT_EQ(j->w.system.shell_calls[0].parameters, c.arguments);
        EXPECT_EQ(j->w.system.shell_calls[0].directory, kGame);
        EXPECT_TRUE(j->w.dialogs.messages.empty());
        const std::vector<ServerAddress> history = read_history(j->w.files, testing::kSettingsDir);
        ASSERT_EQ(history.size(), 1u) << "the join is the history's newest server";
        EXPECT_EQ(history[0].host, c.args.size() == 1 ? L"203.0.113.7" : L"play.example.net");
        EXPECT_EQ(history[0].port, 16567);
    }
}

TEST(Join, AnotherModificationHasTheStockGamesCopies) {
    const auto other = join({L"bf2://203.0.113.7?mod=Dragon_Fly-2"}, {1680, 1050}, false);
    const auto sf = join({L"bf2://203.0.113.7?mod=xpack"}, {1680, 1050}, false);
    const auto copies = [](const std::vector<std::wstring>& calls) {
        std::vector<std::wstring> kept;
        for (const std::wstring& call : calls)
            if (call.compare(0, 5, L"copy ") == 0) kept.push_back(call);
        return kept;
    };
    EXPECT_EQ(copies(other->w.files.calls()), copies(sf->w.files.calls()));
    EXPECT_EQ(copies(sf->w.files.calls()).size(), 1u);
    EXPECT_EQ(other->w.files.bytes(kGame + L"\\mods\\bf2\\shaders_client.zip"), "STOCK");
}

TEST(Join, NothingStartsWhereTheGameRunsOrTheModificationIsMissing) {
    struct Case {
        const char* name;
        Args args;
        std::wstring running;  // a program running, full path
        int code;
        const wchar_t* said;
    } const cases[] = {
        {"Project Reality runs from the game folder", {L"bf2://203.0.113.7?mod=pr&password=Zq9"},
         kGame + L"\\pr.exe", kExitGameRunning, L"The game is running already (pr.exe in E:\\Games\\BF2)"},
        {"the stock game runs, a join of Sandbox", {L"--play", L"sandbox", L"--join", L"203.0.113.7"},
         kGame + L"\\bf2.exe", kExitGameRunning, L"a running game cannot join another server"},
        {"Project Reality runs, a link of the stock game", {L"bf2://203.0.113.7?mod=bf2&password=Zq9"},
         kGame + L"\\pr.exe", kExitGameRunning, L"The game is running already (pr.exe in E:\\Games\\BF2)"},
        {"Project Reality runs, a link of Forgotten Hope 2", {L"bf2://203.0.113.7?mod=fh2"}, kGame + L"\\pr.exe",
         kExitGameRunning, L"(pr.exe in E:\\Games\\BF2)"},
        {"Forgotten Hope 2 runs, a join of Project Reality", {L"--play", L"pr", L"--join", L"203.0.113.7"},
         kGame + L"\\fh2.exe", kExitGameRunning, L"(fh2.exe in E:\\Games\\BF2)"},
        {"Forgotten Hope 2 runs, a link of another modification", {L"bf2://203.0.113.7?mod=Dragon_Fly-2"},
         kGame + L"\\fh2.exe", kExitGameRunning, L"(fh2.exe in E:\\Games\\BF2)"},
        {"a modification without its folder", {L"bf2://203.0.113.7?mod=nomod&password=Zq9"}, L"",
         kExitInvalidCommandLine,
         L"The link names the modification \"nomod\", which is not installed: the game folder E:\\Games\\BF2 has "
         L"no folder mods\\nomod.\r\n\r\nLink: bf2://203.0.113.7?mod=nomod&password=***\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto j = join(c.args, {1680, 1050}, true, c.running);
        EXPECT_EQ(j->code, c.code);
        EXPECT_NE(c.code, 0);
        ASSERT_EQ(j->w.dialogs.messages.size(), 1u);
        EXPECT_EQ(j->w.dialogs.messages[0].kind, MessageKind::Error);
        EXPECT_NE(j->w.dialogs.messages[0].text.find(c.said), std::wstring::npos)
            << ::testing::PrintToString(j->w.dialogs.messages[0].text);
        EXPECT_EQ(j->w.dialogs.messages[0].text.find(L"Zq9"), std::wstring::npos);
        EXPECT_TRUE(j->w.system.shell_calls.empty());
        EXPECT_TRUE(j->w.system.exit_codes.empty());
        EXPECT_TRUE(read_history(j->w.files, testing::kSettingsDir).empty()) << "a join that starts nothing is no history";
        for (const std::wstring& call : j->w.files.calls()) EXPECT_EQ(call.find(L"copy"), std::wstring::npos) << call;
    }
}

TEST(Join, MultiStartsBesideARunningGameAndAnotherFoldersGameIsNoMatter) {
    struct Case {
        const char* name;
        Args args;
        std::wstring running;
    } const cases[] = {
        {"--multi", {L"--play", L"pr", L"--join", L"203.0.113.7", L"--multi"}, kGame + L"\\pr.exe"},
        {"another game folder", {L"bf2://203.0.113.7?mod=pr"}, L"D:\\Other\\BF2\\pr.exe"},
        {"--multi beside another target's game", {L"--play", L"bf2", L"--join", L"203.0.113.7", L"--multi"},
         kGame + L"\\pr.exe"},
        {"another game folder's other program", {L"bf2://203.0.113.7?mod=bf2"}, L"D:\\Other\\BF2\\fh2.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto j = join(c.args, {1680, 1050}, false, c.running);
        EXPECT_EQ(j->code, 0);
        EXPECT_EQ(j->w.system.shell_calls.size(), 1u);
    }
}


// ---------------------------------------------------------------------------------------
// A join armed for a watch: everything a join does but the start, done when the watch starts.


struct Armed {
    FakeWorld w;
    LauncherState state;
    Arming arming;
    testing::Journal journal;  // of the arming alone
};

std::unique_ptr<Armed> arm(const Args& args, Screen screen, bool profile, const std::wstring& running = L"") {
    auto a = std::make_unique<Armed>();
    lay_out(a->w, screen);
    if (profile) lay_out_profile(a->w);
    a->w.files.add_folder(kGame + L"\\mods\\Dragon_Fly-2");
    if (!running.empty()) a->w.system.running.insert(running);
    const CommandLineRequest r = read_command_line(args, screen.width, screen.height);
    EXPECT_EQ(r.kind, Kind::Play) << ::testing::PrintToString(r.text);
    EXPECT_EQ(run_startup(a->state, a->w.ports, a->w.front), StartupEnd::WindowOpens);
    a->w.files.clear_calls();
    a->w.journal.clear();
    a->arming = arm_join(a->state, r, a->w.ports);
    a->journal = a->w.journal;
    return a;
}

Args with_watch(Args args) {
    args.push_back(L"--when-free");
    return args;
}

TEST(ArmJoin, TheArmedStartIsTodaysJoinExactlyAndStartsOnlyWhenAsked) {
    const Args lines[] = {
        {L"--play", L"pr", L"--join", L"203.0.113.7:16567"},
        {L"--play", L"fh2", L"--join", L"play.example.net", L"--password", L"s3rv", L"--windowed", L"--no-intro",
         L"--play-now", L"--resolution", L"1024x768"},
        {L"bf2://203.0.113.7:16567?mod=xpack&password=s3rv"},
        {L"bf2://203.0.113.7?mod=Dragon_Fly-2"},
    };
    for (const Args& line : lines) {
        for (const bool profile : {true, false}) {
            SCOPED_TRACE(::testing::PrintToString(printed(line)) + (profile ? " with a login" : " without"));
            const auto joined = join(line, {1680, 1050}, profile);
            const auto armed = arm(with_watch(line), {1680, 1050}, profile);
            ASSERT_TRUE(armed->arming.armed);
            ASSERT_EQ(joined->w.system.shell_calls.size(), 1u);
            const testing::ShellCall& today = joined->w.system.shell_calls[0];
            const ArmedJoin& ready = *armed->arming.armed;
            EXPECT_EQ(ready.program, today.file);
            EXPECT_EQ(ready.arguments, today.parameters);
            EXPECT_EQ(ready.folder, today.directory);
            EXPECT_EQ(ready.game_folder, kGame);
            EXPECT_EQ(ready.nick, profile ? L"Alpha" : L"");
            // Nothing started, nothing ended: the copies and the history are made already.
            EXPECT_TRUE(armed->w.system.shell_calls.empty());
            EXPECT_TRUE(armed->w.system.exit_codes.empty());
            EXPECT_TRUE(armed->w.dialogs.messages.empty());
            EXPECT_EQ(armed->w.files.calls(), joined->w.files.calls());
            EXPECT_EQ(read_history(armed->w.files, testing::kSettingsDir).size(), 1u);
            // The start is that line, once, and the process goes on.
            armed->w.files.clear_calls();
            const ShellResult started = start_armed(ready, armed->w.system);
            EXPECT_TRUE(started.started);
            ASSERT_EQ(armed->w.system.shell_calls.size(), 1u);
            EXPECT_EQ(armed->w.system.shell_calls[0].file, today.file);
            EXPECT_EQ(armed->w.system.shell_calls[0].parameters, today.parameters);
            EXPECT_EQ(armed->w.system.shell_calls[0].directory, today.directory);
            EXPECT_TRUE(armed->w.system.exit_codes.empty());
            EXPECT_TRUE(armed->w.files.calls().empty()) << "no copy is left for the slot";
        }
    }
}

TEST(ArmJoin, TheServerPasswordAndTheLoginAreInTheArmedLine) {
    const auto armed = arm({L"--play", L"pr", L"--join", L"203.0.113.7", L"--password", L"Zq9s3rv", L"--when-free"},
                           {1680, 1050}, true);
    ASSERT_TRUE(armed->arming.armed);
    EXPECT_EQ(armed->arming.armed->arguments,
              L" +modPath mods/pr +restart 1 +fullscreen 1 +joinServer 203.0.113.7 +port 16567 +playerName Alpha "
              L"+playerPassword secret +password Zq9s3rv'");
}

TEST(ArmJoin, ARunningGameOrAMissingModificationRefusesAtArming) {
    struct Case {
        const char* name;
        Args args;
        std::wstring running;
        int code;
        const wchar_t* said;
    } const cases[] = {
        {"Project Reality runs", {L"bf2://203.0.113.7?mod=pr&password=Zq9", L"--when-free"}, kGame + L"\\pr.exe",
         kExitGameRunning, L"The game is running already (pr.exe in E:\\Games\\BF2)"},
        {"another program of the folder runs", {L"--play", L"bf2", L"--join", L"203.0.113.7", L"--when-free"},
         kGame + L"\\fh2.exe", kExitGameRunning, L"(fh2.exe in E:\\Games\\BF2)"},
        {"a modification without its folder", {L"bf2://203.0.113.7?mod=nomod&password=Zq9", L"--when-free"}, L"",
         kExitInvalidCommandLine, L"which is not installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto armed = arm(c.args, {1680, 1050}, true, c.running);
        EXPECT_FALSE(armed->arming.armed);
        EXPECT_EQ(armed->arming.exit_code, c.code);
        ASSERT_EQ(armed->w.dialogs.messages.size(), 1u);
        EXPECT_EQ(armed->arming.problem, armed->w.dialogs.messages[0].text);
        EXPECT_NE(armed->arming.problem.find(c.said), std::wstring::npos) << ::testing::PrintToString(armed->arming.problem);
        EXPECT_EQ(armed->arming.problem.find(L"Zq9"), std::wstring::npos);
        EXPECT_TRUE(armed->w.system.shell_calls.empty());
        EXPECT_TRUE(read_history(armed->w.files, testing::kSettingsDir).empty());
        for (const std::wstring& call : armed->w.files.calls()) EXPECT_EQ(call.find(L"copy"), std::wstring::npos) << call;
    }
}

TEST(Join, TheRefusalBesideARunningGameIsInThePlayersLanguage) {
    // A watch from the Italian server window meets this box too.
    struct Case {
        const char* language;
        const wchar_t* said;
    } const cases[] = {
        {"en", L"The game is running already (pr.exe in E:\\Games\\BF2), and a running game cannot join"},
        {"it", L"Il gioco \u00e8 gi\u00e0 in esecuzione (pr.exe in E:\\Games\\BF2), e un gioco in esecuzione non"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        FakeWorld w;
        lay_out(w, {1680, 1050});
        w.files.put_file(testing::kSettingsFile, make_record(12, "E:\\Games\\BF2", 2, c.language));
        w.system.running.insert(kGame + L"\\pr.exe");
        LauncherState state;
        ASSERT_EQ(run_startup(state, w.ports, w.front), StartupEnd::WindowOpens);
        const CommandLineRequest r = read_command_line({L"--play", L"pr", L"--join", L"203.0.113.7", L"--when-free"}, 1680, 1050);
        ASSERT_EQ(r.kind, Kind::Play);
        const Arming arming = arm_join(state, r, w.ports);
        EXPECT_FALSE(arming.armed);
        ASSERT_EQ(w.dialogs.messages.size(), 1u);
        EXPECT_EQ(w.dialogs.messages[0].text.rfind(c.said, 0), 0u) << ::testing::PrintToString(w.dialogs.messages[0].text);
    }
}

TEST(ArmJoin, AGameRunningRefusesAWatchEvenWithMulti) {
    // The window's multi-instance box may be on: a watch never starts beside a running game.
    FakeWorld w;
    lay_out(w, {1680, 1050});
    LauncherState state;
    ASSERT_EQ(run_startup(state, w.ports, w.front), StartupEnd::WindowOpens);
    w.system.running.insert(kGame + L"\\pr.exe");
    CommandLineRequest r = read_command_line({L"--play", L"pr", L"--join", L"203.0.113.7", L"--multi"}, 1680, 1050);
    ASSERT_EQ(r.kind, Kind::Play);
    const Arming arming = arm_join(state, r, w.ports);
    EXPECT_FALSE(arming.armed);
    EXPECT_EQ(arming.exit_code, kExitGameRunning);
}

TEST(ArmJoin, TheGameIsSeenRunningByAnyProgramOfItsFolderOnly) {
    ArmedJoin join;
    join.game_folder = kGame;
    struct Case {
        std::wstring running;
        bool seen;
    } const cases[] = {
        {kGame + L"\\bf2.exe", true},
        {kGame + L"\\pr.exe", true},
        {kGame + L"\\fh2.exe", true},
        {L"D:\\Other\\BF2\\bf2.exe", false},
        {kGame + L"\\notepad.exe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.running));
        FakeWorld w;
        w.system.running.insert(c.running);
        EXPECT_EQ(armed_game_running(join, w.system), c.seen);
    }
}

TEST(ArmJoin, TheWatchedServerIsAskedOnTheLastListsQueryPort) {
    const std::uint32_t ip = 0xCB007107;  // 203.0.113.7
    ServerRow listed;
    listed.ip = ip;
    listed.port = 16567;
    listed.query_port = 29911;
    listed.name = L"Listed";
    ServerRow other_port = listed;
    other_port.port = 16568;
    other_port.query_port = 29922;
    ServerRow no_query = listed;
    no_query.query_port = 0;
    struct Case {
        const char* name;
        std::vector<ServerRow> list;
        std::uint16_t query_port;
        const wchar_t* named;
    } const cases[] = {
        {"in the list", {other_port, listed}, 29911, L"Listed"},
        {"not in the list", {other_port}, kDefaultQueryPort, L""},
        {"in the list without a query port", {no_query}, kDefaultQueryPort, L""},
        {"no list", {}, kDefaultQueryPort, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WatchedServer watched = watched_server_of(ip, 16567, c.list);
        EXPECT_EQ(watched.query.ip, ip);
        EXPECT_EQ(watched.query.port, c.query_port);
        EXPECT_EQ(watched.name, c.named);
    }
}


// --when-free and its options: with a join or after a link; refused alone, with --multi, or
// beside anything a link does not take; no value of theirs reaches the game.
TEST(CommandLine, WhenFreeLines) {
    struct Case {
        const char* name;
        Args args;
        bool accepted;
        int verify_seconds;  // accepted: as read
        bool reserved;
        bool alert_only;
        const wchar_t* said;  // refused: part of the refusal
    } const cases[] = {
        {"a join", {L"--play", L"pr", L"--join", L"203.0.113.7", L"--when-free"}, true, 120, false, false, L""},
        {"every option, in any order",
         {L"--alert-only", L"--when-free", L"--play", L"fh2", L"--verify-seconds", L"30", L"--join", L"203.0.113.7:16567",
          L"--reserved-slot", L"--password", L"s3rv"},
         true, 30, true, true, L""},
        {"the longest check", {L"--play", L"pr", L"--join", L"h.example.net", L"--when-free", L"--verify-seconds", L"3600"},
         true, 3600, false, false, L""},
        {"after a link", {L"bf2://203.0.113.7:16567?mod=pr&password=Zq9", L"--when-free"}, true, 120, false, false, L""},
        {"before a link, with its options",
         {L"--reserved-slot", L"--when-free", L"bf2://203.0.113.7?mod=pr", L"--verify-seconds", L"5"}, true, 5, true,
         false, L""},
        {"without a join", {L"--play", L"pr", L"--when-free"}, false, 0, false, false, L"without --join HOST"},
        {"with --multi", {L"--play", L"pr", L"--join", L"203.0.113.7", L"--when-free", L"--multi"}, false, 0, false,
         false, L"never starts a second game"},
        {"--verify-seconds alone", {L"--play", L"pr", L"--join", L"203.0.113.7", L"--verify-seconds", L"30"}, false, 0,
         false, false, L"--verify-seconds is given without --when-free"},
        {"--reserved-slot alone", {L"--play", L"pr", L"--join", L"203.0.113.7", L"--reserved-slot"}, false, 0, false,
         false, L"--reserved-slot is given without --when-free"},
        {"--alert-only after a link alone", {L"bf2://203.0.113.7?password=Zq9", L"--alert-only"}, false, 0, false,
         false, L"--alert-only is given without --when-free"},
        {"no seconds", {L"--play", L"pr", L"--join", L"203.0.113.7", L"--when-free", L"--verify-seconds"}, false, 0,
         false, false, L"--verify-seconds needs a number of seconds"},
        {"zero seconds", {L"--play", L"pr", L"--join", L"203.0.113.7", L"--when-free", L"--verify-seconds", L"0"}, false,
         0, false, false, L"is not a number of seconds"},
        {"too many seconds",
         {L"--play", L"pr", L"--join", L"203.0.113.7", L"--when-free", L"--verify-seconds", L"3601"}, false, 0, false,
         false, L"1 to 3600"},
        {"a game argument as the seconds",
         {L"--play", L"pr", L"--join", L"203.0.113.7", L"--when-free", L"--verify-seconds", L"30 +exec evil"}, false, 0,
         false, false, L"is not a number of seconds"},
        {"the link as the seconds", {L"--when-free", L"--verify-seconds", L"bf2://203.0.113.7?password=Zq9"}, false, 0,
         false, false, L"--verify-seconds needs a number of seconds"},
        {"twice", {L"--play", L"pr", L"--join", L"203.0.113.7", L"--when-free", L"--when-free"}, false, 0, false, false,
         L"is given more than once"},
        {"twice after a link", {L"bf2://203.0.113.7?password=Zq9", L"--when-free", L"--when-free"}, false, 0, false,
         false, L"is given more than once"},
        {"a link with a play option", {L"bf2://203.0.113.7?password=Zq9", L"--when-free", L"--windowed"}, false, 0,
         false, false, L"comes alone"},
        {"a link with a stray word", {L"bf2://203.0.113.7?password=Zq9", L"--when-free", L"+exec"}, false, 0, false,
         false, L"comes alone"},
        {"a password like a link, before the link",
         {L"--when-free", L"--password", L"bf2:Zq9secret", L"bf2://203.0.113.7"}, false, 0, false, false,
         L"comes alone"},
        {"without --play", {L"--when-free"}, false, 0, false, false, L"--when-free is given without"},
        {"with --servers", {L"--servers", L"pr", L"--when-free"}, false, 0, false, false, L"goes with --play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + ::testing::PrintToString(printed(c.args)));
        const CommandLineRequest r = read_command_line(c.args, 1680, 1050);
        if (!c.accepted) {
            ASSERT_EQ(r.kind, Kind::Invalid);
            EXPECT_NE(r.text.find(c.said), std::wstring::npos) << ::testing::PrintToString(r.text);
            EXPECT_EQ(r.text.find(L"Zq9"), std::wstring::npos) << ::testing::PrintToString(r.text);
            continue;
        }
        ASSERT_EQ(r.kind, Kind::Play) << ::testing::PrintToString(r.text);
        ASSERT_TRUE(r.join);
        ASSERT_TRUE(r.when_free);
        EXPECT_EQ(r.when_free->verify_seconds, c.verify_seconds);
        EXPECT_EQ(r.when_free->holds_reserved_slot, c.reserved);
        EXPECT_EQ(r.when_free->alert_only, c.alert_only);
        EXPECT_TRUE(r.when_free->nick.empty()) << "the nick is the profile's, read when the watch starts";
        // The same line without the watch's options is the same join, to the last option.
        Args plain;
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            const std::wstring& a = c.args[i];
            if (a == L"--verify-seconds") {
                ++i;
                continue;
            }
            if (a != L"--when-free" && a != L"--reserved-slot" && a != L"--alert-only") plain.push_back(a);
        }
        const CommandLineRequest without = read_command_line(plain, 1680, 1050);
        ASSERT_EQ(without.kind, Kind::Play);
        EXPECT_FALSE(without.when_free);
        EXPECT_EQ(without.join->server.host, r.join->server.host);
        EXPECT_EQ(without.join->server.port, r.join->server.port);
        EXPECT_EQ(without.join->password, r.join->password);
        EXPECT_EQ(without.target, r.target);
        EXPECT_EQ(without.other_mod, r.other_mod);
        EXPECT_EQ(without.resolution_fragment, r.resolution_fragment);
        expect_same_options(without.options, r.options);
        EXPECT_EQ(option_fragment(without.options), option_fragment(r.options));
    }
}

TEST(CommandLine, UsageExplainsTheWatch) {
    const std::wstring usage = command_line_usage(1680, 1050);
    for (const wchar_t* part : {L"--when-free\tjoins once the server has a free slot", L"--verify-seconds N",
                                L"--reserved-slot", L"--alert-only"})
        EXPECT_NE(usage.find(part), std::wstring::npos) << ::testing::PrintToString(std::wstring(part));
}

}  // namespace
}  // namespace varnhold
