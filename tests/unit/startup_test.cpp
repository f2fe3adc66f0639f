// The start-up sequence as a whole: its order, its dialogs, and what an error leaves undone.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/errors.h"
#include "tests/unit/fakes.h"
#include "core/game/launch.h"
#include "core/game/launcher_state.h"

namespace varnhold {
namespace {

using testing::FakeWorld;
using testing::FileOp;
using testing::Journal;
using testing::kSettingsDir;
using testing::kSettingsFile;
using testing::kSettingsTemp;
using testing::make_record;

const std::wstring kGame = L"C:\\Program Files\\EA Games\\Battlefield 2";
// The same folder as kGame in the record's single-byte form. Its 39 bytes are the number that
// make_record puts in front of the path, so the two must change together.
const std::string kGameBytes = "C:\\Program Files\\EA Games\\Battlefield 2";  // 39 bytes
const std::wstring kStock = L"C:\\Program Files\\EA Games\\Battlefield 2\\mods\\bf2\\shaders_client.zip";
const std::wstring kBackup = L"C:\\Program Files\\EA Games\\Battlefield 2\\mods\\bf2\\shaders\\shaders_client.zip";

// The world of a first run: there is a roaming folder and an installed game but no settings
// folder, so a test that does not call store() starts without a settings file. The registry value,
// the language choice and the browser's answers are left for each test to set before run_startup.
class Startup : public ::testing::Test {
protected:
    Startup() {
        w.files.add_folder(testing::kRoaming);
        // With this folder in place the backup step has somewhere to copy to, so a missing copy in
        // the journal means the step was not reached or found a backup.
        w.files.add_folder(kGame + L"\\mods\\bf2\\shaders");
        w.files.put_file(kStock, "stock shaders");
        w.system.width = 1280;
        w.system.height = 800;
    }
    // Puts a settings file in place as an earlier run would have left it. It has to be called
    // before run_startup.
    void store(const std::string& record) {
        w.files.add_folder(kSettingsDir);
        w.files.put_file(kSettingsFile, record);
    }
    // Searching backwards from position 0 can match at the very start alone, which makes rfind a
    // test for a prefix.
    bool journal_has(const std::wstring& prefix) const {
        return std::any_of(w.journal.begin(), w.journal.end(),
                           [&](const std::wstring& e) { return e.rfind(prefix, 0) == 0; });
    }

    FakeWorld w;
    LauncherState state;
};

TEST_F(Startup, FirstRunWithRegistryValueRunsTheEightStepsInOrder) {
    w.registry.set_string(kGame);
    w.front.language_item = 1;  // Italiano

    EXPECT_EQ(run_startup(state, w.ports, w.front), StartupEnd::WindowOpens);

    const std::wstring F = kSettingsFile;
    // The whole journal is compared, so an extra, missing or moved call fails the test. Two ways
    // of writing show up in it: a new settings file is written under a temporary name, flushed,
    // closed and then renamed, so that a broken write leaves no short file to fail the next load,
    // while the language goes into the existing file as one full record of 104 bytes from position
    // 0.
    EXPECT_EQ(w.journal, (Journal{
                             // 1. paths
                             L"system: roaming_app_data",
                             // 2. registry, and the found folder written into a new file
                             L"registry: read SOFTWARE\\Electronic Arts\\EA Games\\battlefield 2 / InstallDir",
                             L"files: file_exists " + F,
                             L"files: file_exists " + F,
                             L"files: create_folder " + kSettingsDir,
                             L"files: create " + kSettingsTemp,
                             L"files: write 104",
                             L"files: flush",
                             L"files: close",
                             L"files: replace_file " + kSettingsTemp + L" -> " + F,
                             // 3. load
                             L"files: file_exists " + F,
                             L"files: open_existing " + F,
                             L"files: read 104",
                             L"files: close",
                             // 4. language dialog, storing through its own path and copy
                             L"front: language dialog",
                             L"system: roaming_app_data",
                             L"files: file_exists " + F,
                             L"files: open_existing " + F,
                             L"files: read 104",
                             L"files: seek 0",
                             L"files: write 104",
                             L"files: flush",
                             L"files: close",
                             // 5. re-read and texts
                             L"files: open_existing " + F,
                             L"files: read 104",
                             L"files: close",
                             L"front: apply_language Modalità finestra",
                             // 6. nothing to ask; 7. backup of the stock archive
                             L"files: file_exists " + kBackup,
                             L"files: copy " + kStock + L" -> " + kBackup,
                             // 8. screen and resolution choices
                             L"system: screen_width",
                             L"system: screen_height",
                             L"front: prepare_resolutions",
                         }));
    EXPECT_EQ(state.settings_folder, kSettingsDir);
    EXPECT_EQ(state.settings_file, kSettingsFile);
    EXPECT_EQ(state.game_folder, kGame);
    // The file ends with both results: the 39 path bytes from the registry step and the two
    // letters from the language dialog. The dialog reads the record before it writes, which is how
    // the folder survives.
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(39, kGameBytes, 2, "it"));
    EXPECT_EQ(w.files.bytes(kBackup), "stock shaders");
    EXPECT_EQ(state.screen_width, 1280);
    EXPECT_EQ(state.screen_height, 800);
    EXPECT_EQ(state.resolution_fragment, L"' +menu 1 +fullscreen 1 +szx 1280 +szy 800");
    EXPECT_EQ(w.files.open_handles(), 0);
    EXPECT_TRUE(w.system.exit_codes.empty());
}

// With no folder in the registry the player is asked twice, and the language must come first so
// that the warning about the folder can appear in the chosen language.
TEST_F(Startup, FirstRunWithoutRegistryValueAsksLanguageBeforeTheFolder) {
    w.front.language_item = 0;  // Inglese
    w.dialogs.browse_answers = {kGame};

    EXPECT_EQ(run_startup(state, w.ports, w.front), StartupEnd::WindowOpens);

    // Gives the position of an entry in the journal. An entry that is absent gives the journal's
    // size, which cannot be less than another position, so it fails as the left side of a
    // comparison.
    const auto at = [&](const std::wstring& entry) {
        return std::find(w.journal.begin(), w.journal.end(), entry) - w.journal.begin();
    };
    EXPECT_LT(at(L"front: language dialog"), at(L"front: apply_language Windowed mode"));
    EXPECT_LT(at(L"front: apply_language Windowed mode"), at(L"dialogs: warning box"));
    EXPECT_LT(at(L"dialogs: warning box"), at(L"dialogs: browse"));
    EXPECT_LT(at(L"dialogs: browse"), at(L"files: file_exists " + kBackup));
    EXPECT_LT(at(L"files: file_exists " + kBackup), at(L"front: prepare_resolutions"));
    // The language was stored while the folder was still empty, and storing the folder afterwards
    // must keep it.
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(39, kGameBytes, 2, "en"));
    EXPECT_EQ(state.game_folder, kGame);
}

// Without the roaming folder the settings would come from "\Varnhold\settings.ini" at the
// root of the current drive, which any user of the machine can write, naming any folder
// whose bf2.exe would then start. Start-up stops with a message instead and starts nothing.
TEST_F(Startup, WithoutRoamingFolderStartUpStopsBeforeAnyFile) {
    // An empty path, a relative one and one with a root but no drive: none of them names a folder
    // in full, and each depends on the current drive or directory.
    for (const wchar_t* roaming : {L"", L"AppData\\Roaming", L"\\Users\\player"}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(roaming)));
        FakeWorld fw;
        fw.system.roaming = roaming;
        fw.registry.set_string(kGame);
        fw.files.add_folder(L"\\Varnhold");
        // The file at the drive's root holds a full record that names a folder, so a start-up that
        // went on to read it would show up in s.game_folder.
        fw.files.put_file(L"\\Varnhold\\settings.ini", make_record(9, "D:\\Other", 2, "en"));
        LauncherState s;

        // Stays empty when nothing is raised, and the search for the expected words then fails, so
        // this also checks that an error occurs.
        std::wstring message;
        try {
            run_startup(s, fw.ports, fw.front);
        } catch (const LauncherError& e) {
            message = e.message();
        }

        EXPECT_NE(message.find(L"application data folder"), std::wstring::npos) << ::testing::PrintToString(message);
        // No file call and no registry read: the sequence ends at the path step, before anything
        // could act on a path without a drive.
        EXPECT_TRUE(fw.files.calls().empty());
        EXPECT_TRUE(fw.registry.reads.empty());
        EXPECT_TRUE(s.game_folder.empty());
        EXPECT_TRUE(fw.front.applied.empty());
    }
}

// An error abandons the rest of the sequence: the window opens with what was prepared.
TEST_F(Startup, AnErrorLeavesTheLaterStepsUndone) {
    struct Case {
        const char* step;
        std::function<void(FakeWorld&)> arrange;
        bool texts_applied;  // whether step 5 completed before the error
    } const cases[] = {
        {"2: registry value of the wrong type",
         [](FakeWorld& fw) { fw.registry.set_wrong_type(3); }, false},
        {"2: storing the registry folder",
         [](FakeWorld& fw) {
             fw.registry.set_string(kGame);
             fw.files.fail(FileOp::Create, kSettingsTemp, 5);
         },
         false},
        {"3: settings file shorter than a record",
         [](FakeWorld& fw) {
             fw.files.add_folder(kSettingsDir);
             // 50 bytes are fewer than the 104 of a record, so the load stops with a short read.
             fw.files.put_file(kSettingsFile, std::string(50, '\0'));
         },
         false},
        {"3: settings file cannot be created",
         [](FakeWorld& fw) { fw.files.fail(FileOp::Create, kSettingsTemp, 5); }, false},
        {"5: re-read refused",
         [](FakeWorld& fw) {
             fw.files.add_folder(kSettingsDir);
             fw.files.put_file(kSettingsFile, make_record(9, "E:\\Stored", 2, "en"));
             // The last argument lets one open pass, the load in step 3. The stored "en" matters
             // here: without a language the dialog would open the file in between and take the
             // failure instead of the re-read.
             fw.files.fail(FileOp::OpenExisting, kSettingsFile, 32, 1);  // the load succeeds
         },
         false},
        {"5: file cut short while the language dialog was open",
         [](FakeWorld& fw) {
             fw.files.add_folder(kSettingsDir);
             // The language is left empty so that the dialog opens at all.
             fw.files.put_file(kSettingsFile, make_record(9, "E:\\Stored", 0, ""));
             // Step 3 has already loaded a full record; the re-read after the dialog then finds 5
             // bytes. The lambda is kept inside fw and refers to it, so it cannot outlive the
             // world it changes.
             fw.front.while_dialog_open = [&fw] { fw.files.put_file(kSettingsFile, "short"); };
         },
         false},
        {"6: storing the chosen folder",
         [](FakeWorld& fw) {
             fw.files.add_folder(kSettingsDir);
             // No folder but a stored language: the first write of the run is then the one for the
             // chosen folder, and the limit below falls on it.
             fw.files.put_file(kSettingsFile, make_record(0, "", 2, "en"));
             fw.dialogs.browse_answers = {std::wstring(L"E:\\Chosen")};
             // The write breaks off after 10 of its 104 bytes. The texts were applied a step
             // earlier, which makes this the one case that expects them.
             fw.files.limit_writes(kSettingsFile, 10);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        FakeWorld fw;
        fw.files.add_folder(testing::kRoaming);
        fw.front.language_item = 0;
        c.arrange(fw);
        LauncherState s;

        bool raised = false;
        // Catching the base class lets one check serve both the registry error and the settings
        // file errors.
        try {
            run_startup(s, fw.ports, fw.front);
        } catch (const LauncherError&) {
            raised = true;
        }

        EXPECT_TRUE(raised);
        EXPECT_EQ(fw.front.applied.size(), c.texts_applied ? 1u : 0u);
        // The resolution list, the screen size and the fragment all belong to step 8, so after an
        // error they must still have their initial values.
        EXPECT_TRUE(fw.front.prepared.empty());
        EXPECT_EQ(s.screen_width, 0);
        EXPECT_EQ(s.resolution_fragment, L"");
        // The journal shows what the state cannot: no backup was copied and the screen was not
        // asked for its size.
        for (const auto& e : fw.journal) {
            EXPECT_EQ(e.rfind(L"files: copy", 0), std::wstring::npos) << e;
            EXPECT_EQ(e.rfind(L"system: screen", 0), std::wstring::npos) << e;
        }
        EXPECT_TRUE(fw.system.exit_codes.empty());
        EXPECT_EQ(fw.files.open_handles(), 0);
    }
}

TEST_F(Startup, ErrorInStepTwoOrThreeAsksNoLanguageAndNoFolder) {
    w.files.add_folder(kSettingsDir);
    // One byte short of a record, the longest file that must still be refused. There is no
    // registry value, so the error comes from the load in step 3.
    w.files.put_file(kSettingsFile, std::string(103, '\0'));
    EXPECT_THROW(run_startup(state, w.ports, w.front), SettingsIoError);
    EXPECT_EQ(w.front.language_dialogs, 0);
    EXPECT_TRUE(w.dialogs.messages.empty());
    EXPECT_TRUE(w.dialogs.browse_prompts.empty());
}

TEST_F(Startup, WrongRegistryTypeStopsBeforeTheSettingsFile) {
    w.registry.set_wrong_type(4);
    EXPECT_THROW(run_startup(state, w.ports, w.front), RegistryTypeError);
    // The registry is read before the settings file is so much as looked for, so an error there
    // leaves no trace on the disk and shows the player nothing from the front end.
    EXPECT_FALSE(journal_has(L"files:"));
    EXPECT_FALSE(journal_has(L"front:"));
    EXPECT_FALSE(w.files.has_file(kSettingsFile));
}

// The length byte alone decides. Letters behind a length of 0 do not count, so {0, "it"} opens the
// dialog, while an unknown language such as "xx" or a single letter counts as stored and does not.
TEST_F(Startup, LanguageDialogOnlyWhenNoLanguageIsStored) {
    struct Case {
        std::uint8_t length;
        const char* chars;
        bool dialog;
    } const cases[] = {
        {0, "", true}, {0, "it", true}, {2, "en", false}, {2, "it", false}, {2, "xx", false}, {1, "i", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " '" + c.chars + "'");
        FakeWorld fw;
        fw.files.add_folder(kSettingsDir);
        fw.files.put_file(kSettingsFile, make_record(9, "E:\\Stored", c.length, c.chars));
        LauncherState s;
        run_startup(s, fw.ports, fw.front);
        EXPECT_EQ(fw.front.language_dialogs, c.dialog ? 1 : 0);
    }
}

// No choice is not the same as choosing English: the texts are English, but the length stays 0 in
// the file and in the state, so the next start asks again.
TEST_F(Startup, ClosingTheLanguageDialogStoresNothingAndLeavesEnglish) {
    store(make_record(9, "E:\\Stored", 0, ""));
    w.front.language_item = std::nullopt;
    EXPECT_EQ(run_startup(state, w.ports, w.front), StartupEnd::WindowOpens);
    EXPECT_EQ(w.front.language_dialogs, 1);
    ASSERT_EQ(w.front.applied.size(), 1u);
    EXPECT_EQ(w.front.applied[0].windowed_label, L"Windowed mode");
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(9, "E:\\Stored", 0, ""));
    EXPECT_EQ(state.settings.language_length, 0);
}

TEST_F(Startup, LanguageStoreErrorStaysInsideTheDialog) {
    store(make_record(9, "E:\\Stored", 0, ""));
    w.front.language_item = 1;
    // The folder is stored and the registry has none, so the dialog's store is the first write to
    // this file. Its failure is reported in the dialog and does not reach run_startup, which goes
    // on to the last step. The re-read still finds no language, hence the English label.
    w.files.fail(FileOp::Write, kSettingsFile, 5);
    EXPECT_EQ(run_startup(state, w.ports, w.front), StartupEnd::WindowOpens);
    EXPECT_EQ(w.front.dialog_errors.size(), 1u);
    ASSERT_EQ(w.front.applied.size(), 1u);
    EXPECT_EQ(w.front.applied[0].windowed_label, L"Windowed mode");
    EXPECT_EQ(w.front.prepared.size(), 1u);
}

TEST_F(Startup, ChosenLanguageIsAppliedFromTheReRead) {
    // The main window's record learns the dialog's choice only through step 5.
    store(make_record(9, "E:\\Stored", 0, ""));
    w.front.language_item = 1;
    run_startup(state, w.ports, w.front);
    ASSERT_EQ(w.front.applied.size(), 1u);
    EXPECT_EQ(w.front.applied[0].windowed_label, L"Modalità finestra");
    EXPECT_EQ(state.settings.language(), "it");
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(9, "E:\\Stored", 2, "it"));
}

// The registry folder wins over the stored one at each start where the value exists. It replaces
// the length and the path but not the language bytes, so no dialog appears. The new path has 39
// bytes and covers the old 8 completely, which is why the file can be compared with a newly made
// record.
TEST_F(Startup, RegistryFolderKeepsAStoredItalian) {
    store(make_record(8, "D:\\Other", 2, "it"));
    w.registry.set_string(kGame);
    run_startup(state, w.ports, w.front);
    EXPECT_EQ(w.front.language_dialogs, 0);
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(39, kGameBytes, 2, "it"));
    EXPECT_EQ(state.game_folder, kGame);
    ASSERT_EQ(w.front.applied.size(), 1u);
    EXPECT_EQ(w.front.applied[0].windowed_label, L"Modalità finestra");
}

// A full record needs no question and no write: the file is the same afterwards.
TEST_F(Startup, StoredFolderIsUsedWithoutAnyDialog) {
    store(make_record(9, "E:\\Stored", 2, "en"));
    EXPECT_EQ(run_startup(state, w.ports, w.front), StartupEnd::WindowOpens);
    EXPECT_EQ(state.game_folder, L"E:\\Stored");
    EXPECT_TRUE(w.dialogs.messages.empty());
    EXPECT_TRUE(w.dialogs.browse_prompts.empty());
    EXPECT_EQ(w.front.language_dialogs, 0);
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(9, "E:\\Stored", 2, "en"));
}

TEST_F(Startup, CancelledFolderEndsTheProcessBeforeBackupAndScreen) {
    store(make_record(0, "", 2, "en"));
    // A null answer stands for the player cancelling the browser.
    w.dialogs.browse_answers = {std::nullopt};

    EXPECT_EQ(run_startup(state, w.ports, w.front), StartupEnd::ProcessEnded);

    // The fake notes the exit code and returns, so run_startup has to stop by itself and tell its
    // caller not to open the window. The exit being the last journal entry shows that no backup or
    // screen step came after it.
    EXPECT_EQ(w.system.exit_codes, std::vector<int>{0});
    EXPECT_EQ(w.journal.back(), L"system: exit 0");
    EXPECT_TRUE(w.front.prepared.empty());
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(0, "", 2, "en"));
}

// The backup differs from the archive in the stock place, and it still wins: existence is the
// test, not content.
TEST_F(Startup, ExistingBackupIsLeftAlone) {
    store(make_record(39, kGameBytes, 2, "en"));
    w.files.put_file(kBackup, "first backup");
    run_startup(state, w.ports, w.front);
    EXPECT_EQ(w.files.bytes(kBackup), "first backup");
    EXPECT_FALSE(journal_has(L"files: copy"));
}

// Before, the damaged copy was loaded at the next start and, not being empty, kept the
// browser from ever coming back: every launch then failed until the file was deleted.
TEST_F(Startup, ChosenFolderTheRecordCannotHoldIsAskedForAgainNextTime) {
    struct Case {
        const char* name;
        testing::FakeAnsiCodec::Mode mode;
        std::wstring chosen;
    } const cases[] = {
        {"120 characters", testing::FakeAnsiCodec::Mode::Latin1, L"E:\\" + std::wstring(117, L'q')},
        {"outside the code page", testing::FakeAnsiCodec::Mode::Latin1, L"E:\\\u0418\u0433\u0440\u044b"},
        {"UTF-8, 123 bytes", testing::FakeAnsiCodec::Mode::Utf8, L"E:\\" + std::wstring(60, L'\u00e8')},
    };
    // The limit counts bytes, not characters: 3 plus 117 characters make 120 bytes in Latin-1, and
    // 3 plus 60 letters of two bytes each make 123 in UTF-8, although that folder has just 63
    // characters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld fw;
        fw.ansi.mode = c.mode;
        fw.files.add_folder(kSettingsDir);
        const std::string rec = make_record(0, "", 2, "en");
        fw.files.put_file(kSettingsFile, rec);
        fw.files.add_folder(c.chosen + L"\\mods\\bf2\\shaders");
        fw.files.put_file(c.chosen + L"\\mods\\bf2\\shaders_client.zip", "stock");
        fw.dialogs.browse_answers = {c.chosen};
        LauncherState s;

        EXPECT_EQ(run_startup(s, fw.ports, fw.front), StartupEnd::WindowOpens);
        EXPECT_EQ(s.game_folder, c.chosen);
        EXPECT_EQ(fw.files.bytes(kSettingsFile), rec);
        EXPECT_EQ(fw.dialogs.messages.size(), 2u);  // not installed; cannot be remembered
        // The rest of the run uses the whole folder.
        EXPECT_EQ(fw.files.bytes(c.chosen + L"\\mods\\bf2\\shaders\\shaders_client.zip"), "stock");

        // The next start is a new world that receives nothing but the settings file, so whatever
        // it knows must have come from there.
        FakeWorld next;
        next.ansi.mode = c.mode;
        next.files.add_folder(kSettingsDir);
        next.files.put_file(kSettingsFile, fw.files.bytes(kSettingsFile));
        next.dialogs.browse_answers = {std::wstring(L"E:\\BF2")};
        LauncherState n;
        run_startup(n, next.ports, next.front);
        EXPECT_EQ(next.dialogs.browse_prompts.size(), 1u);
        EXPECT_EQ(n.game_folder, L"E:\\BF2");
        // A folder that fits, 6 bytes here, is stored as usual, and the player is not asked about
        // it again.
        EXPECT_EQ(next.files.bytes(kSettingsFile), make_record(6, "E:\\BF2", 2, "en"));
    }
}

// The wrong-type error abandons start-up with the folder unknown; the window opens, and a
// tile then tells the player instead of starting whatever lies at the drive's root.
// The wrong-type error abandons start-up with the folder unknown; the window opens, and a
// tile then tells the player, in the language stored in the settings file (start-up
// stopped before reading it), instead of starting whatever lies at the drive's root.
TEST_F(Startup, AfterAWrongRegistryTypeATileStartsNothing) {
    struct Case {
        const char* stored;  // nullptr: no settings file
        const wchar_t* opening;
    } const cases[] = {
        {"it", L"Varnhold non conosce la cartella del gioco"},
        {"en", L"Varnhold does not know the game folder"},
        {nullptr, L"Varnhold does not know the game folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no settings file");
        FakeWorld fw;
        std::string rec;
        if (c.stored) {
            rec = make_record(9, "E:\\Stored", 2, c.stored);
            fw.files.add_folder(kSettingsDir);
            fw.files.put_file(kSettingsFile, rec);
        }
        fw.registry.set_wrong_type(4);
        LauncherState s;
        EXPECT_THROW(run_startup(s, fw.ports, fw.front), RegistryTypeError);
        // With an empty game folder the copy paths begin at the root of the current drive, so this
        // archive is exactly what a launch without the check would copy into place.
        fw.files.add_folder(L"\\mods\\bf2\\shaders");
        fw.files.put_file(L"\\mods\\bf2\\shaders\\shaders_client.zip", "foreign");
        // Drops the entries of the failed start-up; the checks below are about the launch alone.
        fw.journal.clear();

        EXPECT_EQ(launch(s, Target::StockGame, LaunchOptions{}, fw.ports), kNotLaunched);

        ASSERT_EQ(fw.dialogs.messages.size(), 1u);
        EXPECT_EQ(fw.dialogs.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(fw.dialogs.messages[0].text.rfind(c.opening, 0), 0u) << ::testing::PrintToString(fw.dialogs.messages[0].text);
        // Reading the settings file for its language is allowed here. Copying, creating a file and
        // any call to the system, such as starting a program, are not.
        for (const auto& e : fw.journal) {
            EXPECT_EQ(e.rfind(L"files: copy", 0), std::wstring::npos) << e;
            EXPECT_EQ(e.rfind(L"files: create", 0), std::wstring::npos) << e;
            EXPECT_EQ(e.rfind(L"system:", 0), std::wstring::npos) << e;
        }
        EXPECT_FALSE(fw.files.has_file(L"\\mods\\bf2\\shaders_client.zip"));
        if (c.stored) {
            EXPECT_EQ(fw.files.bytes(kSettingsFile), rec);
        } else {
            // Looking for the language must not create a settings file when there is none.
            EXPECT_FALSE(fw.files.has_file(kSettingsFile));
        }
        EXPECT_EQ(fw.files.open_handles(), 0);
    }
}

// A registry folder too long for the record is treated differently from a chosen one: it is stored
// cut to 100 bytes, here 3 plus 97 of the 120. The state keeps the full folder, so the load in
// step 3 must not put the cut one in its place, and the backup lands in the real game folder.
TEST_F(Startup, LongRegistryFolderIsUsedInFullForTheWholeRun) {
    const std::wstring longdir = L"E:\\" + std::wstring(117, L'r');
    w.registry.set_string(longdir);
    w.front.language_item = 0;
    w.files.add_folder(longdir + L"\\mods\\bf2\\shaders");
    w.files.put_file(longdir + L"\\mods\\bf2\\shaders_client.zip", "stock");

    run_startup(state, w.ports, w.front);

    EXPECT_EQ(state.game_folder, longdir);
    EXPECT_TRUE(w.dialogs.browse_prompts.empty());
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(100, "E:\\" + std::string(97, 'r'), 2, "en"));
    EXPECT_TRUE(w.files.has_file(longdir + L"\\mods\\bf2\\shaders\\shaders_client.zip"));
}

// The dialog works out the path on its own, so both must agree on it. The function joins its parts
// without checking them: an empty roaming folder gives a path at the drive's root, and it is
// run_startup that refuses such a folder.
TEST(SettingsPath, LanguageDialogFindsTheSameFile) {
    testing::FakeSystem system;
    EXPECT_EQ(settings_file_path(system), kSettingsFile);
    system.roaming = L"";
    EXPECT_EQ(settings_file_path(system), L"\\Varnhold\\settings.ini");
}

}  // namespace
}  // namespace varnhold
