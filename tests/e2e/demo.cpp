/*
 * Runs one demo step per call and hands its exit code back to wmain. The folder steps act at once,
 * while the click step polls the desktop for windows until it can click or time runs out. An empty
 * result sends wmain on to its other commands and then the case names.
 */
#include "tests/e2e/demo.h"

#include <windows.h>

#include "ui/control_ids.h"
#include "tests/e2e/input.h"
#include "tests/e2e/player.h"
#include "tests/e2e/window_watch.h"
#include "tests/support/check.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

namespace {

// Waits for the launcher's windows by class (the demo starts it, not this program),
// answers the language dialog with English and clicks the stock game's tile.
int demo_click() {
    Deadline deadline(60000);
    for (;;) {
        if (HWND dialog = FindWindowW(ids::kLanguageClass, nullptr); dialog && IsWindowVisible(dialog)) {
            if (HWND ok = control(dialog, ids::LanguageOk)) click_control(ok);
            // The result is ignored: a dialog still open is answered again on the next pass,
            // unless the main window is already visible.
            wait_until(10000, [dialog] { return gone(dialog); });
        }
        HWND main = FindWindowW(ids::kMainClass, nullptr);
        if (main && IsWindowVisible(main)) {
            click_area(main, kStockGameTile);
            return 0;
        }
        // Checked after the search, so even a late window gets one last look.
        if (deadline.passed()) {
            say(L"demo: the launcher's window did not appear");
            return 1;
        }
        Sleep(100);
    }
}

}  // namespace

std::optional<int> run_demo_command(const std::vector<std::wstring>& arguments, const Paths& paths) {
    // Needs at least one argument; wmain returns 2 before this when there are none.
    const std::wstring& command = arguments[0];
    if (command == L"layout" && arguments.size() == 2) {
        lay_out_game(paths, windows_path(arguments[1]));
        return 0;
    }
    if (command == L"register" && arguments.size() == 2) {
        set_install_dir(windows_path(arguments[1]));
        return 0;
    }
    if (command == L"demo-click") return demo_click();
    // A wrong argument count also lands here: "layout" without a folder ends as an unknown case.
    return std::nullopt;
}

}  // namespace varnhold::e2e
