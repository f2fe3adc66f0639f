// The options below the fold: the resolution choices by screen size, and the port box.
#include "tests/ui/harness.h"

namespace varnhold::ui_test {

// The screen size is handed to the launcher, so the outcome doesn't depend on the real display.
void resolution_choices_on_a_small_screen() {
    Launcher l("en", 1024, 768);
    l.create();
    l.unfold();
    // A preset is enabled when it fits the screen. 800x600 and 1024x768 do, the latter exactly;
    // from 1280x1024 on the presets are too large, hence `i < 2`.
    for (int i = 0; i < 5; ++i)
        equal("item " + std::to_string(i) + " enabled on 1024x768", i < 2,
              IsWindowEnabled(l.control(ids::FirstPreset + i)) != FALSE);
    check(!IsWindowVisible(l.control(ids::NativeResolution)), "no native choice on a 1024x768 screen");
    // With no native choice to make room for, the frame stays where the design puts it.
    equal("group keeps its place", at_dpi(Rect{24, 285, 120, 114}), rect_in_parent(l.control(ids::ResolutionGroup)));
    equal("no resolution fragment", std::wstring(), l.state().resolution_fragment);
}

// 1280x800 is not among the presets, so the window offers it as a choice of its own. That choice
// and the five presets must behave as one group, with at most one of them checked.
void native_choice_and_presets() {
    Launcher l("en", 1280, 800);
    l.create();
    l.unfold();
    HWND native = l.control(ids::NativeResolution);
    // Reads the control's own style bit, because IsWindowVisible is also false whenever a parent
    // window is hidden.
    check(GetWindowLongW(native, GWL_STYLE) & WS_VISIBLE, "native choice shown on a 1280x800 screen");
    equal("native caption", L"1280x800", text_of(native));
    equal("native place", at_dpi(Rect{96, 300, 105, 17}), rect_in_parent(native));
    check(!is_checked(native), "the native choice starts unchecked");
    // The frame grows to both sides to hold the native choice: it runs from 8 to 203 where it ran
    // from 24 to 144, and the choice from 96 to 201.
    equal("group widened", at_dpi(Rect{8, 285, 195, 114}), rect_in_parent(l.control(ids::ResolutionGroup)));
    for (int i = 0; i < 5; ++i) {
        HWND h = l.control(ids::FirstPreset + i);
        // Item 2, 1280x1024, fits this screen in width but not in height, so it is disabled only
        // if both are compared.
        equal("item " + std::to_string(i) + " enabled on 1280x800", i < 2, IsWindowEnabled(h) != FALSE);
        const Rect r = rect_in_parent(h);
        const Rect b = at_dpi(Rect{96, 300, 105, 17});
        // Two rectangles overlap when each starts before the other ends, across and down. Touching
        // edges don't count: an item ending at 96 leaves room for the native choice, which starts
        // there.
        const bool meets = r.left < b.right() && r.right() > b.left && r.top < b.bottom() && r.bottom() > b.top;
        check(!meets, "item " + std::to_string(i) + " leaves room for the native choice, got " + show(r));
    }
    // The start-up default is set although no choice is checked, so the fragment can't be worked
    // out from the buttons alone.
    equal("start-up default", startup_default_fragment(1280, 800), l.state().resolution_fragment);

    // Focus alone does not choose an item.
    SetFocus(l.control(ids::FirstPreset));
    // A radio button may report a click just for getting the focus. Pending messages are handled
    // first, so that a late one would show in the comparison.
    pump();
    equal("focus chooses nothing", startup_default_fragment(1280, 800), l.state().resolution_fragment);

    SendMessageW(l.control(ids::FirstPreset + 1), BM_CLICK, 0, 0);
    equal("preset 1 chosen", preset_fragment(1), l.state().resolution_fragment);
    SendMessageW(native, BM_CLICK, 0, 0);
    equal("native chosen", native_click_fragment(1280, 800), l.state().resolution_fragment);
    check(is_checked(native), "native checked");
    // The exclusion is tested both ways: here the native choice clears the presets, and below a
    // preset clears the native choice.
    for (int i = 0; i < 5; ++i)
        check(!is_checked(l.control(ids::FirstPreset + i)), "item " + std::to_string(i) + " unchecked by the native choice");
    SendMessageW(l.control(ids::FirstPreset), BM_CLICK, 0, 0);
    equal("preset 0 after native", preset_fragment(0), l.state().resolution_fragment);
    check(!is_checked(native), "the native choice is unchecked by a preset");
    check(is_checked(l.control(ids::FirstPreset)), "preset 0 checked");
    SendMessageW(l.control(ids::FirstPreset + 1), BM_CLICK, 0, 0);
    check(!is_checked(l.control(ids::FirstPreset)) && is_checked(l.control(ids::FirstPreset + 1)),
          "the items exclude each other");
}

// Text reaches an edit control by several ways, and ES_NUMBER stops typed characters alone.
// Setting, typing, pasting and replacing are therefore each tried, and what is refused must leave
// the old text untouched.
void port_box_takes_digits_only() {
    Launcher l("en");
    l.create();
    l.unfold();
    HWND edit = l.control(ids::PortBox);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"12a"));
    equal("a set text with a letter is refused", L"", text_of(edit));
    // WM_SETTEXT isn't held to the control's text limit, so the box must refuse this itself. It is
    // refused whole, not cut to "12345"; a paste that is too long is cut instead.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"123456"));
    equal("a set text of six digits is refused", L"", text_of(edit));
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"270"));
    equal("digits are taken", L"270", text_of(edit));
    // Puts the caret behind the third digit, so that an accepted character would be appended.
    SendMessageW(edit, EM_SETSEL, 3, 3);
    SendMessageW(edit, WM_CHAR, L'x', 0);
    equal("a typed letter is refused", L"270", text_of(edit));
    SendMessageW(edit, WM_CHAR, L'1', 0);
    equal("a typed digit is taken", L"2701", text_of(edit));
    // Backspace arrives as a WM_CHAR too, with a code that is no digit, so a filter letting
    // through digits alone would break it.
    SendMessageW(edit, WM_CHAR, VK_BACK, 0);
    equal("backspace still works", L"270", text_of(edit));
    // Another program may hold the clipboard at this moment, so filling it can fail. That is
    // recorded once, here; the later pastes are then simply left out.
    if (put_on_clipboard(L"1 5")) {
        SendMessageW(edit, WM_PASTE, 0, 0);
        equal("a paste with a non-digit is refused whole", L"270", text_of(edit));
    } else {
        check(false, "clipboard available");
    }
    if (put_on_clipboard(L"15")) {
        // With the caret at the end, "270" and "15" make "27015", which fills the box for the next
        // case.
        SendMessageW(edit, EM_SETSEL, 3, 3);
        SendMessageW(edit, WM_PASTE, 0, 0);
        equal("a paste of digits is taken", L"27015", text_of(edit));
    }
    if (put_on_clipboard(L"99")) {
        // The box holds five of five characters, so there is room for none of the two pasted
        // digits.
        SendMessageW(edit, EM_SETSEL, 5, 5);
        SendMessageW(edit, WM_PASTE, 0, 0);
        equal("a paste beyond five characters is cut at five", L"27015", text_of(edit));
    }
    // Selects everything, so an accepted replacement would leave nothing of the old text and could
    // not be missed.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"80;del"));
    equal("a replacement with other characters is refused", L"27015", text_of(edit));

    SendMessageW(l.control(ids::UsePortBox), BM_CLICK, 0, 0);
    SendMessageW(l.control(ids::WindowedBox), BM_CLICK, 0, 0);
    const LaunchOptions o = l.form->options();
    check(o.windowed && !o.skip_intro && !o.multi_instance && !o.play_now && o.use_port, "options read from the boxes");
    equal("port read from the box", L"27015", o.port);
    l.world.system.shell_calls.clear();
    click_at(l.main(), 395, 37);
    // The checked windowed box turns "+fullscreen 1" into "+fullscreen 0", and the port follows as
    // an argument of its own.
    equal("stock game with options", L" +fullscreen 0 +port 27015'",
          l.world.system.shell_calls.empty() ? std::wstring() : l.world.system.shell_calls[0].parameters);
}

// What an input method or the clipboard brings that is not plain ASCII text: full-width
// digits count as digits, and a clipboard without text changes nothing.
void port_box_ime_digits_and_pastes_without_text() {
    Launcher l("en");
    l.create();
    l.unfold();
    HWND edit = l.control(ids::PortBox);
    // Sets the text by WM_SETTEXT, which goes through the box's filter, so the starting texts have
    // to be ones it accepts: digits or nothing.
    const auto reset = [&](const wchar_t* text) {
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        SendMessageW(edit, EM_SETSEL, 0, -1);  // all of it selected, as a paste over it would have
    };

    // `fill` puts the content on the clipboard and returns false when it can't. `before` is the
    // text in the box, all selected, and `after` what the paste must leave.
    struct Paste {
        const char* name;
        std::function<bool()> fill;
        const wchar_t* before;
        const wchar_t* after;
    };
    // The full-width digits run from U+FF10 to U+FF19, so U+FF12 becomes "2" and the five
    // characters become "27016", replacing the selected "1". One full-width letter is enough to
    // refuse the whole paste, and the selected "80" stays.
    const Paste pastes[] = {
        {"a picture", put_picture_on_clipboard, L"27015", L"27015"},
        {"files", [] { return put_files_on_clipboard({L"C:\\game\\bf2.exe"}); }, L"27015", L"27015"},
        {"full-width digits", [] { return put_on_clipboard(L"\uff12\uff17\uff10\uff11\uff16"); }, L"1", L"27016"},
        {"full-width and ASCII digits", [] { return put_on_clipboard(L"2\uff13" L"5"); }, L"", L"235"},
        {"a full-width letter", [] { return put_on_clipboard(L"2\uff21"); }, L"80", L"80"},
    };
    for (const Paste& p : pastes) {
        reset(p.before);
        if (!p.fill()) {
            check(false, std::string("clipboard holds ") + p.name);
            continue;
        }
        // Makes sure the case tests what it says: if the clipboard also offered text, an unchanged
        // box would prove something else.
        if (std::string(p.name) == "a picture" || std::string(p.name) == "files")
            check(!clipboard_has_text(), std::string("the clipboard offers no text with ") + p.name);
        SendMessageW(edit, WM_PASTE, 0, 0);
        equal(std::string("a paste of ") + p.name, p.after, text_of(edit));
    }

    struct Typed {
        const char* name;
        UINT message;
        wchar_t character;
        const wchar_t* after;
    };
    // U+FF18 is 8 past U+FF10, so it is stored as an ASCII "8" and "27" becomes "278". The letter
    // U+FF41 is dropped.
    const Typed typed[] = {
        {"full-width 8 typed", WM_CHAR, 0xFF18, L"278"},
        {"full-width 0 from the input method", WM_IME_CHAR, 0xFF10, L"270"},
        {"full-width 9 typed", WM_CHAR, 0xFF19, L"279"},
        {"full-width letter typed", WM_CHAR, 0xFF41, L"27"},
    };
    for (const Typed& t : typed) {
        reset(L"27");
        // reset() leaves everything selected, and a typed digit would replace it; the caret goes
        // behind the "27" instead.
        SendMessageW(edit, EM_SETSEL, 2, 2);
        SendMessageW(edit, t.message, t.character, 1);
        pump();  // the input method's character may come back as a posted WM_CHAR
        equal(t.name, t.after, text_of(edit));
    }

    // An input method may put its result into the box itself, past the filter: the box's
    // own window procedure, called directly, does the same.
    WNDCLASSEXW edit_class{};
    edit_class.cbSize = sizeof edit_class;
    check(GetClassInfoExW(nullptr, L"EDIT", &edit_class) != FALSE, "the edit class is known");
    // Without the class's procedure there is nothing to call; the failed lookup has been recorded
    // above.
    if (edit_class.lpfnWndProc) {
        reset(L"27");
        SendMessageW(edit, EM_SETSEL, 2, 2);
        // This goes round the filter, so the full-width characters really land in the box. They
        // must then be turned into ASCII after the change: "27" with U+FF10, U+FF11 and U+FF15
        // reads "27015".
        CallWindowProcW(edit_class.lpfnWndProc, edit, EM_REPLACESEL, TRUE,
                        reinterpret_cast<LPARAM>(L"\uff10\uff11\uff15"));
        equal("full-width digits put in directly", L"27015", text_of(edit));
    }
}

}  // namespace varnhold::ui_test
