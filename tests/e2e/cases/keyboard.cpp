// The keyboard alone: Tab and Shift+Tab through the main window, Enter and Space on what has
// the focus, the arrow keys in the resolution choices, Escape in the dialogs. Every key is a
// real key press (SendInput) to the window in front.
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
#include "tests/support/window_text.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

namespace {

struct Stop {
    int id;
    const wchar_t* name;
};

constexpr Stop kProjectReality{ids::ProjectRealityTile, L"Project Reality tile"};
constexpr Stop kStockGame{ids::StockGameTile, L"stock game tile"};
constexpr Stop kForgottenHope2{ids::ForgottenHope2Tile, L"Forgotten Hope 2 tile"};
constexpr Stop kSpecialForces{ids::SpecialForcesTile, L"Special Forces tile"};
constexpr Stop kPeacekeeper2{ids::Peacekeeper2Tile, L"Operation Peacekeeper 2 tile"};
constexpr Stop kSandbox{ids::SandboxTile, L"Sandbox tile"};
constexpr Stop kUnfoldToggle{ids::UnfoldToggle, L"toggle (unfold)"};
constexpr Stop kFoldToggle{ids::FoldToggle, L"toggle (fold)"};
constexpr Stop kInfo{ids::InfoArea, L"info area"};
constexpr Stop kWebLink{ids::WebLink, L"web link"};
constexpr Stop kFirstPreset{ids::FirstPreset, L"800x600"};
constexpr Stop kWindowedBox{ids::WindowedBox, L"WindowedBox"};

// Waits for the focus to come to `stop`; false, with the case failed, when it does not.
std::wstring focus_description(HWND window) {
    GUITHREADINFO gi = {};
    gi.cbSize = sizeof gi;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gi) || !gi.hwndFocus) return L"nothing";
    if (gi.hwndFocus == window) return L"the window itself";
    return class_of(gi.hwndFocus) + L" " + std::to_wstring(GetDlgCtrlID(gi.hwndFocus)) + L" " +
           shown(text_of(gi.hwndFocus));
}

// The control is looked for while waiting: the window's first frame comes before the
// windows that only the keyboard and screen readers use.
bool focus_reaches(Context& c, HWND window, const Stop& stop, const std::wstring& after) {
    const bool reached = wait_until(3000, [window, &stop] {
        const HWND ctl = control(window, stop.id);
        return ctl && focus_within(ctl);
    });
    return c.check.that(reached, std::wstring(stop.name) + L" has the focus " + after,
                        L"the focus is on " + focus_description(window));
}

// One key at a time, each followed by where the focus should be.
void press_through(Context& c, HWND window, WORD modifier, WORD key, const std::vector<Stop>& stops) {
    const std::wstring name = modifier ? L"Shift+Tab" : L"Tab";
    for (const Stop& stop : stops) {
        if (modifier) press_with(modifier, key);
        else press(key);
        focus_reaches(c, window, stop, L"after " + name);
    }
}

}  // namespace

// The window opens with the focus on the first tile; Tab goes round the folded window in
// reading order and back to it, and Enter starts Project Reality just as a click does.
E2E_CASE(keyboard, tab_and_enter_start_project_reality) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    bring_to_front(s.main);
    focus_reaches(c, s.main, kProjectReality, L"when the window opens");
    press_through(c, s.main, 0, VK_TAB,
                  {kStockGame, kForgottenHope2, kSpecialForces, kPeacekeeper2, kSandbox, kUnfoldToggle, kInfo,
                   kProjectReality});
    press(VK_RETURN);
    expect_game_started(c, *s.launcher, L"Enter on the Project Reality tile", L"pr.exe",
                        L" +modPath mods/pr +restart 1 +fullscreen 1'");
}

// Shift+Tab from the first tile goes round backwards to the last control, and Tab from the
// last comes round to the first.
E2E_CASE(keyboard, shift_tab_wraps) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    bring_to_front(s.main);
    focus_reaches(c, s.main, kProjectReality, L"when the window opens");
    press_through(c, s.main, VK_SHIFT, VK_TAB, {kInfo, kUnfoldToggle, kSandbox});
    press_through(c, s.main, 0, VK_TAB, {kUnfoldToggle, kInfo, kProjectReality});
    close_main_window(c, *s.launcher, s.main);
}

// Space on the toggle unfolds the window and the focus stays on the toggle; Tab then reaches
// the options, the arrow keys choose a resolution, Space ticks a box, and Enter on the
// tile, reached by Tab round the window, starts the game with those choices.
E2E_CASE(keyboard, space_unfolds_and_tab_reaches_the_options) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    bring_to_front(s.main);
    focus_reaches(c, s.main, kProjectReality, L"when the window opens");
    press_through(c, s.main, VK_SHIFT, VK_TAB, {kInfo, kUnfoldToggle});
    press(VK_SPACE);
    const int height = px(426);
    c.check.require(wait_until(5000, [&] { return client_size(s.main).cy == height; }),
                    L"Space on the toggle unfolds the window",
                    L"client height " + std::to_wstring(client_size(s.main).cy));
    focus_reaches(c, s.main, kFoldToggle, L"after unfolding: the toggle keeps it");
    press_through(c, s.main, 0, VK_TAB, {kInfo, kWebLink, kFirstPreset});
    HWND first = control(s.main, ids::FirstPreset);
    c.check.that(!checked(first), L"the focus alone chooses no resolution");
    press(VK_DOWN);
    press(VK_DOWN);
    HWND chosen = control(s.main, ids::FirstPreset + 2);
    c.check.that(wait_until(3000, [chosen] { return checked(chosen) && focus_within(chosen); }),
                 L"two presses of the Down arrow choose 1280x1024");
    press_through(c, s.main, 0, VK_TAB, {kWindowedBox});
    press(VK_SPACE);
    HWND windowed = control(s.main, ids::WindowedBox);
    c.check.that(wait_until(3000, [windowed] { return checked(windowed); }), L"Space ticks WindowedBox");
    // On round the window: the last options, then the first tile.
    for (int i = 0; i < 5; ++i) press(VK_TAB);
    press_through(c, s.main, 0, VK_TAB, {kProjectReality});
    press(VK_RETURN);
    expect_game_started(c, *s.launcher, L"Enter on the Project Reality tile with the choices made by keys", L"pr.exe",
                        L" +modPath mods/pr +restart 1' +menu 1 +szx 1280 +szy 1024 +fullscreen 0'");
}

// Enter and Space on the info area open the about box with the focus on OK; Escape closes
// it, and the focus is back on the info area.
E2E_CASE(keyboard, escape_closes_the_about_box) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    bring_to_front(s.main);
    focus_reaches(c, s.main, kProjectReality, L"when the window opens");
    press_through(c, s.main, VK_SHIFT, VK_TAB, {kInfo});
    for (const WORD key : {VK_RETURN, VK_SPACE}) {
        const std::wstring how = key == VK_RETURN ? L"Enter" : L"Space";
        press(key);
        HWND about = s.watch->wait_class(ids::kAboutClass);
        c.check.require(about != nullptr, how + L" on the info area opens the about box");
        HWND ok = control(about, ids::AboutOk);
        c.check.that(ok && wait_until(3000, [ok] { return focus_within(ok); }), L"the about box opens with OK focused");
        bring_to_front(about);
        press(VK_ESCAPE);
        c.check.require(wait_until(kWindowWait, [about] { return gone(about); }), L"Escape closes the about box");
        focus_reaches(c, s.main, kInfo, L"again once the about box is closed");
    }
    close_main_window(c, *s.launcher, s.main);
}

// The language dialog with the keyboard alone: Escape closes it as its title bar's button
// does, storing nothing, so it asks again at the next start; there the Down arrow picks
// Italiano, Tab goes to OK and Enter stores it.
E2E_CASE(keyboard, language_dialog) {
    lay_out_game(c.paths, c.game);
    set_install_dir(c.game);
    for (int start = 1; start <= 2; ++start) {
        say(L"-- start " + std::to_wstring(start));
        Launcher launcher(c.paths.launcher);
        WindowWatch watch(launcher);
        HWND dialog = watch.wait_class(ids::kLanguageClass);
        c.check.require(dialog != nullptr, L"the language dialog appears at start " + std::to_wstring(start));
        HWND list = control(dialog, ids::LanguageList);
        c.check.require(list && wait_until(3000, [list] { return focus_within(list); }),
                        L"the language list has the focus");
        bring_to_front(dialog);
        if (start == 1) {
            press(VK_ESCAPE);
            c.check.require(wait_until(kWindowWait, [dialog] { return gone(dialog); }),
                            L"Escape closes the language dialog");
            HWND main = expect_main_window(c, watch);
            expect_settings(c, L"after Escape", record("C:\\game", ""));
            close_main_window(c, launcher, main);
            continue;
        }
        press(VK_DOWN);
        c.check.that(wait_until(3000, [list] { return SendMessageW(list, CB_GETCURSEL, 0, 0) == 1; }),
                     L"the Down arrow picks Italiano");
        press(VK_TAB);
        HWND ok = control(dialog, ids::LanguageOk);
        c.check.require(ok && wait_until(3000, [ok] { return focus_within(ok); }), L"Tab goes to OK");
        press(VK_RETURN);
        c.check.require(wait_until(kWindowWait, [dialog] { return gone(dialog); }), L"Enter on OK closes the dialog");
        HWND main = expect_main_window(c, watch);
        expect_settings(c, L"after Italiano and OK", record("C:\\game", "it"));
        close_main_window(c, launcher, main);
    }
}

}  // namespace varnhold::e2e
