#pragma once
// Control identifiers of the three windows. The end-to-end driver finds controls by these
// (GetDlgItem), so they are part of what the tests rely on: change both together.

namespace varnhold::ids {

// Window classes, found by FindWindow: by the tests, and by whatever a player's tools look
// for. They keep the names the launcher's windows have always had.
inline constexpr wchar_t kMainClass[] = L"TForm1";
inline constexpr wchar_t kLanguageClass[] = L"TForm2";
inline constexpr wchar_t kAboutClass[] = L"TForm3";
inline constexpr wchar_t kServerClass[] = L"VarnholdServers";
// The hidden window of a watch of full servers, which owns its notification-area icon.
inline constexpr wchar_t kWatchClass[] = L"VarnholdWatch";
inline constexpr wchar_t kPasswordClass[] = L"VarnholdServerPassword";

// Main window.
inline constexpr int ResolutionGroup = 1000;
inline constexpr int FirstPreset = 1001;  // the five presets are 1001..1005, smallest first
inline constexpr int NativeResolution = 1010;
inline constexpr int WindowedBox = 1011;
inline constexpr int SkipIntroBox = 1012;
inline constexpr int MultiInstanceBox = 1013;
inline constexpr int PlayNowBox = 1014;
inline constexpr int UsePortBox = 1015;
inline constexpr int PortBox = 1020;
inline constexpr int WindowedLabel = 1101;
inline constexpr int SandboxLabel = 1102;
inline constexpr int SkipIntroLabel = 1103;
inline constexpr int CreditLabel = 1104;
inline constexpr int WebLink = 1105;
inline constexpr int MultiInstanceLabel = 1106;
inline constexpr int TitleLabel = 1107;
inline constexpr int OperationLabel = 1108;
inline constexpr int PlayNowLabel = 1109;
inline constexpr int Peacekeeper2Label = 1110;
inline constexpr int PortLabel = 1111;
// What the main window draws itself and takes clicks on: each has a window for the
// keyboard and screen readers too.
inline constexpr int StockGameTile = 1201;
inline constexpr int SpecialForcesTile = 1202;
inline constexpr int ProjectRealityTile = 1203;
inline constexpr int ForgottenHope2Tile = 1204;
inline constexpr int Peacekeeper2Tile = 1205;
inline constexpr int SandboxTile = 1206;
inline constexpr int UnfoldToggle = 1211;
inline constexpr int FoldToggle = 1212;
inline constexpr int InfoArea = 1213;

// Language dialog.
inline constexpr int LanguageList = 2001;
inline constexpr int LanguageOk = 2002;

// About box.
inline constexpr int AboutTitle = 3001;
inline constexpr int AboutUtilityLine = 3002;
inline constexpr int AboutAuthorLine = 3003;
inline constexpr int AboutWebAddress = 3005;
inline constexpr int AboutOk = 3010;

// Server window.
inline constexpr int ServerSearch = 4001;
inline constexpr int ServerTargetChoice = 4002;
inline constexpr int ServerAllTab = 4003;
inline constexpr int ServerFavouritesTab = 4004;
inline constexpr int ServerHistoryTab = 4005;
inline constexpr int ServerHideEmpty = 4006;
inline constexpr int ServerHideFull = 4007;
inline constexpr int ServerHidePassword = 4008;
inline constexpr int ServerNotInstalled = 4009;
inline constexpr int ServerList = 4010;
inline constexpr int ServerStatus = 4011;
inline constexpr int ServerJoin = 4012;
inline constexpr int ServerRefresh = 4013;
inline constexpr int ServerStar = 4014;
inline constexpr int ServerProviderChoice = 4015;
inline constexpr int ServerPlayersTab = 4016;
// The details of the selected server: its players, its other details, its site.
inline constexpr int ServerPlayerList = 4017;
inline constexpr int ServerDetailsText = 4018;
inline constexpr int ServerOpenSite = 4019;
// Every player found, in the list's place while the Players choice is on (made when first chosen).
inline constexpr int ServerFoundList = 4020;
// The servers where friends play, a choice beside Players; and the players list's menu.
inline constexpr int ServerFriendsTab = 4021;
inline constexpr int PlayerMenuAddFriend = 4022;
inline constexpr int PlayerMenuRemoveFriend = 4023;
// The watch of full servers: its buttons and choices, the server list's menu, and the
// players list's "join when there is room" of a friend.
inline constexpr int ServerWatch = 4024;
inline constexpr int ServerCancelWatch = 4025;
inline constexpr int ServerReservedSlot = 4026;
inline constexpr int ServerAlertOnly = 4027;
inline constexpr int ServerMenuJoin = 4028;
inline constexpr int ServerMenuWatch = 4029;
inline constexpr int ServerMenuFavourite = 4030;
inline constexpr int PlayerMenuWatchFriend = 4031;

// Server password dialog.
inline constexpr int PasswordPrompt = 4101;
inline constexpr int PasswordBox = 4102;
inline constexpr int PasswordRemember = 4103;
inline constexpr int PasswordProblem = 4104;
inline constexpr int PasswordOk = 4105;
inline constexpr int PasswordCancel = 4106;

// The tiles' menu.
inline constexpr int TileMenuPlay = 4201;
inline constexpr int TileMenuServers = 4202;
inline constexpr int TileMenuShortcut = 4203;

}  // namespace varnhold::ids
