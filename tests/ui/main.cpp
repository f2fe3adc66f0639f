// The three windows, built for real over Win32 and driven through their messages, with the
// ports replaced by the in-memory fakes of the unit tests. Runs on Windows or under Wine
// (a display is needed: Xvfb will do). Prints each failed check, then "N passed, N failed".
#include <objbase.h>

#include "tests/ui/harness.h"

using namespace varnhold::ui_test;
namespace ui = varnhold::ui;

int wmain(int argc, wchar_t** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    dpi = static_cast<int>(ui::dpi_for_system());
    std::printf("windows at %d DPI\n", dpi);

    const struct {
        const char* name;
        void (*run)();
    } tests[] = {
        {"main_window_as_designed", main_window_as_designed},
        {"fold_and_unfold", fold_and_unfold},
        {"hints_come_with_the_pointer", hints_come_with_the_pointer},
        {"tiles_take_their_clicks", tiles_take_their_clicks},
        {"a_click_during_a_launch_is_ignored", a_click_during_a_launch_is_ignored},
        {"labels_let_clicks_through", labels_let_clicks_through},
        {"resolution_choices_on_a_small_screen", resolution_choices_on_a_small_screen},
        {"native_choice_and_presets", native_choice_and_presets},
        {"texts_by_language", texts_by_language},
        {"port_box_takes_digits_only", port_box_takes_digits_only},
        {"link_opens_the_web_page", link_opens_the_web_page},
        {"startup_error_still_opens", startup_error_still_opens},
        {"language_dialog_stores_the_choice", language_dialog_stores_the_choice},
        {"language_dialog_error_keeps_it_open", language_dialog_error_keeps_it_open},
        {"about_box", about_box},
        {"a_box_lies_above_its_window", a_box_lies_above_its_window},
        {"artwork_decodes", artwork_decodes},
        {"port_box_ime_digits_and_pastes_without_text", port_box_ime_digits_and_pastes_without_text},
        {"tab_order_of_the_main_window", tab_order_of_the_main_window},
        {"picture_buttons_come_after_the_first_frame", picture_buttons_come_after_the_first_frame},
        {"typed_ahead_tab_reaches_the_second_tile", typed_ahead_tab_reaches_the_second_tile},
        {"focusable_windows_declare_themselves", focusable_windows_declare_themselves},
        {"keys_press_what_has_the_focus", keys_press_what_has_the_focus},
        {"arrow_keys_within_the_resolution_choices", arrow_keys_within_the_resolution_choices},
        {"focus_rectangle_comes_and_goes", focus_rectangle_comes_and_goes},
        {"escape_closes_the_dialogs", escape_closes_the_dialogs},
        {"tile_menu_items_and_default", tile_menu_items_and_default},
        {"server_window_columns_and_sorting", server_window_columns_and_sorting},
        {"server_window_filters_status_and_star", server_window_filters_status_and_star},
        {"server_window_draws_the_star", server_window_draws_the_star},
        {"server_window_keeps_its_focus_across_activation", server_window_keeps_its_focus_across_activation},
        {"server_window_opens_at_its_last_size", server_window_opens_at_its_last_size},
        {"servers_from_the_main_window_join_with_its_choices", servers_from_the_main_window_join_with_its_choices},
        {"password_dialog_refuses_and_masks", password_dialog_refuses_and_masks},
        {"a_refresh_ending_during_the_password_joins_the_chosen_server",
         a_refresh_ending_during_the_password_joins_the_chosen_server},
        {"the_selection_follows_its_server_across_a_refresh", the_selection_follows_its_server_across_a_refresh},
        {"server_window_shows_the_selected_servers_details", server_window_shows_the_selected_servers_details},
        {"server_window_sorts_the_players", server_window_sorts_the_players},
        {"server_window_finds_a_player_and_joins_his_server", server_window_finds_a_player_and_joins_his_server},
        {"server_window_tab_reaches_the_details", server_window_tab_reaches_the_details},
        {"server_window_opens_only_web_sites", server_window_opens_only_web_sites},
        {"players_menu_adds_and_removes_a_friend", players_menu_adds_and_removes_a_friend},
        {"friends_choice_lists_their_servers", friends_choice_lists_their_servers},
        {"a_friend_coming_online_flashes_the_window", a_friend_coming_online_flashes_the_window},
        {"watch_asks_the_password_when_it_starts", watch_asks_the_password_when_it_starts},
        {"server_list_menu_joins_watches_and_stars", server_list_menu_joins_watches_and_stars},
        {"watch_choices_reach_its_settings", watch_choices_reach_its_settings},
        {"watch_status_line_texts", watch_status_line_texts},
        {"a_friend_is_joined_when_there_is_room", a_friend_is_joined_when_there_is_room},
        {"watch_controls_hold_their_texts", watch_controls_hold_their_texts},
        {"keyboard_reaches_the_watch_and_closing_leaves_it", keyboard_reaches_the_watch_and_closing_leaves_it},
        {"window_base_finds_its_object_and_stops_exceptions", window_base_finds_its_object_and_stops_exceptions},
        {"a_watch_starts_the_armed_join_at_the_free_slot", a_watch_starts_the_armed_join_at_the_free_slot},
        {"an_alert_only_watch_starts_nothing_and_flashes", an_alert_only_watch_starts_nothing_and_flashes},
        {"a_watch_ends_by_the_players_own_moves", a_watch_ends_by_the_players_own_moves},
        {"the_icons_menu_cancels_the_watch", the_icons_menu_cancels_the_watch},
        {"a_watch_handed_over_stops_here_or_resumes", a_watch_handed_over_stops_here_or_resumes},
        {"when_free_from_the_command_line_joins_then_ends", when_free_from_the_command_line_joins_then_ends},
        {"when_free_refuses_beside_a_running_game", when_free_refuses_beside_a_running_game},
    };
    // Names on the command line run those tests alone, in the same order.
    const auto chosen = [&](const char* name) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i)
            if (std::wstring(argv[i]) == std::wstring(name, name + std::strlen(name))) return true;
        return false;
    };
    for (const auto& t : tests) {
        if (!chosen(t.name)) continue;
        const int before = checks.failures();
        t.run();
        pump();
        std::printf("%s %s\n", checks.failures() == before ? "ok  " : "FAIL", t.name);
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", checks.passes(), checks.failures());
    CoUninitialize();
    return checks.failures() == 0 ? 0 : 1;
}
