#pragma once
// What every window test uses: the checks, the windows' measures at this density, the
// message pump, clicks, waiting for a window, and a launcher over the fakes of the ports.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/win32_handles.h"
#include "core/language.h"
#include "core/game/resolution.h"
#include "tests/support/check.h"
#include "tests/support/clipboard.h"
#include "tests/support/utf8.h"
#include "tests/support/window_text.h"
#include "tests/unit/fakes.h"
#include "ui/control_ids.h"
#include "ui/dpi.h"
#include "ui/main_window.h"
#include "ui/picture.h"
#include "ui/resource_ids.h"

namespace varnhold::ui {
std::wstring describe(const Rect& r);
}  // namespace varnhold::ui

namespace varnhold::ui_test {

using testing::clipboard_has_text;
using testing::put_files_on_clipboard;
using testing::put_on_clipboard;
using testing::put_picture_on_clipboard;
using testing::text_of;
using ui::MainWindow;
using ui::Rect;

// ---------------------------------------------------------------------------------------
// Checks

extern testing::Check checks;

inline void check(bool ok, const testing::Text& what) { checks.that(ok, what); }

template <typename Expected, typename Actual>
void equal(const testing::Text& what, const Expected& expected, const Actual& actual) {
    checks.equal(what, expected, actual);
}

std::string show(const Rect& r);

// ---------------------------------------------------------------------------------------
// Window helpers

// The density the windows run at: the designed measures are checked as scaled to it (at
// 96 DPI, as designed).
extern int dpi;
Rect at_dpi(const Rect& r);
int at_dpi(int v);

Rect client_rect(HWND h);
// Where a child window lies in its parent's client area.
Rect rect_in_parent(HWND child);
HWND item(HWND top, int id);
bool is_checked(HWND h);
void pump(int milliseconds = 0);
// A press and release of the left button at client coordinates, as the system sends them.
void click_at(HWND window, int x, int y);
// A click with the real mouse, as the system routes it: through whatever child window
// lies at that point (a label lets it through, a link takes it).
bool on_screen(HWND window, int x, int y);
bool real_click(HWND window, int x, int y);
// Key presses as the keyboard gives them to the control that has the focus, handled as the
// program's message loops handle them: through the window's dialog manager. With `shift`,
// the Shift key is down meanwhile.
void press_keys(ui::Form& window, const std::vector<WORD>& keys, bool shift = false);
// The same through any window's own handling of its keys (`dialog_message`, true when it
// took the message).
void press_keys_through(const std::function<bool(MSG&)>& dialog_message, const std::vector<WORD>& keys,
                        bool shift = false);
// The same for a dialog shown by the program, whose form the test does not hold.
void press_keys_in(HWND dialog, const std::vector<WORD>& keys);
// The identifier of the control that has the focus (0 for none, or the window itself).
int focused_id();
// Runs `action` on the first visible top-level window of `window_class` once it appears,
// from inside whatever modal loop `run` shows it in; `action` must close it. True when it ran.
bool when_shown(const wchar_t* window_class, std::function<void(HWND)> action, const std::function<void()>& run);

// ---------------------------------------------------------------------------------------
// A launcher over fakes

inline const std::wstring kGame = L"C:\\game";

struct Launcher {
    testing::FakeWorld world;
    std::vector<HWND> owners;
    std::unique_ptr<ui::Platform> platform;
    std::unique_ptr<MainWindow> form;
    MainWindow::Created created = MainWindow::Created::Failed;

    // A player with the game in the registry and a settings file with `language` ("" for none).
    explicit Launcher(const std::string& language, int screen_width = 1680, int screen_height = 1050,
                      bool registry = true) {
        world.files.add_folder(testing::kRoaming);
        world.files.add_folder(testing::kSettingsDir);
        world.files.put_file(testing::kSettingsFile,
                             testing::make_record(7, "C:\\game", static_cast<std::uint8_t>(language.size()), language));
        if (registry) world.registry.set_string(kGame);
        world.system.width = screen_width;
        world.system.height = screen_height;
        platform = std::make_unique<ui::Platform>(
            ui::Platform{world.ports, [this](HWND owner) { owners.push_back(owner); }});
        form = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), *platform);
    }
    void create() { created = form->create(); }
    // The controls below the fold are made when the window first unfolds.
    void unfold() { form->on_unfold(); }
    HWND main() const { return form->hwnd(); }
    HWND control(int id) const { return GetDlgItem(form->hwnd(), id); }
    const LauncherState& state() const { return form->launcher_state(); }
};


// ---------------------------------------------------------------------------------------
// Tests

// ---------------------------------------------------------------------------------------
// The tests, by area (main.cpp lists them in the order they run)

// keyboard_test.cpp
void tab_order_of_the_main_window();
void picture_buttons_come_after_the_first_frame();
void typed_ahead_tab_reaches_the_second_tile();
void focusable_windows_declare_themselves();
void keys_press_what_has_the_focus();
void arrow_keys_within_the_resolution_choices();
void focus_rectangle_comes_and_goes();
void escape_closes_the_dialogs();
// main_window_test.cpp
void main_window_as_designed();
void fold_and_unfold();
void hints_come_with_the_pointer();
void tiles_take_their_clicks();
void a_click_during_a_launch_is_ignored();
void labels_let_clicks_through();
void link_opens_the_web_page();
void startup_error_still_opens();
// options_test.cpp
void resolution_choices_on_a_small_screen();
void native_choice_and_presets();
void port_box_takes_digits_only();
void port_box_ime_digits_and_pastes_without_text();
// language_test.cpp
void texts_by_language();
void language_dialog_stores_the_choice();
void language_dialog_error_keeps_it_open();
// about_box_test.cpp
void about_box();
void a_box_lies_above_its_window();
// artwork_test.cpp
void artwork_decodes();
// server_window_test.cpp
void tile_menu_items_and_default();
void server_window_columns_and_sorting();
void server_window_filters_status_and_star();
void server_window_draws_the_star();
void server_window_keeps_its_focus_across_activation();
void server_window_opens_at_its_last_size();
void servers_from_the_main_window_join_with_its_choices();
void password_dialog_refuses_and_masks();
void a_refresh_ending_during_the_password_joins_the_chosen_server();
void the_selection_follows_its_server_across_a_refresh();
void server_window_shows_the_selected_servers_details();
void server_window_sorts_the_players();
void server_window_finds_a_player_and_joins_his_server();
void server_window_tab_reaches_the_details();
void server_window_opens_only_web_sites();
void players_menu_adds_and_removes_a_friend();
void friends_choice_lists_their_servers();
void a_friend_coming_online_flashes_the_window();
void watch_asks_the_password_when_it_starts();
void server_list_menu_joins_watches_and_stars();
void watch_choices_reach_its_settings();
void watch_status_line_texts();
void a_friend_is_joined_when_there_is_room();
void watch_controls_hold_their_texts();
void keyboard_reaches_the_watch_and_closing_leaves_it();
// window_base_test.cpp
void window_base_finds_its_object_and_stops_exceptions();
// tray_test.cpp
void a_watch_starts_the_armed_join_at_the_free_slot();
void an_alert_only_watch_starts_nothing_and_flashes();
void a_watch_ends_by_the_players_own_moves();
void the_icons_menu_cancels_the_watch();
void a_watch_handed_over_stops_here_or_resumes();
void when_free_from_the_command_line_joins_then_ends();
void when_free_refuses_beside_a_running_game();

}  // namespace varnhold::ui_test
