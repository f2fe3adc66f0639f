// The six launch targets: their copies, the exact argument text, the start and the exit.
#include <gtest/gtest.h>

#include "tests/unit/fakes.h"
#include "core/game/launch.h"
#include "core/game/launcher_state.h"

namespace varnhold {
namespace {

using testing::FakeWorld;
using testing::Journal;

// Launches each target against in-memory fakes and checks the copies, the argument text, the
// program started, the exit code and the boxes shown. Tests use run_launch for plain launches and
// fill a Launched by hand when a copy or the start must be refused first, since the fakes have to
// be set up before launch() runs. Files, dialogs and system write to one shared journal, so its
// entries prove the order across all three, while shell_calls, exit_codes and messages hold the
// details. This folder is also written out in the tables below, so a change here has to be made
// there too.
const std::wstring kGame = L"E:\\Games\\BF2";

// What is fixed for a target whatever the player picks. The resolution and the options vary around
// it in the combination test.
struct TargetRow {
    Target target;
    const char* name;
    const wchar_t* program;  // full path in kGame
    // Stands first in the arguments, before the resolution and the options. Whether it ends in a
    // space shows in the result: Sandbox with a preset gives "+fullscreen 1 ' +menu 1", Project
    // Reality gives "+restart 1' +menu 1".
    const wchar_t* prefix;
};
// Four of the targets start the same bf2.exe and differ in the prefix alone; Project Reality and
// Forgotten Hope 2 have programs of their own. The comparisons are exact, so the spaces at the
// ends of the prefixes are part of what is tested.
const TargetRow kTargets[] = {
    {Target::StockGame, "stock game", L"E:\\Games\\BF2\\bf2.exe", L""},
    {Target::SpecialForces, "Special Forces", L"E:\\Games\\BF2\\bf2.exe", L" +modPath mods/xpack +ignoreAsserts 1 "},
    {Target::ProjectReality, "Project Reality", L"E:\\Games\\BF2\\pr.exe", L" +modPath mods/pr +restart 1"},
    {Target::ForgottenHope2, "Forgotten Hope 2", L"E:\\Games\\BF2\\fh2.exe", L" +restart 1"},
    {Target::Peacekeeper2, "Operation Peacekeeper 2", L"E:\\Games\\BF2\\bf2.exe", L" +modPath mods/opk2 +fullscreen 1 "},
    {Target::Sandbox, "Sandbox", L"E:\\Games\\BF2\\bf2.exe", L" +modPath mods/sandbox +fullscreen 1 "},
};

// A fragment that isn't empty opens with an apostrophe, which the option fragment closes at the
// very end of the line. With the empty one the closing apostrophe stands alone, as in "
// +fullscreen 1'". The last entry names +fullscreen itself, so such a line holds it twice, the
// player's choice coming second.
const wchar_t* const kResolutionFragments[] = {
    L"",
    L"' +menu 1 +szx 800 +szy 600",
    L"' +menu 1 +szx 1024 +szy 768",
    L"' +menu 1 +szx 1280 +szy 1024",
    L"' +menu 1 +szx 1440 +szy 900",
    L"' +menu 1 +szx 1680 +szy 1050",
    L"' +menu 1 +szx 1280 +szy 800",                // native choice clicked
    L"' +menu 1 +fullscreen 1 +szx 1366 +szy 768",  // start-up default
};

// The arguments come in the order in which the options appear in the finished text. The first is
// true for windowed mode, which is written as "+fullscreen 0", so true gives 0 here. Leaving out
// the last argument stands for a port box with nothing typed in it.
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

// A set of options with the text it must add, whatever the target and resolution in front of it.
struct OptionCase {
    const char* name;
    LaunchOptions options;
    const wchar_t* fragment;
};
// +fullscreen is written in each case, as 0 or 1, while the others appear only when their box is
// checked and keep a fixed order. The port goes in as typed: an empty box leaves "+port '" and
// 99999 stays, although port numbers end at 65535. With the box unchecked, a typed 16567 is
// dropped.
const OptionCase kOptionCases[] = {
    {"none", boxes(false, false, false, false, false), L" +fullscreen 1'"},
    {"windowed", boxes(true, false, false, false, false), L" +fullscreen 0'"},
    {"no intro", boxes(false, true, false, false, false), L" +fullscreen 1 +restart 1'"},
    {"multi", boxes(false, false, true, false, false), L" +fullscreen 1 +multi 1'"},
    {"play now", boxes(false, false, false, true, false), L" +fullscreen 1 +playNow 1'"},
    {"port, box empty", boxes(false, false, false, false, true), L" +fullscreen 1 +port '"},
    {"port, five digits", boxes(false, false, false, false, true, L"16567"), L" +fullscreen 1 +port 16567'"},
    {"port typed, box unchecked", boxes(false, false, false, false, false, L"16567"), L" +fullscreen 1'"},
    {"port out of range", boxes(true, false, false, false, true, L"99999"), L" +fullscreen 0 +port 99999'"},
    {"all", boxes(true, true, true, true, true, L"29900"),
     L" +fullscreen 0 +restart 1 +multi 1 +playNow 1 +port 29900'"},
};

// Runs one launch against fresh fakes and returns them for inspection.
struct Launched {
    // The world and the state live together with the result, so a test can look into the journal
    // and the recorded calls after launch() has returned.
    FakeWorld w;
    LauncherState state;
    // Neither 0 (started) nor 1 (start refused), so a code that was never assigned can't pass for
    // one of those results.
    int code = -1;
};
std::unique_ptr<Launched> run_launch(Target target, const std::wstring& game_folder, const std::wstring& resolution,
                                     const LaunchOptions& options) {
    // Built on the heap, so the world and the state keep their address when the result is handed
    // to the test.
    auto l = std::make_unique<Launched>();
    // Only the folder and the resolution are set. The settings stay as a new state has them, so a
    // test that depends on the language has to build its own Launched and set it before the
    // launch.
    l->state.game_folder = game_folder;
    l->state.resolution_fragment = resolution;
    // launch() comes back here even though it asks for the process to end: the fake system only
    // records the exit code. That is why both the returned code and the recorded one can be
    // checked.
    l->code = launch(l->state, target, options, l->w.ports);
    return l;
}

// Runs 6 targets x 8 resolutions x 10 option cases, 480 launches in all, each in a fresh world so
// that no call of an earlier launch is counted. A row added to one of the three tables is combined
// with all the others by itself.
TEST(LaunchArguments, EveryTargetResolutionAndOptionCombination) {
    for (const TargetRow& t : kTargets) {
        for (const wchar_t* resolution : kResolutionFragments) {
            for (const OptionCase& o : kOptionCases) {
                SCOPED_TRACE(::testing::Message() << t.name << " | " << ::testing::PrintToString(std::wstring(resolution))
                                                  << " | " << o.name);
                const auto l = run_launch(t.target, kGame, resolution, o.options);
                // An ASSERT, because the lines after it read element 0, which doesn't exist if
                // nothing was started.
                ASSERT_EQ(l->w.system.shell_calls.size(), 1u);
                // The three parts are joined with nothing put between them. Project Reality with
                // 800x600, windowed, gives " +modPath mods/pr +restart 1" + "' +menu 1 +szx 800
                // +szy 600" + " +fullscreen 0'".
                EXPECT_EQ(l->w.system.shell_calls[0].parameters,
                          std::wstring(t.prefix) + resolution + o.fragment);
                EXPECT_EQ(l->w.system.shell_calls[0].file, t.program);
                // The working directory is the game folder for the mods as well; a mod is picked
                // by the arguments or by its own program, not by the directory.
                EXPECT_EQ(l->w.system.shell_calls[0].directory, kGame);
            }
        }
    }
}

// Whole argument texts, written out as the game receives them.
TEST(LaunchArguments, ExactTexts) {
    // These lines don't come from the tables above, so a slip made both in a table and in the code
    // still shows here. Odd spacing is expected: the Operation Peacekeeper 2 prefix ends in a
    // space and the option fragment begins with one, which leaves two spaces before its last
    // "+fullscreen 0'".
    struct Case {
        const char* name;
        Target target;
        const wchar_t* resolution;
        LaunchOptions options;
        const wchar_t* arguments;
    } const cases[] = {
        {"stock, preset 1280x1024, windowed", Target::StockGame, L"' +menu 1 +szx 1280 +szy 1024",
         boxes(true, false, false, false, false), L"' +menu 1 +szx 1280 +szy 1024 +fullscreen 0'"},
        {"Project Reality, same choices", Target::ProjectReality, L"' +menu 1 +szx 1280 +szy 1024",
         boxes(true, false, false, false, false),
         L" +modPath mods/pr +restart 1' +menu 1 +szx 1280 +szy 1024 +fullscreen 0'"},
        {"stock, nothing chosen", Target::StockGame, L"", boxes(false, false, false, false, false), L" +fullscreen 1'"},
        {"Project Reality, no resolution, windowed", Target::ProjectReality, L"", boxes(true, false, false, false, false),
         L" +modPath mods/pr +restart 1 +fullscreen 0'"},
        {"stock, start-up default on 1280x800", Target::StockGame, L"' +menu 1 +fullscreen 1 +szx 1280 +szy 800",
         boxes(false, false, false, false, false), L"' +menu 1 +fullscreen 1 +szx 1280 +szy 800 +fullscreen 1'"},
        {"Operation Peacekeeper 2, windowed", Target::Peacekeeper2, L"", boxes(true, false, false, false, false),
         L" +modPath mods/opk2 +fullscreen 1  +fullscreen 0'"},
        {"Sandbox, preset 800x600", Target::Sandbox, L"' +menu 1 +szx 800 +szy 600",
         boxes(false, false, false, false, false),
         L" +modPath mods/sandbox +fullscreen 1 ' +menu 1 +szx 800 +szy 600 +fullscreen 1'"},
        {"Special Forces, native 1920x1080", Target::SpecialForces, L"' +menu 1 +szx 1920 +szy 1080",
         boxes(false, false, false, false, false),
         L" +modPath mods/xpack +ignoreAsserts 1 ' +menu 1 +szx 1920 +szy 1080 +fullscreen 1'"},
        {"Forgotten Hope 2, no intro twice", Target::ForgottenHope2, L"", boxes(false, true, false, false, false),
         L" +restart 1 +fullscreen 1 +restart 1'"},
        {"Forgotten Hope 2, preset 1680x1050, multi, play now, port", Target::ForgottenHope2, L"' +menu 1 +szx 1680 +szy 1050",
         boxes(false, false, true, true, true, L"16567"),
         L" +restart 1' +menu 1 +szx 1680 +szy 1050 +fullscreen 1 +multi 1 +playNow 1 +port 16567'"},
        {"stock, port box empty", Target::StockGame, L"", boxes(false, false, false, false, true), L" +fullscreen 1 +port '"},
        {"Sandbox, everything", Target::Sandbox, L"' +menu 1 +szx 1024 +szy 768", boxes(true, true, true, true, true, L"29900"),
         L" +modPath mods/sandbox +fullscreen 1 ' +menu 1 +szx 1024 +szy 768 +fullscreen 0 +restart 1 +multi 1 "
         L"+playNow 1 +port 29900'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto l = run_launch(c.target, kGame, c.resolution, c.options);
        ASSERT_EQ(l->w.system.shell_calls.size(), 1u);
        EXPECT_EQ(l->w.system.shell_calls[0].parameters, c.arguments);
        // The option fragment starts at the last " +fullscreen", since a prefix or a resolution
        // may hold an earlier one. In "' +menu 1 +fullscreen 1 +szx 1280 +szy 800 +fullscreen 1'"
        // a search from the front would stop at the first and take the resolution's size along;
        // rfind leaves " +fullscreen 1'". Each row needs that text, because substr throws when
        // rfind finds nothing.
        EXPECT_EQ(option_fragment(c.options), std::wstring(c.arguments).substr(std::wstring(c.arguments).rfind(L" +fullscreen")));
    }
}

// Copies, start and exit, in this order, for each tile.
TEST(LaunchProcedure, CopiesThenStartsByFullPathThenExits) {
    // All six targets write their shader archive to the same place, mods\bf2\shaders_client.zip,
    // so each launch replaces what the target before it left there. The stock game, Special Forces
    // and Sandbox take it from mods\bf2\shaders, the other three from their own mod's folder.
    // Project Reality alone copies its program into the game folder too, and does so before the
    // archive.
    struct Case {
        Target target;
        Journal journal;
    } const cases[] = {
        {Target::StockGame,
         {L"files: copy E:\\Games\\BF2\\mods\\bf2\\shaders\\shaders_client.zip -> E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip",
          L"system: shell_open E:\\Games\\BF2\\bf2.exe", L"system: exit 0"}},
        {Target::SpecialForces,
         {L"files: copy E:\\Games\\BF2\\mods\\bf2\\shaders\\shaders_client.zip -> E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip",
          L"system: shell_open E:\\Games\\BF2\\bf2.exe", L"system: exit 0"}},
        {Target::ProjectReality,
         {L"files: copy E:\\Games\\BF2\\mods\\pr\\pr.exe -> E:\\Games\\BF2\\pr.exe",
          L"files: copy E:\\Games\\BF2\\mods\\pr\\shaders_client.zip -> E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip",
          L"system: shell_open E:\\Games\\BF2\\pr.exe", L"system: exit 0"}},
        {Target::ForgottenHope2,
         {L"files: copy E:\\Games\\BF2\\mods\\fh2\\shaders_client.zip -> E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip",
          L"system: shell_open E:\\Games\\BF2\\fh2.exe", L"system: exit 0"}},
        {Target::Peacekeeper2,
         {L"files: copy E:\\Games\\BF2\\mods\\opk2\\shaders_client.zip -> E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip",
          L"system: shell_open E:\\Games\\BF2\\bf2.exe", L"system: exit 0"}},
        {Target::Sandbox,
         {L"files: copy E:\\Games\\BF2\\mods\\bf2\\shaders\\shaders_client.zip -> E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip",
          L"system: shell_open E:\\Games\\BF2\\bf2.exe", L"system: exit 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.target));
        // The fake disk is left without any of the source files, so the journal shows the copies
        // that were asked for, not copies that worked. The start has to follow all the same.
        const auto l = run_launch(c.target, kGame, L"", LaunchOptions{});
        // Compares the whole journal, so an extra step, a missing one or a changed order fails,
        // not just a wrong path.
        EXPECT_EQ(l->w.journal, c.journal);
        EXPECT_EQ(l->code, 0);
        // A single entry also proves that the exit was asked for once.
        EXPECT_EQ(l->w.system.exit_codes, std::vector<int>{0});
        ASSERT_EQ(l->w.system.shell_calls.size(), 1u);
        EXPECT_EQ(l->w.system.shell_calls[0].directory, L"E:\\Games\\BF2");
        EXPECT_TRUE(l->w.dialogs.messages.empty());  // missing sources stay silent
    }
}

// Paths are made by putting a backslash and the rest behind the folder, without looking at how the
// folder ends. "D:\" therefore gives "D:\", a second backslash and "pr.exe". In the literals each
// backslash is written twice, so four in a row stand for two in the path.
TEST(LaunchProcedure, TrailingBackslashInTheGameFolderIsKeptAndDoubled) {
    struct Case {
        std::wstring dir;
        Journal journal;
    } const cases[] = {
        {L"D:\\",
         {L"files: copy D:\\\\mods\\pr\\pr.exe -> D:\\\\pr.exe",
          L"files: copy D:\\\\mods\\pr\\shaders_client.zip -> D:\\\\mods\\bf2\\shaders_client.zip",
          L"system: shell_open D:\\\\pr.exe", L"system: exit 0"}},
        {L"E:\\Games\\BF2\\",
         {L"files: copy E:\\Games\\BF2\\\\mods\\pr\\pr.exe -> E:\\Games\\BF2\\\\pr.exe",
          L"files: copy E:\\Games\\BF2\\\\mods\\pr\\shaders_client.zip -> E:\\Games\\BF2\\\\mods\\bf2\\shaders_client.zip",
          L"system: shell_open E:\\Games\\BF2\\\\pr.exe", L"system: exit 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.dir));
        const auto l = run_launch(Target::ProjectReality, c.dir, L"", LaunchOptions{});
        EXPECT_EQ(l->w.journal, c.journal);
        ASSERT_EQ(l->w.system.shell_calls.size(), 1u);
        // The working directory is handed on exactly as stored, with its closing backslash and
        // nothing added.
        EXPECT_EQ(l->w.system.shell_calls[0].directory, c.dir);
    }
}

// Start-up stopped before the folder was known (a registry value of the wrong type): every
// path would lead to the root of the current drive, so nothing is copied or started, and the
// window stays open for the player to read the box and close it.
TEST(LaunchProcedure, EmptyGameFolderTellsThePlayerAndDoesNothingElse) {
    // The text is compared whole and is the same for all six targets: the check on the folder
    // comes before anything that depends on the target.
    struct Case {
        const char* language;
        const wchar_t* text;
    } const cases[] = {
        {"en",
         L"Varnhold does not know the game folder, so it cannot start anything: its start-up stopped before "
         L"finding the folder (see the message shown at start-up).\r\nClose Varnhold, fix the problem that "
         L"message names, and start Varnhold again."},
        {"it",
         L"Varnhold non conosce la cartella del gioco, quindi non può avviare nulla: l'avvio di Varnhold si è "
         L"fermato prima di trovarla (vedi il messaggio mostrato all'avvio).\r\nChiudi Varnhold, risolvi il "
         L"problema indicato da quel messaggio e avvia di nuovo Varnhold."},
    };
    for (const Case& c : cases) {
        for (const TargetRow& t : kTargets) {
            SCOPED_TRACE(std::string(c.language) + " " + t.name);
            // The game folder is left empty on purpose; only the language is set.
            auto l = std::make_unique<Launched>();
            l->state.settings.set_language(c.language);
            // With an empty folder, the source "\mods\pr\pr.exe" would be looked up from the root
            // of the drive. Putting a file there gives a wrongly attempted Project Reality copy
            // something to find, so that it would leave a "\pr.exe" behind for the last check to
            // see.
            l->w.files.add_folder(L"\\mods\\pr");
            l->w.files.put_file(L"\\mods\\pr\\pr.exe", "not the game");
            const int code = launch(l->state, t.target, LaunchOptions{}, l->w.ports);

            // A code of its own tells the caller that the window stays open, unlike 0 and 1, which
            // go with a request to exit.
            EXPECT_EQ(code, kNotLaunched);
            // The box is the only entry, so not even a failed copy was tried.
            EXPECT_EQ(l->w.journal, Journal{L"dialogs: error box"});
            ASSERT_EQ(l->w.dialogs.messages.size(), 1u);
            EXPECT_EQ(l->w.dialogs.messages[0].text, c.text);
            EXPECT_EQ(l->w.dialogs.messages[0].kind, MessageKind::Error);
            EXPECT_TRUE(l->w.system.shell_calls.empty());
            EXPECT_TRUE(l->w.system.exit_codes.empty());
            EXPECT_FALSE(l->w.files.has_file(L"\\pr.exe"));
        }
    }
}

// A refused start still ends the program, with code 1 instead of 0. The three rows cover the three
// program names that can appear in the message.
TEST(LaunchProcedure, ShellRefusalIsShownAndEndsWithCodeOne) {
    struct Case {
        Target target;
        const wchar_t* file;
    } const cases[] = {{Target::StockGame, L"bf2.exe"}, {Target::ProjectReality, L"pr.exe"}, {Target::ForgottenHope2, L"fh2.exe"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.file)));
        auto l = std::make_unique<Launched>();
        l->state.game_folder = kGame;
        // The shell refuses with error number 2. This has to be set before launch() runs; the
        // number comes back in the box as "system error 2.".
        l->w.system.shell_result = {false, 2};
        const int code = launch(l->state, c.target, LaunchOptions{}, l->w.ports);

        EXPECT_EQ(code, 1);
        EXPECT_EQ(l->w.system.exit_codes, std::vector<int>{1});
        ASSERT_EQ(l->w.dialogs.messages.size(), 1u);
        const testing::ShownMessage& m = l->w.dialogs.messages[0];
        EXPECT_EQ(m.kind, MessageKind::Error);
        EXPECT_NE(m.text.find(c.file), std::wstring::npos) << ::testing::PrintToString(m.text);
        EXPECT_NE(m.text.find(kGame), std::wstring::npos) << ::testing::PrintToString(m.text);
        // The full stop is part of the searched text: it closes the sentence that the reason ends.
        EXPECT_NE(m.text.find(L"system error 2."), std::wstring::npos) << ::testing::PrintToString(m.text);
        // The box is shown before the process ends.
        ASSERT_GE(l->w.journal.size(), 2u);
        // size() is unsigned, so without the check above it a journal of one entry would turn
        // size() - 2 into a huge index.
        EXPECT_EQ(l->w.journal[l->w.journal.size() - 2], L"dialogs: error box");
        EXPECT_EQ(l->w.journal.back(), L"system: exit 1");
    }
}

// Project Reality is used because it makes two copies, so either can be refused while the other
// goes through as usual.
TEST(LaunchProcedure, AccessDeniedCopyWarnsAndTheLaunchGoesOn) {
    const std::wstring pr_exe = L"E:\\Games\\BF2\\pr.exe";
    const std::wstring stock = L"E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip";
    struct Case {
        const char* name;
        std::wstring refused;  // the destination the file system refuses
        // The place of the warning differs between the rows: it comes straight after the copy it
        // speaks of, so a refused program copy is reported before the archive is tried.
        Journal journal;
    } const cases[] = {
        {"program copy refused", pr_exe,
         {L"files: copy E:\\Games\\BF2\\mods\\pr\\pr.exe -> E:\\Games\\BF2\\pr.exe", L"dialogs: warning box",
          L"files: copy E:\\Games\\BF2\\mods\\pr\\shaders_client.zip -> E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip",
          L"system: shell_open E:\\Games\\BF2\\pr.exe", L"system: exit 0"}},
        {"archive copy refused", stock,
         {L"files: copy E:\\Games\\BF2\\mods\\pr\\pr.exe -> E:\\Games\\BF2\\pr.exe",
          L"files: copy E:\\Games\\BF2\\mods\\pr\\shaders_client.zip -> E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip",
          L"dialogs: warning box", L"system: shell_open E:\\Games\\BF2\\pr.exe", L"system: exit 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = std::make_unique<Launched>();
        l->state.game_folder = kGame;
        // The refusal is tied to the destination path, which is how one of the two copies can be
        // picked out.
        l->w.files.refuse_copy(c.refused, CopyResult::AccessDenied);
        const int code = launch(l->state, Target::ProjectReality, LaunchOptions{}, l->w.ports);

        // A refused copy doesn't change the result; only a refused start gives 1.
        EXPECT_EQ(code, 0);
        EXPECT_EQ(l->w.journal, c.journal);
        ASSERT_EQ(l->w.dialogs.messages.size(), 1u);
        EXPECT_EQ(l->w.dialogs.messages[0].kind, MessageKind::Warning);
        // The message has to name the file that couldn't be written, so a warning about the other
        // copy would fail here.
        EXPECT_NE(l->w.dialogs.messages[0].text.find(c.refused), std::wstring::npos)
            << ::testing::PrintToString(l->w.dialogs.messages[0].text);
    }
}

// The launch's own messages speak the stored language, like every other text a player meets.
TEST(LaunchProcedure, MessagesFollowTheStoredLanguage) {
    // One table for two kinds of message: refuse_start picks the error about the start, otherwise
    // the archive copy is denied and the warning is expected. An empty language code gives the
    // English text. "system error 2" reads the same in the Italian message, since only the
    // sentence around it is translated.
    struct Case {
        const char* language;
        bool refuse_start;
        std::wstring expected;
    } const cases[] = {
        {"it", false,
         L"Varnhold non è riuscito a copiare \"E:\\Games\\BF2\\mods\\bf2\\shaders\\shaders_client.zip\" in "
         L"\"E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip\": accesso negato, quindi il gioco potrebbe partire "
         L"con i file sbagliati.\r\nAvvia Varnhold come amministratore, oppure rendi scrivibile la cartella del "
         L"gioco per il tuo utente."},
        {"en", false,
         L"Varnhold could not copy \"E:\\Games\\BF2\\mods\\bf2\\shaders\\shaders_client.zip\" to "
         L"\"E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip\": access is denied, so the game may start with the "
         L"wrong files.\r\nStart Varnhold as administrator, or make the game folder writable for your user."},
        {"it", true,
         L"Varnhold non è riuscito ad avviare \"bf2.exe\" nella cartella del gioco \"E:\\Games\\BF2\": "
         L"system error 2.\r\nControlla che il gioco sia installato in questa cartella."},
        {"", true,
         L"Varnhold could not start \"bf2.exe\" in the game folder \"E:\\Games\\BF2\": system error 2.\r\n"
         L"Check that the game is installed in this folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.refuse_start ? " start refused" : " copy denied"));
        auto l = std::make_unique<Launched>();
        l->state.game_folder = kGame;
        l->state.settings.set_language(c.language);
        if (c.refuse_start)
            l->w.system.shell_result = {false, 2};
        else
            l->w.files.refuse_copy(L"E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip", CopyResult::AccessDenied);
        launch(l->state, Target::StockGame, LaunchOptions{}, l->w.ports);
        ASSERT_EQ(l->w.dialogs.messages.size(), 1u);
        EXPECT_EQ(l->w.dialogs.messages[0].text, c.expected);
    }
}

// Each cause a player can mend gets its own advice; the launch goes on after the box.
TEST(LaunchProcedure, CopyWarningNamesTheCause) {
    // The second copy of a Project Reality launch. The first one finds no source and stays silent,
    // so the one message checked below belongs to this copy.
    const std::wstring from = L"E:\\Games\\BF2\\mods\\pr\\shaders_client.zip";
    const std::wstring to = L"E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip";
    struct Case {
        const char* name;
        CopyResult result;
        const char* language;
        std::wstring text;
    } const cases[] = {
        {"read-only, English", CopyResult::ReadOnly, "en",
         L"Varnhold could not copy \"" + from + L"\" to \"" + to +
             L"\": that file is read-only, so the game may start with the wrong files.\r\nClear the file's "
             L"\"Read-only\" attribute in its properties, then start the game from Varnhold again."},
        {"read-only, Italian", CopyResult::ReadOnly, "it",
         L"Varnhold non è riuscito a copiare \"" + from + L"\" in \"" + to +
             L"\": il file è di sola lettura, quindi il gioco potrebbe partire con i file sbagliati.\r\nTogli "
             L"l'attributo \"Sola lettura\" dalle proprietà del file, poi avvia di nuovo il gioco da Varnhold."},
        {"access denied, English", CopyResult::AccessDenied, "en",
         L"Varnhold could not copy \"" + from + L"\" to \"" + to +
             L"\": access is denied, so the game may start with the wrong files.\r\nStart Varnhold as "
             L"administrator, or make the game folder writable for your user."},
        {"disk full, English", CopyResult::DiskFull, "en",
         L"Varnhold could not copy \"" + from + L"\" to \"" + to +
             L"\": there is not enough free space on the drive. The destination was left as it was, so the game "
             L"may start with the wrong files.\r\nFree some space on the game's drive, then start the game from "
             L"Varnhold again."},
        {"disk full, Italian", CopyResult::DiskFull, "it",
         L"Varnhold non è riuscito a copiare \"" + from + L"\" in \"" + to +
             L"\": non c'è abbastanza spazio libero sul disco. Il file di destinazione è rimasto com'era, quindi "
             L"il gioco potrebbe partire con i file sbagliati.\r\nLibera spazio sul disco del gioco, poi avvia di "
             L"nuovo il gioco da Varnhold."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = std::make_unique<Launched>();
        l->state.game_folder = kGame;
        l->state.settings.set_language(c.language);
        // The file system's result alone decides the wording; folder, target and steps are the
        // same in each row.
        l->w.files.refuse_copy(to, c.result);
        const int code = launch(l->state, Target::ProjectReality, LaunchOptions{}, l->w.ports);

        EXPECT_EQ(code, 0);
        ASSERT_EQ(l->w.dialogs.messages.size(), 1u);
        EXPECT_EQ(l->w.dialogs.messages[0].kind, MessageKind::Warning);
        EXPECT_EQ(l->w.dialogs.messages[0].text, c.text);
        // The extra parentheses are needed: the preprocessor doesn't treat braces as a group and
        // would split the list at its commas into more macro arguments.
        EXPECT_EQ(l->w.journal,
                  (Journal{L"files: copy E:\\Games\\BF2\\mods\\pr\\pr.exe -> E:\\Games\\BF2\\pr.exe",
                           L"files: copy " + from + L" -> " + to, L"dialogs: warning box",
                           L"system: shell_open E:\\Games\\BF2\\pr.exe", L"system: exit 0"}));
    }
}

// For CopyResult::Failed there is no text to show, and without a text no box is opened. The player
// sees nothing and the game is started as if the copy had been made.
TEST(LaunchProcedure, OtherCopyFailuresStaySilent) {
    auto l = std::make_unique<Launched>();
    l->state.game_folder = kGame;
    l->w.files.refuse_copy(L"E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip", CopyResult::Failed);
    launch(l->state, Target::StockGame, LaunchOptions{}, l->w.ports);
    EXPECT_TRUE(l->w.dialogs.messages.empty());
    EXPECT_EQ(l->w.system.shell_calls.size(), 1u);
    EXPECT_EQ(l->w.system.exit_codes, std::vector<int>{0});
}

// Each launch builds its option fragment afresh: a second launch in the same run (one that
// went on after a refused start, say) gets exactly the line the first got.
TEST(LaunchProcedure, ASecondLaunchGetsTheSameArguments) {
    LaunchOptions options;
    options.windowed = true;
    options.use_port = true;
    options.port = L"16567";
    // One Launched serves both launches, so whatever the first leaves in the state is there for
    // the second.
    auto l = std::make_unique<Launched>();
    l->state.game_folder = kGame;
    l->state.resolution_fragment = L"' +menu 1 +szx 1280 +szy 1024";
    launch(l->state, Target::ProjectReality, options, l->w.ports);
    launch(l->state, Target::ProjectReality, options, l->w.ports);
    ASSERT_EQ(l->w.system.shell_calls.size(), 2u);
    // If the options were added to the stored resolution fragment, the second line would hold "
    // +fullscreen 0 +port 16567'" twice.
    const std::wstring expected = L" +modPath mods/pr +restart 1' +menu 1 +szx 1280 +szy 1024 +fullscreen 0 +port 16567'";
    EXPECT_EQ(l->w.system.shell_calls[0].parameters, expected);
    EXPECT_EQ(l->w.system.shell_calls[1].parameters, expected);
}

}  // namespace
}  // namespace varnhold
