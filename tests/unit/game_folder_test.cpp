// Finding the game folder: the registry step, the load that follows it, and the user.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "tests/unit/fakes.h"
#include "core/game/game_folder.h"
#include "core/game/launcher_state.h"
#include "core/game/settings_file.h"

namespace varnhold {
namespace {

using testing::FakeAnsiCodec;
using testing::FakeWorld;
using testing::FileOp;
using testing::io_error_code;
using testing::kSettingsDir;
using testing::kSettingsFile;
using testing::kSettingsTemp;
using testing::make_record;

// Checks how the launcher learns the game folder: from the registry value, failing that from the
// 104-byte settings record, failing that from the player. A LauncherState and the ports of a
// FakeWorld go through find_game_folder, load_settings and ask_for_game_folder, in that order
// where a test needs more than one. The first source to fill game_folder wins: loading leaves a
// folder that is already set, and asking returns at once. The checks then compare the state with
// the record's bytes, the file calls, the dialogs and the exit codes, so both results and order of
// work are fixed here.
const std::wstring kInstall = L"C:\\Program Files\\EA Games\\Battlefield 2";
// The same text as kInstall in single bytes. The tests pass its length, 39, to make_record by
// hand, so a change to either constant must also change the other and that number.
const std::string kInstallBytes = "C:\\Program Files\\EA Games\\Battlefield 2";  // 39 bytes

// The dialog texts are spelled out in full, so a change of wording in the launcher fails these
// tests until both sides agree.
const wchar_t kNotInstalledEn[] =
    L"Battlefield 2 is not installed or not installed properly, Varnhold was unable to find the "
    L"installation folder of the game, you need to select it manually.";
const wchar_t kSelectEn[] =
    L"Select the installation folder of BF2 (Default: C:\\Program Files\\EA Games\\Battlefield 2)";
const wchar_t kClosingEn[] = L"You did not select the installation folder, Varnhold will be closed";
// The Italian texts are not word-for-word twins of the English ones: this one has a line break,
// and the browse prompt names C:\Programmi as the default. The accented letters stand raw in the
// source, so the file must be saved in the encoding the compiler reads.
const wchar_t kNotInstalledIt[] =
    L"Battlefield 2 non è installato oppure non è installato in modo corretto,\r\n"
    L"Varnhold non è riuscito a trovare la cartella di installazione del gioco, dovrai selezionarla "
    L"manualmente.";
const wchar_t kSelectIt[] =
    L"Seleziona la cartella di installazione di BF2 (Predefinita: C:\\Programmi\\EA Games\\Battlefield 2)";
const wchar_t kClosingIt[] = L"Non hai selezionato la cartella di installazione, Varnhold verrà chiuso";

// GoogleTest builds a new fixture for each test, so no recorded call or stored byte passes from
// one test to the next.
class GameFolder : public ::testing::Test {
protected:
    // Neither the settings folder nor the settings file is added here, so a test that adds nothing
    // runs as a first start. Tests about an existing record add both themselves.
    GameFolder() {
        w.files.add_folder(testing::kRoaming);
        state.settings_folder = kSettingsDir;
        state.settings_file = kSettingsFile;
    }
    // Steps 2 and 3 of the start-up, as the sequence runs them.
    void registry_then_load() {
        // The order matters: this step must set game_folder before the load looks at it, or the
        // folder in the record would be taken although the registry names another.
        find_game_folder(state, w.ports);
        load_settings(state, w.ports);
    }

    FakeWorld w;
    LauncherState state;
};

// ---- registry step -----------------------------------------------------------------------

TEST_F(GameFolder, ReadsTheGamesInstallDirValue) {
    w.registry.set_string(kInstall);
    find_game_folder(state, w.ports);
    // An ASSERT, not an EXPECT, because the next lines index reads[0] and must not run when
    // nothing was read. The count also shows that one lookup is enough.
    ASSERT_EQ(w.registry.reads.size(), 1u);
    // Windows ignores case in registry key names, but this comparison does not, so the lower-case
    // "battlefield 2" has to stay exactly as it is in the launcher.
    EXPECT_EQ(w.registry.reads[0].key, L"SOFTWARE\\Electronic Arts\\EA Games\\battlefield 2");
    EXPECT_EQ(w.registry.reads[0].value, L"InstallDir");
    EXPECT_EQ(state.game_folder, kInstall);
}

// First start with a registry value: the folder is not just used for this run but stored at once,
// which needs both the settings folder and the file to be created.
TEST_F(GameFolder, RegistryFolderWithoutSettingsFileCreatesFolderAndFile) {
    w.registry.set_string(kInstall);
    find_game_folder(state, w.ports);
    EXPECT_TRUE(w.files.has_folder(kSettingsDir));
    // The record is one length byte, 100 bytes for the folder, one length byte for the language
    // and two bytes for its code: 1 + 100 + 1 + 2 = 104. With no earlier file there is no language
    // to keep, so its length is 0.
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(39, kInstallBytes, 0, ""));
    // The first file_exists belongs to reading the old record, the second to choosing between
    // creating and overwriting. A new file is written under the temporary name, flushed and closed
    // before it is renamed, so a half-written record never stands under the real name.
    EXPECT_EQ(w.files.calls(),
              (std::vector<std::wstring>{L"file_exists " + kSettingsFile, L"file_exists " + kSettingsFile,
                                         L"create_folder " + kSettingsDir, L"create " + kSettingsTemp, L"write 104",
                                         L"flush", L"close", L"replace_file " + kSettingsTemp + L" -> " + kSettingsFile}));
    EXPECT_TRUE(w.dialogs.messages.empty());
    EXPECT_TRUE(w.dialogs.browse_prompts.empty());
}

TEST_F(GameFolder, RegistryFolderReplacesTheStoredOneAndKeepsTheLanguage) {
    // Here the file exists before the registry step, so the write takes the overwrite path instead
    // of the create path.
    w.files.add_folder(kSettingsDir);
    w.files.put_file(kSettingsFile, make_record(8, "D:\\Other", 2, "it"));
    w.registry.set_string(kInstall);

    registry_then_load();

    EXPECT_EQ(state.game_folder, kInstall);
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(39, kInstallBytes, 2, "it"));
    // The language is read before the folder is written, so the write keeps it.
    const std::vector<std::wstring> first_calls(w.files.calls().begin(), w.files.calls().begin() + 9);
    // Nine calls cover the registry step alone: four to read the old record, five to write it back
    // in place with no temporary file. The calls made by the load come after them and are left
    // out.
    EXPECT_EQ(first_calls,
              (std::vector<std::wstring>{L"file_exists " + kSettingsFile, L"open_existing " + kSettingsFile,
                                         L"read 104", L"close", L"file_exists " + kSettingsFile,
                                         L"open_existing " + kSettingsFile, L"write 104", L"flush", L"close"}));
}

// A missing value and an empty one must act alike: the registry step ends before any file call,
// and the load then supplies the folder from the record.
TEST_F(GameFolder, NoRegistryFolderTouchesNoFileAndLeavesTheStoredFolder) {
    struct Case {
        const char* name;
        // Prepares the registry of the world built for that case; a function lets one table hold
        // both a missing value and an empty one.
        std::function<void(testing::FakeRegistry&)> set;
    } const cases[] = {
        {"key or value missing", [](testing::FakeRegistry& r) { r.set_missing(); }},
        {"value empty", [](testing::FakeRegistry& r) { r.set_string(L""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own world and state. With a shared one, the folder loaded by the
        // first case would still be set in the second, and its file calls would break the check
        // for none.
        FakeWorld fw;
        fw.files.add_folder(kSettingsDir);
        fw.files.put_file(kSettingsFile, make_record(9, "E:\\Stored", 2, "en"));
        c.set(fw.registry);
        LauncherState s;
        s.settings_folder = kSettingsDir;
        s.settings_file = kSettingsFile;

        find_game_folder(s, fw.ports);
        EXPECT_EQ(s.game_folder, L"");
        // Checked before load_settings runs, because the load itself reads the file and would add
        // calls.
        EXPECT_TRUE(fw.files.calls().empty());

        load_settings(s, fw.ports);
        EXPECT_EQ(s.game_folder, L"E:\\Stored");
        EXPECT_EQ(fw.files.bytes(kSettingsFile), make_record(9, "E:\\Stored", 2, "en"));
    }
}

// A value of the wrong type is an error, not a missing value: the step raises before it sets the
// folder or touches a file, so an existing record would stay as it was.
TEST_F(GameFolder, NonStringRegistryValueRaisesAndTouchesNothing) {
    w.registry.set_wrong_type(4);  // REG_DWORD
    try {
        find_game_folder(state, w.ports);
        // Reached only when the call returns normally. An exception of another type passes the
        // catch below, and GoogleTest reports it as a failure too.
        ADD_FAILURE() << "no error raised";
    } catch (const RegistryTypeError& e) {
        EXPECT_NE(e.message().find(L"InstallDir"), std::wstring::npos);
    }
    EXPECT_EQ(state.game_folder, L"");
    EXPECT_TRUE(w.files.calls().empty());
}

// Start-up stops at the registry step, so nothing asks for the folder afterwards: the box
// says what is wrong with the value and how to mend it.
TEST_F(GameFolder, NonStringRegistryValueErrorTellsHowToMendTheValue) {
    struct Case {
        std::uint32_t type;
        // The part of the message that depends on the type. A type without a known name, such as
        // 42 here, is shown by number alone, with no comma or name after it.
        const wchar_t* kind;
    } const cases[] = {{4, L"registry type 4, REG_DWORD"}, {3, L"registry type 3, REG_BINARY"},
                       {7, L"registry type 7, REG_MULTI_SZ"}, {42, L"registry type 42"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FakeWorld fw;
        fw.registry.set_wrong_type(c.type);
        // No settings paths are set, since the step raises before it needs them.
        LauncherState s;
        try {
            find_game_folder(s, fw.ports);
            ADD_FAILURE() << "no error raised";
        } catch (const RegistryTypeError& e) {
            // The whole text is compared, so the key path, the kind of data and the advice are all
            // fixed, down to the line break in the middle.
            EXPECT_EQ(e.message(),
                      L"The registry value \"InstallDir\" of HKEY_LOCAL_MACHINE\\SOFTWARE\\Electronic Arts\\EA "
                      L"Games\\battlefield 2 should hold the game folder as text (REG_SZ), but it holds another kind "
                      L"of data (" + std::wstring(c.kind) +
                          L"), so Varnhold cannot find the game and cannot start it.\r\nReinstall Battlefield 2, or "
                          L"correct the value (text holding the game folder, such as C:\\Program Files\\EA "
                          L"Games\\Battlefield 2) or delete it with the registry editor, then start Varnhold again: "
                          L"without the value it uses the folder it remembers, or asks for it.");
        }
    }
}

// The registry step has to read the old record to keep its language, so a file of 40 bytes instead
// of 104 already stops it there, before the load.
TEST_F(GameFolder, ShortSettingsFileFailsInTheRegistryStepWhenTheValueIsThere) {
    w.files.add_folder(kSettingsDir);
    w.files.put_file(kSettingsFile, std::string(40, 'x'));
    w.registry.set_string(kInstall);
    EXPECT_EQ(io_error_code([&] { find_game_folder(state, w.ports); }), 100u);
    // The error comes from the read, before the write, so the file keeps its 40 bytes; the next
    // check shows that the failing path also closes its handle.
    EXPECT_EQ(w.files.bytes(kSettingsFile), std::string(40, 'x'));
    EXPECT_EQ(w.files.open_handles(), 0);
}

// A registry folder the record cannot hold as it is: the record keeps its cut or replaced
// copy, but this run goes on with the full folder.
struct LossyCase {
    const char* name;
    // Sets how the fake turns wide text into record bytes, and so how many bytes each character
    // takes of the 100 available.
    FakeAnsiCodec::Mode mode;
    std::wstring registry;
    std::string record;       // the whole 104 bytes afterwards
    std::wstring next_start;  // the folder a later start loads from the record
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in its output;
// without it the parameter would be shown as raw bytes.
inline void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture with GoogleTest's parameter interface, so the one test body below runs for
// every case of both instantiations.
class LossyRegistryFolder : public GameFolder, public ::testing::WithParamInterface<LossyCase> {};

TEST_P(LossyRegistryFolder, RunUsesTheFullFolderWhileTheRecordKeepsItsCopy) {
    const LossyCase& c = GetParam();
    w.ansi.mode = c.mode;
    w.registry.set_string(c.registry);

    registry_then_load();

    // The load has read the cut or replaced copy by now. That the full folder is still here shows
    // that loading does not overwrite a folder the registry step has set.
    EXPECT_EQ(state.game_folder, c.registry);
    EXPECT_EQ(w.files.bytes(kSettingsFile), c.record);

    // The next start without the registry value gets what the record holds.
    FakeWorld next;
    // The second world must use the same code page as the first, or the record's bytes would be
    // turned back into different text.
    next.ansi.mode = c.mode;
    // Only the settings file is carried over, and the new state starts empty, so the folder
    // checked at the end can come from nowhere but the record.
    next.files.put_file(kSettingsFile, w.files.bytes(kSettingsFile));
    LauncherState s;
    s.settings_folder = kSettingsDir;
    s.settings_file = kSettingsFile;
    find_game_folder(s, next.ports);
    load_settings(s, next.ports);
    EXPECT_EQ(s.game_folder, c.next_start);
}

// Bytes decide what is kept. The first case has 3 + 117 = 120 and loses 20. In the second each of
// four letters becomes one question mark, giving 3 + 4 + 4 = 11. In the third 3 + 95 = 98 leaves
// room for one two-byte character and not for the next. The names become part of the test names,
// so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Folders, LossyRegistryFolder,
    ::testing::Values(
        LossyCase{"HundredAndTwentyCharacters", FakeAnsiCodec::Mode::Latin1,
                  L"D:\\" + std::wstring(117, L'g'), make_record(100, "D:\\" + std::string(97, 'g'), 0, ""),
                  L"D:\\" + std::wstring(97, L'g')},
        LossyCase{"OutsideTheCodePage", FakeAnsiCodec::Mode::Latin1, L"D:\\\u0418\u0433\u0440\u044b\\BF2",
                  make_record(11, "D:\\????\\BF2", 0, ""), L"D:\\????\\BF2"},
        LossyCase{"DoubleByteAtTheCut", FakeAnsiCodec::Mode::ShiftJis, L"D:\\" + std::wstring(95, L'g') + L"\u65e5\u672c",
                  make_record(100, "D:\\" + std::string(95, 'g') + "\x93\xfa", 0, ""),
                  L"D:\\" + std::wstring(95, L'g') + L"\u65e5"}),
    [](const ::testing::TestParamInfo<LossyCase>& info) { return std::string(info.param.name); });

// Under the UTF-8 code page the cut keeps whole characters only: a character cut in two
// would come back as a replacement character, naming no folder at all.
INSTANTIATE_TEST_SUITE_P(
    Utf8Folders, LossyRegistryFolder,
    ::testing::Values(
        LossyCase{"TwoByteCharacterAtTheCut", FakeAnsiCodec::Mode::Utf8, L"D:\\" + std::wstring(60, L'\u00e8'),
                  make_record(99, [] {
                      // Three bytes for the drive root and 48 characters of two bytes make 99. A
                      // 49th would need bytes 100 and 101, so it is dropped whole and the last
                      // byte stays unused. The next two cases work alike: 99 + 3 and 98 + 4 both
                      // give 102, so the last character goes and 99 or 98 bytes remain.
                      std::string b = "D:\\";
                      for (int i = 0; i < 48; ++i) b += "\xc3\xa8";
                      return b;
                  }(), 0, ""),
                  L"D:\\" + std::wstring(48, L'\u00e8')},
        LossyCase{"ThreeByteCharacterAtTheCut", FakeAnsiCodec::Mode::Utf8,
                  L"D:\\" + std::wstring(96, L'g') + L"\u65e5", make_record(99, "D:\\" + std::string(96, 'g'), 0, ""),
                  L"D:\\" + std::wstring(96, L'g')},
        LossyCase{"FourByteCharacterAtTheCut", FakeAnsiCodec::Mode::Utf8,
                  L"D:\\" + std::wstring(95, L'g') + L"\U0001F600", make_record(98, "D:\\" + std::string(95, 'g'), 0, ""),
                  L"D:\\" + std::wstring(95, L'g')}),
    [](const ::testing::TestParamInfo<LossyCase>& info) { return std::string(info.param.name); });

// A folder not named in full, from the registry or the settings file, would start the
// bf2.exe of whatever folder Varnhold was started in: the player is asked instead, as for a
// missing one, and a relative registry value is never written into the settings file.
TEST(RelativeGameFolder, IsTreatedAsUnknownAndThePlayerIsAsked) {
    struct Case {
        const char* name;
        const wchar_t* registry;  // nullptr: no value
        std::string stored;       // the settings file's folder
    } const cases[] = {
        {"relative registry value, nothing stored", L"Games\\BF2", ""},
        {"relative registry value, a full folder stored", L"Games\\BF2", "D:\\Stored"},
        {"drive-relative registry value", L"C:Games", ""},
        {"no registry value, relative folder stored", nullptr, "Games\\BF2"},
        {"no registry value, root-relative folder stored", nullptr, "\\Games\\BF2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld fw;
        fw.files.add_folder(kSettingsDir);
        const std::string before = make_record(static_cast<std::uint8_t>(c.stored.size()), c.stored, 2, "en");
        fw.files.put_file(kSettingsFile, before);
        // With no value set the fake registry reports none, which is the nullptr case.
        if (c.registry) fw.registry.set_string(c.registry);
        fw.dialogs.browse_answers = {std::wstring(L"E:\\Chosen")};
        LauncherState s;
        s.settings_folder = kSettingsDir;
        s.settings_file = kSettingsFile;

        find_game_folder(s, fw.ports);
        load_settings(s, fw.ports);
        // Enough to tell this table's stored folders apart: D:\Stored has a colon as its second
        // character, while the empty one, Games\BF2 and \Games\BF2 do not.
        const bool stored_is_full = c.stored.size() > 2 && c.stored[1] == ':';
        if (stored_is_full) {
            EXPECT_EQ(s.game_folder, L"D:\\Stored");
            // The relative registry value was given in this case too, so unchanged bytes show that
            // it never reached the record. The player is not asked here, so the queued browse
            // answer stays unused.
            EXPECT_EQ(fw.files.bytes(kSettingsFile), before);
            continue;
        }
        EXPECT_EQ(s.game_folder, L"");
        EXPECT_EQ(ask_for_game_folder(s, fw.ports), FolderOutcome::Chosen);
        EXPECT_EQ(fw.dialogs.browse_prompts.size(), 1u);
        EXPECT_EQ(s.game_folder, L"E:\\Chosen");
        // Stored over the old folder: the bytes past the new length keep what they held.
        const std::string after = fw.files.bytes(kSettingsFile);
        // The length byte is a literal of its own because a hex escape takes every hex digit that
        // follows: in "\x09E:" the E would become part of the number. Only ten bytes are compared,
        // since after the ten-byte \Games\BF2 the nine bytes of E:\Chosen leave the old final 2 in
        // place.
        EXPECT_EQ(after.substr(0, 10), std::string("\x09") + "E:\\Chosen");
        // Offset 101 is the language's length byte, after one length byte and 100 folder bytes. It
        // is split from "en" for the same reason, as e is a hex digit.
        EXPECT_EQ(after.substr(101), std::string("\x02") + "en");
    }
}

// The first character after the drive root is 95 5c in Shift-JIS, and its second byte equals a
// backslash. Code that looked for separators byte by byte would split the name there; the full
// folder must come back instead. The length counts bytes: 3 + 2 + 1 + 6 = 12.
TEST_F(GameFolder, FolderThatFitsIsLoadedBackUnchanged) {
    w.ansi.mode = FakeAnsiCodec::Mode::ShiftJis;
    const std::wstring folder = L"D:\\\u8868\\\u65e5\u672c\u8a9e";
    w.registry.set_string(folder);
    registry_then_load();
    EXPECT_EQ(state.game_folder, folder);
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(12, "D:\\\x95\x5c\\\x93\xfa\x96\x7b\x8c\xea", 0, ""));
}

// ---- asking the user ---------------------------------------------------------------------

class AskForFolder : public GameFolder {
protected:
    AskForFolder() {
        w.files.add_folder(kSettingsDir);
        // The member stored can be used here although it is declared below, because members are
        // initialised before the constructor's body runs.
        w.files.put_file(kSettingsFile, stored);
        state.settings = SettingsRecord::from_bytes(reinterpret_cast<const std::uint8_t*>(stored.data()));
    }
    std::string stored = make_record(0, "", 2, "en");
};

TEST_F(AskForFolder, KnownFolderAsksNothing) {
    state.game_folder = L"E:\\BF2";
    EXPECT_EQ(ask_for_game_folder(state, w.ports), FolderOutcome::AlreadyKnown);
    // An empty journal means no box, no browser and no exit: a known folder makes the call a plain
    // return.
    EXPECT_TRUE(w.journal.empty());
}

TEST_F(AskForFolder, CancelShowsWarningBrowserAndClosingErrorThenEndsWithZero) {
    // An empty optional stands for the player closing the folder browser without a choice.
    w.dialogs.browse_answers = {std::nullopt};

    EXPECT_EQ(ask_for_game_folder(state, w.ports), FolderOutcome::Cancelled);

    // The journal shows the order across dialogs and system, which the separate lists below
    // cannot. The fake exit only records its code and returns, which is why the Cancelled outcome
    // can be checked at all.
    EXPECT_EQ(w.journal, (testing::Journal{L"dialogs: warning box", L"dialogs: browse", L"dialogs: error box",
                                          L"system: exit 0"}));
    ASSERT_EQ(w.dialogs.messages.size(), 2u);
    EXPECT_EQ(w.dialogs.messages[0].text, kNotInstalledEn);
    EXPECT_EQ(w.dialogs.messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(w.dialogs.browse_prompts, std::vector<std::wstring>{kSelectEn});
    EXPECT_EQ(w.dialogs.messages[1].text, kClosingEn);
    EXPECT_EQ(w.dialogs.messages[1].kind, MessageKind::Error);
    EXPECT_EQ(w.system.exit_codes, std::vector<int>{0});
    // Cancelling writes nothing, so the record still has an empty folder.
    EXPECT_EQ(w.files.bytes(kSettingsFile), stored);
    EXPECT_EQ(state.game_folder, L"");
}

// The language comes from the record held in the state, not from the file: no settings file is put
// into these worlds. A code without texts of its own, such as "de", gets the English ones.
TEST_F(AskForFolder, TextsFollowTheStoredLanguage) {
    struct Case {
        const char* code;
        const wchar_t* not_installed;
        const wchar_t* select;
        const wchar_t* closing;
    } const cases[] = {
        {"it", kNotInstalledIt, kSelectIt, kClosingIt},
        {"en", kNotInstalledEn, kSelectEn, kClosingEn},
        {"de", kNotInstalledEn, kSelectEn, kClosingEn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        FakeWorld fw;
        LauncherState s;
        s.settings_file = kSettingsFile;
        const std::string rec = make_record(0, "", 2, c.code);
        s.settings = SettingsRecord::from_bytes(reinterpret_cast<const std::uint8_t*>(rec.data()));

        // No browse answer is queued, so the call takes the cancel path, which is needed to bring
        // up the closing text as well.
        ask_for_game_folder(s, fw.ports);

        ASSERT_EQ(fw.dialogs.messages.size(), 2u);
        EXPECT_EQ(fw.dialogs.messages[0].text, c.not_installed);
        EXPECT_EQ(fw.dialogs.browse_prompts, std::vector<std::wstring>{c.select});
        EXPECT_EQ(fw.dialogs.messages[1].text, c.closing);
    }
}

// Folders are stored exactly as chosen: the drive root keeps its backslash, and a network path
// counts as a full folder although it has no drive letter.
TEST_F(AskForFolder, ChosenFolderIsUsedAndStoredBesideTheLanguage) {
    struct Case {
        std::wstring chosen;
        std::string record;
    } const cases[] = {
        {L"E:\\Games\\Battlefield 2", make_record(22, "E:\\Games\\Battlefield 2", 2, "it")},
        {L"D:\\", make_record(3, "D:\\", 2, "it")},  // a drive root, backslash and all
        {L"\\\\server\\games\\bf2", make_record(18, "\\\\server\\games\\bf2", 2, "it")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.chosen));
        FakeWorld fw;
        fw.files.add_folder(kSettingsDir);
        const std::string rec = make_record(0, "", 2, "it");
        fw.files.put_file(kSettingsFile, rec);
        LauncherState s;
        s.settings_folder = kSettingsDir;
        s.settings_file = kSettingsFile;
        s.settings = SettingsRecord::from_bytes(reinterpret_cast<const std::uint8_t*>(rec.data()));
        fw.dialogs.browse_answers = {c.chosen};

        EXPECT_EQ(ask_for_game_folder(s, fw.ports), FolderOutcome::Chosen);

        EXPECT_EQ(s.game_folder, c.chosen);
        EXPECT_EQ(fw.files.bytes(kSettingsFile), c.record);
        // Unlike the registry step, this one neither checks for the file nor reads it: the
        // language is taken from the state's settings, and the whole record is written over the
        // existing file.
        EXPECT_EQ(fw.files.calls(), (std::vector<std::wstring>{L"open_existing " + kSettingsFile, L"write 104",
                                                               L"flush", L"close"}));
        EXPECT_TRUE(fw.system.exit_codes.empty());
        // One message only, the warning shown before the browser; storing the folder succeeds
        // silently.
        ASSERT_EQ(fw.dialogs.messages.size(), 1u);
        EXPECT_EQ(fw.dialogs.messages[0].kind, MessageKind::Warning);
    }
}

// A folder the record cannot hold as it is would be stored damaged, and being non-empty it
// would keep every later start from asking: it is used for this run, the player is told,
// and nothing is written.
TEST_F(AskForFolder, ChosenFolderTheRecordCannotHoldIsUsedButNotStored) {
    struct Case {
        const char* name;
        FakeAnsiCodec::Mode mode;
        const char* language;
        std::wstring chosen;
        // The expected second warning. It gives the reason, too long or characters that cannot be
        // held, and quotes the full folder, not the cut one.
        std::wstring text;
    } const cases[] = {
        {"120 characters", FakeAnsiCodec::Mode::Latin1, "en", L"E:\\" + std::wstring(117, L'q'),
         L"Varnhold will use the folder \"E:\\" + std::wstring(117, L'q') +
             L"\" now, but cannot remember it: its name is too long for the settings file.\r\nVarnhold will "
             L"ask for the game folder again the next time it starts."},
        {"characters outside the code page", FakeAnsiCodec::Mode::Latin1, "en", L"D:\\\u0418\u0433\u0440\u044b",
         L"Varnhold will use the folder \"D:\\\u0418\u0433\u0440\u044b\" now, but cannot remember it: its name "
         L"has characters the settings file cannot hold.\r\nVarnhold will ask for the game folder again the next "
         L"time it starts."},
        {"120 characters, Italian", FakeAnsiCodec::Mode::Latin1, "it", L"E:\\" + std::wstring(117, L'q'),
         L"Varnhold userà la cartella \"E:\\" + std::wstring(117, L'q') +
             L"\" adesso, ma non può ricordarla: il suo nome è troppo lungo per il file delle impostazioni.\r\n"
             L"Al prossimo avvio Varnhold ti chiederà di nuovo la cartella del gioco."},
        {"outside the code page, Italian", FakeAnsiCodec::Mode::Latin1, "it", L"D:\\\u0418\u0433\u0440\u044b",
         L"Varnhold userà la cartella \"D:\\\u0418\u0433\u0440\u044b\" adesso, ma non può ricordarla: il suo "
         L"nome contiene caratteri che il file delle impostazioni non può contenere.\r\nAl prossimo avvio "
         L"Varnhold ti chiederà di nuovo la cartella del gioco."},
        // 40 characters, 120 bytes in UTF-8.
        {"UTF-8 code page, 120 bytes", FakeAnsiCodec::Mode::Utf8, "en", L"D:\\" + std::wstring(37, L'\u65e5'),
         L"Varnhold will use the folder \"D:\\" + std::wstring(37, L'\u65e5') +
             L"\" now, but cannot remember it: its name is too long for the settings file.\r\nVarnhold will "
             L"ask for the game folder again the next time it starts."},
        {"double-byte code page, 103 bytes", FakeAnsiCodec::Mode::ShiftJis, "en",
         L"D:\\" + std::wstring(50, L'\u8868'),
         L"Varnhold will use the folder \"D:\\" + std::wstring(50, L'\u8868') +
             L"\" now, but cannot remember it: its name is too long for the settings file.\r\nVarnhold will "
             L"ask for the game folder again the next time it starts."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld fw;
        fw.ansi.mode = c.mode;
        fw.files.add_folder(kSettingsDir);
        const std::string rec = make_record(0, "", 2, c.language, 'Z');
        fw.files.put_file(kSettingsFile, rec);
        LauncherState s;
        s.settings_folder = kSettingsDir;
        s.settings_file = kSettingsFile;
        s.settings = SettingsRecord::from_bytes(reinterpret_cast<const std::uint8_t*>(rec.data()));
        fw.dialogs.browse_answers = {c.chosen};

        EXPECT_EQ(ask_for_game_folder(s, fw.ports), FolderOutcome::Chosen);

        EXPECT_EQ(s.game_folder, c.chosen);
        EXPECT_EQ(fw.files.bytes(kSettingsFile), rec);
        EXPECT_TRUE(fw.files.calls().empty());
        // The record in memory must stay empty as well, or a later write of it would put the
        // damaged folder on disk after all.
        EXPECT_EQ(s.settings.path_length, 0);
        EXPECT_TRUE(fw.system.exit_codes.empty());
        // The second box is a warning, not the closing error, and no exit follows: the start goes
        // on with the chosen folder.
        EXPECT_EQ(fw.journal, (testing::Journal{L"dialogs: warning box", L"dialogs: browse", L"dialogs: warning box"}));
        ASSERT_EQ(fw.dialogs.messages.size(), 2u);
        EXPECT_EQ(fw.dialogs.messages[1].text, c.text);
    }
}

// What fits is stored as before, up to the last byte of the field.
TEST_F(AskForFolder, ChosenFolderThatJustFitsIsStored) {
    struct Case {
        FakeAnsiCodec::Mode mode;
        std::wstring chosen;
        std::string record;
    } const cases[] = {
        {FakeAnsiCodec::Mode::Latin1, L"E:\\" + std::wstring(97, L'q'), make_record(100, "E:\\" + std::string(97, 'q'), 2, "en")},
        {FakeAnsiCodec::Mode::Utf8, L"E:\\" + std::wstring(48, L'\u00e8') + L"x",
         make_record(100, [] {
             std::string b = "E:\\";
             for (int i = 0; i < 48; ++i) b += "\xc3\xa8";
             return b + "x";
         }(), 2, "en")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.chosen));
        FakeWorld fw;
        fw.ansi.mode = c.mode;
        fw.files.add_folder(kSettingsDir);
        fw.files.put_file(kSettingsFile, stored);
        LauncherState s;
        // The settings folder is left unset, as the file already exists and is opened in place, so
        // no folder has to be created.
        s.settings_file = kSettingsFile;
        s.settings = state.settings;
        fw.dialogs.browse_answers = {c.chosen};
        ask_for_game_folder(s, fw.ports);
        EXPECT_EQ(s.game_folder, c.chosen);
        EXPECT_EQ(fw.files.bytes(kSettingsFile), c.record);
        EXPECT_EQ(fw.dialogs.messages.size(), 1u);  // only the not-installed warning
    }
}

// When the folder cannot be stored, the error reaches the caller with the code the file call gave.
// It is not turned into a warning or an exit, and the record keeps its old bytes.
TEST_F(AskForFolder, StoreFailureRaisesWithTheSystemCode) {
    w.files.fail(FileOp::OpenExisting, kSettingsFile, 5);
    w.dialogs.browse_answers = {std::wstring(L"E:\\BF2")};
    EXPECT_EQ(io_error_code([&] { ask_for_game_folder(state, w.ports); }), 5u);
    EXPECT_TRUE(w.system.exit_codes.empty());
    EXPECT_EQ(w.files.bytes(kSettingsFile), stored);
}

}  // namespace
}  // namespace varnhold
