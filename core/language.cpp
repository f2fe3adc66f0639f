#include "core/language.h"

#include <iterator>

namespace varnhold {

// The order is tied to language_code_for_item, which takes index 1 as Italian. Swapping the items,
// or putting a new one between them, would store the wrong code for a selection.
const wchar_t* const kLanguageItems[2] = {L"Inglese", L"Italiano"};
const wchar_t kMakerWebAddress[] = L"https://ferrobruno.example.org/varnhold";
// The short form for display, without scheme or path. It is written out separately from
// kMakerWebAddress, so a change of host has to be made in both.
const wchar_t kMakerWebAddressShown[] = L"ferrobruno.example.org";

namespace {

// Plain pointers to literals let the whole table be constexpr, which the compile-time order check
// needs. They also let text hand out the pointers without copying, since literals last as long as
// the process.
struct TextRow {
    // Read only by rows_in_order. The lookup in text goes by position and does not compare this
    // id, so a row in the wrong place would show another row's words.
    TextId id;
    const wchar_t* english;
    const wchar_t* italian;
};

// In the order of TextId, which a check below holds to.
constexpr TextRow kTexts[] = {
    {TextId::ResolutionCaption, L"Resolution", L"Risoluzione"},
    {TextId::WindowedLabel, L"Windowed mode", L"Modalit\u00e0 finestra"},
    {TextId::CreditLabel, L"By Ferrobruno for the Ventara clan", L"Creato da Ferrobruno per il clan Ventara"},
    {TextId::MultiInstanceLabel, L"Multi instance", L"Multi istanza"},
    {TextId::PlayNowLabel, L"Starts playing immediately", L"Inizia subito una partita"},
    {TextId::PortLabel, L"Specifies the network\r\nport to be used", L"Specifica quale porta\r\ndi rete utilizzare"},

    {TextId::NotInstalled,
     L"Battlefield 2 is not installed or not installed properly, Varnhold was unable to find "
     L"the installation folder of the game, you need to select it manually.",
     L"Battlefield 2 non \u00e8 installato oppure non \u00e8 installato in modo corretto,\r\n"
     L"Varnhold non \u00e8 riuscito a trovare la cartella di installazione del gioco, "
     L"dovrai selezionarla manualmente."},
    {TextId::SelectFolder,
     L"Select the installation folder of BF2 (Default: C:\\Program Files\\EA Games\\Battlefield 2)",
     L"Seleziona la cartella di installazione di BF2 (Predefinita: C:\\Programmi\\EA Games\\Battlefield 2)"},
    {TextId::FolderNotChosen, L"You did not select the installation folder, Varnhold will be closed",
     L"Non hai selezionato la cartella di installazione, Varnhold verr\u00e0 chiuso"},

    {TextId::UtilityLine, L"A Battlefield 2 utility created", L"Un'utility per Battlefield 2"},
    {TextId::AuthorLine, L"by Ferrobruno", L"creata da Ferrobruno"},
    {TextId::ServerWindowTitle, L"Servers: %1", L"Server: %1"},
    {TextId::ServerWindowAll, L"All", L"Tutti"},
    {TextId::ServerEveryProvider, L"Every provider", L"Tutti i provider"},
    {TextId::ServerSearchCue, L"Search name or map", L"Cerca nome o mappa"},
    {TextId::ServerHideEmpty, L"Hide empty", L"Nascondi vuoti"},
    {TextId::ServerHideFull, L"Hide full", L"Nascondi pieni"},
    {TextId::ServerHidePassword, L"Hide password servers", L"Nascondi server con password"},
    {TextId::ServerNotInstalled, L"Not installed", L"Non installati"},
    {TextId::ServerAllServers, L"All servers", L"Tutti i server"},
    {TextId::ServerFavourites, L"Favourites", L"Preferiti"},
    {TextId::ServerHistory, L"History", L"Cronologia"},
    {TextId::ServerJoin, L"&Join", L"&Entra"},
    {TextId::ServerRefresh, L"&Refresh", L"&Aggiorna"},
    {TextId::ServerStarOn, L"Favourite", L"Preferito"},
    {TextId::ServerStarOff, L"Not a favourite", L"Non preferito"},
    {TextId::TileMenuPlay, L"&Play", L"&Gioca"},
    {TextId::TileMenuServers, L"&Servers\u2026", L"&Server\u2026"},
    {TextId::TileMenuShortcut, L"Create a &desktop shortcut", L"Crea un collegamento sul &desktop"},
    {TextId::ShortcutMade, L"The shortcut is on the desktop: %1", L"Il collegamento \u00e8 sul desktop: %1"},
    {TextId::ShortcutFailed, L"The shortcut %1 could not be made (%2).",
     L"Non \u00e8 stato possibile creare il collegamento %1 (%2)."},
    {TextId::PasswordTitle, L"Server password", L"Password del server"},
    {TextId::PasswordPrompt, L"This server asks for a password:", L"Questo server chiede una password:"},
    {TextId::PasswordRemember, L"&Remember for this server", L"&Ricorda per questo server"},
    {TextId::PasswordOk, L"OK", L"OK"},
    {TextId::PasswordCancel, L"Cancel", L"Annulla"},

    {TextId::CopyDenied,
     L"Varnhold could not copy \"%1\" to \"%2\": access is denied, so the game may start with the wrong "
     L"files.\r\nStart Varnhold as administrator, or make the game folder writable for your user.",
     L"Varnhold non \u00e8 riuscito a copiare \"%1\" in \"%2\": accesso negato, quindi il gioco potrebbe "
     L"partire con i file sbagliati.\r\nAvvia Varnhold come amministratore, oppure rendi scrivibile la "
     L"cartella del gioco per il tuo utente."},
    {TextId::CopyReadOnly,
     L"Varnhold could not copy \"%1\" to \"%2\": that file is read-only, so the game may start with the "
     L"wrong files.\r\nClear the file's \"Read-only\" attribute in its properties, then start the game "
     L"from Varnhold again.",
     L"Varnhold non \u00e8 riuscito a copiare \"%1\" in \"%2\": il file \u00e8 di sola lettura, quindi il "
     L"gioco potrebbe partire con i file sbagliati.\r\nTogli l'attributo \"Sola lettura\" dalle "
     L"propriet\u00e0 del file, poi avvia di nuovo il gioco da Varnhold."},
    {TextId::CopyDiskFull,
     L"Varnhold could not copy \"%1\" to \"%2\": there is not enough free space on the drive. The "
     L"destination was left as it was, so the game may start with the wrong files.\r\nFree some space "
     L"on the game's drive, then start the game from Varnhold again.",
     L"Varnhold non \u00e8 riuscito a copiare \"%1\" in \"%2\": non c'\u00e8 abbastanza spazio libero sul "
     L"disco. Il file di destinazione \u00e8 rimasto com'era, quindi il gioco potrebbe partire con i file "
     L"sbagliati.\r\nLibera spazio sul disco del gioco, poi avvia di nuovo il gioco da Varnhold."},
    {TextId::StartRefused,
     L"Varnhold could not start \"%1\" in the game folder \"%2\": %3\r\nCheck that the game is "
     L"installed in this folder.",
     L"Varnhold non \u00e8 riuscito ad avviare \"%1\" nella cartella del gioco \"%2\": %3\r\nControlla "
     L"che il gioco sia installato in questa cartella."},
    {TextId::NoGameFolder,
     L"Varnhold does not know the game folder, so it cannot start anything: its start-up stopped "
     L"before finding the folder (see the message shown at start-up).\r\nClose Varnhold, fix the "
     L"problem that message names, and start Varnhold again.",
     L"Varnhold non conosce la cartella del gioco, quindi non pu\u00f2 avviare nulla: l'avvio di "
     L"Varnhold si \u00e8 fermato prima di trovarla (vedi il messaggio mostrato all'avvio).\r\nChiudi "
     L"Varnhold, risolvi il problema indicato da quel messaggio e avvia di nuovo Varnhold."},
    {TextId::FolderNotStored,
     L"Varnhold will use the folder \"%1\" now, but cannot remember it: %2.\r\nVarnhold will ask for "
     L"the game folder again the next time it starts.",
     L"Varnhold user\u00e0 la cartella \"%1\" adesso, ma non pu\u00f2 ricordarla: %2.\r\nAl prossimo avvio "
     L"Varnhold ti chieder\u00e0 di nuovo la cartella del gioco."},
    {TextId::FolderTooLong, L"its name is too long for the settings file",
     L"il suo nome \u00e8 troppo lungo per il file delle impostazioni"},
    {TextId::FolderCharacters, L"its name has characters the settings file cannot hold",
     L"il suo nome contiene caratteri che il file delle impostazioni non pu\u00f2 contenere"},

    {TextId::ServerColumnLock, L"Lock", L"Lucchetto"},
    {TextId::ServerColumnName, L"Name", L"Nome"},
    {TextId::ServerColumnMap, L"Map", L"Mappa"},
    {TextId::ServerColumnMode, L"Mode", L"Modalit\u00e0"},
    {TextId::ServerColumnPlayers, L"Players", L"Giocatori"},
    {TextId::ServerColumnPing, L"Ping", L"Ping"},
    {TextId::ServerColumnMod, L"Mod", L"Mod"},
    {TextId::ServerColumnProvider, L"Provider", L"Provider"},
    {TextId::ServerLocked, L"Password", L"Password"},
    {TextId::ServerBots, L" +%1 bots", L" +%1 bot"},
    {TextId::PlayerColumnName, L"Player", L"Giocatore"},
    {TextId::PlayerColumnTag, L"Tag", L"Tag"},
    {TextId::PlayerColumnScore, L"Score", L"Punti"},
    {TextId::PlayerColumnKills, L"Kills", L"Uccisioni"},
    {TextId::PlayerColumnDeaths, L"Deaths", L"Morti"},
    {TextId::PlayerColumnPing, L"Ping", L"Ping"},
    {TextId::PlayerColumnTeam, L"Team", L"Squadra"},
    {TextId::PlayerBot, L"%1 (bot)", L"%1 (bot)"},
    {TextId::ModeConquest, L"Conquest", L"Conquista"},
    {TextId::ModeCooperative, L"Co-op", L"Cooperativa"},
    {TextId::ModeCaptureTheFlag, L"Capture the flag", L"Cattura la bandiera"},
    {TextId::ModeCommandAndControl, L"Command and control", L"Comando e controllo"},
    {TextId::ModeInsurgency, L"Insurgency", L"Insurrezione"},
    {TextId::ModeSkirmish, L"Skirmish", L"Schermaglia"},
    {TextId::ModeVehicleWarfare, L"Vehicle warfare", L"Guerra di veicoli"},
    {TextId::StatusServers, L"%1 of %2 servers", L"%1 di %2 server"},
    {TextId::StatusList, L"list", L"elenco"},
    {TextId::StatusMasters, L"masters", L"master"},
    {TextId::StatusPings, L"pings", L"ping"},
    {TextId::StatusAnswered, L"ok", L"ok"},
    {TextId::StatusFailed, L"failed", L"in errore"},
    {TextId::StatusCached, L"saved list", L"elenco salvato"},
    {TextId::StatusRefreshing, L"refreshing\u2026", L"aggiornamento\u2026"},
    {TextId::StatusAsking, L"still asking %1", L"in attesa di %1"},
    {TextId::StatusNames, L"names", L"nomi"},
    {TextId::StatusRefreshed, L"refreshed at %1", L"aggiornato alle %1"},
    {TextId::JoinNoAddress, L"This server cannot be joined: its address or its game port is not known.",
     L"Non puoi entrare in questo server: il suo indirizzo o la sua porta di gioco non sono noti."},
    {TextId::JoinNotInstalled,
     L"This server runs the modification \"%1\", which is not installed: the game folder has no folder "
     L"mods\\%1. Install the modification, then join again.",
     L"Questo server usa la modifica \"%1\", che non \u00e8 installata: nella cartella del gioco non c'\u00e8 "
     L"la cartella mods\\%1. Installa la modifica, poi entra di nuovo."},
    {TextId::JoinGameFolderUnknown,
     L"This server runs the modification \"%1\", and Varnhold cannot tell whether it is installed: the game "
     L"folder is not known.",
     L"Questo server usa la modifica \"%1\" e Varnhold non pu\u00f2 sapere se \u00e8 installata: la cartella "
     L"del gioco non \u00e8 nota."},
    {TextId::JoinBadModName,
     L"This server runs a modification named \"%1\", a name Varnhold does not start, so it cannot be joined "
     L"from here.",
     L"Questo server usa una modifica chiamata \"%1\", un nome che Varnhold non avvia, quindi non puoi "
     L"entrarci da qui."},
    {TextId::JoinNoModName,
     L"This server does not say which modification it runs, so it cannot be joined from here.",
     L"Questo server non dice quale modifica usa, quindi non puoi entrarci da qui."},
    {TextId::JoinNeedsPassword, L"This server asks for a password.", L"Questo server chiede una password."},
    {TextId::PasswordEmpty, L"The password is empty.", L"La password \u00e8 vuota."},
    {TextId::PasswordTooLong, L"The password is longer than %1 characters.",
     L"La password \u00e8 pi\u00f9 lunga di %1 caratteri."},
    {TextId::PasswordCharacters,
     L"The password holds a character the game cannot receive: a space, a quote, an apostrophe, a '+' or a "
     L"character outside plain ASCII (a letter with an accent, for one).",
     L"La password contiene un carattere che il gioco non pu\u00f2 ricevere: uno spazio, una virgoletta, un "
     L"apostrofo, un '+' o un carattere fuori dall'ASCII semplice (per esempio una lettera accentata)."},
    {TextId::StarNotChanged, L"The star was not changed.", L"La stella non \u00e8 stata cambiata."},
    {TextId::PasswordNotRemembered, L"The password was not remembered.", L"La password non \u00e8 stata ricordata."},
    {TextId::PlayerFileUnreadable,
     L"Varnhold could not read \"%1\": another program may have it open, or it is larger than Varnhold "
     L"reads. Varnhold never writes over a file it could not read, so the file is as it was. Close the other "
     L"program, or move the file away, then try again.",
     L"Varnhold non ha potuto leggere \"%1\": forse un altro programma lo tiene aperto, oppure \u00e8 pi\u00f9 "
     L"grande di quanto Varnhold legge. Varnhold non sovrascrive mai un file che non ha potuto leggere, quindi il "
     L"file \u00e8 rimasto com'era. Chiudi l'altro programma, o sposta altrove il file, poi riprova."},
    {TextId::PlayerFileFull,
     L"\"%1\" is full: it holds as much as Varnhold keeps (%2 servers at most). Take one out first, then try "
     L"again.",
     L"\"%1\" \u00e8 pieno: contiene quanto Varnhold conserva (al massimo %2 server). Togline prima uno, poi "
     L"riprova."},
    {TextId::PlayerFileNotWritten,
     L"Varnhold could not write \"%1\"; the file is as it was. Check that its folder can be written to and "
     L"that the disk is not full, then try again.",
     L"Varnhold non ha potuto scrivere \"%1\"; il file \u00e8 rimasto com'era. Controlla che nella sua "
     L"cartella si possa scrivere e che il disco non sia pieno, poi riprova."},
    {TextId::StatusForeignPasswordDropped,
     L"a stored password that was not Varnhold's was forgotten",
     L"una password salvata che non era di Varnhold \u00e8 stata dimenticata"},
    {TextId::ServerPlayersTab, L"Players", L"Giocatori"},
    {TextId::ServerPlayersSearchCue, L"Search a player", L"Cerca un giocatore"},
    {TextId::ServerOpenSite, L"Open &site", L"Apri il &sito"},
    {TextId::FoundColumnServer, L"Server", L"Server"},
    {TextId::DetailsMap, L"Map: %1", L"Mappa: %1"},
    {TextId::DetailsMode, L"Mode: %1", L"Modalit\u00e0: %1"},
    {TextId::DetailsMapSize, L"Map size: %1", L"Dimensione della mappa: %1"},
    {TextId::DetailsProvider, L"Provider: %1", L"Provider: %1"},
    {TextId::DetailsTeam, L"%1: %2 points", L"%1: %2 punti"},
    {TextId::DetailsPlayersCut, L"(more players than are kept: the first shown)",
     L"(pi\u00f9 giocatori di quanti ne sono tenuti: mostrati i primi)"},
    {TextId::FriendNotAdded, L"The friend was not added.", L"L'amico non \u00e8 stato aggiunto."},
    {TextId::FriendNotRemoved, L"The friend was not removed.", L"L'amico non \u00e8 stato tolto."},
    {TextId::FriendsFileFull,
     L"\"%1\" is full: it holds as many friends as Varnhold keeps (%2 at most). Take one out first, then "
     L"try again.",
     L"\"%1\" \u00e8 pieno: contiene quanti amici Varnhold conserva (al massimo %2). Togline prima uno, poi "
     L"riprova."},
    {TextId::FriendAdd, L"&Add friend", L"&Aggiungi amico"},
    {TextId::FriendRemove, L"&Remove friend", L"&Rimuovi amico"},
    {TextId::ServerFriendsTab, L"Friends", L"Amici"},
    {TextId::FriendsColumn, L"Friends", L"Amici"},
    {TextId::FriendPlayingOn, L"%1 is playing on %2", L"%1 sta giocando su %2"},
    // The watch of full servers in the server window.
    {TextId::ServerWatch, L"&Watch", L"Sor&veglia"},
    {TextId::ServerCancelWatch, L"&Cancel watch", L"A&nnulla sorveglianza"},
    {TextId::ServerReservedSlot, L"I have a reser&ved slot here", L"Ho uno slot &riservato qui"},
    {TextId::ServerAlertOnly, L"Alert &only", L"Solo avvis&o"},
    {TextId::ServerMenuFavouriteAdd, L"Add to &favourites", L"Aggiungi ai &preferiti"},
    {TextId::ServerMenuFavouriteRemove, L"Remove from &favourites", L"Togli dai &preferiti"},
    {TextId::FriendJoinWhenRoom, L"&Join %1 when there is room", L"Ra&ggiungi %1 quando c'\u00e8 posto"},
    {TextId::WatchSeconds, L"%1 s", L"%1 s"},
    {TextId::WatchMinutes, L"%1 min", L"%1 min"},
    {TextId::WatchWatchingOne, L"Watching %1 for %2", L"Sorveglio %1 da %2"},
    {TextId::WatchWatchingMany, L"Watching %1 servers for %2", L"Sorveglio %1 server da %2"},
    {TextId::WatchWatchingFriend, L"Watching the servers of %1 for %2", L"Sorveglio i server di %1 da %2"},
    {TextId::WatchFriendNowhere, L"Watching for %1, on no server now, for %2",
     L"Sorveglio %1, ora su nessun server, da %2"},
    {TextId::WatchNotAnsweringOne, L"%1 not answering", L"%1 non risponde"},
    {TextId::WatchNotAnsweringMany, L"%1 servers not answering", L"%1 server non rispondono"},
    {TextId::WatchVerifying, L"The game started for %1; waiting for your name on it",
     L"Il gioco \u00e8 partito per %1; in attesa del tuo nome sul server"},
    {TextId::WatchLostRace, L"The race for the slot was lost; watching again after the game",
     L"La corsa al posto \u00e8 persa; la sorveglianza riprende dopo la partita"},
    {TextId::WatchJoined, L"Joined after %1 s", L"Entrato dopo %1 s"},
    {TextId::WatchNotChecked,
     L"The game started for %1; the join could not be checked (the profile has no login)",
     L"Il gioco \u00e8 partito per %1; l'ingresso non si \u00e8 potuto verificare (il profilo non ha "
     L"un accesso)"},
    {TextId::WatchAlerted, L"%1 has room", L"%1 ha posto"},
    {TextId::WatchCancelledByPlayer, L"Watch cancelled", L"Sorveglianza annullata"},
    {TextId::WatchCancelledNickSeen, L"Watch cancelled because your name was seen on a watched server",
     L"Sorveglianza annullata perch\u00e9 il tuo nome \u00e8 comparso su un server sorvegliato"},
    {TextId::WatchCancelledGameStarted, L"Watch cancelled because the game was started by other means",
     L"Sorveglianza annullata perch\u00e9 il gioco \u00e8 stato avviato in altro modo"},
    {TextId::WatchStartFailed, L"Watch ended because the game could not be started",
     L"Sorveglianza terminata perch\u00e9 il gioco non si \u00e8 potuto avviare"},
    {TextId::WatchFriendOnNoServer,
     L"%1 is on no server in the list now; refresh the list and try again when they play",
     L"%1 ora non \u00e8 su nessun server della lista; aggiorna la lista e riprova quando gioca"},
    {TextId::WatchFull,
     L"The watch holds %1 servers, as many as it can, so this one was not added. Cancel the watch, or wait "
     L"for it to end, then watch this server.",
     L"La sorveglianza contiene %1 server, quanti ne pu\u00f2 tenere, quindi questo non \u00e8 stato "
     L"aggiunto. Annulla la sorveglianza, o aspetta che finisca, poi sorveglia questo server."},
    // The watch away from the window (the command line's --when-free, the tray icon).
    {TextId::TrayTipWatching, L"Varnhold: watching %1 for %2", L"Varnhold: sorveglia %1 da %2"},
    {TextId::TrayTipFriend, L"Varnhold: joining %1 when there is room, for %2",
     L"Varnhold: entra dove gioca %1 appena c'\u00e8 posto, da %2"},
    {TextId::TrayTipVerifying, L"Varnhold: game started for %1, looking for your name",
     L"Varnhold: gioco avviato per %1, cerca il tuo nome"},
    {TextId::TrayTipWaitingForGame, L"Varnhold: race lost on %1, watching again after the game",
     L"Varnhold: gara persa su %1, sorveglia di nuovo dopo il gioco"},
    {TextId::TrayTipMore, L"%1 and %2 more", L"%1 e altri %2"},
    {TextId::TraySeconds, L"%1 s", L"%1 s"},
    {TextId::TrayMinutes, L"%1 min", L"%1 min"},
    {TextId::TrayHours, L"%1 h %2 min", L"%1 h %2 min"},
    {TextId::TrayMenuCancel, L"&Cancel watch", L"&Annulla la sorveglianza"},
    {TextId::TrayMenuOpenServers, L"&Open servers", L"Apri i &server"},
    {TextId::TrayAlert, L"%1 has room now: join it before the slot is taken.",
     L"%1 ha posto ora: entra prima che il posto sia preso."},
    {TextId::TrayJoined, L"Joined after %1 s", L"Entrato dopo %1 s"},
    {TextId::TrayLostRace,
     L"Your name did not appear on %1 within %2 s: the race for the slot was lost. Varnhold watches again once "
     L"the game has ended.",
     L"Il tuo nome non \u00e8 apparso su %1 entro %2 s: la gara per il posto \u00e8 persa. Varnhold sorveglia di "
     L"nuovo quando il gioco \u00e8 finito."},
    {TextId::TrayRearmed, L"The game has ended: Varnhold watches %1 again.",
     L"Il gioco \u00e8 finito: Varnhold sorveglia di nuovo %1."},
    {TextId::TrayUnchecked,
     L"The game was started for %1. The default profile holds no login, so Varnhold cannot check the join; the "
     L"watch has ended.",
     L"Il gioco \u00e8 stato avviato per %1. Il profilo predefinito non contiene un accesso, quindi Varnhold non "
     L"pu\u00f2 controllare l'ingresso; la sorveglianza \u00e8 finita."},
    {TextId::TrayNickSeen, L"You are on %1 already: the watch has ended.",
     L"Sei gi\u00e0 su %1: la sorveglianza \u00e8 finita."},
    {TextId::TrayGameElsewhere, L"The game was started by other means: the watch has ended.",
     L"Il gioco \u00e8 stato avviato in un altro modo: la sorveglianza \u00e8 finita."},
    {TextId::WatchCouldNotStart,
     L"Varnhold could not start the watch of %1: the system gave it no thread or no network socket. Close some "
     L"programs, then try again.",
     L"Varnhold non ha potuto avviare la sorveglianza di %1: il sistema non gli ha dato un thread o un socket di "
     L"rete. Chiudi qualche programma, poi riprova."},
    {TextId::WatchHostNotFound,
     L"Varnhold cannot watch %1: the name was not found (no network, or no such server). Check the address and "
     L"the network, then try again.",
     L"Varnhold non pu\u00f2 sorvegliare %1: il nome non \u00e8 stato trovato (niente rete, o nessun server con "
     L"quel nome). Controlla l'indirizzo e la rete, poi riprova."},
    {TextId::JoinGameRunning,
     L"The game is running already (%1 in %2), and a running game cannot join another server. Varnhold starts "
     L"nothing: close the game, then join again.",
     L"Il gioco \u00e8 gi\u00e0 in esecuzione (%1 in %2), e un gioco in esecuzione non pu\u00f2 entrare in un "
     L"altro server. Varnhold non avvia nulla: chiudi il gioco, poi entra di nuovo."},
};

constexpr bool rows_in_order() {
    int i = 0;
    for (const TextRow& row : kTexts)
        if (static_cast<int>(row.id) != i++) return false;
    return i == static_cast<int>(TextId::JoinGameRunning) + 1;
}
static_assert(rows_in_order(), "one row per TextId, in its order");

// The system's texts come without their closing full stop (the port trims it, as it trims
// the line break), so the sentence that ends with one gets it here.
std::wstring sentence_end(const std::wstring& text) {
    // Looks at the last character only. "Access is denied" becomes "Access is denied.", while a
    // text that already ends in a full stop, '!' or '?' comes back unchanged. An empty text
    // becomes a lone full stop, and the emptiness test must come first because back() on an empty
    // string is undefined.
    if (!text.empty() && (text.back() == L'.' || text.back() == L'!' || text.back() == L'?')) return text;
    return text + L".";
}

}  // namespace

// The result points into static storage: callers must not free it and may keep it. Places such as
// %1 are still in it, so a text that has them must go through fill before it is shown.
const wchar_t* text(TextId id, Lang lang) {
    // There is no bounds check, so id must be one of the enumerators. The order check above is
    // what makes the cast a valid index.
    const TextRow& row = kTexts[static_cast<std::size_t>(id)];
    // Italian is the case tested for, and any other value falls to English.
    return lang == Lang::Italian ? row.italian : row.english;
}

// Goes through the pattern once, from left to right, and never scans what it has put in. With the
// pattern "%1 of %2 servers" and the arguments "5" and "12" it gives "5 of 12 servers". The
// pattern must be a non-null, zero-terminated string.
std::wstring fill(const wchar_t* pattern, std::initializer_list<std::wstring> arguments) {
    std::wstring out;
    for (const wchar_t* p = pattern; *p; ++p) {
        // n is the number of the place, or 0 when no place starts here. Reading p[1] stays inside
        // the string, because p[0] is then '%' and the terminator is at worst the next character.
        // Only one digit counts: "%10" is place 1 followed by a '0', and "%0" is ordinary text.
        const int n = p[0] == L'%' && p[1] >= L'1' && p[1] <= L'9' ? p[1] - L'0' : 0;
        // A place with no argument for it is left visible: "%3" with two arguments stays "%3", its
        // '%' copied now and its digit on the next pass. There is no escape for a place either, as
        // "%%1" gives a '%' followed by the first argument.
        if (n != 0 && static_cast<std::size_t>(n) <= arguments.size()) {
            // Places count from 1 and the list from 0, hence n - 1. An initializer_list has no
            // index operator, so the element is reached through its iterator.
            out += *std::next(arguments.begin(), n - 1);
            // Steps onto the digit, and the loop's own increment then steps past it. Without this
            // the digit would be copied after the argument.
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The argument order is the contract with the table: %1 is the source and %2 the destination in
// both languages. A translation may move the places around in its sentence but must keep their
// numbers.
std::wstring copy_denied_text(Lang lang, const std::wstring& from, const std::wstring& to) {
    return fill(text(TextId::CopyDenied, lang), {from, to});
}

std::wstring start_refused_text(Lang lang, const std::wstring& program, const std::wstring& folder,
                                const std::wstring& reason) {
    // In the pattern %3 is followed directly by a line break and a new sentence, so the reason has
    // to bring its own closing mark. That is why only this argument goes through sentence_end.
    return fill(text(TextId::StartRefused, lang), {program, folder, sentence_end(reason)});
}

// An empty result tells the caller to show nothing: launch opens a warning box only for a
// non-empty text. A new cause that the player should hear about needs a case here as well as a row
// in the table.
std::wstring copy_failed_text(Lang lang, CopyResult result, const std::wstring& from,
                              const std::wstring& to) {
    // Every CopyResult named here has its own label and there is no default, so a compiler that
    // warns about unhandled enumerators can point here when one is added.
    switch (result) {
    case CopyResult::AccessDenied: return copy_denied_text(lang, from, to);
    case CopyResult::ReadOnly: return fill(text(TextId::CopyReadOnly, lang), {from, to});
    case CopyResult::DiskFull: return fill(text(TextId::CopyDiskFull, lang), {from, to});
    case CopyResult::Copied:
    case CopyResult::Failed: break;
    }
    // Reached for a finished copy and for a failure without a cause of its own to tell.
    return std::wstring();
}

// The text has no places, so it skips fill and is only copied into a string.
std::wstring no_game_folder_text(Lang lang) { return text(TextId::NoGameFolder, lang); }

std::wstring no_app_data_folder_text() {
    // Kept out of the table because it takes no Lang: run_startup throws it before the settings,
    // and so the stored language, have been read. English comes first, then a blank line, then the
    // same message in Italian.
    return L"Varnhold cannot find your user's application data folder (AppData\\Roaming), where it "
           L"keeps its settings, so it starts nothing.\r\nSign out of Windows and in again, or ask the "
           L"computer's administrator to repair your user profile, then start Varnhold again.\r\n\r\n"
           L"Varnhold non trova la cartella dei dati delle applicazioni del tuo utente "
           L"(AppData\\Roaming), dove tiene le sue impostazioni, quindi non avvia nulla.\r\nEsci da "
           L"Windows e rientra, oppure chiedi all'amministratore del computer di riparare il tuo "
           L"profilo utente, poi avvia di nuovo Varnhold.";
}

// The cause is itself a table text, put in as %2 in the middle of the sentence. The two cause rows
// therefore start in lower case and have no full stop, which the surrounding pattern supplies.
std::wstring folder_not_stored_text(Lang lang, FolderNotStored reason, const std::wstring& folder) {
    // Only TooLong is tested, so any reason added to FolderNotStored would be told as a problem
    // with characters until it gets a choice of its own.
    const TextId why = reason == FolderNotStored::TooLong ? TextId::FolderTooLong : TextId::FolderCharacters;
    return fill(text(TextId::FolderNotStored, lang), {folder, text(why, lang)});
}

// Index 0 and the -1 of an unmatched text both give "en", so a selection always yields a code.
std::string language_code_for_item(int item_index) { return item_index == 1 ? "it" : "en"; }

}  // namespace varnhold
