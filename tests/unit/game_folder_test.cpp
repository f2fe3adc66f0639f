// Finding the game folder: the registry step, the load that follows it, and the user.
#include <gtest/gtest.h>

#include "errors.h"
#include "fakes.h"
#include "game_folder.h"
#include "launcher_state.h"
#include "settings_file.h"

namespace varnhold {
namespace {

using testing::FakeAnsiCodec;
using testing::FakeWorld;
using testing::FileOp;
using testing::io_error_code;
using testing::kSettingsDir;
using testing::kSettingsFile;
using testing::make_record;

const std::wstring kInstall = L"C:\\Program Files\\EA Games\\Battlefield 2";
const std::string kInstallBytes = "C:\\Program Files\\EA Games\\Battlefield 2";  // 39 bytes

const wchar_t kNotInstalledEn[] =
    L"Battlefield 2 is not installed or not installed properly, Varnhold was unable to find the "
    L"installation folder of the game, you need to select it manually.";
const wchar_t kSelectEn[] =
    L"Select the installation folder of BF2 (Default: C:\\Program Files\\EA Games\\Battlefield 2)";
const wchar_t kClosingEn[] = L"You did not select the installation folder, Varnhold will be closed";
const wchar_t kNotInstalledIt[] =
    L"Battlefield 2 non è installato oppure non è installato in modo corretto,\r\n"
    L"Varnhold non è riuscito a trovare la cartella di installazione del gioco, dovrai selezionarla "
    L"manualmente.";
const wchar_t kSelectIt[] =
    L"Seleziona la cartella di installazione di BF2 (Predefinita: C:\\Programmi\\EA Games\\Battlefield 2)";
const wchar_t kClosingIt[] = L"Non hai selezionato la cartella di installazione, Varnhold verrà chiuso";

class GameFolder : public ::testing::Test {
protected:
    GameFolder() {
        w.files.add_folder(testing::kRoaming);
        state.SettingsDir = kSettingsDir;
        state.SettingsFile = kSettingsFile;
    }
    // Steps 2 and 3 of the start-up, as the sequence runs them.
    void registry_then_load() {
        const std::wstring found = TrovaDirectory(state, w.ports);
        cercasalvataggio(state, w.ports, found);
    }

    FakeWorld w;
    LauncherState state;
};

// ---- registry step -----------------------------------------------------------------------

TEST_F(GameFolder, ReadsTheGamesInstallDirValue) {
    w.registry.set_string(kInstall);
    EXPECT_EQ(TrovaDirectory(state, w.ports), kInstall);
    ASSERT_EQ(w.registry.reads.size(), 1u);
    EXPECT_EQ(w.registry.reads[0].key, L"SOFTWARE\\Electronic Arts\\EA Games\\battlefield 2");
    EXPECT_EQ(w.registry.reads[0].value, L"InstallDir");
    EXPECT_EQ(state.GameDir, kInstall);
}

TEST_F(GameFolder, RegistryFolderWithoutSettingsFileCreatesFolderAndFile) {
    w.registry.set_string(kInstall);
    TrovaDirectory(state, w.ports);
    EXPECT_TRUE(w.files.has_folder(kSettingsDir));
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(39, kInstallBytes, 0, ""));
    EXPECT_EQ(w.files.calls(),
              (std::vector<std::wstring>{L"file_exists " + kSettingsFile, L"file_exists " + kSettingsFile,
                                         L"create_folder " + kSettingsDir, L"create " + kSettingsFile, L"write 104",
                                         L"close"}));
    EXPECT_TRUE(w.dialogs.messages.empty());
    EXPECT_TRUE(w.dialogs.browse_prompts.empty());
}

TEST_F(GameFolder, RegistryFolderReplacesTheStoredOneAndKeepsTheLanguage) {
    w.files.add_folder(kSettingsDir);
    w.files.put_file(kSettingsFile, make_record(8, "D:\\Other", 2, "it"));
    w.registry.set_string(kInstall);

    registry_then_load();

    EXPECT_EQ(state.GameDir, kInstall);
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(39, kInstallBytes, 2, "it"));
    // The language is read before the folder is written, so the write keeps it.
    const std::vector<std::wstring> first_calls(w.files.calls().begin(), w.files.calls().begin() + 8);
    EXPECT_EQ(first_calls,
              (std::vector<std::wstring>{L"file_exists " + kSettingsFile, L"open_existing " + kSettingsFile,
                                         L"read 104", L"close", L"file_exists " + kSettingsFile,
                                         L"open_existing " + kSettingsFile, L"write 104", L"close"}));
}

TEST_F(GameFolder, NoRegistryFolderTouchesNoFileAndLeavesTheStoredFolder) {
    struct Case {
        const char* name;
        std::function<void(testing::FakeRegistry&)> set;
    } const cases[] = {
        {"key or value missing", [](testing::FakeRegistry& r) { r.set_missing(); }},
        {"value empty", [](testing::FakeRegistry& r) { r.set_string(L""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld fw;
        fw.files.add_folder(kSettingsDir);
        fw.files.put_file(kSettingsFile, make_record(9, "E:\\Stored", 2, "en"));
        c.set(fw.registry);
        LauncherState s;
        s.SettingsDir = kSettingsDir;
        s.SettingsFile = kSettingsFile;

        EXPECT_EQ(TrovaDirectory(s, fw.ports), L"");
        EXPECT_EQ(s.GameDir, L"");
        EXPECT_TRUE(fw.files.calls().empty());

        cercasalvataggio(s, fw.ports, L"");
        EXPECT_EQ(s.GameDir, L"E:\\Stored");
        EXPECT_EQ(fw.files.bytes(kSettingsFile), make_record(9, "E:\\Stored", 2, "en"));
    }
}

TEST_F(GameFolder, NonStringRegistryValueRaisesAndTouchesNothing) {
    w.registry.set_wrong_type(4);  // REG_DWORD
    try {
        TrovaDirectory(state, w.ports);
        ADD_FAILURE() << "no error raised";
    } catch (const RegistryTypeError& e) {
        EXPECT_NE(e.message().find(L"InstallDir"), std::wstring::npos);
    }
    EXPECT_EQ(state.GameDir, L"");
    EXPECT_TRUE(w.files.calls().empty());
}

TEST_F(GameFolder, ShortSettingsFileFailsInTheRegistryStepWhenTheValueIsThere) {
    w.files.add_folder(kSettingsDir);
    w.files.put_file(kSettingsFile, std::string(40, 'x'));
    w.registry.set_string(kInstall);
    EXPECT_EQ(io_error_code([&] { TrovaDirectory(state, w.ports); }), 100u);
    EXPECT_EQ(w.files.bytes(kSettingsFile), std::string(40, 'x'));
    EXPECT_EQ(w.files.open_handles(), 0);
}

// A registry folder the record cannot hold as it is: the record keeps its cut or replaced
// copy, but this run goes on with the full folder.
struct LossyCase {
    const char* name;
    FakeAnsiCodec::Mode mode;
    std::wstring registry;
    std::string record;       // the whole 104 bytes afterwards
    std::wstring next_start;  // the folder a later start loads from the record
};
inline void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.name; }

class LossyRegistryFolder : public GameFolder, public ::testing::WithParamInterface<LossyCase> {};

TEST_P(LossyRegistryFolder, RunUsesTheFullFolderWhileTheRecordKeepsItsCopy) {
    const LossyCase& c = GetParam();
    w.ansi.mode = c.mode;
    w.registry.set_string(c.registry);

    registry_then_load();

    EXPECT_EQ(state.GameDir, c.registry);
    EXPECT_EQ(w.files.bytes(kSettingsFile), c.record);

    // The next start without the registry value gets what the record holds.
    FakeWorld next;
    next.ansi.mode = c.mode;
    next.files.put_file(kSettingsFile, w.files.bytes(kSettingsFile));
    LauncherState s;
    s.SettingsDir = kSettingsDir;
    s.SettingsFile = kSettingsFile;
    cercasalvataggio(s, next.ports, TrovaDirectory(s, next.ports));
    EXPECT_EQ(s.GameDir, c.next_start);
}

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

TEST_F(GameFolder, FolderThatFitsIsLoadedBackUnchanged) {
    w.ansi.mode = FakeAnsiCodec::Mode::ShiftJis;
    const std::wstring folder = L"D:\\\u8868\\\u65e5\u672c\u8a9e";
    w.registry.set_string(folder);
    registry_then_load();
    EXPECT_EQ(state.GameDir, folder);
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(12, "D:\\\x95\x5c\\\x93\xfa\x96\x7b\x8c\xea", 0, ""));
}

// ---- asking the user ---------------------------------------------------------------------

class AskForFolder : public GameFolder {
protected:
    AskForFolder() {
        w.files.add_folder(kSettingsDir);
        w.files.put_file(kSettingsFile, stored);
        state.Settings = TSettingsRecord::from_bytes(reinterpret_cast<const std::uint8_t*>(stored.data()));
    }
    std::string stored = make_record(0, "", 2, "en");
};

TEST_F(AskForFolder, KnownFolderAsksNothing) {
    state.GameDir = L"E:\\BF2";
    EXPECT_EQ(impostacartella(state, w.ports), FolderOutcome::AlreadyKnown);
    EXPECT_TRUE(w.journal.empty());
}

TEST_F(AskForFolder, CancelShowsWarningBrowserAndClosingErrorThenEndsWithZero) {
    w.dialogs.browse_answers = {std::nullopt};

    EXPECT_EQ(impostacartella(state, w.ports), FolderOutcome::Cancelled);

    EXPECT_EQ(w.journal, (testing::Journal{L"dialogs: warning box", L"dialogs: browse", L"dialogs: error box",
                                          L"system: exit 0"}));
    ASSERT_EQ(w.dialogs.messages.size(), 2u);
    EXPECT_EQ(w.dialogs.messages[0].text, kNotInstalledEn);
    EXPECT_EQ(w.dialogs.messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(w.dialogs.browse_prompts, std::vector<std::wstring>{kSelectEn});
    EXPECT_EQ(w.dialogs.messages[1].text, kClosingEn);
    EXPECT_EQ(w.dialogs.messages[1].kind, MessageKind::Error);
    EXPECT_EQ(w.system.exit_codes, std::vector<int>{0});
    EXPECT_EQ(w.files.bytes(kSettingsFile), stored);
    EXPECT_EQ(state.GameDir, L"");
}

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
        s.SettingsFile = kSettingsFile;
        const std::string rec = make_record(0, "", 2, c.code);
        s.Settings = TSettingsRecord::from_bytes(reinterpret_cast<const std::uint8_t*>(rec.data()));

        impostacartella(s, fw.ports);

        ASSERT_EQ(fw.dialogs.messages.size(), 2u);
        EXPECT_EQ(fw.dialogs.messages[0].text, c.not_installed);
        EXPECT_EQ(fw.dialogs.browse_prompts, std::vector<std::wstring>{c.select});
        EXPECT_EQ(fw.dialogs.messages[1].text, c.closing);
    }
}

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
        s.SettingsDir = kSettingsDir;
        s.SettingsFile = kSettingsFile;
        s.Settings = TSettingsRecord::from_bytes(reinterpret_cast<const std::uint8_t*>(rec.data()));
        fw.dialogs.browse_answers = {c.chosen};

        EXPECT_EQ(impostacartella(s, fw.ports), FolderOutcome::Chosen);

        EXPECT_EQ(s.GameDir, c.chosen);
        EXPECT_EQ(fw.files.bytes(kSettingsFile), c.record);
        EXPECT_EQ(fw.files.calls(), (std::vector<std::wstring>{L"open_existing " + kSettingsFile, L"write 104",
                                                               L"close"}));
        EXPECT_TRUE(fw.system.exit_codes.empty());
        ASSERT_EQ(fw.dialogs.messages.size(), 1u);
        EXPECT_EQ(fw.dialogs.messages[0].kind, MessageKind::Warning);
    }
}

TEST_F(AskForFolder, ChosenLongFolderIsUsedInFullAndStoredCut) {
    const std::wstring chosen = L"E:\\" + std::wstring(117, L'q');
    w.dialogs.browse_answers = {chosen};
    impostacartella(state, w.ports);
    EXPECT_EQ(state.GameDir, chosen);
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(100, "E:\\" + std::string(97, 'q'), 2, "en"));
}

TEST_F(AskForFolder, StoreFailureRaisesWithTheSystemCode) {
    w.files.fail(FileOp::OpenExisting, kSettingsFile, 5);
    w.dialogs.browse_answers = {std::wstring(L"E:\\BF2")};
    EXPECT_EQ(io_error_code([&] { impostacartella(state, w.ports); }), 5u);
    EXPECT_TRUE(w.system.exit_codes.empty());
    EXPECT_EQ(w.files.bytes(kSettingsFile), stored);
}

}  // namespace
}  // namespace varnhold
