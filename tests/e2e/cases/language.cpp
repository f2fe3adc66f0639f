// Language: the first-start dialog, what it stores, and the texts of the main window and the
// about box in each language.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/control_ids.h"
#include "tests/e2e/case.h"
#include "tests/e2e/expect.h"
#include "tests/e2e/input.h"
#include "tests/e2e/machine.h"
#include "tests/e2e/player.h"
#include "tests/e2e/window_watch.h"
#include "tests/support/utf8.h"
#include "tests/support/window_text.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

// The first start: the language dialog before anything else, even before the folder warning.
E2E_CASE(language, dialog_comes_first) {
    // No settings are written before this start, so neither a language nor a game folder is
    // stored. That brings up the language dialog here and the folder warning after it.
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears", L"windows seen: " + watch.seen_text());
    // The whole list of windows seen is compared, not just its last entry, so a folder warning
    // shown before the dialog would fail here.
    c.check.equal(L"windows seen when the language dialog shows", L"TForm2", watch.seen_text());
    c.check.equal(L"language dialog caption", L"Select language", text_of(dialog));
    const SIZE size = client_size(dialog);
    // The client area leaves out the title bar and borders, so the expected size does not depend
    // on the frame Windows draws.
    c.check.that(size.cx == 162 && size.cy == 79, L"language dialog client area 162x79",
                 std::to_wstring(size.cx) + L"x" + std::to_wstring(size.cy));
    HWND combo = control(dialog, ids::LanguageList);
    c.check.require(combo != nullptr, L"LanguageList exists");
    c.check.equal(L"combo items", 2, SendMessageW(combo, CB_GETCOUNT, 0, 0));
    c.check.that(wait_until(3000, [combo] { return focus_within(combo); }), L"LanguageList has the focus at first");
    // OK is not the default button: Enter in the list leaves the dialog open.
    bring_to_front(dialog);
    press(VK_RETURN);
    DWORD_PTR ignored;
    // WM_NULL asks for nothing; the call returns once the dialog's thread has answered. The 2000
    // ms limit and SMTO_ABORTIFHUNG keep a hung dialog from blocking the test for good.
    SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
    // The wait is negated: the check passes only if the dialog is still there when the 1000 ms run
    // out, so a good run spends that whole second here.
    c.check.that(!wait_until(1000, [dialog] { return gone(dialog); }), L"Enter does not close the dialog");
    // Index 1 is the second of the two items, Italiano; the settings check at the end expects "it"
    // for it.
    answer_language_dialog(c, dialog, 1);
    // Italian is chosen, so the folder texts come in Italian.
    HWND browser = expect_warning_then_browser(c, watch, kWarningIt, kPromptIt);
    // With no folder chosen the launcher is expected to give up in order: one closing error box,
    // then, once that is dismissed, the end of the process with code 0.
    cancel_browser(c, browser);
    HWND box = watch.wait_message_box();
    c.check.require(box != nullptr, L"the closing error box appears");
    c.check.equal(L"closing text", kClosingIt, message_text(box));
    dismiss_message_box(c, box);
    const auto code = launcher.wait_exit(kExitWait);
    // The exit code is tested for presence before it is read, so a launcher still running after
    // kExitWait fails the check.
    c.check.that(code && *code == 0, L"the launcher ends with code 0");
    // The file was made empty at load, then the language stored into it.
    expect_settings(c, L"after the first start", record("", "it"));
}

// Choosing Italiano stores "it" and leaves Path byte for byte as it was, including the
// bytes past its length, and bytes after the record stay too.
E2E_CASE(language, italian_keeps_path) {
    // The 'x' filler makes the unused bytes recognisable: a launcher that cleared or rewrote the
    // rest of a field would change them and fail the comparison. The text added at the end does
    // the same for whatever follows the record.
    const std::string before = record("C:\\game", "", 'x') + "bytes after the record";
    write_settings(before);
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears with no stored language");
    answer_language_dialog(c, dialog, 1);
    HWND main = expect_main_window(c, watch);
    // The expected file is the old one with three bytes changed: the language's length at offset
    // 101 becomes 2, and offsets 102 and 103 become 'i' and 't'. The replacement swaps two
    // characters for two, so every later byte keeps its offset.
    std::string expected = before;
    expected[101] = 2;
    expected.replace(102, 2, "it");
    expect_settings(c, L"after choosing Italiano", expected);
    close_main_window(c, launcher, main);
}

namespace {

// One expected control text. The name appears only in check messages; the control is found by its
// id.
struct TextRow {
    int id;
    const wchar_t* name;
    const wchar_t* text;
};

// Compares each row's control in the given window with its expected text. A missing control counts
// as a failed check and its text is skipped, but the loop goes on, so one run reports every wrong
// row. It serves the main window and the about box alike.
void check_texts(Context& c, HWND main, const std::vector<TextRow>& rows) {
    for (const TextRow& row : rows) {
        HWND h = control(main, row.id);
        if (!c.check.that(h != nullptr, std::wstring(row.name) + L" exists")) continue;
        c.check.equal(std::wstring(row.name) + L" text", row.text, text_of(h));
    }
}

// Texts that both languages keep as designed.
const std::vector<TextRow> kCommonTexts = {
    {ids::SkipIntroLabel, L"SkipIntroLabel", L"No intro"},
    {ids::TitleLabel, L"TitleLabel", L"Varnhold"},
    {ids::OperationLabel, L"OperationLabel", L"Operation"},
    {ids::Peacekeeper2Label, L"Peacekeeper2Label", L"Peacekeeper 2"},
    {ids::SandboxLabel, L"SandboxLabel", L"Sandbox"},
    {ids::WindowedBox, L"WindowedBox", L"+fullscreen 0"},
    {ids::SkipIntroBox, L"SkipIntroBox", L"+restart"},
    {ids::MultiInstanceBox, L"MultiInstanceBox", L"+multi"},
    {ids::PlayNowBox, L"PlayNowBox", L"+playNow"},
    {ids::UsePortBox, L"UsePortBox", L"+port"},
    {ids::FirstPreset, L"ResolutionGroup item 0", L"800x600"},
    {ids::FirstPreset + 4, L"ResolutionGroup item 4", L"1680x1050"},
};

}  // namespace

// Reaches Italian by answering the dialog rather than from a stored value, so it checks that the
// choice takes effect in the same run, without a restart.
E2E_CASE(language, italian_texts) {
    lay_out_game(c.paths, c.game);
    set_install_dir(c.game);
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears");
    answer_language_dialog(c, dialog, 1);
    HWND main = expect_main_window(c, watch);
    expect_settings(c, L"after choosing Italiano", record("C:\\game", "it"));
    // Unfolding comes before the texts are read, because the rows include the resolution, window
    // mode and port options of the unfolded window.
    unfold(c, main);
    check_texts(c, main,
                {
                    {ids::ResolutionGroup, L"ResolutionGroup caption", L"Risoluzione"},
                    {ids::WindowedLabel, L"WindowedLabel", L"Modalit\u00e0 finestra"},
                    {ids::CreditLabel, L"CreditLabel", L"Creato da Ferrobruno per il clan Ventara"},
                    {ids::MultiInstanceLabel, L"MultiInstanceLabel", L"Multi istanza"},
                    {ids::PlayNowLabel, L"PlayNowLabel", L"Inizia subito una partita"},
                    {ids::PortLabel, L"PortLabel", L"Specifica quale porta\r\ndi rete utilizzare"},
                });
    check_texts(c, main, kCommonTexts);
    // The label moves with its language: 267 here against 290 in english_texts, so the longer
    // Italian text starts 23 further left. Changing the text without moving the label would fail.
    // A missing label has already been reported by check_texts, so it is just passed over here.
    if (HWND l4 = control(main, ids::CreditLabel)) c.check.equal(L"CreditLabel left edge", 267, client_rect_of(l4).left);
    close_main_window(c, launcher, main);
}

// The counterpart of italian_texts, but with "en" already stored, so the language comes from the
// settings file and the dialog must stay away.
E2E_CASE(language, english_texts) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c, "en");
    // Checked after the main window is up, by which time a language dialog would already have been
    // shown.
    c.check.that(!s.watch->saw(L"TForm2"), L"a stored \"en\" shows no language dialog");
    unfold(c, s.main);
    check_texts(c, s.main,
                {
                    {ids::ResolutionGroup, L"ResolutionGroup caption", L"Resolution"},
                    {ids::WindowedLabel, L"WindowedLabel", L"Windowed mode"},
                    {ids::CreditLabel, L"CreditLabel", L"By Ferrobruno for the Ventara clan"},
                    {ids::MultiInstanceLabel, L"MultiInstanceLabel", L"Multi instance"},
                    {ids::PlayNowLabel, L"PlayNowLabel", L"Starts playing immediately"},
                    {ids::PortLabel, L"PortLabel", L"Specifies the network\r\nport to be used"},
                });
    check_texts(c, s.main, kCommonTexts);
    if (HWND l4 = control(s.main, ids::CreditLabel)) c.check.equal(L"CreditLabel left edge", 290, client_rect_of(l4).left);
    close_main_window(c, *s.launcher, s.main);
}

// The about box in the stored language, opened twice.
E2E_CASE(language, about_box) {
    struct Row {
        const char* language;
        const wchar_t* line2;
        int left2;
        const wchar_t* line3;
        int left3;
    };
    // The last row repeats the English values on purpose: with an empty language field the about
    // box falls back to English.
    const Row rows[] = {
        {"it", L"Un'utility per Battlefield 2", 241, L"creata da Ferrobruno", 250},
        {"en", L"A Battlefield 2 utility created", 231, L"by Ferrobruno", 271},
        {"", L"A Battlefield 2 utility created", 231, L"by Ferrobruno", 271},
    };
    for (const Row& row : rows) {
        run_row(L"stored language " + shown(from_utf8(row.language)), [&] {
            lay_out_game(c.paths, c.game);
            // Path and language are written together before the launcher starts. With the path in
            // place, no folder warning is expected on the way to the main window.
            write_settings(record(narrow(c.game), row.language));
            // Launcher and watch live inside the row, so each language gets a fresh process. The
            // watch is declared second and is therefore destroyed first, while the launcher it was
            // built on still exists.
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            // True only for the "" row, whose first character is already the terminator.
            if (!*row.language) {
                // An empty field asks first; closing the dialog keeps the field empty.
                HWND dialog = watch.wait_class(ids::kLanguageClass);
                c.check.require(dialog != nullptr, L"the language dialog appears");
                PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            HWND main = expect_main_window(c, watch);
            // Two openings show that the box can be opened again after closing, and let each way
            // of closing be tried: OK the first time, the title bar the second.
            for (int opening = 1; opening <= 2; ++opening) {
                const std::wstring n = L" (opening " + std::to_wstring(opening) + L")";
                click_area(main, kInfoArea);
                HWND about = watch.wait_class(ids::kAboutClass);
                c.check.require(about != nullptr, L"the about box opens" + n);
                // The caption is the same in all three rows; it is not translated.
                c.check.equal(L"about box caption" + n, L"Form3", text_of(about));
                check_texts(c, about,
                            {{ids::AboutTitle, L"about TitleLabel", L"Varnhold"},
                             {ids::AboutUtilityLine, L"about UtilityLine", row.line2},
                             {ids::AboutAuthorLine, L"about AuthorLine", row.line3}});
                if (HWND l2 = control(about, ids::AboutUtilityLine))
                    c.check.equal(L"about UtilityLine left edge" + n, row.left2, client_rect_of(l2).left);
                if (HWND l3 = control(about, ids::AboutAuthorLine))
                    c.check.equal(L"about AuthorLine left edge" + n, row.left3, client_rect_of(l3).left);
                if (opening == 1) {
                    HWND ok = control(about, ids::AboutOk);
                    c.check.require(ok != nullptr, L"about box OK button exists");
                    click_control(ok);
                    // The box must be gone before the loop goes on, or the next click on the info
                    // area would race with a box that is still closing.
                    c.check.require(wait_until(kWindowWait, [about] { return gone(about); }),
                                    L"OK closes the about box" + n, g_last_click);
                } else {
                    // What the title-bar close button sends; it behaves like OK.
                    PostMessageW(about, WM_SYSCOMMAND, SC_CLOSE, 0);
                    // PostMessageW returns without waiting for the box to act on the message, so
                    // the closing has to be waited for separately.
                    c.check.require(wait_until(kWindowWait, [about] { return gone(about); }),
                                    L"the title-bar close closes the about box" + n);
                }
            }
            close_main_window(c, launcher, main);
        });
    }
}

// Closing the dialog with its title-bar button stores nothing; it comes back next time.
E2E_CASE(language, dialog_closed) {
    lay_out_game(c.paths, c.game);
    set_install_dir(c.game);
    // The folder is stored once, before the loop, and the settings carry over from start to start.
    // The dialog at start 2 is thus the proof that closing it at start 1 stored no language.
    for (int start = 1; start <= 2; ++start) {
        say(L"-- start " + std::to_wstring(start));
        Launcher launcher(c.paths.launcher);
        WindowWatch watch(launcher);
        HWND dialog = watch.wait_class(ids::kLanguageClass);
        c.check.require(dialog != nullptr, L"the language dialog appears at start " + std::to_wstring(start));
        // What the title-bar close button sends.
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        // Waiting for the main window first ensures the posted close has been dealt with before
        // the settings file is read.
        HWND main = expect_main_window(c, watch);
        expect_settings(c, L"after closing the dialog", record("C:\\game", ""));
        unfold(c, main);
        c.check.equal(L"WindowedLabel stays English", L"Windowed mode", text_of(control(main, ids::WindowedLabel)));
        // The expected text includes the CR LF pair between its two lines, so a label holding a
        // single line or a bare line feed would not match.
        c.check.equal(L"PortLabel gets its English text", L"Specifies the network\r\nport to be used",
                      text_of(control(main, ids::PortLabel)));
        close_main_window(c, launcher, main);
    }
}

// Text typed into the combo box leaves no item selected: OK stores "en".
E2E_CASE(language, typed_text_stores_en) {
    // Unlike in dialog_comes_first, a folder is stored, so the main window is expected straight
    // after OK.
    set_install_dir(c.game);
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears");
    HWND combo = control(dialog, ids::LanguageList);
    c.check.require(combo != nullptr, L"LanguageList exists");
    bring_to_front(dialog);
    press(VK_DOWN);  // "Italiano" first, so a wrong "it" would show
    // Holds back the next keys until the dialog has acted on Down, for at most 3000 ms. Typing
    // before that could let the late selection overwrite the typed text.
    wait_until(3000, [combo] { return SendMessageW(combo, CB_GETCURSEL, 0, 0) == 1; });
    // End and then Shift+Home select the whole text, so typing replaces "Italiano". Without the
    // selection the box could end up holding "Italianoxyz" instead of "xyz".
    press(VK_END);
    press_with(VK_SHIFT, VK_HOME);
    type_keys(L"xyz");
    c.check.that(wait_until(3000, [combo] { return text_of(combo) == L"xyz"; }), L"the typed text is in the box",
                 L"box holds " + shown(text_of(combo)));
    // Reported for information, with no expected value. CB_GETCURSEL gives -1 (CB_ERR) when no
    // item is selected.
    c.check.note(L"selected item after typing: " + std::to_wstring(SendMessageW(combo, CB_GETCURSEL, 0, 0)));
    // OK is clicked because Enter would not do: it is not the default button, and Enter in the
    // list leaves the dialog open.
    click_control(control(dialog, ids::LanguageOk));
    HWND main = expect_main_window(c, watch);
    // "it" here would mean that the item picked with Down still counted after its text had been
    // replaced.
    expect_settings(c, L"after OK with typed text", record("C:\\game", "en"));
    close_main_window(c, launcher, main);
}

}  // namespace varnhold::e2e
