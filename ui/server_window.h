#pragma once
// The server window: a target's live servers in a list view, filtered as one types, sorted
// by a click on a header, and joined in two keys. A plain window of its own class, not a
// form: it is resizable, and its list view fills what the controls around it leave. Its
// common controls come in with it (common_controls.h), not with the main window.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game/launch.h"
#include "core/game/launcher_state.h"
#include "core/servers/friends.h"
#include "core/servers/server_export.h"
#include "core/servers/players_view.h"
#include "core/servers/server_list.h"
#include "core/servers/server_view.h"
#include "ui/platform.h"
#include "ui/slot_watcher.h"
#include "ui/window_base.h"

namespace varnhold::ui {

struct RefreshJob;

// What the server window asks of the process's watch of full servers (slot_watcher.h). The
// window tests give one of their own: they have no network to watch with.
class WatchControl {
public:
    virtual ~WatchControl() = default;
    virtual bool watch(ArmedJoin join, const WatchedServer& server, const WatchSettings& settings) = 0;
    virtual bool watch_friend(const std::wstring& friend_name,
                              std::vector<std::pair<ArmedJoin, WatchedServer>> servers,
                              const WatchSettings& settings, std::optional<FriendFollow> follow) = 0;
    virtual void replace_friend_servers(std::vector<std::pair<ArmedJoin, WatchedServer>> servers) = 0;
    virtual void cancel() = 0;
    // Not running, and nothing to tell, before the first watch.
    virtual WatchStatus status() const = 0;
    // The window posted kWatchChanged (null: none); kept for a watcher made later.
    virtual void set_observer(HWND window) = 0;
};

// The status line's words for the watch's state; empty before the first watch.
std::wstring watch_status_text(const WatchStatus& status, Lang lang);

// A row's join armed with no window and no dialog, as a friend's watch arms the servers the
// friend goes to after the window may have closed (and in a process the watch was handed to):
// a password server needs a remembered password the rule takes. Every check of a join from
// the window is made.
std::optional<std::pair<ArmedJoin, WatchedServer>> arm_row_quietly(Platform& platform, LauncherState& state,
                                                                   const LaunchOptions& options, Lang lang,
                                                                   const ServerRow& row);

class ServerWindow : public WindowBase<ServerWindow> {
public:
    // `options` tells the player's choices a join takes, as a click on a tile would take
    // them at that moment; `sources` the target and the list and masters to refresh from.
    ServerWindow(HINSTANCE instance, Platform& platform, LauncherState& state, std::function<LaunchOptions()> options,
                 const ServerExportRequest& sources);
    ~ServerWindow();
    ServerWindow(const ServerWindow&) = delete;
    ServerWindow& operator=(const ServerWindow&) = delete;

    // Makes the window (not shown) with the last good list in it. `quits_on_close`: the
    // window alone, whose closing ends the message loop. False when the common controls
    // or the window could not be made.
    bool create(HWND owner, bool quits_on_close);
    // Shows it and starts the first refresh once the first frame is painted.
    void show();
    bool open() const { return hwnd_ != nullptr; }

    // The window's keys (F5, Ctrl+F, Enter, Escape) and Tab through its controls, for the
    // message loop; false when `msg` is not for this window.
    bool dialog_message(MSG& msg);
    // The message loops route a server window's keys through it: of(msg.hwnd), the server
    // window a message is for (WindowBase::of).

    // What the tests look at and do.
    void set_rows(std::vector<ServerRow> rows, bool from_cache);
    std::size_t shown_count() const { return shown_.size(); }
    const ServerRow& shown_row(std::size_t i) const { return rows_[shown_[i]]; }
    ServerSort sort() const { return sort_; }
    void click_header(ServerColumn column);
    void refresh();
    void join_selected();
    void toggle_favourite();
    // The watch of full servers: the selected row watched (or added to the watch running),
    // with the choices of the two boxes; and the watch cancelled. `use_watch` before
    // create(): the watch the window drives in place of the process's.
    void watch_selected();
    void cancel_watch();
    void use_watch(WatchControl& watch) { watch_ = &watch; }
    // The selected server's players as the details show them, and their order.
    std::size_t shown_player_count() const { return details_order_.size(); }
    const ServerPlayer& shown_player(std::size_t i) const { return details_players_[details_order_[i]]; }
    PlayerSort player_sort() const { return player_sort_; }
    void click_player_header(PlayerColumn column);
    // The Players choice: every player found by the search box, and the one chosen (Enter,
    // a double-click) selected on its server in the list of all servers.
    bool finding_players() const { return finding_players_; }
    std::size_t found_count() const { return found_.size(); }
    void choose_found_player();
    // The friends (friends.txt as last read or written) and the servers where they play.
    const std::vector<Friend>& friends() const { return friends_; }
    std::size_t servers_with_friends_count() const { return with_friends_.size(); }

private:
    friend class WindowBase<ServerWindow>;

    // The window, its controls and their texts, its messages (server_window.cpp).
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void create_controls();
    int px(int at_96_dpi) const;
    const wchar_t* initial_text(int id) const;
    // The controls moved to their places for the client area's size now.
    void layout();
    void apply_texts();
    void update_title();
    void command(int id, int code);
    HWND child(int id) const { return GetDlgItem(hwnd_, id); }

    // The rows, the list view, the filters, the status line and the refreshes
    // (server_window_rows.cpp).
    void read_filters();
    void update_list();
    // Whether showing the rows again scrolls to the selection, or leaves the list where the
    // player has scrolled it (rows coming in while a refresh runs).
    enum class Scroll { ToSelection, Keep };
    // Shows the rows again with `selected` selected when it is among them.
    void update_list(const std::optional<ServerAddress>& selected, Scroll scroll);
    void show_rows(std::vector<ServerRow> rows, bool from_cache, Scroll scroll);
    // The provider filter's choices: the providers that listed a row.
    void update_provider_choice();
    std::optional<ServerAddress> selected_address() const;
    void update_status();
    LRESULT notify(NMHDR& header);
    int selected_index() const;
    bool start_job(const std::shared_ptr<RefreshJob>& job);
    // The shown servers with a known query port, asked again for their pings.
    void requery_shown();
    void requery_ended(RefreshJob& done);
    void refresh_ended(std::uintptr_t job);
    // The refresh show() leaves until the first frame is painted.
    void start_first_refresh();
    // Rows a running refresh has handed over.
    void refresh_rows(std::uintptr_t job);
    void cancel_refresh();

    // The selected server's details and the Players choice (server_window_details.cpp).
    // The details are filled once the messages waiting are handled: never in the first frame,
    // and once for many changes of the selection.
    static constexpr UINT kDetailsDue = WM_APP + 40;
    static constexpr UINT_PTR kWatchTimer = 2;
    void details_due();
    void show_details();
    // The row the details are of: the selected server, or the found player's.
    const ServerRow* details_row() const;
    void open_site();
    void create_found_list();
    void set_finding_players(bool on);
    void update_found();
    int selected_found() const;
    LRESULT notify_players(NMHDR& header);
    LRESULT notify_found(NMHDR& header);
    // The split between the list and the details, moved by a drag.
    bool on_split(POINT at) const;
    void drag_split(int y);
    void join_row(std::size_t row);
    // The join request of a row: its checks, and its password remembered or asked (boxes
    // told). `may_ask` false: no box and no dialog, only a remembered password.
    std::optional<CommandLineRequest> request_for_row(const ServerRow& row, bool may_ask);

    // The watch of full servers (server_window_watch.cpp).
    WatchControl& watch_control();
    WatchSettings watch_settings(const std::wstring& nick) const;
    void watch_row(std::size_t row);
    // The row's join armed, as the watch needs it; nothing when it cannot be (told).
    std::optional<std::pair<ArmedJoin, WatchedServer>> arm_row(const ServerRow& row, bool may_ask);
    void watch_friend(const Friend& watched, const std::wstring& name);
    // After a live pass: the friend watched followed to the servers they are on now.
    void follow_watched_friend();
    void update_watch();
    // The server list's menu of the row at the screen point `at` ((-1, -1): the selected row,
    // below it).
    void server_menu(POINT at);

    // The friends: the players list's menu, the Friends choice and its column, and the news
    // of a friend come online (server_window_friends.cpp).
    // The menu of the selected player, at the screen point `at`; (-1, -1) from the keyboard:
    // below the selected row.
    void player_menu(POINT at);
    void change_friend(bool add);
    // The servers where friends play in rows_, and the Friends choice's addresses.
    void find_friends();
    // A refresh or a ping pass, or the cache, gave the rows: names (and flashes for) the
    // friends who came online.
    void friends_pass_ended(bool from_cache);
    void show_friends_column(bool on);
    std::wstring friends_cell(std::size_t row) const;

    // The player's own files: passwords, favourites (server_window_join.cpp).
    // A box naming the settings folder's `file` and why `lead` was not done.
    void tell_file_problem(TextId lead, FileChangeProblem problem, const wchar_t* file, std::size_t entries);

    HINSTANCE instance_;
    Platform& platform_;
    LauncherState& state_;
    std::function<LaunchOptions()> options_;
    RefreshSettings settings_;
    Lang lang_;
    HFONT font_ = nullptr;
    int dpi_ = 96;
    bool quits_on_close_ = false;
    bool updating_ = false;
    // Whether the star is drawn filled: the selected server is a favourite.
    bool star_on_ = false;
    // The client size the controls were last placed for: showing the window sends a
    // WM_SIZE of the same size, which must not place them all again.
    SIZE laid_out_for_{-1, -1};
    // The control that had the focus when the window was last deactivated.
    HWND focus_before_deactivation_ = nullptr;

    std::vector<ServerRow> rows_;
    std::vector<std::size_t> shown_;
    ServerFilters filters_;
    ServerSort sort_ = default_server_sort();
    ServerTabs tabs_;
    ServerStatus status_;
    std::vector<std::string> providers_;  // the names of ServerRow::providers' bits
    std::vector<std::wstring> provider_choices_;
    std::wstring provider_chosen_;        // empty: every provider

    std::shared_ptr<RefreshJob> job_;
    std::uint64_t last_refresh_ms_ = 0;
    bool refreshed_once_ = false;
    bool refresh_after_requery_ = false;

    // The details: a copy of the row's players and teams, so that a refresh replacing the
    // rows never leaves the players' list reading a row that is gone.
    std::vector<ServerPlayer> details_players_;
    std::vector<ServerTeam> details_teams_;
    std::vector<std::size_t> details_order_;
    std::optional<ServerAddress> details_of_;
    std::wstring details_text_;
    std::optional<std::wstring> site_;
    PlayerSort player_sort_;
    bool details_posted_ = false;
    int details_share_ = 0;  // thousandths; see server_window_layout.h
    bool dragging_split_ = false;
    bool finding_players_ = false;
    std::vector<FoundPlayer> found_;  // into rows_

    std::vector<Friend> friends_;
    std::vector<ServerWithFriends> with_friends_;  // into rows_
    std::vector<int> with_friends_at_;             // for each of rows_, its index in with_friends_, or -1
    // The friends online at the end of the last live pass, and whether there was one.
    std::vector<Friend> friends_before_;
    bool live_pass_seen_ = false;
    // The friends the status line names, and its words for them.
    std::vector<Friend> friends_named_;
    std::wstring friends_news_;
    bool friends_column_ = false;

    // The watch: the process's, or one a test gives; the words of its state for the status
    // line; the friend a watch of this window follows, and the joins armed for their servers.
    WatchControl* watch_ = nullptr;
    std::unique_ptr<WatchControl> process_watch_;
    std::wstring watch_text_;
    std::optional<Friend> watched_friend_;
    std::vector<std::pair<ArmedJoin, WatchedServer>> friend_armed_;
};

}  // namespace varnhold::ui
