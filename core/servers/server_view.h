#pragma once
// What the server window shows of the server list: which rows pass the player's filters,
// in which order, the text of each cell and of the status line, and whether (and how) a
// row can be joined. Pure: the window hands in the rows and the player's choices and
// draws what comes back.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/game/launch.h"
#include "core/servers/server_files.h"
#include "core/join/server_link.h"
#include "core/servers/server_list.h"

namespace varnhold {

// The list's columns, in the order the window shows them.
enum class ServerColumn { Lock, Name, Map, Mode, Players, Ping, Mod, Provider };
constexpr std::size_t kServerColumnCount = 8;

// Which servers the list holds before the filters: every one, or those whose address is
// among the favourites, the history or the servers where friends play.
enum class ServerTab { All, Favourites, History, Friends };

struct ServerFilters {
    std::wstring search;             // a part of the name or the map, any case; empty: every row
    bool hide_empty = false;         // no human player
    bool hide_full = false;          // no free slot for a human (see row_is_full)
    bool hide_password = false;
    bool show_not_installed = false; // rows of a modification that is not installed
    std::optional<Target> target;    // one tile's rows; none: every target ("All")
    ServerTab tab = ServerTab::All;
    // Rows some of these masters listed (ServerRow::providers bits); 0: every row. Not kept
    // between sessions: the bits are the refresh's own.
    std::uint16_t providers = 0;
};

struct ServerSort {
    ServerColumn column = ServerColumn::Players;
    bool descending = true;
};

// Players (humans) descending, ties by ping ascending.
ServerSort default_server_sort();
// What a click on a column's header makes of the sort: the same column reversed, or the
// new column in its natural direction (numbers from the largest, texts from A; ping from the
// fastest).
ServerSort sort_after_click(const ServerSort& current, ServerColumn clicked);

// The addresses of the tabs, as read from favourites.txt and history.txt, and the friends' servers.
struct ServerTabs {
    std::vector<ServerAddress> favourites;
    std::vector<ServerAddress> history;
    // The servers where friends play now (servers_with_friends), as the window last found them.
    std::vector<ServerAddress> friends;
};

// "1.2.3.4" and the game port; an address with port 0 when the game port is unknown.
ServerAddress row_address(const ServerRow& row);
// Whether `address` names the row's server: the same port, and a host that is the row's
// dotted address (a favourite by host name matches no row until it is resolved).
bool row_has_address(const ServerRow& row, const ServerAddress& address);

// Whether the row's own address is among the favourites: the star's state. (A favourite
// given by a host name shows in the Favourites tab through the refresh's kFromFavourite,
// but only its own line in favourites.txt names it; the star adds the dotted address.)
bool row_is_favourite(const ServerRow& row, const ServerTabs& tabs);

// No free slot for a human: max - reserved - humans <= 0.
bool row_is_full(const ServerRow& row);
// A row of a modification without its folder in mods\.
bool row_not_installed(const ServerRow& row);

// Lower case for searching: A-Z, the Latin-1 and Latin Extended-A letters, Greek and
// Cyrillic capitals; every other character as it is.
std::wstring search_folded(const std::wstring& text);

bool row_passes(const ServerRow& row, const ServerFilters& filters, const ServerTabs& tabs);

// The indices into `rows` of the rows shown, in the shown order. Rows without a ping come
// last in the ping order, whichever the direction; ties keep the rows' own order.
std::vector<std::size_t> shown_rows(const std::vector<ServerRow>& rows, const ServerFilters& filters,
                                    const ServerSort& sort, const ServerTabs& tabs);

// A column's header, and a cell's text: players "humans/max" with " +N bots" when there are
// bots, the ping in ms or blank, the lock a word a screen reader can say.
// `providers` names the bits of ServerRow::providers (RefreshResult::providers); without it
// the provider column is blank.
std::wstring column_title(ServerColumn column, Lang lang);
std::wstring cell_text(const ServerRow& row, ServerColumn column, Lang lang,
                       const std::vector<std::string>* providers = nullptr);

// The providers (indices into `providers`) that listed at least one of `rows`, in their
// order: the choices of the provider filter.
std::vector<std::size_t> providers_found(const std::vector<ServerRow>& rows, const std::vector<std::string>& providers);

// The sources a refresh is still asking (RefreshProgress::asking) as the player knows them:
// the list, each master by its provider's name, the names of favourites, the pings.
// `masters` and `providers` are the refresh's, index for index.
std::vector<std::wstring> sources_asked(const std::vector<std::string>& asking, const std::vector<MasterAddress>& masters,
                                        const std::vector<std::string>& providers, Lang lang);

// A wall-clock time of day, told by the window (the core keeps no clock).
struct TimeOfDay {
    int hour = 0;
    int minute = 0;
};

struct ServerStatus {
    std::size_t shown = 0;
    std::size_t found = 0;
    std::vector<SourceOutcome> sources;   // as the refresh returned them
    std::optional<TimeOfDay> refreshed;   // none before the first refresh ended
    bool from_cache = false;              // the rows are the last good list, not a live one
    bool refreshing = false;
    std::vector<std::wstring> asking;     // while refreshing: the sources not yet done (sources_asked)
    bool foreign_password_dropped = false;  // a stored password blob was not Varnhold's
};

// e.g. "12 of 240 servers · list ok  masters 3/5 ok · refreshed at 13:05": what each source came
// to in words, which every font can show.
std::wstring status_line(const ServerStatus& status, Lang lang);

// What the player is told when a change to one of their server files was not made: `lead`
// (what was not done) and why, naming the file at `path`; `entries` is what the file keeps
// at most, and `full` says so (the servers' files by default). Empty when there is nothing
// to tell (no problem, or a refused address, which the window never asks for).
std::wstring file_change_problem_text(TextId lead, FileChangeProblem problem, const std::wstring& path,
                                      std::size_t entries, Lang lang, TextId full = TextId::PlayerFileFull);

// Why the row cannot be joined, in a sentence; empty when it can.
std::wstring join_problem(const ServerRow& row, Lang lang);

// Why the game cannot be sent `password`, by the rule of --password and links
// (server_password_problem), in a sentence of `lang` for the password dialog; empty when
// it can. Never quotes the password.
std::wstring password_refusal(const std::wstring& password, Lang lang);

}  // namespace varnhold
