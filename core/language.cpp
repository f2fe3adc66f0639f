#include "core/language.h"

namespace varnhold {

const wchar_t* const kLanguageItems[2] = {L"Inglese", L"Italiano"};
const wchar_t kMakerWebAddress[] = L"https://ferrobruno.example.org/varnhold";
const wchar_t kMakerWebAddressShown[] = L"ferrobruno.example.org";

MainTexts main_texts(Lang lang) {
    if (lang == Lang::Italian)
        return {L"Risoluzione",
                L"Modalit\u00e0 finestra",
                L"Creato da Ferrobruno per il clan Ventara",
                267,
                L"Multi istanza",
                L"Inizia subito una partita",
                L"Specifica quale porta\r\ndi rete utilizzare"};
    return {L"Resolution",
            L"Windowed mode",
            L"By Ferrobruno for the Ventara clan",
            290,
            L"Multi instance",
            L"Starts playing immediately",
            L"Specifies the network\r\nport to be used"};
}

FolderTexts folder_texts(Lang lang) {
    if (lang == Lang::Italian)
        return {L"Battlefield 2 non \u00e8 installato oppure non \u00e8 installato in modo corretto,\r\n"
                L"Varnhold non \u00e8 riuscito a trovare la cartella di installazione del gioco, "
                L"dovrai selezionarla manualmente.",
                L"Seleziona la cartella di installazione di BF2 (Predefinita: C:\\Programmi\\EA "
                L"Games\\Battlefield 2)",
                L"Non hai selezionato la cartella di installazione, Varnhold verr\u00e0 chiuso"};
    return {L"Battlefield 2 is not installed or not installed properly, Varnhold was unable to find "
            L"the installation folder of the game, you need to select it manually.",
            L"Select the installation folder of BF2 (Default: C:\\Program Files\\EA Games\\Battlefield "
            L"2)",
            L"You did not select the installation folder, Varnhold will be closed"};
}

AboutTexts about_texts(Lang lang) {
    if (lang == Lang::Italian)
        return {L"Un'utility per Battlefield 2", 241, L"creata da Ferrobruno", 250};
    return {L"A Battlefield 2 utility created", 231, L"by Ferrobruno", 271};
}

std::wstring copy_denied_text(Lang lang, const std::wstring& from, const std::wstring& to) {
    if (lang == Lang::Italian)
        return L"Varnhold non \u00e8 riuscito a copiare \"" + from + L"\" in \"" + to +
               L"\": accesso negato, quindi il gioco potrebbe partire con i file sbagliati.\r\n"
               L"Avvia Varnhold come amministratore, oppure rendi scrivibile la cartella del gioco "
               L"per il tuo utente.";
    return L"Varnhold could not copy \"" + from + L"\" to \"" + to +
           L"\": access is denied, so the game may start with the wrong files.\r\n"
           L"Start Varnhold as administrator, or make the game folder writable for your user.";
}

namespace {
// The system's texts come without their closing full stop (the port trims it, as it trims
// the line break), so the sentence that ends with one gets it here.
std::wstring sentence_end(const std::wstring& text) {
    if (!text.empty() && (text.back() == L'.' || text.back() == L'!' || text.back() == L'?')) return text;
    return text + L".";
}
}  // namespace

std::wstring start_refused_text(Lang lang, const std::wstring& program, const std::wstring& folder,
                                const std::wstring& reason) {
    if (lang == Lang::Italian)
        return L"Varnhold non \u00e8 riuscito ad avviare \"" + program +
               L"\" nella cartella del gioco \"" + folder + L"\": " + sentence_end(reason) +
               L"\r\nControlla che il gioco sia installato in questa cartella.";
    return L"Varnhold could not start \"" + program + L"\" in the game folder \"" + folder + L"\": " +
           sentence_end(reason) + L"\r\nCheck that the game is installed in this folder.";
}

std::wstring copy_failed_text(Lang lang, CopyResult result, const std::wstring& from,
                              const std::wstring& to) {
    const bool it = lang == Lang::Italian;
    switch (result) {
    case CopyResult::AccessDenied: return copy_denied_text(lang, from, to);
    case CopyResult::ReadOnly:
        if (it)
            return L"Varnhold non \u00e8 riuscito a copiare \"" + from + L"\" in \"" + to +
                   L"\": il file \u00e8 di sola lettura, quindi il gioco potrebbe partire con i file "
                   L"sbagliati.\r\nTogli l'attributo \"Sola lettura\" dalle propriet\u00e0 del file, poi "
                   L"avvia di nuovo il gioco da Varnhold.";
        return L"Varnhold could not copy \"" + from + L"\" to \"" + to +
               L"\": that file is read-only, so the game may start with the wrong files.\r\n"
               L"Clear the file's \"Read-only\" attribute in its properties, then start the game from "
               L"Varnhold again.";
    case CopyResult::DiskFull:
        if (it)
            return L"Varnhold non \u00e8 riuscito a copiare \"" + from + L"\" in \"" + to +
                   L"\": non c'\u00e8 abbastanza spazio libero sul disco. Il file di destinazione \u00e8 "
                   L"rimasto com'era, quindi il gioco potrebbe partire con i file sbagliati.\r\n"
                   L"Libera spazio sul disco del gioco, poi avvia di nuovo il gioco da Varnhold.";
        return L"Varnhold could not copy \"" + from + L"\" to \"" + to +
               L"\": there is not enough free space on the drive. The destination was left as it was, "
               L"so the game may start with the wrong files.\r\n"
               L"Free some space on the game's drive, then start the game from Varnhold again.";
    case CopyResult::Copied:
    case CopyResult::Failed: break;
    }
    return std::wstring();
}

std::wstring no_game_folder_text(Lang lang) {
    if (lang == Lang::Italian)
        return L"Varnhold non conosce la cartella del gioco, quindi non pu\u00f2 avviare nulla: "
               L"l'avvio di Varnhold si \u00e8 fermato prima di trovarla (vedi il messaggio mostrato "
               L"all'avvio).\r\nChiudi Varnhold, risolvi il problema indicato da quel messaggio e "
               L"avvia di nuovo Varnhold.";
    return L"Varnhold does not know the game folder, so it cannot start anything: its start-up "
           L"stopped before finding the folder (see the message shown at start-up).\r\n"
           L"Close Varnhold, fix the problem that message names, and start Varnhold again.";
}

std::wstring folder_not_stored_text(Lang lang, FolderNotStored reason, const std::wstring& folder) {
    if (lang == Lang::Italian)
        return L"Varnhold user\u00e0 la cartella \"" + folder + L"\" adesso, ma non pu\u00f2 ricordarla: " +
               (reason == FolderNotStored::TooLong
                    ? L"il suo nome \u00e8 troppo lungo per il file delle impostazioni"
                    : L"il suo nome contiene caratteri che il file delle impostazioni non pu\u00f2 "
                      L"contenere") +
               L".\r\nAl prossimo avvio Varnhold ti chieder\u00e0 di nuovo la cartella del gioco.";
    return L"Varnhold will use the folder \"" + folder + L"\" now, but cannot remember it: " +
           (reason == FolderNotStored::TooLong ? L"its name is too long for the settings file"
                                                : L"its name has characters the settings file cannot hold") +
           L".\r\nVarnhold will ask for the game folder again the next time it starts.";
}

std::string language_code_for_item(int item_index) { return item_index == 1 ? "it" : "en"; }

}  // namespace varnhold
