// Folding: the toggle that shows and hides the options, and the fixed window frame.
#include <windows.h>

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

E2E_CASE(fold, toggle) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    const LONG style = GetWindowLongW(s.main, GWL_STYLE);
    c.check.that((style & WS_SYSMENU) && (style & WS_CAPTION) == WS_CAPTION,
                 L"the main window has a title bar with the system menu");
    c.check.that(!(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)), L"the main window has no minimize or maximize box");
    c.check.that(!(style & WS_THICKFRAME), L"the main window's border is fixed (not sizeable)");
    SIZE size = client_size(s.main);
    c.check.equal(L"client width at start", 446, size.cx);
    c.check.equal(L"client height at start (folded)", 253, size.cy);
    for (int round = 1; round <= 3; ++round) {
        const std::wstring n = L" (round " + std::to_wstring(round) + L")";
        click_area(s.main, kToggle);
        c.check.that(wait_until(5000, [&] { return client_size(s.main).cy == 426; }), L"unfolded height 426" + n,
                     L"height " + std::to_wstring(client_size(s.main).cy));
        c.check.equal(L"unfolded width" + n, 446, client_size(s.main).cx);
        HWND edit = control(s.main, ids::Edit1);
        c.check.that(edit && IsWindowVisible(edit), L"Edit1 is visible unfolded" + n);
        click_area(s.main, kToggle);
        c.check.that(wait_until(5000, [&] { return client_size(s.main).cy == 253; }), L"folded height 253" + n,
                     L"height " + std::to_wstring(client_size(s.main).cy));
        c.check.equal(L"folded width" + n, 446, client_size(s.main).cx);
    }
    close_main_window(c, *s.launcher, s.main);
}

}  // namespace varnhold::e2e
