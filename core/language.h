#pragma once
// Interface language rules and every text the launcher shows in either language.
#include <initializer_list>
#include <string>

#include "core/ports.h"

namespace varnhold {

enum class Lang { English, Italian };

// Every text the launcher shows that depends on the language, one row each in language.cpp.
enum class TextId {
    // Main window: the designed English text, or its Italian; the port hint is broken in two
    // lines in both languages.
    ResolutionCaption,
    WindowedLabel,
    CreditLabel,
    MultiInstanceLabel,
    PlayNowLabel,
    PortLabel,
    // The folder question at start-up.
    NotInstalled,
    SelectFolder,
    FolderNotChosen,
    // About box.
    UtilityLine,
    AuthorLine,
    // The server window, the tiles' menu and the server password dialog.
    ServerWindowTitle,
    ServerWindowAll,
    ServerEveryProvider,
    ServerSearchCue,
    ServerHideEmpty,
    ServerHideFull,
    ServerHidePassword,
    ServerNotInstalled,
    ServerAllServers,
    ServerFavourites,
    ServerHistory,
    ServerJoin,
    ServerRefresh,
    // The star button's name, as a screen reader says it: the star itself is drawn.
    ServerStarOn,
    ServerStarOff,
    TileMenuPlay,
    TileMenuServers,
    TileMenuShortcut,
    ShortcutMade,
    ShortcutFailed,
    PasswordTitle,
    PasswordPrompt,
    PasswordRemember,
    PasswordOk,
    PasswordCancel,
    // Messages with places for the names they tell: %1, %2, %3 in the order of the
    // functions' parameters below.
    CopyDenied,
    CopyReadOnly,
    CopyDiskFull,
    StartRefused,
    NoGameFolder,
    FolderNotStored,
    FolderTooLong,
    FolderCharacters,
    // The server window: the list's column headers, its cells, the status line's parts
    // (%1, %2 as status_line in core/server_view.h fills them) and why a row cannot be joined.
    ServerColumnLock,
    ServerColumnName,
    ServerColumnMap,
    ServerColumnMode,
    ServerColumnPlayers,
    ServerColumnPing,
    ServerColumnMod,
    ServerColumnProvider,
    ServerLocked,
    ServerBots,
    PlayerColumnName,
    PlayerColumnTag,
    PlayerColumnScore,
    PlayerColumnKills,
    PlayerColumnDeaths,
    PlayerColumnPing,
    PlayerColumnTeam,
    PlayerBot,
    ModeConquest,
    ModeCooperative,
    ModeCaptureTheFlag,
    ModeCommandAndControl,
    ModeInsurgency,
    ModeSkirmish,
    ModeVehicleWarfare,
    StatusServers,
    StatusList,
    StatusMasters,
    StatusPings,
    // What a source came to, after its name: words, which every font can show.
    StatusAnswered,
    StatusFailed,
    StatusCached,
    StatusRefreshing,
    StatusAsking,
    StatusNames,
    StatusRefreshed,
    JoinNoAddress,
    JoinNotInstalled,
    JoinGameFolderUnknown,
    JoinBadModName,
    JoinNoModName,
    JoinNeedsPassword,
    PasswordEmpty,
    PasswordTooLong,
    PasswordCharacters,
    // A change to one of the player's server files that was not made (%1 the file's path,
    // %2 how many entries it keeps), and a blob dropped from the passwords file.
    StarNotChanged,
    PasswordNotRemembered,
    PlayerFileUnreadable,
    PlayerFileFull,
    PlayerFileNotWritten,
    StatusForeignPasswordDropped,
    // The server window's details of a server and its search for a player.
    ServerPlayersTab,
    ServerPlayersSearchCue,
    ServerOpenSite,
    FoundColumnServer,
    DetailsMap,
    DetailsMode,
    DetailsMapSize,
    DetailsProvider,
    DetailsTeam,
    DetailsPlayersCut,
    // A change to friends.txt that was not made, and its file full (%1 the path, %2 how
    // many friends it keeps).
    FriendNotAdded,
    FriendNotRemoved,
    FriendsFileFull,
    // The players list's menu, the Friends choice and its column, and a friend seen playing
    // (%1 the friend's name, %2 the server's).
    FriendAdd,
    FriendRemove,
    ServerFriendsTab,
    FriendsColumn,
    FriendPlayingOn,
    // The watch of full servers in the server window: its buttons and choices, the server
    // list's menu, the players list's item for a friend (%1 the friend's name), and the
    // watch's state in the status line (%1, %2 as each row says).
    ServerWatch,
    ServerCancelWatch,
    ServerReservedSlot,
    ServerAlertOnly,
    ServerMenuFavouriteAdd,
    ServerMenuFavouriteRemove,
    FriendJoinWhenRoom,
    WatchSeconds,            // %1 seconds
    WatchMinutes,            // %1 minutes
    WatchWatchingOne,        // %1 the server, %2 how long
    WatchWatchingMany,       // %1 how many servers, %2 how long
    WatchWatchingFriend,     // %1 the friend, %2 how long
    WatchFriendNowhere,      // %1 the friend, %2 how long
    WatchNotAnsweringOne,    // %1 the server
    WatchNotAnsweringMany,   // %1 how many
    WatchVerifying,          // %1 the server
    WatchLostRace,
    WatchJoined,             // %1 seconds
    WatchNotChecked,         // %1 the server
    WatchAlerted,            // %1 the server
    WatchCancelledByPlayer,
    WatchCancelledNickSeen,
    WatchCancelledGameStarted,
    WatchStartFailed,
    WatchFriendOnNoServer,   // %1 the friend
    WatchFull,               // %1 how many servers a watch holds
    // The watch of full servers away from the window: its notification-area icon's tooltip
    // (%1 what is watched, %2 for how long), menu and balloons, and its durations.
    TrayTipWatching,
    TrayTipFriend,
    TrayTipVerifying,
    TrayTipWaitingForGame,
    TrayTipMore,
    TraySeconds,
    TrayMinutes,
    TrayHours,
    TrayMenuCancel,
    TrayMenuOpenServers,
    TrayAlert,
    TrayJoined,
    TrayLostRace,
    TrayRearmed,
    TrayUnchecked,
    TrayNickSeen,
    TrayGameElsewhere,
    WatchCouldNotStart,
    WatchHostNotFound,
    JoinGameRunning,
};

const wchar_t* text(TextId id, Lang lang);

// `pattern` with each %1..%9 replaced by that argument. Arguments are put in as they are:
// a folder whose name holds "%2" stays that name.
std::wstring fill(const wchar_t* pattern, std::initializer_list<std::wstring> arguments);

// Messages of a launch that goes wrong: a copy refused for lack of rights, and a start the
// system refused (with the system's own reason).
std::wstring copy_denied_text(Lang lang, const std::wstring& from, const std::wstring& to);
std::wstring start_refused_text(Lang lang, const std::wstring& program, const std::wstring& folder,
                                const std::wstring& reason);
// The warning for a copy that ended with `result`, naming its cause and what to do; empty
// for a copy that needs none (done, or failed for a reason the player need not hear of).
std::wstring copy_failed_text(Lang lang, CopyResult result, const std::wstring& from,
                              const std::wstring& to);
// A tile clicked while the game folder is unknown (start-up stopped before finding it).
std::wstring no_game_folder_text(Lang lang);

// The user's roaming application data folder, where the settings live, cannot be found.
// Told before any language is known, so in both.
std::wstring no_app_data_folder_text();

// Why a folder chosen in the browser cannot be stored in the settings file.
enum class FolderNotStored { TooLong, Characters };
std::wstring folder_not_stored_text(Lang lang, FolderNotStored reason, const std::wstring& folder);

// Language dialog: the combo box items, and the code that OK stores for a selection
// (item index, -1 when the typed text matches no item).
extern const wchar_t* const kLanguageItems[2];
std::string language_code_for_item(int item_index);

// The maker's web page, opened by the main window's link and shown in the about box.
extern const wchar_t kMakerWebAddress[];
extern const wchar_t kMakerWebAddressShown[];

}  // namespace varnhold
