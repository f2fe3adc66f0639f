// The texts of each language in the main window, and the language dialog.
#include "tests/ui/harness.h"

namespace varnhold::ui_test {

// Both lines show when the label is two lines of the font it really draws with. The face Wine
// puts in place of Tahoma differs from machine to machine, so its line height is measured,
// never assumed.
int line_height_of(HWND control) {
    // A new device context starts with the system font, so the control's own font is selected
    // before the metrics are read. Both helpers are named locals: `font` is destroyed before `dc`,
    // and neither goes until the height has been copied out.
    const WindowDc dc(control);
    const Selected font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get(), &metrics);
    return metrics.tmHeight;
}

// Compares pixels with pixels: a font line of 13 needs a control at least 26 high. The metrics
// start at zero, so a failed measurement gives a line of 0, which any height would satisfy; `line
// > 0` turns that into a failed check.
void check_shows_two_lines(HWND control, const std::string& name) {
    const int line = line_height_of(control);
    const int height = rect_in_parent(control).height;
    check(line > 0 && height >= 2 * line, name + " shows both its lines: " + std::to_string(height) +
                                              " pixels for two lines of " + std::to_string(line));
}

void texts_by_language() {
    {
        // Each language gets a block of its own, so the Italian launcher is destroyed before the
        // English one is made.
        Launcher l("it");
        l.create();
        l.unfold();
        equal("ResolutionGroup", L"Risoluzione", text_of(l.control(ids::ResolutionGroup)));
        equal("WindowedLabel", L"Modalit\u00e0 finestra", text_of(l.control(ids::WindowedLabel)));
        equal("CreditLabel", L"Creato da Ferrobruno per il clan Ventara", text_of(l.control(ids::CreditLabel)));
        // The label moves with the language: the Italian text starts at 267, 23 units left of the
        // English one at 290.
        equal("CreditLabel left", at_dpi(267), rect_in_parent(l.control(ids::CreditLabel)).left);
        equal("CreditLabel top", at_dpi(236), rect_in_parent(l.control(ids::CreditLabel)).top);
        equal("MultiInstanceLabel", L"Multi istanza", text_of(l.control(ids::MultiInstanceLabel)));
        equal("PlayNowLabel", L"Inizia subito una partita", text_of(l.control(ids::PlayNowLabel)));
        // The line break is part of the language's text. After a start-up error the same label
        // reads as one unbroken sentence, so this comparison also shows that the texts were
        // applied.
        equal("PortLabel", L"Specifica quale porta\r\ndi rete utilizzare", text_of(l.control(ids::PortLabel)));
        check_shows_two_lines(l.control(ids::PortLabel), "PortLabel");
        equal("SkipIntroLabel stays", L"No intro", text_of(l.control(ids::SkipIntroLabel)));
    }
    {
        Launcher l("en");
        l.create();
        l.unfold();
        equal("ResolutionGroup", L"Resolution", text_of(l.control(ids::ResolutionGroup)));
        equal("CreditLabel", L"By Ferrobruno for the Ventara clan", text_of(l.control(ids::CreditLabel)));
        equal("CreditLabel left", at_dpi(290), rect_in_parent(l.control(ids::CreditLabel)).left);
        equal("PortLabel", L"Specifies the network\r\nport to be used", text_of(l.control(ids::PortLabel)));
        check_shows_two_lines(l.control(ids::PortLabel), "PortLabel");
    }
}

// An empty stored language makes create() bring up the dialog. The first lambda works while the
// dialog is up and copies what it sees into locals; the checks come after create() has returned,
// when the dialog's handles are of no more use.
void language_dialog_stores_the_choice() {
    Launcher l("");
    std::wstring caption, combo_text, items[2];
    Rect client{}, combo{}, button{};
    // The starting values are ones the checks reject, so a lambda that never ran can't pass.
    // CB_GETCURSEL answers -1 when nothing is selected, hence -2 here, and `default_button` starts
    // true because false is expected.
    int selected = -2, count = 0;
    bool focus_in_combo = false, default_button = true, owner_disabled = false, open_after_enter = false;
    const bool shown = when_shown(
        ids::kLanguageClass,
        [&](HWND dialog) {
            caption = text_of(dialog);
            client = client_rect(dialog);
            HWND c = item(dialog, ids::LanguageList);
            HWND b = item(dialog, ids::LanguageOk);
            combo = rect_in_parent(c);
            button = rect_in_parent(b);
            combo_text = text_of(c);
            selected = static_cast<int>(SendMessageW(c, CB_GETCURSEL, 0, 0));
            count = static_cast<int>(SendMessageW(c, CB_GETCOUNT, 0, 0));
            // Bounded by the array as well as by the count: a third item is caught by the check on
            // `count`, not by writing past `items`.
            for (int i = 0; i < 2 && i < count; ++i) {
                wchar_t t[64] = {};
                // CB_GETLBTEXT isn't told how large the buffer is, so the 64 characters have to
                // hold the longest item with its terminator.
                SendMessageW(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
                items[i] = t;
            }
            // A combo box may hand the focus to a child window of its own, so a focused child
            // counts too.
            HWND focus = GetFocus();
            focus_in_combo = focus == c || GetParent(focus) == c;
            // The low four bits of a button's style are a number, its type, and not separate
            // flags, so they are masked out and compared whole.
            default_button = (GetWindowLongW(b, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
            owner_disabled = !IsWindowEnabled(GetWindow(dialog, GW_OWNER));
            // Enter, typed into the combo box, is no OK.
            press_keys_in(dialog, {VK_RETURN});
            // Has to be read before the next keys, since those close the dialog.
            open_after_enter = IsWindowVisible(dialog) != FALSE;
            // With the keyboard alone: Italiano, then OK.
            press_keys_in(dialog, {VK_DOWN, VK_TAB, VK_SPACE});
        },
        [&] { l.create(); });
    check(shown, "the language dialog is shown when no language is stored");
    equal("caption", L"Select language", caption);
    equal("client area", at_dpi(Rect{0, 0, 162, 79}), client);
    // The height is set to 0 on both sides and so left out of the comparison. The width is the
    // difference of two scaled edges, 8 and 153, which rounding can make a pixel different from
    // 145 scaled directly.
    equal("LanguageList left/top/width", (Rect{at_dpi(8), at_dpi(16), at_dpi(153) - at_dpi(8), 0}), (Rect{combo.left, combo.top, combo.width, 0}));
    equal("OkButton", at_dpi(Rect{39, 43, 75, 28}), button);
    equal("items", 2, count);
    equal("item 0", L"Inglese", items[0]);
    equal("item 1", L"Italiano", items[1]);
    // The keys sent above depend on this: from item 0, one press of Down reaches item 1, Italiano.
    equal("item 0 selected", 0, selected);
    equal("combo text", L"Inglese", combo_text);
    check(focus_in_combo, "the combo box has the focus");
    check(!default_button, "OK is not a default button");
    check(owner_disabled, "the main window is disabled while the dialog is up");
    check(open_after_enter, "Enter leaves the dialog open");
    const std::string bytes = l.world.files.bytes(testing::kSettingsFile);
    // Both texts are stored as a length byte followed by the characters: byte 101 holds 2 and
    // bytes 102 and 103 hold "it", so the file needs at least 104 bytes. The folder is stored
    // likewise, 7 in byte 0 and seven characters after it.
    check(bytes.size() >= 104 && bytes[101] == 2 && bytes.substr(102, 2) == "it", "Italiano stores \"it\"");
    check(bytes.size() >= 104 && bytes[0] == 7 && bytes.substr(1, 7) == "C:\\game", "the stored folder stays");
    // The resolution group doesn't exist until the window unfolds, so its text can't be read
    // earlier.
    l.unfold();
    equal("Italian texts applied", L"Risoluzione", text_of(l.control(ids::ResolutionGroup)));
    check(IsWindowEnabled(l.main()), "the main window is enabled again");
    check(FindWindowW(ids::kLanguageClass, nullptr) == nullptr, "the dialog is gone");
}

void language_dialog_error_keeps_it_open() {
    Launcher l("");
    // The registry step's write goes through; the dialog's write fails.
    l.world.files.fail(testing::FileOp::Write, testing::kSettingsFile, ERROR_ACCESS_DENIED, 1);
    bool open_after_error = false;
    std::vector<HWND> owners_during;
    HWND dialog_seen = nullptr;
    when_shown(
        ids::kLanguageClass,
        [&](HWND dialog) {
            // Kept to be compared with the recorded owners later, when the window itself is gone.
            dialog_seen = dialog;
            // Sent, not posted: the call returns after the click has been handled, failed write
            // and error box included, so the next two lines see the state after the error.
            SendMessageW(GetDlgItem(dialog, ids::LanguageOk), BM_CLICK, 0, 0);
            open_after_error = IsWindow(dialog) && IsWindowVisible(dialog);
            // A copy, because closing the dialog may add further owners to the list.
            owners_during = l.owners;
            // The title bar's close button: nothing more is stored.
            PostMessageW(dialog, WM_CLOSE, 0, 0);
        },
        [&] { l.create(); });
    check(l.world.dialogs.messages.size() == 1 && l.world.dialogs.messages[0].kind == MessageKind::Error,
          "the failed store is shown in an error box");
    check(open_after_error, "the dialog stays open after the error");
    // The owners are listed in the order they were set. The last two must be the dialog, set for
    // the error box, and then the main window, set back after it.
    check(owners_during.size() >= 2 && owners_during[owners_during.size() - 2] == dialog_seen &&
              owners_during.back() == l.main(),
          "the error box belongs to the dialog, and the main window owns again after it");
    const std::string bytes = l.world.files.bytes(testing::kSettingsFile);
    // A length byte of 0 means an empty language. The size is checked first because the file does
    // exist, from the earlier write that went through.
    check(bytes.size() >= 104 && bytes[101] == 0, "no language stored");
    l.unfold();
    // Closing the dialog without a choice gives the English texts, with the line break that the
    // designed text lacks.
    equal("English texts", L"Specifies the network\r\nport to be used", text_of(l.control(ids::PortLabel)));
    check(l.created == MainWindow::Created::Ready, "the main window opens");
}

}  // namespace varnhold::ui_test
