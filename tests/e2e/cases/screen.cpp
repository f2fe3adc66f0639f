// Screens: the resolution choices a screen's size offers; the window, its controls and its
// click areas scaled to a screen's density; and the window kept whole on a small screen.
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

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

// On 1024x768 whether the native choice is offered is the implementer's choice; both
// answers are accepted as long as the window and the arguments agree.
void check_screen(Context& c, int width, int height, const bool enabled[5], std::optional<bool> native) {
    // The screen must already have the size passed in: width and height go only into the expected
    // caption and arguments, and nothing here changes the display mode.
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    unfold(c, s.main);
    // The five presets have consecutive ids from FirstPreset, so an item's number serves both as
    // offset to its control and as index into `enabled`.
    for (int item = 0; item < 5; ++item) {
        HWND radio = control(s.main, ids::FirstPreset + item);
        c.check.require(radio != nullptr, L"ResolutionGroup item " + std::to_wstring(item) + L" exists");
        c.check.equal(L"ResolutionGroup item " + std::to_wstring(item) + L" (" + text_of(radio) + L") enabled",
                      enabled[item], IsWindowEnabled(radio) != FALSE);
        c.check.that(!checked(radio), L"ResolutionGroup item " + std::to_wstring(item) + L" not chosen at start");
    }
    HWND button = control(s.main, ids::NativeResolution);
    c.check.require(button != nullptr, L"NativeResolution exists");
    // Read once and used for the frame, the caption and the arguments below, so all three are held
    // to the same answer. When `native` is empty this visibility itself is not judged, only that
    // the rest agrees with it.
    const bool shown_native = IsWindowVisible(button) != FALSE;
    if (native) c.check.equal(L"NativeResolution visible", *native, shown_native);
    // With the native choice the group widens to take the button into its frame.
    if (HWND group = control(s.main, ids::ResolutionGroup)) {
        const RECT r = client_rect_of(group);
        // RECT holds edges, so each is written as start plus size: with the native choice the
        // frame runs from 8 to 203, without it from 24 to 144, and both from 285 to 399 downwards.
        // The numbers are not passed through px(), so they hold where one designed pixel is one
        // screen pixel.
        const RECT want = shown_native ? RECT{8, 285, 8 + 195, 285 + 114} : RECT{24, 285, 24 + 120, 285 + 114};
        c.check.that(EqualRect(&r, &want), L"ResolutionGroup placement",
                     L"expected " + std::to_wstring(want.left) + L"," + std::to_wstring(want.top) + L" " +
                         std::to_wstring(want.right - want.left) + L"x" + std::to_wstring(want.bottom - want.top) +
                         L", actual " + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L" " +
                         std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top));
    }
    const std::wstring size = std::to_wstring(width) + L"x" + std::to_wstring(height);
    // With no native choice on offer and nothing chosen, no size is passed at all.
    std::wstring expected = L" +fullscreen 1'";
    if (shown_native) {
        c.check.equal(L"NativeResolution caption", size, text_of(button));
        c.check.that(!checked(button), L"NativeResolution itself is not checked");
        // A native choice that is merely shown still sends the screen's size. On 1280x800 that
        // gives +menu 1 +fullscreen 1 +szx 1280 +szy 800 +fullscreen 1; the extra +fullscreen 1
        // before the size is absent once the button is clicked, as the native_choice case expects.
        expected = L"' +menu 1 +fullscreen 1 +szx " + std::to_wstring(width) + L" +szy " +
                   std::to_wstring(height) + L" +fullscreen 1'";
    }
    // The click starts the game, so everything read from the window comes before it.
    click_area(s.main, kStockGameTile);
    expect_game_started(c, *s.launcher, L"stock game without a choice on " + size, L"bf2.exe", expected);
}

}  // namespace

E2E_CASE(screen, 1024x768) {
    // Item 1 is 1024x768 and is the largest preset that this screen takes.
    const bool enabled[5] = {true, true, false, false, false};
    check_screen(c, 1024, 768, enabled, std::nullopt);
}

E2E_CASE(screen, 1280x800) {
    // Item 2 is 1280x1024: its width would fit here but its height exceeds 800, so it is expected
    // to be disabled. No preset has this screen's size, and the native choice must show.
    const bool enabled[5] = {true, true, false, false, false};
    check_screen(c, 1280, 800, enabled, true);
}

E2E_CASE(screen, 1680x1050) {
    // Item 4 is 1680x1050, the size of this screen, so the presets already cover it and the native
    // choice is expected to stay hidden.
    const bool enabled[5] = {true, true, true, true, true};
    check_screen(c, 1680, 1050, enabled, false);
}

// A click on a disabled item chooses nothing.
E2E_CASE(screen, disabled_item_not_chosen) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    unfold(c, s.main);
    HWND item4 = control(s.main, ids::FirstPreset + 4);
    c.check.require(item4 && !IsWindowEnabled(item4), L"item 4 (1680x1050) is disabled on 1024x768");
    click_control(item4);
    HWND button = control(s.main, ids::NativeResolution);
    // These are the arguments for no choice at all, the same as check_screen expects on this size.
    // Had the click counted, 1680 and 1050 would appear in them instead.
    const std::wstring expected = button && IsWindowVisible(button)
                                      ? L"' +menu 1 +fullscreen 1 +szx 1024 +szy 768 +fullscreen 1'"
                                      : L" +fullscreen 1'";
    click_area(s.main, kStockGameTile);
    c.check.that(!checked(item4), L"the disabled item did not become chosen");
    expect_game_started(c, *s.launcher, L"stock game after clicking a disabled item", L"bf2.exe", expected);
}

// 1280x800: the native choice clicked, and a preset clicked after it.
E2E_CASE(screen, native_choice) {
    struct Row {
        const wchar_t* name;
        int preset_after;  // -1: none
        const wchar_t* arguments;
    };
    const Row rows[] = {
        {L"native choice clicked", -1, L"' +menu 1 +szx 1280 +szy 800 +fullscreen 1'"},
        {L"preset 1024x768 after the native choice", 1, L"' +menu 1 +szx 1024 +szy 768 +fullscreen 1'"},
    };
    for (const Row& row : rows) {
        // `s` is local to the lambda, so each row starts a launcher of its own.
        run_row(row.name, [&] {
            lay_out_game(c.paths, c.game);
            Started s = start_to_main(c);
            unfold(c, s.main);
            HWND button = control(s.main, ids::NativeResolution);
            c.check.require(button && IsWindowVisible(button), L"NativeResolution is shown on 1280x800");
            click_control(button);
            // The button belongs to another process, which handles the click in its own time; its
            // state is therefore polled, for up to five seconds, instead of being read once.
            c.check.require(wait_until(5000, [button] { return checked(button); }),
                            L"NativeResolution is checked by a click");
            // The native choice and the presets exclude each other, and the two branches test one
            // direction each: a preset clears the button, or the button leaves all five presets
            // clear.
            if (row.preset_after >= 0) {
                choose_preset(c, s.main, row.preset_after);
                c.check.that(wait_until(3000, [button] { return !checked(button); }),
                             L"choosing a preset unchecks the native choice");
            } else {
                for (int item = 0; item < 5; ++item)
                    c.check.that(!checked(control(s.main, ids::FirstPreset + item)),
                                 L"item " + std::to_wstring(item) + L" unchecked after the native choice");
            }
            click_area(s.main, kStockGameTile);
            expect_game_started(c, *s.launcher, row.name, L"bf2.exe", row.arguments);
        });
    }
}

// At 144 pixels per inch every designed measure grows by half: the window, the places of
// the controls, and where the tiles take their clicks.
E2E_CASE(screen, 144dpi) {
    struct Row {
        const wchar_t* name;
        int preset;               // resolution preset, -1 for none
        bool windowed;            // WindowedBox ticked
        Area tile;
        const wchar_t* program;
        const wchar_t* arguments;
    };
    // The second row combines a preset, the windowed box and another tile, so size, +fullscreen 0
    // and program must all come out right in one command line.
    const Row rows[] = {
        {L"stock game, nothing chosen", -1, false, kStockGameTile, L"bf2.exe", L" +fullscreen 1'"},
        {L"windowed, preset 1280x1024, Project Reality", 2, true, kProjectRealityTile, L"pr.exe",
         L" +modPath mods/pr +restart 1' +menu 1 +szx 1280 +szy 1024 +fullscreen 0'"},
    };
    struct Place {
        int id;
        const wchar_t* name;
        RECT designed;  // left, top, right, bottom
        bool whole;     // the size is fixed too (a label's may grow with the system's font)
    };
    const Place places[] = {
        {ids::WindowedBox, L"WindowedBox", {216, 335, 216 + 97, 335 + 17}, true},
        {ids::PortBox, L"PortBox", {266, 397, 266 + 49, 397 + 21}, true},
        {ids::ResolutionGroup, L"ResolutionGroup", {24, 285, 24 + 120, 285 + 114}, true},
        {ids::CreditLabel, L"CreditLabel", {290, 236, 290 + 148, 236 + 13}, false},
        {ids::WindowedLabel, L"WindowedLabel", {319, 336, 319 + 79, 336 + 13}, false},
    };
    auto size_text = [](SIZE s) { return std::to_wstring(s.cx) + L"x" + std::to_wstring(s.cy); };
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            lay_out_game(c.paths, c.game);
            Started s = start_to_main(c);
            // The measures are the designed ones put through px(): at 144 pixels per inch a width
            // of 446 becomes 669.
            const SIZE folded{px(446), px(253)};
            const SIZE start = client_size(s.main);
            c.check.that(start.cx == folded.cx && start.cy == folded.cy,
                         L"client area at start " + size_text(folded), L"actual " + size_text(start));
            unfold(c, s.main);
            // Unfolding adds height and must leave the width alone, so only the width is compared
            // here.
            c.check.equal(L"unfolded width", px(446), client_size(s.main).cx);
            for (const Place& p : places) {
                HWND h = control(s.main, p.id);
                // A missing control is recorded and skipped, so the remaining places are still
                // checked.
                if (!c.check.that(h != nullptr, std::wstring(p.name) + L" exists")) continue;
                const RECT r = client_rect_of(h);
                // Each edge is scaled by itself, not the width and height: ResolutionGroup's 24
                // and 144 become 36 and 216. Where an edge falls on half a pixel, a size scaled
                // separately could differ from this by one.
                const RECT want{px(p.designed.left), px(p.designed.top), px(p.designed.right), px(p.designed.bottom)};
                const std::wstring detail = L"expected " + std::to_wstring(want.left) + L"," + std::to_wstring(want.top) +
                                            L"-" + std::to_wstring(want.right) + L"," + std::to_wstring(want.bottom) +
                                            L", actual " + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) +
                                            L"-" + std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom);
                if (p.whole)
                    c.check.that(EqualRect(&r, &want) != FALSE, std::wstring(p.name) + L" place and size", detail);
                else
                    c.check.that(r.left == want.left && r.top == want.top, std::wstring(p.name) + L" place", detail);
            }
            if (row.preset >= 0) choose_preset(c, s.main, row.preset);
            if (row.windowed) tick(c, s.main, ids::WindowedBox, L"WindowedBox");
            // The program that starts tells which tile took the click: in the second row, a click
            // area left at its unscaled place would not lead to pr.exe.
            click_area(s.main, row.tile);
            expect_game_started(c, *s.launcher, row.name, row.program, row.arguments);
        });
    }
}

namespace {

// The outer frame in screen coordinates, unlike client_size. Since `r` starts zeroed, a failed
// call gives an empty rectangle and not random values.
RECT window_rect(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

std::wstring rect_text(const RECT& r) {
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"-" + std::to_wstring(r.right) + L"," +
           std::to_wstring(r.bottom);
}

// Touching edges count as inside, so a window whose bottom equals the work area's bottom still
// passes.
bool lies_inside(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The work area of the monitor a window is on (Wine under Xvfb: one monitor, no taskbar).
RECT work_area_of(HWND h) {
    MONITORINFO info{};
    // GetMonitorInfoW needs the size filled in beforehand to know which structure it was given.
    info.cbSize = sizeof info;
    // The nearest monitor is taken even if the window lies off every screen, so there is always a
    // work area to compare with.
    GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

void expect_centred_inside(Context& c, const std::wstring& what, HWND h) {
    const RECT work = work_area_of(h);
    const RECT r = window_rect(h);
    const std::wstring detail = L"window " + rect_text(r) + L", work area " + rect_text(work);
    c.check.that(lies_inside(work, r), what + L" lies whole inside the work area", detail);
    // The sums of opposite edges differ by twice the distance between the centres, which avoids
    // halving odd numbers. A limit of 2 thus allows one pixel: on a width of 1366, a window from
    // 405 to 963 gives 1368 - 1366 = 2 and passes, one from 406 to 964 gives 4 and fails.
    const int dx = (r.left + r.right) - (work.left + work.right);
    const int dy = (r.top + r.bottom) - (work.top + work.bottom);
    c.check.that(std::abs(dx) <= 2 && std::abs(dy) <= 2, what + L" is centred on the work area", detail);
}

}  // namespace

// 1366x768 at 120 pixels per inch: the folded window opens centred; unfolded it grows by
// 173 designed pixels, which from the centre would run below the screen, so it moves up as
// far as needed and no further; folded again it stays whole. Its dialogs open centred.
E2E_CASE(screen, window_whole_1366x768_120dpi) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    c.check.note(L"work area " + rect_text(work_area_of(s.main)));
    expect_centred_inside(c, L"the folded main window", s.main);

    // Taken before unfolding, as the left edge and top that the moved window is measured against.
    const RECT folded = window_rect(s.main);
    unfold(c, s.main);
    const RECT work = work_area_of(s.main);
    // The result is ignored on purpose: this only gives the window time to settle, and the checks
    // below say which edge is wrong if it never does.
    wait_until(3000, [&] { return lies_inside(work, window_rect(s.main)); });
    const RECT unfolded = window_rect(s.main);
    const std::wstring detail = L"window " + rect_text(unfolded) + L", work area " + rect_text(work);
    c.check.that(unfolded.bottom <= work.bottom, L"the unfolded window's bottom edge is on the screen", detail);
    c.check.that(lies_inside(work, unfolded), L"the unfolded window lies whole inside the work area", detail);
    c.check.equal(L"the unfolded window keeps its left edge", folded.left, unfolded.left);
    // Tests whether the taller window would fit from its old top. For example, with a work area
    // ending at 768, an old top of 220 and a new height of 570, 790 is too low and the top must
    // become 198; with a height of 540 it ends at 760 and must stay at 220.
    const bool fits_below = folded.top + (unfolded.bottom - unfolded.top) <= work.bottom;
    c.check.equal(L"the unfolded window moves up only as far as needed",
                  fits_below ? folded.top : work.bottom - (unfolded.bottom - unfolded.top), unfolded.top);

    click_area(s.main, kInfoArea);
    HWND about = s.watch->wait_class(ids::kAboutClass);
    c.check.require(about != nullptr, L"the about box opens");
    expect_centred_inside(c, L"the about box", about);
    // Posted, not sent, so the call returns before the box has handled it; the wait that follows
    // sees it go.
    PostMessageW(about, WM_SYSCOMMAND, SC_CLOSE, 0);
    c.check.require(wait_until(kWindowWait, [about] { return gone(about); }), L"the about box closes");

    click_area(s.main, kToggle);
    // The client height back at its folded measure is the sign that folding is done, so the
    // position is read after it.
    c.check.that(wait_until(5000, [&] { return client_size(s.main).cy == px(253); }), L"the window folds again");
    // Neither centring nor the old top is asked for here, as unfolding may have moved the window
    // up.
    c.check.that(lies_inside(work, window_rect(s.main)), L"the folded-again window lies whole inside the work area",
                 L"window " + rect_text(window_rect(s.main)));
    close_main_window(c, *s.launcher, s.main);
}

}  // namespace varnhold::e2e
