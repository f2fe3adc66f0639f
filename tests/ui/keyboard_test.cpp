// The keyboard and screen readers: the tab order, what the windows that take the focus tell
// a screen reader, Enter, Space, the arrow keys and Escape, and the focus rectangle.
#include <oleacc.h>

#include "tests/ui/harness.h"

namespace varnhold::ui_test {

namespace {

// The windows are shown and active, as a player meets them.
void show_and_activate(Launcher& l) {
    // The order matters: SetForegroundWindow needs a visible window to give the keyboard to, and
    // the pump afterwards lets the waiting messages run. The tests that call this expect the late
    // picture buttons to exist once it returns.
    l.form->show();
    SetForegroundWindow(l.main());
    pump(100);
}

// Turns a control id into readable text for the reports. An id outside the table, such as a preset
// after the first, becomes "control" and its number, so a wrong focus still shows where it went.
std::string name_of(int id) {
    static const struct {
        int id;
        const char* name;
    } kNames[] = {
        {ids::ProjectRealityTile, "ProjectRealityTile"}, {ids::StockGameTile, "StockGameTile"},
        {ids::ForgottenHope2Tile, "ForgottenHope2Tile"}, {ids::SpecialForcesTile, "SpecialForcesTile"},
        {ids::Peacekeeper2Tile, "Peacekeeper2Tile"},     {ids::SandboxTile, "SandboxTile"},
        {ids::UnfoldToggle, "UnfoldToggle"},             {ids::FoldToggle, "FoldToggle"},
        {ids::InfoArea, "InfoArea"},                     {ids::WebLink, "WebLink"},
        {ids::FirstPreset, "Preset800x600"},             {ids::NativeResolution, "NativeResolution"},
        {ids::WindowedBox, "WindowedBox"},               {ids::SkipIntroBox, "SkipIntroBox"},
        {ids::MultiInstanceBox, "MultiInstanceBox"},     {ids::PlayNowBox, "PlayNowBox"},
        {ids::UsePortBox, "UsePortBox"},                 {ids::PortBox, "PortBox"},
    };
    for (const auto& n : kNames)
        if (n.id == id) return n.name;
    return "control " + std::to_string(id);
}

// Puts a comma before a name once the text has something in it, so {FoldToggle, InfoArea} becomes
// "FoldToggle, InfoArea" and an empty list stays empty. Two orders can then be compared as one
// string, and a failure shows both in full.
std::string names_of(const std::vector<int>& ids) {
    std::string text;
    for (const int id : ids) text += (text.empty() ? "" : ", ") + name_of(id);
    return text;
}

// Three rows of two tiles, left before right. By their 96 DPI boxes the tops are 4 and 5, then 77
// and 77, then 152 and 157. The first entry is also where the focus is expected when the window
// opens.
const std::vector<int> kTilesInReadingOrder = {ids::ProjectRealityTile, ids::StockGameTile,    ids::ForgottenHope2Tile,
                                               ids::SpecialForcesTile,  ids::Peacekeeper2Tile, ids::SandboxTile};

// Names compared and shown as the reader of a report knows them.
void same(const std::string& what, const std::string& expected, const std::string& actual) {
    check(expected == actual, what + ": expected " + expected + ", got " + actual);
}

// The first list is taken by value, so it can be extended here without changing the caller's own
// list. Calls can be nested to build a longer order from shared pieces.
std::vector<int> joined(std::vector<int> first, const std::vector<int>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// What a screen reader reads as the name of a window's client object, through oleacc as
// the system has it (here Wine's); "(none)" when there is no object.
std::wstring name_a_reader_gets(HWND window) {
    using FromWindow = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
    // Looked up once and kept in a static. The library is not freed, because the stored pointer is
    // used again by later calls.
    static const auto from_window = reinterpret_cast<FromWindow>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"oleacc.dll"), "AccessibleObjectFromWindow")));
    // This id must belong to the same interface as the pointer below: the call writes through a
    // void**, so the compiler cannot notice a mismatch.
    static constexpr GUID kAccessible{0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    IAccessible* object = nullptr;
    // The pointer is tested first, so a failed lookup ends here instead of calling through null.
    // The object is tested as well as the result code, since it is used right after.
    if (!from_window || FAILED(from_window(window, static_cast<DWORD>(OBJID_CLIENT), kAccessible,
                                           reinterpret_cast<void**>(&object))) ||
        !object)
        return L"(none)";
    // The name is asked of the object itself, not of a child within it, which takes an integer
    // VARIANT holding CHILDID_SELF.
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT got = object->get_accName(self, &name);
    // A call can succeed with S_FALSE and no string, so the pointer is checked too. An empty name
    // stays an empty string and differs from "(none)". The text is copied before the BSTR is
    // freed.
    std::wstring text = SUCCEEDED(got) && name ? std::wstring(name, SysStringLen(name)) : L"(none)";
    // SysFreeString accepts null, so this also serves the paths where no name came back. Release
    // then gives up the reference that the lookup handed over.
    SysFreeString(name);
    object->Release();
    return text;
}

}  // namespace

// Walks the Tab key once round the window in four states and compares the stops with a written
// list, then checks that Shift+Tab and Tab wrap at the two ends.
void tab_order_of_the_main_window() {
    // The five presets appear here as FirstPreset alone: they are one group, which Tab enters once
    // and the arrow keys move within.
    const std::vector<int> options = {ids::FirstPreset,      ids::WindowedBox, ids::SkipIntroBox, ids::MultiInstanceBox,
                                      ids::PlayNowBox,       ids::UsePortBox,  ids::PortBox};
    // The native choice goes in directly after the presets, and begin() + 1 skips the FirstPreset
    // already written in the first list. Seven stops become eight.
    const std::vector<int> options_with_native = joined({ids::FirstPreset, ids::NativeResolution},
                                                        {options.begin() + 1, options.end()});
    struct Case {
        const char* name;
        int width, height;
        int toggles;  // clicks on the toggle before Tab goes round
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"folded", 1680, 1050, 0, joined(kTilesInReadingOrder, {ids::UnfoldToggle, ids::InfoArea})},
        {"unfolded", 1680, 1050, 1,
         joined(kTilesInReadingOrder, joined({ids::FoldToggle, ids::InfoArea, ids::WebLink}, options))},
        {"unfolded with the native choice", 1280, 800, 1,
         joined(kTilesInReadingOrder, joined({ids::FoldToggle, ids::InfoArea, ids::WebLink}, options_with_native))},
        // What the folded window does not show, Tab does not reach.
        {"folded again", 1680, 1050, 2, joined(kTilesInReadingOrder, {ids::UnfoldToggle, ids::InfoArea})},
    };
    for (const Case& c : cases) {
        // A new Launcher for each case keeps the fold state and the focus of one case out of the
        // next.
        Launcher l("en", c.width, c.height);
        l.create();
        show_and_activate(l);
        const std::string name = c.name;
        same(name + ": the first tile has the focus when the window opens", name_of(ids::ProjectRealityTile),
              name_of(focused_id()));
        // The point (240, 243) lies in both toggles' boxes, which share the corner (215, 236), so
        // the same click unfolds and folds. The clicks must leave the focus on the first tile,
        // because the walk below starts there.
        for (int i = 0; i < c.toggles; ++i) click_at(l.main(), 240, 243);
        std::vector<int> reached;
        // One Tab per expected stop makes a full round. Folded there are eight stops, six tiles,
        // the toggle and the info area, so the eighth Tab lands on the first tile again.
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            press_keys(*l.form, {VK_TAB});
            reached.push_back(focused_id());
        }
        // Round to the first again.
        const std::vector<int> expected = joined({c.expected.begin() + 1, c.expected.end()}, {c.expected.front()});
        same(name + ": Tab goes", names_of(expected), names_of(reached));
        // The focus is on the first stop here, so going backwards has to wrap to the end of the
        // list. The last Tab then wraps forwards.
        press_keys(*l.form, {VK_TAB}, true);
        same(name + ": Shift+Tab from the first goes to the last", name_of(c.expected.back()), name_of(focused_id()));
        press_keys(*l.form, {VK_TAB});
        same(name + ": and Tab back to the first", name_of(c.expected.front()), name_of(focused_id()));
    }
}

// The picture buttons show nothing but the focus rectangle, so the window's first frame is
// drawn with only the first tile's, which takes the focus; the others come right after it,
// in the folded window as in one unfolded before it was first drawn.
void picture_buttons_come_after_the_first_frame() {
    // Both runs check for windows before showing and again afterwards, since unfolding early must
    // not bring the picture buttons forward.
    for (const bool unfold_first : {false, true}) {
        const std::string name = unfold_first ? "unfolded before the first frame" : "folded";
        Launcher l("en");
        l.create();
        if (unfold_first) l.unfold();
        check(l.control(ids::ProjectRealityTile) != nullptr, name + ": the first tile has a window before the first frame");
        for (const int id : {ids::StockGameTile, ids::SandboxTile, ids::InfoArea, ids::UnfoldToggle, ids::FoldToggle})
            check(l.control(id) == nullptr, name + ": " + name_of(id) + " has no window before the first frame");
        // The option controls do not wait for the first frame as the picture buttons do, so
        // unfolding has to make them at once.
        if (unfold_first)
            check(l.control(ids::WindowedBox) != nullptr, name + ": the options are made with the unfolding");
        show_and_activate(l);
        for (const int id : {ids::ProjectRealityTile, ids::SandboxTile, ids::InfoArea,
                             unfold_first ? ids::FoldToggle : ids::UnfoldToggle})
            check(l.control(id) != nullptr, name + ": " + name_of(id) + " has a window after the first frame");
        same(name + ": the focus then on", name_of(ids::ProjectRealityTile), name_of(focused_id()));
        // Made late, they still lie in tab order above everything else.
        std::vector<int> reached;
        // Seven Tabs from the first tile cover the five other tiles, the toggle in view and the
        // info area. That count fits both states, because the web link and the options would only
        // follow as the eighth stop and later.
        for (int i = 0; i < 7; ++i) {
            press_keys(*l.form, {VK_TAB});
            reached.push_back(focused_id());
        }
        same(name + ": Tab goes",
             names_of(joined({kTilesInReadingOrder.begin() + 1, kTilesInReadingOrder.end()},
                             {unfold_first ? ids::FoldToggle : ids::UnfoldToggle, ids::InfoArea})),
             names_of(reached));
    }
}

// Keys typed while the program starts come before the first frame's timer: the first Tab
// still goes to the second tile, not round the one button made so far.
void typed_ahead_tab_reaches_the_second_tile() {
    Launcher l("en");
    l.create();
    l.form->show();
    SetForegroundWindow(l.main());
    // No pump: the Tab is the first message the window takes after showing.
    press_keys(*l.form, {VK_TAB});
    // With a single button made, Tab would have come round to the first tile. Landing on the
    // second shows that the others were made before the key was acted on.
    same("a Tab typed ahead goes to", name_of(ids::StockGameTile), name_of(focused_id()));
    check(l.control(ids::InfoArea) != nullptr, "a Tab typed ahead brings every picture button");
}

// Compares what each picture button and label reports about itself, by its styles, text, place and
// answers to messages, with what the dialog manager and a screen reader rely on.
void focusable_windows_declare_themselves() {
    Launcher l("en");
    l.create();
    show_and_activate(l);
    l.unfold();
    struct Button {
        int id;
        const wchar_t* name;
        Rect place;
    };
    // The places are in 96 DPI units and are scaled by at_dpi before comparing. Both toggles are
    // listed, since the hidden one is expected to have a window too.
    const Button buttons[] = {
        {ids::ProjectRealityTile, L"Project Reality", {224, 4, 100, 63}},
        {ids::StockGameTile, L"Battlefield 2", {352, 5, 86, 64}},
        {ids::ForgottenHope2Tile, L"Forgotten Hope 2", {215, 77, 120, 64}},
        {ids::SpecialForcesTile, L"Special Forces", {347, 77, 93, 56}},
        {ids::Peacekeeper2Tile, L"Operation Peacekeeper 2", {216, 152, 121, 73}},
        {ids::SandboxTile, L"Sandbox", {347, 157, 97, 73}},
        // One toggle for a reader, named by its hint whichever picture it shows.
        {ids::UnfoldToggle, L"Opzioni avanzate", {215, 236, 50, 15}},
        {ids::FoldToggle, L"Opzioni avanzate", {215, 236, 49, 17}},
        {ids::InfoArea, L"Info", {176, 220, 33, 33}},
    };
    for (const Button& b : buttons) {
        const HWND h = l.control(b.id);
        const std::string name = name_of(b.id);
        // Without a window the remaining checks would query a null handle, so a missing button is
        // reported once and skipped.
        if (!checks.that(h != nullptr, name + " has a window")) continue;
        wchar_t cls[64] = {};
        GetClassNameW(h, cls, 64);
        equal(name + " class", L"VarnholdPictureButton", std::wstring(cls));
        // The button type is a number in the low bits, not a flag, and BS_PUSHBUTTON is zero. It
        // has to be masked and compared, as a plain bit test could not succeed.
        const LONG style = GetWindowLongW(h, GWL_STYLE);
        check((style & WS_TABSTOP) && (style & BS_TYPEMASK) == BS_PUSHBUTTON, name + " is a push button Tab stops at");
        check(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TRANSPARENT, name + " is see-through");
        equal(name + " name", b.name, text_of(h));
        equal(name + " place", at_dpi(b.place), rect_in_parent(h));
        // oleacc asks which standard class a window stands for: the push button's.
        equal(name + " answers oleacc's class question with Button's number", 65536LL + 2,
              static_cast<long long>(SendMessageW(h, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_QUERYCLASSNAMEIDX))));
        // Zero means the window offers no object of its own, so oleacc builds its standard one
        // from the class number given above. The name read at the end of this loop comes by that
        // route.
        equal(name + " leaves its client object to the system", 0LL,
              static_cast<long long>(SendMessageW(h, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT))));
        // HTTRANSPARENT passes the mouse on to the window beneath, so the main window does its own
        // hit testing and these buttons serve the keyboard and screen readers.
        equal(name + " lets the mouse through to the window", static_cast<long long>(HTTRANSPARENT),
              static_cast<long long>(SendMessageW(h, WM_NCHITTEST, 0, 0)));
        // The dialog manager reads these bits to treat the window as a push button that is not
        // currently the default one, which matters when Enter is pressed.
        const LRESULT code = SendMessageW(h, WM_GETDLGCODE, 0, 0);
        check((code & DLGC_BUTTON) && (code & DLGC_UNDEFPUSHBUTTON), name + " is a push button to the dialog manager");
        equal(name + " as a screen reader reads it", b.name, name_a_reader_gets(h));
    }
    // Reads the window's own style bit. IsWindowVisible would also depend on the parents being
    // visible. The handle must exist, which the loop above has checked.
    const auto shown = [&](int id) { return (GetWindowLongW(l.control(id), GWL_STYLE) & WS_VISIBLE) != 0; };
    check(shown(ids::FoldToggle) && !shown(ids::UnfoldToggle),
          "unfolded, the fold toggle's window shows and the unfold toggle's is hidden");

    const int labels[] = {ids::WindowedLabel, ids::SandboxLabel, ids::SkipIntroLabel, ids::CreditLabel, ids::WebLink,
                          ids::MultiInstanceLabel, ids::TitleLabel, ids::OperationLabel, ids::PlayNowLabel,
                          ids::Peacekeeper2Label, ids::PortLabel};
    for (const int id : labels) {
        const HWND h = l.control(id);
        const std::string name = "label " + std::to_string(id);
        if (!checks.that(h != nullptr, name + " has a window")) continue;
        // The answer is 65536 plus the number of the standard class, 3 for Static where the
        // buttons gave 2.
        equal(name + " answers oleacc's class question with Static's number", 65536LL + 3,
              static_cast<long long>(SendMessageW(h, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_QUERYCLASSNAMEIDX))));
        equal(name + " as a screen reader reads it", text_of(h), name_a_reader_gets(h));
        // Only the link is a Tab stop.
        equal(name + " is a Tab stop", id == ids::WebLink, (GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP) != 0);
    }
}

// Presses the same tile in four ways and demands the same program start from each, then tries the
// keys on the toggle, the web link and the info area.
void keys_press_what_has_the_focus() {
    Launcher l("en");
    l.create();
    show_and_activate(l);
    HWND main = l.main();
    // Each way of pressing the Project Reality tile, with the focus on it.
    struct Press {
        const char* name;
        std::function<void()> press;
    };
    // The click must stay first, because its result is what the others are compared with. Its
    // point (274, 35) is the middle of the tile's box: 224 + 50 and 4 + 31.
    const Press presses[] = {
        {"a click", [&] { click_at(main, 274, 35); }},
        {"Enter", [&] { press_keys(*l.form, {VK_RETURN}); }},
        {"Space", [&] { press_keys(*l.form, {VK_SPACE}); }},
        // What a screen reader's default action sends.
        {"BM_CLICK", [&] { SendMessageW(l.control(ids::ProjectRealityTile), BM_CLICK, 0, 0); }},
    };
    std::wstring by_click;
    for (const Press& p : presses) {
        // Clearing the recorded calls makes the count below belong to this press alone, and
        // setting the focus again removes any effect of the press before.
        l.world.system.shell_calls.clear();
        SetFocus(l.control(ids::ProjectRealityTile));
        p.press();
        if (!checks.that(l.world.system.shell_calls.size() == 1, std::string(p.name) + " starts one program")) continue;
        const auto& call = l.world.system.shell_calls[0];
        equal(std::string(p.name) + ": program", L"C:\\game\\pr.exe", call.file);
        const std::wstring line = call.file + L" " + call.parameters + L" in " + call.directory;
        // Filled by the first press that starts exactly one program, normally the click. Program,
        // parameters and directory are in one line, so a difference in any of them shows.
        if (by_click.empty()) by_click = line;
        equal(std::string(p.name) + ": the same start as a click", by_click, line);
    }

    // Escape in the main window does nothing.
    l.world.system.shell_calls.clear();
    press_keys(*l.form, {VK_ESCAPE});
    check(IsWindowVisible(main) && l.world.system.shell_calls.empty(), "Escape leaves the main window as it was");

    // The toggle keeps the focus while its picture changes.
    SetFocus(l.control(ids::UnfoldToggle));
    // The two toggles are separate windows, and unfolding hides the one that was pressed. The
    // focus has to pass to the other, or the Enter that follows would have nothing to press.
    press_keys(*l.form, {VK_SPACE});
    equal("Space on the toggle unfolds", at_dpi(Rect{0, 0, 446, 426}), client_rect(main));
    same("the focus stays on the toggle", name_of(ids::FoldToggle), name_of(focused_id()));
    press_keys(*l.form, {VK_RETURN});
    equal("Enter on the toggle folds", at_dpi(Rect{0, 0, 446, 253}), client_rect(main));
    same("the focus stays on the toggle, folded", name_of(ids::UnfoldToggle), name_of(focused_id()));
    // Space unfolds once more, then three Tabs pass the info area and the web link and arrive at
    // the first preset.
    press_keys(*l.form, {VK_SPACE, VK_TAB, VK_TAB, VK_TAB});
    same("unfolded, Tab goes on to the options", name_of(ids::FirstPreset), name_of(focused_id()));

    // The link opens the web page, by Enter and by Space.
    for (const WORD key : {VK_RETURN, VK_SPACE}) {
        l.world.system.shell_calls.clear();
        SetFocus(l.control(ids::WebLink));
        press_keys(*l.form, {key});
        check(l.world.system.shell_calls.size() == 1 && l.world.system.shell_calls[0].file == kMakerWebAddress,
              std::string(key == VK_RETURN ? "Enter" : "Space") + " on the link opens the web page");
    }

    // Enter on the info area opens the about box; closed, it gives the focus back.
    SetFocus(l.control(ids::InfoArea));
    // The first function closes the box through its OK button. The key press that opens it is
    // handed over as the last argument, not made beforehand.
    const bool shown = when_shown(
        ids::kAboutClass, [](HWND box) { SendMessageW(GetDlgItem(box, ids::AboutOk), BM_CLICK, 0, 0); },
        [&] { press_keys(*l.form, {VK_RETURN}); });
    check(shown, "Enter on the info area opens the about box");
    pump(50);
    same("the focus is back on the info area", name_of(ids::InfoArea), name_of(focused_id()));
}

// Follows the focus, the check mark and the stored resolution together, since an arrow key has to
// move all three to the same preset.
void arrow_keys_within_the_resolution_choices() {
    struct Step {
        WORD key;
        int item;  // the preset that has the focus and is chosen afterwards
    };
    struct Case {
        const char* name;
        int width, height;
        std::vector<Step> steps;
    };
    // The steps build on one another from preset 0. With five offered, Down from 4 wraps to 0 and
    // Up from 0 wraps to 4; with two, Down from 1 goes back to 0, not on to a disabled preset or
    // the native choice.
    const Case cases[] = {
        {"all five offered", 1680, 1050,
         {{VK_DOWN, 1}, {VK_RIGHT, 2}, {VK_DOWN, 3}, {VK_DOWN, 4}, {VK_DOWN, 0}, {VK_UP, 4}, {VK_LEFT, 3}}},
        // Disabled presets are passed over, and the native choice beside them is a Tab stop
        // of its own.
        {"two offered, and the native choice", 1280, 800, {{VK_DOWN, 1}, {VK_DOWN, 0}, {VK_UP, 1}}},
    };
    for (const Case& c : cases) {
        Launcher l("en", c.width, c.height);
        l.create();
        show_and_activate(l);
        l.unfold();
        // Taken before the focus moves, so that a choice made merely by focusing the first preset
        // would show as a difference.
        const std::wstring before = l.state().resolution_fragment;
        SetFocus(l.control(ids::FirstPreset));
        pump();
        equal(std::string(c.name) + ": the focus alone chooses nothing", before, l.state().resolution_fragment);
        for (const Step& s : c.steps) {
            press_keys(*l.form, {s.key});
            const std::string what = std::string(c.name) + ", after key " + std::to_string(s.key);
            // Counts on the presets having consecutive ids: FirstPreset + 3 is item 3. Focus on
            // some other control gives a number outside the presets and fails.
            equal(what + ": focus", s.item, focused_id() - ids::FirstPreset);
            check(is_checked(l.control(ids::FirstPreset + s.item)), what + ": the preset is chosen");
            equal(what + ": resolution", preset_fragment(s.item), l.state().resolution_fragment);
        }
    }
    // A check box is a group of its own: an arrow key leaves it as it is.
    Launcher l("en");
    l.create();
    show_and_activate(l);
    l.unfold();
    // The box is expected to start unticked, so the last check would notice an arrow key that
    // ticked it.
    SetFocus(l.control(ids::WindowedBox));
    press_keys(*l.form, {VK_DOWN});
    same("an arrow key on a check box keeps the focus", name_of(ids::WindowedBox), name_of(focused_id()));
    check(!is_checked(l.control(ids::WindowedBox)), "and does not tick it");
}

// Reads pixels of one tile with and without the focus, twice each, to see that the rectangle is
// drawn on the edge and removed without a trace.
void focus_rectangle_comes_and_goes() {
    Launcher l("en");
    l.create();
    show_and_activate(l);
    // The keyboard is used: focus cues show from now on.
    press_keys(*l.form, std::vector<WORD>(8, VK_TAB));
    // The bit means that focus cues are hidden, so it must be clear. Eight Tabs make one full
    // round of the folded window, so the focus ends where it began.
    check((SendMessageW(l.main(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0, "Tab shows focus cues");
    const Rect tile = at_dpi(Rect{224, 4, 100, 63});
    struct Rows {
        std::vector<COLORREF> edge, inside;
        bool operator==(const Rows& o) const { return edge == o.edge && inside == o.inside; }
    };
    // Waits for painting to settle, then samples the tile's top pixel row and one row three pixels
    // lower. The lower row starts and ends three pixels in, so the rectangle's left and right
    // sides do not count as inside.
    const auto rows = [&] {
        pump(150);
        const WindowDc dc(l.main());
        Rows r;
        for (int x = tile.left; x < tile.right(); ++x) r.edge.push_back(GetPixel(dc.get(), x, tile.top));
        // A row inside, clear of the rectangle's sides.
        for (int x = tile.left + 3; x < tile.right() - 3; ++x) r.inside.push_back(GetPixel(dc.get(), x, tile.top + 3));
        return r;
    };
    const auto focus = [&](int id) { SetFocus(l.control(id)); };
    // The plain picture is taken with the focus on another tile, after the cues were switched on.
    // The samples then differ by the focus alone.
    focus(ids::StockGameTile);
    const Rows without = rows();
    focus(ids::ProjectRealityTile);
    const Rows with = rows();
    focus(ids::StockGameTile);
    const Rows gone = rows();
    focus(ids::ProjectRealityTile);
    const Rows again = rows();
    std::size_t changed = 0;
    for (std::size_t i = 0; i < with.edge.size(); ++i) changed += with.edge[i] != without.edge[i];
    // A dotted line changes roughly every second pixel, so a third is a lower bound with some
    // room. For a tile 100 pixels wide at least 33 must differ.
    check(changed >= with.edge.size() / 3,
          "the focused tile shows a dotted rectangle on its edge (" + std::to_string(changed) + " of " +
              std::to_string(with.edge.size()) + " pixels changed)");
    check(with.inside == without.inside, "and nothing within it");
    check(gone == without, "the rectangle goes with the focus, leaving the tile as it was");
    check(again == with, "and comes back the same");
}

// Opens the two dialogs in turn and sends Escape to whatever has the focus in them, then checks
// what is left behind.
void escape_closes_the_dialogs() {
    {
        Launcher l("en");
        l.create();
        show_and_activate(l);
        SetFocus(l.control(ids::InfoArea));
        // Written by the function that runs while the box is open and read after it has closed,
        // hence the capture by reference.
        bool ok_first = false;
        const bool shown = when_shown(
            ids::kAboutClass,
            [&](HWND box) {
                ok_first = GetFocus() == GetDlgItem(box, ids::AboutOk);
                // The key is posted, not sent, so it passes through the message loop, where the
                // dialog manager acts on Escape. A sent message would go straight to the OK
                // button's own procedure.
                PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
                // The last value describes a key release: a repeat count of 1, with the two top
                // bits saying that the key was down and is now coming up.
                PostMessageW(GetFocus(), WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u));
            },
            [&] { press_keys(*l.form, {VK_SPACE}); });
        check(shown, "Space on the info area opens the about box");
        check(ok_first, "the about box opens with the focus on OK");
        check(FindWindowW(ids::kAboutClass, nullptr) == nullptr, "Escape closes the about box");
        check(IsWindowEnabled(l.main()), "the main window is enabled again");
    }
    {
        Launcher l("");
        // This dialog appears while the launcher is being created, so create() itself is the
        // action handed over here.
        const bool shown = when_shown(
            ids::kLanguageClass,
            [](HWND) {
                PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
                PostMessageW(GetFocus(), WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u));
            },
            [&] { l.create(); });
        check(shown, "the language dialog is shown");
        check(FindWindowW(ids::kLanguageClass, nullptr) == nullptr, "Escape closes the language dialog");
        const std::string bytes = l.world.files.bytes(testing::kSettingsFile);
        // The length is tested first, so a short or empty file fails the check instead of being
        // read past its end.
        check(bytes.size() >= 104 && bytes[101] == 0, "as its title bar's button does: no language stored");
        check(l.created == MainWindow::Created::Ready, "the main window opens after it");
    }
}

}  // namespace varnhold::ui_test
