// The interface texts in both languages, and which stored codes select which texts.
#include <gtest/gtest.h>

#include "tests/unit/fakes.h"
#include "core/language.h"
#include "core/game/launcher_state.h"

namespace varnhold {
namespace {

using testing::FakeWorld;
using testing::kSettingsDir;
using testing::kSettingsFile;
using testing::kSettingsTemp;
using testing::make_record;

// Wide against wide: the accented letters are written as they read, in this UTF-8 source.
// One row a text: what the window, the folder question and the about box show.
TEST(InterfaceTexts, EnglishAndItalian) {
    struct Case {
        TextId id;
        const wchar_t* english;
        const wchar_t* italian;
    } const cases[] = {
        {TextId::ResolutionCaption, L"Resolution", L"Risoluzione"},
        {TextId::WindowedLabel, L"Windowed mode", L"Modalità finestra"},
        {TextId::CreditLabel, L"By Ferrobruno for the Ventara clan", L"Creato da Ferrobruno per il clan Ventara"},
        {TextId::MultiInstanceLabel, L"Multi instance", L"Multi istanza"},
        {TextId::PlayNowLabel, L"Starts playing immediately", L"Inizia subito una partita"},
        // English keeps the designed texts but breaks the last label in two lines.
        {TextId::PortLabel, L"Specifies the network\r\nport to be used", L"Specifica quale porta\r\ndi rete utilizzare"},
        {TextId::NotInstalled,
         L"Battlefield 2 is not installed or not installed properly, Varnhold was unable to find the "
         L"installation folder of the game, you need to select it manually.",
         L"Battlefield 2 non è installato oppure non è installato in modo corretto,\r\n"
         L"Varnhold non è riuscito a trovare la cartella di installazione del gioco, dovrai "
         L"selezionarla manualmente."},
        {TextId::SelectFolder,
         L"Select the installation folder of BF2 (Default: C:\\Program Files\\EA Games\\Battlefield 2)",
         L"Seleziona la cartella di installazione di BF2 (Predefinita: C:\\Programmi\\EA Games\\Battlefield 2)"},
        {TextId::FolderNotChosen, L"You did not select the installation folder, Varnhold will be closed",
         L"Non hai selezionato la cartella di installazione, Varnhold verrà chiuso"},
        {TextId::UtilityLine, L"A Battlefield 2 utility created", L"Un'utility per Battlefield 2"},
        {TextId::AuthorLine, L"by Ferrobruno", L"creata da Ferrobruno"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        EXPECT_EQ(std::wstring(text(c.id, Lang::English)), c.english);
        EXPECT_EQ(std::wstring(text(c.id, Lang::Italian)), c.italian);
    }
}

// A name put into a message is put in as it is, even when it holds what looks like a place.
TEST(InterfaceTexts, FillPutsNamesInOnceAndAsTheyAre) {
    EXPECT_EQ(fill(L"copy \"%1\" to \"%2\"", {L"C:\\a%2b", L"D:\\%1"}), L"copy \"C:\\a%2b\" to \"D:\\%1\"");
    EXPECT_EQ(fill(L"100% sure: %3", {L"x"}), L"100% sure: %3");
    EXPECT_EQ(fill(L"%1%1", {L"ab"}), L"abab");
}

TEST(LanguageDialog, ItemsAndTheCodeEachStores) {
    EXPECT_EQ(std::wstring(kLanguageItems[0]), L"Inglese");
    EXPECT_EQ(std::wstring(kLanguageItems[1]), L"Italiano");
    struct Case {
        int item;
        const char* code;
    } const cases[] = {{0, "en"}, {1, "it"}, {-1, "en"}};  // -1: typed text matching no item
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(language_code_for_item(c.item), c.code);
    }
}

// The stored code decides the texts the main window gets at every start.
TEST(StoredLanguage, OnlyItSelectsItalianTexts) {
    struct Case {
        std::uint8_t length;
        const char* chars;
        const wchar_t* label1;
        const wchar_t* label11;
    } const cases[] = {
        {2, "it", L"Modalità finestra", L"Specifica quale porta\r\ndi rete utilizzare"},
        {2, "en", L"Windowed mode", L"Specifies the network\r\nport to be used"},
        {2, "fr", L"Windowed mode", L"Specifies the network\r\nport to be used"},
        {2, "IT", L"Windowed mode", L"Specifies the network\r\nport to be used"},
        {1, "it", L"Windowed mode", L"Specifies the network\r\nport to be used"},
        {0, "", L"Windowed mode", L"Specifies the network\r\nport to be used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " '" + c.chars + "'");
        FakeWorld fw;
        fw.files.add_folder(kSettingsDir);
        fw.files.put_file(kSettingsFile, make_record(3, "E:\\", c.length, c.chars));
        fw.front.language_item = std::nullopt;  // a dialog, if shown, is closed without a choice
        LauncherState s;
        run_startup(s, fw.ports, fw.front);
        ASSERT_EQ(fw.front.applied.size(), 1u);
        EXPECT_EQ(fw.front.applied[0].windowed_label, c.label1);
        EXPECT_EQ(fw.front.applied[0].port_label, c.label11);
    }
}

// The system's reason comes without its full stop (the port trims it with the line break);
// the sentence it ends gets exactly one.
TEST(StartRefusedText, FirstSentenceEndsWithOneFullStop) {
    struct Case {
        Lang lang;
        const wchar_t* reason;
        const wchar_t* text;
    } const cases[] = {
        {Lang::English, L"File not found",
         L"Varnhold could not start \"bf2.exe\" in the game folder \"E:\\BF2\": File not found.\r\n"
         L"Check that the game is installed in this folder."},
        {Lang::English, L"File not found.",
         L"Varnhold could not start \"bf2.exe\" in the game folder \"E:\\BF2\": File not found.\r\n"
         L"Check that the game is installed in this folder."},
        {Lang::Italian, L"Impossibile trovare il file specificato",
         L"Varnhold non è riuscito ad avviare \"bf2.exe\" nella cartella del gioco \"E:\\BF2\": Impossibile "
         L"trovare il file specificato.\r\nControlla che il gioco sia installato in questa cartella."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.reason)));
        EXPECT_EQ(start_refused_text(c.lang, L"bf2.exe", L"E:\\BF2", c.reason), c.text);
    }
}

// Copies that need no word to the player get none.
TEST(CopyFailedText, NothingForADoneOrOrdinaryFailedCopy) {
    for (Lang lang : {Lang::English, Lang::Italian}) {
        EXPECT_EQ(copy_failed_text(lang, CopyResult::Copied, L"a", L"b"), L"");
        EXPECT_EQ(copy_failed_text(lang, CopyResult::Failed, L"a", L"b"), L"");
        for (CopyResult r : {CopyResult::ReadOnly, CopyResult::AccessDenied, CopyResult::DiskFull}) {
            const std::wstring text = copy_failed_text(lang, r, L"X:\\from.zip", L"X:\\to.zip");
            EXPECT_NE(text.find(L"\"X:\\from.zip\""), std::wstring::npos) << ::testing::PrintToString(text);
            EXPECT_NE(text.find(L"\"X:\\to.zip\""), std::wstring::npos) << ::testing::PrintToString(text);
        }
    }
}

}  // namespace
}  // namespace varnhold
