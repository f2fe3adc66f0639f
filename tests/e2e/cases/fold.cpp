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

namespace {


}  // namespace

// The folded window shows none of the common controls, so its first frame is drawn without
// them and their theme; they come when the window unfolds, in version 6 from the system's
// side-by-side store (the visual styles the manifest asks for), and work at once.
E2E_CASE(fold, common_controls_come_with_unfolding) {
    lay_out_game(c.paths, c.game);
    // The pointer away from the window: a first move onto a control with a hint would bring
    // comctl32 with the hints.
    park_pointer();
    Started s = start_to_main(c);
    // The first frame is painted once the queue is empty; let it be, then ask again.
    for (int i = 0; i < 2; ++i) {
        DWORD_PTR ignored;
        SendMessageTimeoutW(s.main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
        Sleep(300);
    }
    const auto folded = loaded_modules(s.launcher->pid());
    c.check.require(folded.count(L"user32.dll") == 1, L"the launcher's DLLs can be listed");
    const auto comctl_folded = folded.find(L"comctl32.dll");
    c.check.that(comctl_folded == folded.end(), L"comctl32 is not loaded while the window is folded",
                 comctl_folded == folded.end() ? std::wstring() : comctl_folded->second);
    c.check.that(control(s.main, ids::WindowedBox) == nullptr, L"WindowedBox is not made while the window is folded");
    // Nor the network's DLLs, which wait for the server list.
    for (const wchar_t* network : {L"ws2_32.dll", L"winhttp.dll"}) {
        const auto found = folded.find(network);
        c.check.that(found == folded.end(), std::wstring(network) + L" is not loaded with the window",
                     found == folded.end() ? std::wstring() : found->second);
    }

    unfold(c, s.main);
    const auto unfolded = loaded_modules(s.launcher->pid());
    const auto comctl = unfolded.find(L"comctl32.dll");
    const std::wstring path = comctl == unfolded.end() ? L"(not loaded)" : comctl->second;
    c.check.that(is_common_controls_6(path), L"unfolded: comctl32 version 6 from the side-by-side store", path);
    tick(c, s.main, ids::WindowedBox, L"WindowedBox");
    close_main_window(c, *s.launcher, s.main);
}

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
        HWND edit = control(s.main, ids::PortBox);
        c.check.that(edit && IsWindowVisible(edit), L"PortBox is visible unfolded" + n);
        click_area(s.main, kToggle);
        c.check.that(wait_until(5000, [&] { return client_size(s.main).cy == 253; }), L"folded height 253" + n,
                     L"height " + std::to_wstring(client_size(s.main).cy));
        c.check.equal(L"folded width" + n, 446, client_size(s.main).cx);
    }
    close_main_window(c, *s.launcher, s.main);
}

}  // namespace varnhold::e2e
