// The main window as designed: its place, its controls, folding, hints, the tiles and
// labels under the pointer, the link, and a start-up error.
#include "tests/ui/harness.h"

namespace varnhold::ui_test {

// True when `upper` comes before `lower` among their siblings, top first.
bool lies_above(HWND upper, HWND lower) {
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so whichever of the two
    // is met first lies on top.
    for (HWND h = GetWindow(GetParent(upper), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h == upper) return true;
        if (h == lower) return false;
    }
    // Reached when the walk meets neither window, as with a null `upper`: a missing control fails
    // the check rather than passing it.
    return false;
}

// Goes through the window in the order a user meets it: the frame and the folded window first,
// then unfold() and the controls it makes. The places are written for 96 DPI and scaled by at_dpi
// before they are compared.
void main_window_as_designed() {
    Launcher l("en");
    l.create();
    check(l.created == MainWindow::Created::Ready, "the window is ready after start-up");
    HWND main = l.main();
    wchar_t cls[64] = {};
    GetClassNameW(main, cls, 64);
    equal("class", L"TForm1", std::wstring(cls));
    equal("caption", L"Varnhold", text_of(main));
    const LONG style = GetWindowLongW(main, GWL_STYLE);
    // WS_CAPTION is made of two bits, one of which is WS_BORDER. Testing for non-zero would accept
    // a window with a border and no title bar, so the masked value is compared whole.
    check((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU), "title bar with system menu");
    check(!(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)), "fixed border, close button only");
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    // The layered style alone isn't enough: GetLayeredWindowAttributes fails until the attributes
    // have been set on the window. The call also fills `key` and `flags` for the next check; if it
    // isn't reached they stay 0 and that check fails too.
    check((GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_LAYERED) && GetLayeredWindowAttributes(main, &key, &alpha, &flags),
          "layered window");
    // Pixels of exactly this colour are not drawn and let the mouse through to what lies behind
    // the window, so another shade of maroon would show as a solid patch.
    check((flags & LWA_COLORKEY) && key == RGB(128, 0, 0), "maroon is the see-through colour");
    equal("client area, folded", at_dpi(Rect{0, 0, 446, 253}), client_rect(main));
    // The first owner recorded must be the main window, so a box shown early in start-up already
    // has it as owner.
    check(l.owners.size() >= 1 && l.owners.front() == main, "the main window owns the dialogs from its creation on");

    RECT outer;
    GetWindowRect(main, &outer);
    const int cx = (outer.left + outer.right) / 2, cy = (outer.top + outer.bottom) / 2;
    // One pixel of slack for the integer halving. A window 453 wide on a desktop of 1680 starts at
    // 613 and ends at 1066, so its centre comes out as 839 while half the desktop is 840.
    check(std::abs(cx - GetSystemMetrics(SM_CXVIRTUALSCREEN) / 2) <= 1 &&
              std::abs(cy - GetSystemMetrics(SM_CYVIRTUALSCREEN) / 2) <= 1,
          "centred on the desktop");

    // `rect` is left empty in the table of folded labels, where nothing but the control's
    // existence is checked.
    struct Expected {
        int id;
        const char* name;
        Rect rect;
    };
    // Folded, the window shows no control of the common controls: none is made until the
    // window unfolds, so the first frame does without comctl32 and its theme.
    const int below_the_fold[] = {ids::ResolutionGroup, ids::FirstPreset, ids::FirstPreset + 4,
                                  ids::NativeResolution, ids::WindowedBox, ids::UsePortBox, ids::PortBox,
                                  ids::WindowedLabel, ids::WebLink, ids::TitleLabel, ids::PortLabel};
    // The preset ids are consecutive, so FirstPreset and FirstPreset + 4 stand for the first and
    // last of the five.
    for (int id : below_the_fold)
        check(l.control(id) == nullptr, "control " + std::to_string(id) + " is not made while the window is folded");
    const Expected folded_labels[] = {{ids::SandboxLabel, "SandboxLabel", {}},
                                      {ids::CreditLabel, "CreditLabel", {}},
                                      {ids::OperationLabel, "OperationLabel", {}},
                                      {ids::Peacekeeper2Label, "Peacekeeper2Label", {}}};
    // These four lie above the fold and must be there at once: the lowest, CreditLabel, ends at
    // 236 + 13 = 249, inside the folded height of 253.
    for (const Expected& e : folded_labels)
        check(l.control(e.id) != nullptr, std::string(e.name) + " is made with the folded window");
    // The two lines of the Operation Peacekeeper 2 tile overlap by two pixels: the lower
    // line lies above the upper one, as the table stacks them.
    check(lies_above(l.control(ids::Peacekeeper2Label), l.control(ids::OperationLabel)),
          "Peacekeeper2Label lies above OperationLabel");
    // Makes the controls below the fold. From here on they must exist, since the helpers below are
    // given their handles.
    l.unfold();
    const Expected exact[] = {
        {ids::ResolutionGroup, "ResolutionGroup", {24, 285, 120, 114}},
        {ids::WindowedBox, "WindowedBox", {216, 335, 97, 17}},
        {ids::SkipIntroBox, "SkipIntroBox", {216, 272, 97, 17}},
        {ids::MultiInstanceBox, "MultiInstanceBox", {216, 366, 97, 17}},
        {ids::PlayNowBox, "PlayNowBox", {216, 303, 97, 24}},
        // The port box lies above the use-port box's right part: the check box ends where it begins.
        {ids::UsePortBox, "UsePortBox", {216, 397, 50, 19}},  // 266 - 216
        {ids::PortBox, "PortBox", {266, 397, 49, 21}},
    };
    // These must match in all four values. The labels further down are held to their left and top
    // and to a least size, because their text sets how much room they need.
    for (const Expected& e : exact) equal(std::string(e.name) + " place", at_dpi(e.rect), rect_in_parent(l.control(e.id)));

    // The places are those of the English texts. Another language may move a label, as the Italian
    // one moves CreditLabel to 267.
    const Expected labels[] = {
        {ids::WindowedLabel, "WindowedLabel", {319, 336, 79, 13}}, {ids::SandboxLabel, "SandboxLabel", {363, 158, 55, 16}},
        {ids::SkipIntroLabel, "SkipIntroLabel", {319, 273, 38, 13}}, {ids::CreditLabel, "CreditLabel", {290, 236, 148, 13}},
        {ids::WebLink, "WebLink", {8, 405, 98, 13}},   {ids::MultiInstanceLabel, "MultiInstanceLabel", {319, 367, 65, 13}},
        {ids::TitleLabel, "TitleLabel", {24, 255, 120, 24}}, {ids::OperationLabel, "OperationLabel", {240, 152, 64, 16}},
        {ids::PlayNowLabel, "PlayNowLabel", {319, 307, 125, 13}}, {ids::Peacekeeper2Label, "Peacekeeper2Label", {228, 166, 96, 16}},
    };
    for (const Expected& e : labels) {
        HWND h = l.control(e.id);
        check(h != nullptr, std::string(e.name) + " is a window of its own");
        // The check above has already recorded the missing label; the reads below need a real
        // handle.
        if (!h) continue;
        const Rect r = rect_in_parent(h);
        equal(std::string(e.name) + " left", at_dpi(e.rect).left, r.left);
        equal(std::string(e.name) + " top", at_dpi(e.rect).top, r.top);
        // Never smaller than designed; larger only where the system's font runs wider.
        check(r.width >= at_dpi(e.rect).width && r.height >= at_dpi(e.rect).height,
              std::string(e.name) + " keeps at least its designed size " + show(e.rect) + ", got " + show(r));
        // A static control without SS_NOTIFY reports itself as transparent to the mouse, so a
        // click on it goes to the window beneath. The link must have the style to get its own
        // click; on a label over a tile it would swallow the tile's click.
        const bool notify = (GetWindowLongW(h, GWL_STYLE) & SS_NOTIFY) != 0;
        equal(std::string(e.name) + " takes clicks itself", e.id == ids::WebLink, notify);
    }
    equal("TitleLabel", L"Varnhold", text_of(l.control(ids::TitleLabel)));
    equal("OperationLabel", L"Operation", text_of(l.control(ids::OperationLabel)));
    equal("Peacekeeper2Label", L"Peacekeeper 2", text_of(l.control(ids::Peacekeeper2Label)));
    equal("SandboxLabel", L"Sandbox", text_of(l.control(ids::SandboxLabel)));
    equal("SkipIntroLabel", L"No intro", text_of(l.control(ids::SkipIntroLabel)));
    equal("WebLink shows the address", std::wstring(kMakerWebAddressShown), text_of(l.control(ids::WebLink)));
    // The box's own text is a launch argument. The wording for the user is in a separate label
    // beside it: the box ends at 216 + 97 = 313 and WindowedLabel starts at 319.
    equal("WindowedBox", L"+fullscreen 0", text_of(l.control(ids::WindowedBox)));
    equal("UsePortBox", L"+port", text_of(l.control(ids::UsePortBox)));

    // In the order of the control ids. The largest, 1680x1050, is exactly the size of this screen,
    // so a preset equal to the screen still counts as fitting and all five are enabled.
    const wchar_t* const items[] = {L"800x600", L"1024x768", L"1280x1024", L"1440x900", L"1680x1050"};
    for (int i = 0; i < 5; ++i) {
        HWND h = l.control(ids::FirstPreset + i);
        equal("item " + std::to_string(i), items[i], text_of(h));
        check(!is_checked(h), "item " + std::to_string(i) + " starts unchecked");
        check(IsWindowEnabled(h), "item " + std::to_string(i) + " is enabled on a 1680x1050 screen");
        const Rect r = rect_in_parent(h);
        const Rect group = at_dpi(Rect{24, 285, 120, 114});
        // The left and top must be strictly inside, the right and bottom may touch the frame's
        // edge. At 96 DPI the frame runs from 24 to 144 across and from 285 to 399 down.
        check(r.left > group.left && r.right() <= group.right() && r.top > group.top && r.bottom() <= group.bottom(),
              "item " + std::to_string(i) + " lies inside the group's frame, got " + show(r));
    }
    check(!IsWindowVisible(l.control(ids::NativeResolution)), "no native choice on a 1680x1050 screen");
    // The screen's own size is one of the presets, so start-up chooses nothing. A 1280x800 screen,
    // which matches none, does get a fragment.
    equal("no resolution fragment", std::wstring(), l.state().resolution_fragment);
    check(GetWindowLongW(l.control(ids::PortBox), GWL_STYLE) & ES_NUMBER, "the port box takes digits");
    // Five characters are enough for the highest port number, 65535.
    equal("port box limit", 5, static_cast<int>(SendMessageW(l.control(ids::PortBox), EM_GETLIMITTEXT, 0, 0)));
}

void fold_and_unfold() {
    Launcher l("en");
    l.create();
    HWND main = l.main();
    // The first unfolding makes the controls and the later ones find them made, so the further
    // rounds show that both paths end at the same sizes and that nothing drifts.
    for (int round = 0; round < 3; ++round) {
        l.form->on_unfold();
        equal("client area, unfolded", at_dpi(Rect{0, 0, 446, 426}), client_rect(main));
        // The two toggles are pictures the form keeps track of, so the form is asked rather than a
        // window handle. Exactly one of them may be visible, or the shared spot would have two
        // meanings.
        check(!l.form->visible(ui::main_controls::UnfoldToggle) && l.form->visible(ui::main_controls::FoldToggle), "the fold toggle shows after unfolding");
        l.form->on_fold();
        equal("client area, folded again", at_dpi(Rect{0, 0, 446, 253}), client_rect(main));
        check(l.form->visible(ui::main_controls::UnfoldToggle) && !l.form->visible(ui::main_controls::FoldToggle), "the unfold toggle shows after folding");
    }
    // By clicks on the toggle: the same spot unfolds, then folds (the other picture is there).
    click_at(main, 240, 243);
    equal("a click on the toggle unfolds", at_dpi(Rect{0, 0, 446, 426}), client_rect(main));
    click_at(main, 240, 243);
    equal("a second click folds", at_dpi(Rect{0, 0, 446, 253}), client_rect(main));
}

// The tooltip control a window owns, if any.
HWND hints_of(HWND owner) {
    // A tooltip control is a top-level window and not a child of the window it serves, so the
    // search goes through the desktop's tooltip windows. Other programs have theirs there as well;
    // the owner tells which one is meant.
    for (HWND t = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); t;
         t = FindWindowExW(nullptr, t, TOOLTIPS_CLASSW, nullptr))
        if (GetWindow(t, GW_OWNER) == owner) return t;
    return nullptr;
}

// The hint the tooltip control shows at a point of the window (96 DPI), "" for none.
std::wstring hint_at(HWND hints, HWND owner, int x, int y) {
    // Works in two steps: the hit test finds the tool under the point, then the tool's id is used
    // to fetch its text. Where no tool lies there, the first step fails and the result is "".
    TTHITTESTINFOW hit{};
    hit.hwnd = owner;
    hit.pt = {at_dpi(x), at_dpi(y)};
    // This size leaves out the structure's last field. Common controls that don't know that field
    // refuse the full size, and the message would then fail as if there were no hint.
    hit.ti.cbSize = TTTOOLINFOW_V2_SIZE;
    if (!SendMessageW(hints, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit))) return L"";
    wchar_t text[80] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = owner;
    // A tool is identified by its window and its id together. The hit test has filled in the id.
    tool.uId = hit.ti.uId;
    tool.lpszText = text;
    // The 80 tells the control how large the buffer is, so a longer hint is cut. The buffer starts
    // zeroed and reads as "" if nothing is written.
    SendMessageW(hints, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    return text;
}

// The tooltip control is made on the first move onto a spot that has a hint, not with the window
// and not on just any move. The moves are sent as messages, so the real pointer stays where it is.
void hints_come_with_the_pointer() {
    Launcher l("en");
    l.create();
    HWND main = l.main();
    check(hints_of(main) == nullptr, "no tooltip control before the pointer comes");
    SendMessageW(main, WM_MOUSEMOVE, 0, MAKELPARAM(at_dpi(100), at_dpi(100)));
    check(hints_of(main) == nullptr, "no tooltip control while the pointer is on what has no hint");
    SendMessageW(main, WM_MOUSEMOVE, 0, MAKELPARAM(at_dpi(192), at_dpi(236)));
    HWND hints = hints_of(main);
    check(hints != nullptr, "a tooltip control once the pointer comes onto the info badge");
    // Everything below sends messages to this control, which would tell nothing without it.
    if (!hints) return;
    // Both hints are registered when the control is made, although the pointer has so far come
    // onto the badge alone.
    equal("hints", 2, static_cast<int>(SendMessageW(hints, TTM_GETTOOLCOUNT, 0, 0)));
    equal("hint of the info badge", L"Info", hint_at(hints, main, 192, 236));
    equal("hint of the unfold toggle", L"Opzioni avanzate", hint_at(hints, main, 240, 243));
    equal("no hint on the box art", L"", hint_at(hints, main, 100, 100));
    // A further move must find the existing control and not make another, hence the comparison of
    // handles.
    SendMessageW(main, WM_MOUSEMOVE, 0, MAKELPARAM(at_dpi(101), at_dpi(100)));
    check(hints_of(main) == hints, "one tooltip control for the window's life");
    // Unfolded, the toggle there is the fold toggle, which has no hint.
    l.form->on_unfold();
    equal("no hint on a hidden toggle", L"", hint_at(hints, main, 240, 243));
    l.form->on_fold();
    equal("the hint again once folded", L"Opzioni avanzate", hint_at(hints, main, 240, 243));
}

// The fake system records each program start instead of making it, so a click is judged by what
// was recorded: one start, with the right file and folder.
void tiles_take_their_clicks() {
    Launcher l("en");
    l.create();
    HWND main = l.main();
    struct Case {
        const char* name;
        int x, y;
        const wchar_t* program;
    };
    // Several tiles start the same bf2.exe, so the program alone doesn't tell them apart. The
    // arguments do, and they are compared below for the stock game and Sandbox.
    const Case cases[] = {
        {"StockGameTile", 395, 37, L"C:\\game\\bf2.exe"},
        {"ProjectRealityTile", 274, 35, L"C:\\game\\pr.exe"},
        {"ForgottenHope2Tile", 275, 109, L"C:\\game\\fh2.exe"},
        {"SpecialForcesTile", 393, 105, L"C:\\game\\bf2.exe"},
        // Over the labels and emblems they cover: the click areas lie above them.
        {"Peacekeeper2Tile over Peacekeeper2Emblem", 275, 204, L"C:\\game\\bf2.exe"},
        {"Peacekeeper2Tile over OperationLabel", 270, 160, L"C:\\game\\bf2.exe"},
        {"SandboxTile over SandboxEmblem", 390, 197, L"C:\\game\\bf2.exe"},
    };
    for (const Case& c : cases) {
        // Cleared before each click, so that the count of one belongs to this click alone.
        l.world.system.shell_calls.clear();
        click_at(main, c.x, c.y);
        check(l.world.system.shell_calls.size() == 1, std::string(c.name) + " starts one program");
        // The first entry is read only when it exists; a miss has been recorded by the check
        // above.
        if (l.world.system.shell_calls.size() == 1) {
            equal(std::string(c.name) + " program", c.program, l.world.system.shell_calls[0].file);
            equal(std::string(c.name) + " folder", kGame, l.world.system.shell_calls[0].directory);
        }
    }
    l.world.system.shell_calls.clear();
    click_at(main, 395, 37);
    // Compared character by character: the leading space and the final apostrophe are part of the
    // expected text, and so are the doubled space and the repeated argument in the Sandbox line
    // below.
    equal("stock game arguments", L" +fullscreen 1'",
          l.world.system.shell_calls.empty() ? std::wstring() : l.world.system.shell_calls[0].parameters);
    l.world.system.shell_calls.clear();
    click_at(main, 390, 197);
    equal("Sandbox arguments", L" +modPath mods/sandbox +fullscreen 1  +fullscreen 1'",
          l.world.system.shell_calls.empty() ? std::wstring() : l.world.system.shell_calls[0].parameters);

    // A press on one tile released on another, and clicks between the tiles, start nothing.
    l.world.system.shell_calls.clear();
    SendMessageW(main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(395, 37));
    SendMessageW(main, WM_LBUTTONUP, 0, MAKELPARAM(274, 35));
    click_at(main, 342, 140);  // between the tiles
    click_at(main, 100, 100);  // the box art
    check(l.world.system.shell_calls.empty(), "no program starts without a whole click on one tile");

    // The hand cursor over the tiles and the click areas, the arrow elsewhere.
    const auto cursor_at = [&](int x, int y) {
        // WM_SETCURSOR carries no coordinates, so a handler has to ask where the pointer is. The
        // real pointer is therefore moved first and the message then sent directly, which sets the
        // cursor before GetCursor reads it.
        POINT p{at_dpi(x), at_dpi(y)};
        ClientToScreen(main, &p);
        SetCursorPos(p.x, p.y);
        SendMessageW(main, WM_SETCURSOR, reinterpret_cast<WPARAM>(main), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    // The window has to be on the screen before the pointer is put over it, and the messages of
    // its showing handled.
    ShowWindow(main, SW_SHOWNORMAL);
    pump(50);
    // The system's own cursors are shared: loading one again gives the same handle, so the handles
    // can be compared.
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    check(cursor_at(395, 37) == hand, "hand cursor over a tile");
    check(cursor_at(190, 235) == hand, "hand cursor over the information badge");
    check(cursor_at(275, 204) == hand, "hand cursor over the Operation Peacekeeper 2 area");
    check(cursor_at(100, 100) != hand, "no hand cursor over the box art");
}

// A launch that shows a box keeps the window's messages flowing: a tile clicked meanwhile
// starts nothing, and a launch after the first gets the same line.
void a_click_during_a_launch_is_ignored() {
    Launcher l("en");
    l.create();
    HWND main = l.main();
    // The refusal is what brings up a box. While it is open the fake dialogs call
    // `while_box_open`, which is where the second click comes in.
    l.world.system.shell_result = {false, 2};  // refused: its box is shown, the run goes on
    int clicks_during_box = 0;
    l.world.dialogs.while_box_open = [&] {
        // Clicks during the first box alone. If that click did start a program, its refusal would
        // open another box, and without the count this function would go on calling itself.
        if (clicks_during_box++ == 0) click_at(main, 393, 105);  // the Special Forces tile
    };
    click_at(main, 395, 37);  // the stock game's tile
    equal("programs started by a click with another during its box", 1,
          static_cast<int>(l.world.system.shell_calls.size()));
    // Taken away before the second launch, which is refused as well and would call it again.
    l.world.dialogs.while_box_open = nullptr;
    click_at(main, 395, 37);
    // The list was not cleared in between, so entry 0 is the first launch and entry 1 the second.
    // Equal arguments show that nothing of the first launch was carried over or appended.
    check(l.world.system.shell_calls.size() == 2 &&
              l.world.system.shell_calls[1].parameters == l.world.system.shell_calls[0].parameters,
          "a second launch gets the same arguments as the first");
}

// Uses the real pointer, because here the system must pick the window under it. Sending a click to
// the main window would skip that step and pass even if a label swallowed clicks.
void labels_let_clicks_through() {
    Launcher l("en");
    l.create();
    // A hidden window can't be reached by the pointer, so it is shown first; it is unfolded
    // because the link lies below the fold.
    l.form->show();
    l.form->on_unfold();
    struct Case {
        const char* name;
        int x, y;
        const wchar_t* file;
        const wchar_t* parameters;
    };
    // Each point lies inside its label: OperationLabel covers 240 to 304 across and 152 to 168
    // down, which holds 272, 160. The first three must start what the tile beneath starts, shown
    // by the mod path in the arguments.
    const Case cases[] = {
        {"OperationLabel, over Peacekeeper2Tile", 272, 160, L"C:\\game\\bf2.exe", L" +modPath mods/opk2 +fullscreen 1  +fullscreen 1'"},
        {"Peacekeeper2Label, over Peacekeeper2Tile", 262, 173, L"C:\\game\\bf2.exe", L" +modPath mods/opk2 +fullscreen 1  +fullscreen 1'"},
        {"SandboxLabel, over SandboxTile", 385, 165, L"C:\\game\\bf2.exe", L" +modPath mods/sandbox +fullscreen 1  +fullscreen 1'"},
        // The link takes its own click.
        {"WebLink", 20, 411, kMakerWebAddress, L""},
    };
    for (const Case& c : cases) {
        l.world.system.shell_calls.clear();
        if (!on_screen(l.main(), c.x, c.y)) {
            // A high density on a small screen puts the bottom of the window below it.
            std::printf("     (%s lies off the screen here: not clicked)\n", c.name);
            continue;
        }
        // Checked apart from the start, so a pointer that never arrived isn't taken for a label
        // that blocks clicks.
        check(real_click(l.main(), c.x, c.y), std::string(c.name) + ": the pointer reaches the point");
        check(l.world.system.shell_calls.size() == 1, std::string(c.name) + ": one start");
        // The comparisons below read entry 0, so they are left out unless exactly one start was
        // recorded.
        if (l.world.system.shell_calls.size() != 1) continue;
        equal(std::string(c.name) + ": started", c.file, l.world.system.shell_calls[0].file);
        equal(std::string(c.name) + ": arguments", c.parameters, l.world.system.shell_calls[0].parameters);
    }
    // Clicks on plain labels with nothing beneath them start nothing.
    l.world.system.shell_calls.clear();
    // SkipIntroLabel covers 319 to 357 across and 273 to 286 down, and TitleLabel 24 to 144 and
    // 255 to 279, so both points are well inside.
    real_click(l.main(), 330, 279);  // SkipIntroLabel
    real_click(l.main(), 60, 265);   // TitleLabel
    check(l.world.system.shell_calls.empty(), "plain labels start nothing");
}

// Calls the link's handler directly, so it tests what is opened and not how the click gets there;
// the real click is in labels_let_clicks_through. The address opened is a separate constant from
// the one the label shows.
void link_opens_the_web_page() {
    Launcher l("en");
    l.create();
    l.form->on_web_link();
    check(l.world.system.shell_calls.size() == 1, "one shell call");
    if (!l.world.system.shell_calls.empty()) {
        equal("address", std::wstring(kMakerWebAddress), l.world.system.shell_calls[0].file);
        equal("no parameters", L"", l.world.system.shell_calls[0].parameters);
        equal("no folder", L"", l.world.system.shell_calls[0].directory);
    }
}

// A registry value of the wrong type makes a start-up step fail. The error must be told once and
// the window still open, usable and with readable texts.
void startup_error_still_opens() {
    Launcher l("en");
    l.world.registry.set_wrong_type(4);
    l.create();
    l.unfold();
    check(l.created == MainWindow::Created::Ready, "the window opens after a start-up error");
    check(l.world.dialogs.messages.size() == 1 && l.world.dialogs.messages[0].kind == MessageKind::Error,
          "the error is shown in one error box");
    equal("texts stay as designed", L"Resolution", text_of(l.control(ids::ResolutionGroup)));
    // This is the check that tells the designed text from the English one: the English text breaks
    // the line after "network", the designed one has no break. "Resolution" reads the same in
    // both.
    equal("PortLabel stays as designed", L"Specifies the network port to be used", text_of(l.control(ids::PortLabel)));
}

}  // namespace varnhold::ui_test
